// Runs the updater's whole road in a process of its own: ask the feed,
// download, verify, prepare with the Windows installer, then restart into
// the update, which writes pending.json, starts the installer detached and
// ends the event loop with code 0. The installer is started through
// /bin/sh, so a test can stand in a shell script for the setup program.
// Usage: update_probe <feed address> <support folder> <public key>
#include "account/server_compat.h"
#include "state/device_entry.h"
#include "state/paths_entries.h"
#include "updates/updater_state.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>

#include <cstdio>

namespace {

QCoro::Task<void> road(ombla::reg::Registry* registry)
{
    auto& updater = registry->holder(ombla::updaterProvider);
    updater.start();
    auto checking = updater.check(true);
    co_await std::move(checking);
    if (updater.state().phase != ombla::UpdatePhase::ready) {
        std::fprintf(stderr, "not ready: %s\n", qPrintable(updater.state().toString()));
        QCoreApplication::exit(2);
        co_return;
    }
    if (!updater.restartNow()) {
        std::fprintf(stderr, "no restart: %s\n", qPrintable(updater.state().toString()));
        QCoreApplication::exit(3);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 64;
    ombla::DeviceInfo device;
    device.appVersion = QStringLiteral("1.4.0");
    device.platform = QStringLiteral("windows");
    const ombla::UpdatePolicy policy{.devUpdates = true};
    auto installer = std::make_shared<ombla::WindowsUpdateInstaller>(
        QStringLiteral("C:/Users/probe/AppData/Local/Programs/Ombla/Ombla.exe"),
        QHash<QString, QString>{
            {QStringLiteral("ProgramFiles"), QStringLiteral("C:/Program Files")}},
        [](const QString& program, const QStringList& arguments, const QString& folder) {
            return QProcess::startDetached(QStringLiteral("/bin/sh"),
                                           QStringList{program} + arguments, folder);
        });
    std::vector<ombla::reg::Override> o;
    o.push_back(ombla::reg::overrideValue(ombla::appPathsProvider, ombla::AppPaths(args[2])));
    o.push_back(ombla::reg::overrideValue(ombla::deviceInfoProvider, device));
    o.push_back(ombla::reg::overrideValue(ombla::updatePolicyProvider, policy));
    o.push_back(ombla::reg::overrideValue(
        ombla::updateFeedProvider,
        std::shared_ptr<ombla::UpdateFeed>(std::make_shared<ombla::HttpUpdateFeed>(
            args[1], ombla::updateUserAgent(device), policy))));
    o.push_back(ombla::reg::overrideValue(ombla::updateInstallerProvider,
                                          std::shared_ptr<ombla::UpdateInstaller>(installer)));
    o.push_back(ombla::reg::overrideValue(ombla::updatePublicKeyProvider, args[3]));
    o.push_back(
        ombla::reg::overrideValue(ombla::updateEventSinkProvider, ombla::UpdateEventSink()));
    // No server is connected: nothing to be below.
    o.push_back(ombla::reg::overrideValue(ombla::belowServerMinAppProvider, false));
    ombla::reg::Registry registry(std::move(o));
    // Nothing may hang: a road that has not ended in a minute fails.
    QTimer::singleShot(60'000, &app, [] { QCoreApplication::exit(4); });
    QTimer::singleShot(0, &app,
                       [&registry] { ombla::detach(road(&registry), QStringLiteral("probe")); });
    return app.exec();
}
