/*
 * Holds the update state's copy and text logic, the rule for showing the banner, and the snooze
 * that can hide it. copyWith builds a changed copy and leaves the original alone. later() stores a
 * version with an end time read from updateClockProvider; updateBannerFor takes that value along
 * with the state, the blocker and the caller's time, and answers with a banner kind or nothing.
 * The caller's time must come from the same clock, or the comparison with the snooze's end is off.
 */
#include "updates/update_state.h"

#include <cmath>

namespace ombla {

QString wireName(UpdatePhase phase)
{
    switch (phase) {
    case UpdatePhase::idle:
        return QStringLiteral("idle");
    case UpdatePhase::checking:
        return QStringLiteral("checking");
    case UpdatePhase::waiting:
        return QStringLiteral("waiting");
    case UpdatePhase::downloading:
        return QStringLiteral("downloading");
    case UpdatePhase::ready:
        return QStringLiteral("ready");
    case UpdatePhase::failed:
        return QStringLiteral("failed");
    case UpdatePhase::upToDate:
        return QStringLiteral("upToDate");
    }
    return QStringLiteral("idle");
}

UpdateState UpdateState::copyWith(const UpdateStateChange& c) const
{
    UpdateState n = *this;
    // Unwraps one optional of the change: empty leaves the field alone, while a given false or 0.0
    // is written, because the test is for presence and not for the value.
    auto take = [](auto& field, const auto& value) {
        if (value)
            field = *value;
    };
    take(n.phase, c.phase);
    take(n.progress, c.progress);
    if (c.release)
        n.release = c.release;
    take(n.mandatory, c.mandatory);
    take(n.critical, c.critical);
    // Strips only the outer optional, so an inner empty one erases the stored date.
    if (c.mandatorySince)
        n.mandatorySince = *c.mandatorySince;
    take(n.signedFile, c.signedFile);
    if (c.message)
        n.message = c.message;
    if (c.hint)
        n.hint = c.hint;
    if (c.checkedAt)
        n.checkedAt = c.checkedAt;
    take(n.installOnQuit, c.installOnQuit);
    take(n.installing, c.installing);
    if (c.justUpdated)
        n.justUpdated = c.justUpdated;
    // The clears run after all the sets above; moved up, a value in the same change would win over
    // its flag.
    if (c.clearRelease)
        n.release.reset();
    if (c.clearMessage) {
        n.message.reset();
        n.hint.reset();
    }
    if (c.clearJustUpdated)
        n.justUpdated.reset();
    return n;
}

QString UpdateState::toString() const
{
    return QStringLiteral("UpdateState(%1, %2, progress: %3, %4)")
        .arg(wireName(phase), release ? release->version : QStringLiteral("null"),
             QString::number(progress), message.value_or(QStringLiteral("null")));
}

std::optional<UpdateBannerKind> updateBannerFor(const UpdateState& state,
                                                const std::optional<QString>& blocker,
                                                const std::optional<UpdateLater>& later,
                                                const QDateTime& now)
{
    if (!state.release || state.installing || blocker)
        return std::nullopt;
    // Only two phases lead to a banner, and a failure counts only with a hint; a failed check or
    // download without one shows none.
    std::optional<UpdateBannerKind> kind;
    if (state.phase == UpdatePhase::ready)
        kind = UpdateBannerKind::ready;
    else if (state.phase == UpdatePhase::failed && state.hint)
        kind = UpdateBannerKind::moveToApplications;
    if (!kind)
        return std::nullopt;
    // The end is exclusive: at exactly later->until the banner is back. A newer version does not
    // match the snoozed one and shows at once.
    if (later && later->version == state.release->version && now < later->until && !state.mandatory)
        return std::nullopt;
    return kind;
}

QString updateStatusText(const UpdateState& s, const QString& currentVersion)
{
    const QString version = s.release ? s.release->version : QString();
    switch (s.phase) {
    case UpdatePhase::idle:
        return s.checkedAt ? QStringLiteral("Up to date") : QStringLiteral("Not checked yet");
    case UpdatePhase::checking:
        return QStringLiteral("Checking for updates…");
    case UpdatePhase::waiting:
        return QStringLiteral("Ombla %1 is available").arg(version);
    case UpdatePhase::downloading:
        // Rounds instead of cutting off: 0.29 * 100.0 lands just below 29 in binary floating
        // point, and a plain cast would show 28%.
        return QStringLiteral("Downloading %1… %2%")
            .arg(version)
            .arg(static_cast<qint64>(std::llround(s.progress * 100.0)));
    case UpdatePhase::ready:
        return QStringLiteral("Ombla %1 is ready to install").arg(version);
    case UpdatePhase::failed:
        return s.message.value_or(QStringLiteral("Couldn't update"));
    case UpdatePhase::upToDate:
        return QStringLiteral("You're up to date (Ombla %1)").arg(currentVersion);
    }
    return {};
}

QDateTime schedulerNow()
{
    return QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs());
}

std::optional<UpdateLater> UpdateLaterNotifier::build(reg::Ref& ref)
{
    // Stops the timer with the holder, so its callback cannot call setState on a disposed one.
    ref.onDispose([this]() { m_timer.cancel(); });
    return std::nullopt;
}

void UpdateLaterNotifier::later(const QString& version)
{
    const auto clock = ref().read(updateClockProvider);
    setState(UpdateLater{version, clock().addMSecs(kSnoozeMs)});
    // The timer empties the snooze after the same 24 hours (86,400,000 ms) that the stored end was
    // computed from. updateBannerFor compares the time as well, so a late timer alone does not
    // keep the banner hidden.
    m_timer = Timer::singleShot(kSnoozeMs, [this]() { setState(std::nullopt); });
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<UpdateClock> updateClockProvider("updateClockProvider",
                                                          [](reg::Ref&) -> UpdateClock {
                                                              return schedulerNow;
                                                          });

const reg::StateProvider<UpdateLaterNotifier> updateLaterProvider("updateLaterProvider");

} // namespace ombla

#include "moc_update_state.cpp"
