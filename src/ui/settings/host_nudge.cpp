/*
 * Decides whether the card that invites a member to host a server is wanted, and carries out its
 * actions. hostNudgeWantedProvider combines the saved growth record, the sign-in state and this
 * run's NudgeRun, and HostNudge mirrors the result for the view. The actions write to the holders
 * behind that provider, so their effect comes back through the HostNudge subscription.
 */
#include "ui/settings/host_nudge.h"

#include "account/auth_controller.h"
#include "api/models/role_models.h"

#include <QDesktopServices>

namespace ombla {

bool hostNudgeDue(const GrowthState& s, bool isAdmin, const QDateTime& now, bool signedIn)
{
    if (!signedIn || isAdmin || s.nudgeDismissed)
        return false;
    if (s.nudgeShown >= kNudgeMaxShowings)
        return false;
    // The bar rises with each showing: 3 good sessions before the first, 6 before the second.
    if (s.goodSessions < 3 * (s.nudgeShown + 1))
        return false;
    // A gap of exactly kNudgeGapSeconds is enough; a clock set back before the last showing gives
    // a negative gap and so no card.
    return !s.nudgeLastShown || s.nudgeLastShown->secsTo(now) >= kNudgeGapSeconds;
}

QUrl installGuideUrl(const QString& site)
{
    QString base = site.trimmed();
    // Trimming came first, so trailing spaces can't hide a slash; a site of only slashes ends up
    // empty and gives an empty address.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base.isEmpty() ? QUrl() : QUrl(base + QStringLiteral("/docs/install"));
}

bool buildHostNudgeWanted(reg::Ref& ref)
{
    const NudgeRun run = ref.watch(nudgeThisRunProvider);
    // Settled before growth is read: counting the showing would otherwise make the rule false and
    // take the card away while it is on screen.
    if (run == NudgeRun::showing)
        return true;
    if (run == NudgeRun::closed)
        return false;
    const GrowthState growth = ref.watch(growthProvider);
    const bool signedIn =
        ref.watch(authProvider, [](const AuthState& s) { return s.token.has_value(); });
    const bool admin = ref.watch(
        authProvider, [](const AuthState& s) { return models::Permissions::of(s.user).admin; });
    const auto clock = ref.watch(nudgeClockProvider);
    return hostNudgeDue(growth, admin, clock(), signedIn);
}

HostNudge::HostNudge(QObject* parent) : QObject(parent)
{
    auto* registry = reg::Registry::current();
    if (!registry)
        return;
    m_wanted = registry->read(hostNudgeWantedProvider);
    m_sub =
        registry->listen(hostNudgeWantedProvider, [this](const std::optional<bool>&, bool next) {
            if (next == m_wanted)
                return;
            m_wanted = next;
            Q_EMIT changed();
        });
}

void HostNudge::shown()
{
    auto* registry = reg::Registry::current();
    if (!registry || !m_wanted)
        return;
    auto& run = registry->holder(nudgeThisRunProvider);
    if (run.state() != NudgeRun::notYet)
        return;
    const auto clock = registry->read(nudgeClockProvider);
    // The run must be marked first, because nudgeShownNow changes the growth record that the rule
    // reads.
    run.set(NudgeRun::showing);
    registry->holder(growthProvider).nudgeShownNow(clock());
}

void HostNudge::seeHow()
{
    auto* registry = reg::Registry::current();
    if (!registry)
        return;
    const QUrl guide = installGuideUrl(registry->read(makerSiteProvider));
    if (guide.isValid() && !guide.isEmpty())
        QDesktopServices::openUrl(guide);
    registry->holder(nudgeThisRunProvider).set(NudgeRun::closed);
}

void HostNudge::never()
{
    auto* registry = reg::Registry::current();
    if (!registry)
        return;
    registry->holder(growthProvider).nudgeDismiss();
    registry->holder(nudgeThisRunProvider).set(NudgeRun::closed);
}

void HostNudge::notNow()
{
    if (auto* registry = reg::Registry::current())
        registry->holder(nudgeThisRunProvider).set(NudgeRun::closed);
}

} // namespace ombla

namespace ombla {

const reg::StateProvider<NudgeThisRun> nudgeThisRunProvider("nudgeThisRunProvider");

const reg::ValueProvider<QString> makerSiteProvider("makerSiteProvider", [](reg::Ref&) {
    return QString::fromUtf8(OMBLA_MAKER_SITE);
});

const reg::ValueProvider<std::function<QDateTime()>>
    nudgeClockProvider("nudgeClockProvider", [](reg::Ref&) -> std::function<QDateTime()> {
        // Handing out a function, not a time, lets every evaluation of the rule read the current
        // moment.
        return []() { return QDateTime::currentDateTimeUtc(); };
    });

const reg::ValueProvider<bool> hostNudgeWantedProvider("hostNudgeWantedProvider",
                                                       buildHostNudgeWanted);

} // namespace ombla

#include "moc_host_nudge.cpp"
