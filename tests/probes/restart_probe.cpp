// Holds a support folder as the app does, then restarts into TV mode as the
// power menu's "restart the app" does, with the real launcher as the
// program to start again. It writes the new copy's process id to a file and
// ends with code 0 once the copy started.
// Usage: restart_probe <support folder> <launcher> <pid file>
#include "app/single_instance.h"
#include "core/async.h"
#include "tv/tv_system.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QTimer>

#include <cstdio>

namespace {

QCoro::Task<void> restart(std::shared_ptr<ombla::LinuxTvSystem> system, QString pidFile)
{
    const qint64 pid = co_await system->restartApp();
    QFile f(pidFile);
    if (f.open(QIODevice::WriteOnly))
        f.write(QByteArray::number(pid));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: restart_probe <support folder> <launcher> <pid file>\n");
        return 2;
    }
    ombla::SingleInstance instance(QString::fromLocal8Bit(argv[1]));
    if (!instance.acquire()) {
        std::fprintf(stderr, "the support folder is held\n");
        return 3;
    }
    ombla::TvSystemHost host;
    host.runner = std::make_shared<ombla::QtProcessRunner>();
    const QString launcher = QString::fromLocal8Bit(argv[2]);
    host.executable = [launcher]() { return launcher; };
    host.env = [](const char* name) { return qEnvironmentVariable(name); };
    // The new copy starts while this one still holds the folder, so it has
    // to wait for the lock; this one lets go a moment later, at its end.
    host.exit = [](int code) {
        QTimer::singleShot(1500, [code]() { QCoreApplication::exit(code); });
    };
    auto system = std::make_shared<ombla::LinuxTvSystem>(
        host, []() { return QDBusConnection(QStringLiteral("none")); });
    ombla::detach(restart(system, QString::fromLocal8Bit(argv[3])), QStringLiteral("probe"));
    return app.exec();
}
