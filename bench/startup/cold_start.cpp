// Cold start to first frame: the app's start-up against a minimal Qt Quick
// window, each in a fresh process of this same program (so both load the
// same libraries), alternating, on a new support folder every run. The
// figure is the ratio of the medians.
//
//   bench_cold_start [--smoke] [--runs N]
//
// Run it under xvfb-run for a real X server; the smoke mode (ctest label
// bench-smoke) runs offscreen with one run each.

#include "app/app_main.h"
#include "app/qml_setup.h"
#include "core/async.h"
#include "core/json_file.h"
#include "registry/registry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// A first frame later than this is a failed run. The sanitizer build
// compiles the views as it loads them, which a full parallel test run
// stretches past a minute and a half.
constexpr int kFirstFrameLimitMs = 240000;

// The app's start-up as the launcher runs it, reporting once the root view
// has started the background services (which happens after its first frame).
int childApp(int argc, char** argv, const QString& support)
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Ombla"));
    QGuiApplication::setOrganizationName(QStringLiteral("Ombla"));
    QQuickStyle::setStyle(QStringLiteral("Material"));
    std::unique_ptr<ombla::reg::Registry> registry;
    int code = 1;
    {
        QQmlApplicationEngine engine;
        ombla::prepareQmlEngine(engine);
        engine.load(QUrl(QStringLiteral("qrc:/Ombla/Main.qml")));
        if (engine.rootObjects().isEmpty())
            return 1;
        QObject* window = engine.rootObjects().front();
        ombla::detach(ombla::startApp(engine, support, {}, registry), QStringLiteral("bench"));
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&]() {
            auto* root = window->property("root").value<QQuickItem*>();
            if (root && root->property("servicesStarted").toBool()) {
                std::puts("FRAME");
                std::fflush(stdout);
                code = 0;
                app.quit();
            }
        });
        poll.start(1);
        QTimer::singleShot(kFirstFrameLimitMs, &app, [&]() { app.exit(2); });
        app.exec();
    }
    ombla::reg::Registry::setCurrent(nullptr);
    registry.reset();
    return code;
}

// The peer: the smallest Qt Quick window loaded from QML, reporting its
// first frame.
int childMinimal(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nWindow { visible: true; width: 1440; height: 900; "
                    "color: \"black\" }");
    if (engine.rootObjects().isEmpty())
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().front());
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &app,
        [&]() {
            std::puts("FRAME");
            std::fflush(stdout);
            app.quit();
        },
        Qt::QueuedConnection);
    QTimer::singleShot(kFirstFrameLimitMs, &app, [&]() { app.exit(2); });
    return app.exec();
}

int closedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// Milliseconds from spawning the child to its "FRAME" line; -1 on failure.
double timeChild(const QString& self, const QString& mode)
{
    QTemporaryDir home;
    const QString support = home.filePath(QStringLiteral("support"));
    QDir().mkpath(support);
    ombla::JsonFile::writeSync(
        support + QStringLiteral("/prefs.json"),
        ombla::Json{{"server_url", "http://127.0.0.1:" + std::to_string(closedPort())}});
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(self, {QStringLiteral("--child"), mode, support});
    if (!p.waitForStarted(10000))
        return -1;
    QByteArray out;
    while (!out.contains("FRAME") && p.waitForReadyRead(kFirstFrameLimitMs))
        out += p.readAllStandardOutput();
    const double ms = t.nsecsElapsed() / 1e6;
    p.waitForFinished(kFirstFrameLimitMs);
    return out.contains("FRAME") ? ms : -1;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
        if (std::strcmp(argv[2], "app") == 0 && argc >= 4)
            return childApp(argc, argv, QString::fromLocal8Bit(argv[3]));
        return childMinimal(argc, argv);
    }
    int runs = 9;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0)
            runs = 1;
        else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
    }
    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    std::vector<double> appMs, minimalMs;
    for (int i = 0; i < runs; ++i) {
        const double a = timeChild(self, QStringLiteral("app"));
        const double m = timeChild(self, QStringLiteral("minimal"));
        if (a < 0 || m < 0) {
            std::fprintf(stderr, "a child did not reach its first frame\n");
            return 1;
        }
        appMs.push_back(a);
        minimalMs.push_back(m);
    }
    const double a = median(appMs), m = median(minimalMs);
    std::printf("cold start to first frame, median of %d: app %.1f ms, minimal Qt Quick window "
                "%.1f ms, ratio %.2f\n",
                runs, a, m, a / m);
    return 0;
}
