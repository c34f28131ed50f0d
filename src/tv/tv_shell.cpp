#include "tv/tv_shell.h"

#include "account/auth_controller.h"
#include "nav/router_provider.h"
#include "tv/profiles.h"
#include "tv/tv_dialogs.h"
#include "tv/tv_mode.h"
#include "tv/tv_system.h"

namespace ombla {

namespace {

const QString kHome = QStringLiteral("/tv/home");

struct PowerChoice
{
    const char* value;
    const char* label;
    std::optional<TvPowerAction> action;
};

const PowerChoice kPowerChoices[] = {
    {"app", "Restart Ombla", TvPowerAction::RestartApp},
    {"restart", "Restart", TvPowerAction::RestartComputer},
    {"off", "Shut down", TvPowerAction::ShutDown},
    {"network", "Network", TvPowerAction::NetworkSettings},
    {"exit", "Exit to desktop", std::nullopt},
};

QString pathOf(const QString& location)
{
    return location.section(QLatin1Char('?'), 0, 0);
}

} // namespace

QString tvWatchingNames(const QStringList& names)
{
    if (names.size() < 2)
        return names.join(QString());
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
           names.last();
}

QCoro::Task<void> tvBack(reg::Registry* registry)
{
    if (!registry)
        co_return;
    auto& dialogs = registry->holder(tvDialogsProvider);
    if (dialogs.state()) {
        dialogs.dismiss();
        co_return;
    }
    Router* router = registry->read(routerProvider);
    if (!router)
        co_return;
    if (router->canPop()) {
        router->pop();
        co_return;
    }
    const bool signedIn = registry->read(authProvider).signedIn();
    const QString path = pathOf(router->location());
    if (path == QLatin1String("/tv")) {
        if (signedIn)
            router->go(kHome);
        co_return;
    }
    if (path == kHome) {
        if (registry->read(tvModeProvider).automatic)
            co_return;
        const bool leave =
            co_await tvConfirm(registry, QStringLiteral("Leave TV mode?"), QStringLiteral("Leave"),
                               std::nullopt, QStringLiteral("Stay"));
        if (leave)
            co_await registry->holder(tvModeProvider).leave();
        co_return;
    }
    router->go(signedIn ? kHome : QStringLiteral("/tv"));
}

QCoro::Task<void> showTvPowerMenu(reg::Registry* registry)
{
    if (!registry || !registry->read(tvModeProvider).automatic)
        co_return;
    auto system = registry->read(tvSystemProvider);
    const QList<TvPowerAction> offered = co_await system->offered();
    QList<std::pair<QString, QString>> entries;
    for (const auto& c : kPowerChoices) {
        if (!c.action || offered.contains(*c.action))
            entries.push_back({QString::fromLatin1(c.value), QString::fromLatin1(c.label)});
    }
    const auto chosen = co_await tvChoose(registry, entries, QStringLiteral("Power"));
    if (!chosen)
        co_return;
    if (*chosen == QLatin1String("app")) {
        co_await system->restartApp();
    } else if (*chosen == QLatin1String("restart")) {
        co_await system->restartComputer();
    } else if (*chosen == QLatin1String("off")) {
        co_await system->shutDown();
    } else if (*chosen == QLatin1String("network")) {
        co_await system->openNetworkSettings();
    } else if (*chosen == QLatin1String("exit")) {
        auto& profiles = registry->holder(profilesProvider);
        std::optional<TvProfile> primary;
        for (const auto& p : profiles.state().profiles) {
            if (p.primary) {
                primary = p;
                break;
            }
        }
        if (primary && primary->pinHash) {
            const QString key = primary->key;
            const auto pin = co_await tvPinPad(
                registry, primary->name() + QStringLiteral("'s PIN"), std::nullopt,
                [&profiles, key](const QString& p) { return profiles.checkPin(key, p); },
                [&profiles, key]() { return profiles.pinLockedFor(key); });
            if (!pin)
                co_return;
        }
        co_await registry->holder(tvModeProvider).exitToDesktop();
    }
}

} // namespace ombla
