// Crashes on purpose with crash reporting on, so a test can check what the
// next start finds and sends. Usage: crash_probe <support folder> segv|throw
#include "core/crash_reporting.h"

#include <QCoreApplication>
#include <QTimer>

#include <csignal>
#include <stdexcept>

#include <qcoro/qcorotask.h>

namespace {

#pragma GCC diagnostic push
#if defined(__clang__)
#pragma GCC diagnostic ignored "-Wexceptions"
#else
#pragma GCC diagnostic ignored "-Wterminate"
#endif
[[noreturn]] void failUncaught() noexcept
{
    // Leaving a noexcept function ends the program through std::terminate
    // with the exception still current, as any uncaught exception would.
    throw std::logic_error("probe failed at 10.1.2.3");
}
#pragma GCC diagnostic pop

QCoro::Task<void> crashLater(QString support, QString mode)
{
    ombla::crashReporting::configure(QStringLiteral("5"), {}, support, QStringLiteral("1.4.0"),
                                     QString());
    auto enabling = ombla::crashReporting::setEnabled(true);
    co_await std::move(enabling);
    ombla::crashReporting::addBreadcrumb(QStringLiteral("print"), QStringLiteral("never kept"));
    ombla::crashReporting::addBreadcrumb(QStringLiteral("navigation"),
                                         QStringLiteral("opened ") + support +
                                             QStringLiteral("/prefs.json"));
    QTimer::singleShot(0, [mode]() {
        if (mode == QLatin1String("throw"))
            failUncaught();
        std::raise(SIGSEGV);
    });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    auto run = crashLater(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    return app.exec();
}
