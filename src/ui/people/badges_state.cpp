/*
 * Gathers flags, badges and streak from the registry and offers them to QML as properties. In both
 * classes a registry listener calls _refresh, which reads the entries afresh, stores the result
 * and emits changed. BadgesState keeps everything in one BadgesPageFacts that its getters word on
 * demand, while BadgeUnlockState keeps just the head of the unlock queue.
 */
#include "ui/people/badges_state.h"

#include "services/feature_flags.h"
#include "services/streak_entry.h"
#include "ui/people/profile_rules.h"

namespace ombla {

// ---- BadgesState ------------------------------------------------------------------

BadgesState::BadgesState(QObject* parent) : QObject(parent)
{
    if (auto* r = reg::Registry::current())
        m_subs.push_back(
            r->listen(featureFlagsProvider, [this](const auto&, const auto&) { _refresh(); }));
    _refresh();
}

BadgesState::~BadgesState() = default;

void BadgesState::_refresh()
{
    auto* r = reg::Registry::current();
    if (!r)
        return;
    const FeatureFlags flags = r->read(featureFlagsProvider);
    m_facts.badgesFlag = flags.badges();
    m_facts.streaksFlag = flags.streaks();
    // The list and the streak are asked for only once their flag is on;
    // with the streaks flag off no streak is read at all.
    auto again = [this](const auto&, const auto&) { _refresh(); };
    // The m_follows flags are set once and not cleared, so switching a feature off and on again
    // does not add a second listener.
    if (m_facts.badgesFlag && !m_followsBadges) {
        m_followsBadges = true;
        m_subs.push_back(r->listen(badgesProvider, again));
    }
    if (m_facts.streaksFlag && !m_followsStreak) {
        m_followsStreak = true;
        m_subs.push_back(r->listen(streakProvider, again));
        m_subs.push_back(r->listen(streakGroupLabelProvider, again));
    }
    m_facts.loading = false;
    m_facts.failed = false;
    m_facts.badges.clear();
    if (m_followsBadges) {
        const auto badges = r->read(badgesProvider);
        // A known list outranks the entry's status: during a reload the old badges stay on the
        // page, and only an entry with no value counts as loading or failed.
        m_facts.loading = !badges.value && badges.isLoading();
        m_facts.failed = !badges.value && !badges.isLoading();
        m_facts.badges = badges.value.value_or(QList<models::CoupleBadge>{});
    }
    // Cleared on each pass, so a streak read earlier disappears once the streaks flag goes off.
    m_facts.streak.reset();
    m_facts.groupLabel.reset();
    if (m_facts.streaksFlag && m_followsStreak) {
        m_facts.streak = r->read(streakProvider).value;
        m_facts.groupLabel = r->read(streakGroupLabelProvider);
    }
    Q_EMIT changed();
}

QVariantList BadgesState::_badges(bool earned) const
{
    QVariantList out;
    for (const models::CoupleBadge& b : m_facts.badges) {
        if (b.earned() == earned)
            out.append(QVariant::fromValue(b));
    }
    return out;
}

QVariant BadgesState::streak() const
{
    return m_facts.streak ? QVariant::fromValue(*m_facts.streak) : QVariant();
}

QString BadgesState::streakLabel() const
{
    return m_facts.streak ? streakChipLabel(m_facts.streak->weeks, m_facts.groupLabel) : QString();
}

void BadgesState::retry()
{
    // Only the entry is invalidated here; the page's facts change when the badges listener runs
    // _refresh.
    if (auto* r = reg::Registry::current())
        r->invalidate(badgesProvider);
}

// ---- BadgeUnlockState -------------------------------------------------------------

BadgeUnlockState::BadgeUnlockState(QObject* parent) : QObject(parent)
{
    if (auto* r = reg::Registry::current()) {
        auto again = [this](const auto&, const auto&) { _refresh(); };
        m_subs.push_back(r->listen(featureFlagsProvider, again));
        m_subs.push_back(r->listen(badgeUnlockProvider, again));
    }
    _refresh();
}

BadgeUnlockState::~BadgeUnlockState() = default;

void BadgeUnlockState::_refresh()
{
    auto* r = reg::Registry::current();
    // Without a registry this is false, so the reads below that depend on it never touch a null r.
    const bool on = r && r->read(featureFlagsProvider).badges();
    // The empty callback is deliberate: this subscription is held for its lifetime, not its news.
    // The active() check avoids subscribing again on each refresh.
    if (on && !m_badges.active())
        m_badges = r->listen(badgesProvider, [](const auto&, const auto&) {});
    else if (!on)
        m_badges.reset();
    const QList<models::CoupleBadge> queue =
        on ? r->read(badgeUnlockProvider) : QList<models::CoupleBadge>{};
    const QString id = queue.isEmpty() ? QString() : queue.first().id;
    // Ids are compared, not whole badges, so a badge that joins behind the head emits nothing.
    if (id == m_currentId && (id.isEmpty() == m_current.isNull()))
        return;
    m_currentId = id;
    m_current = queue.isEmpty() ? QVariant() : QVariant::fromValue(queue.first());
    Q_EMIT changed();
}

void BadgeUnlockState::pop()
{
    // m_current is left alone here; the next head arrives through _refresh.
    if (auto* r = reg::Registry::current())
        r->holder(badgeUnlockProvider).pop();
}

} // namespace ombla

#include "moc_badges_state.cpp"
