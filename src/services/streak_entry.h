#pragma once

// The weekly watch-together streak of the signed-in account, counted for
// the streak group, and whether the server asked for a nudge to keep it.

#include "api/models/circle_models.h"
#include "api/models/fun_models.h"
#include "core/broadcast.h"
#include "registry/registry.h"
#include "services/fun_prefs.h"
#include "services/live_channel.h"
#include "services/refetched_list.h"

namespace ombla {

// The group streaks (and badges) are counted for: the group scope, with
// the scope word "auto" in place of the default scope on a server with
// groups.
models::GroupScope buildStreakGroup(reg::Ref& ref);
extern const reg::ValueProvider<models::GroupScope> streakGroupProvider;

// Set by the first "streak_nudge" event and kept for the rest of the run,
// but only for the account it came for: a change of account clears it.
class StreakNudgeRequested : public reg::StateHolder<bool>
{
    Q_OBJECT
public:
    bool build(reg::Ref& ref) override;
    void request()
    {
        if (!state())
            setState(true);
    }
};
extern const reg::StateProvider<StreakNudgeRequested> streakNudgeRequestedProvider;

// The streak of the streak group through the catalog cache under the
// group's own key; refetched at once on "streak_nudge", "badge" and a
// "together" event whose status is "ended". A refetch that fails keeps
// the streak shown.
class StreakNotifier : public RefetchedHolder<models::Streak>
{
    Q_OBJECT
public:
    reg::AsyncValue<models::Streak> build(reg::Ref& ref) override;

protected:
    QCoro::Task<models::Streak> fetchNow() override;

private:
    void _onEvent(const LiveEvent& event);

    models::GroupScope m_scope;
    Broadcast<LiveEvent>::Subscription m_live;
};
extern const reg::StateProvider<StreakNotifier> streakProvider;

// The label of the streak's group ("Movie club", "Ada"), none without a
// streak, a group or a label for it.
std::optional<QString> buildStreakGroupLabel(reg::Ref& ref);
extern const reg::ValueProvider<std::optional<QString>> streakGroupLabelProvider;

// The badges of the streak group through the catalog cache under the
// group's own key, earned first. A "badge" event carrying its badge queues
// it for celebration, and every "badge" event refetches.
class BadgesNotifier : public RefetchedHolder<QList<models::CoupleBadge>>
{
    Q_OBJECT
public:
    reg::AsyncValue<QList<models::CoupleBadge>> build(reg::Ref& ref) override;

protected:
    QCoro::Task<QList<models::CoupleBadge>> fetchNow() override;

private:
    void _onEvent(const LiveEvent& event);

    models::GroupScope m_scope;
    Broadcast<LiveEvent>::Subscription m_live;
};
extern const reg::StateProvider<BadgesNotifier> badgesProvider;

// Newly unlocked badges waiting to be celebrated, oldest first: never two
// of one id, never one without an id. The list is replaced on each change.
// A change of account empties it, so one account's badge is never
// celebrated for another.
class BadgeUnlockQueue : public reg::StateHolder<QList<models::CoupleBadge>>
{
    Q_OBJECT
public:
    QList<models::CoupleBadge> build(reg::Ref& ref) override;
    void add(const models::CoupleBadge& badge);
    // Drops the first; nothing when empty.
    Q_INVOKABLE void pop();
};
extern const reg::StateProvider<BadgeUnlockQueue> badgeUnlockProvider;

// Whether the streak nudge card shows: a running streak not kept this week
// that is at risk (or that the server asked to nudge), not hidden by the
// user, and with no date coming before the week ends. firstDate is the
// start of the earliest coming proposed or confirmed date.
bool shouldNudgeStreak(const std::optional<QDateTime>& firstDate, const QDateTime& now,
                       const FunPrefs& prefs, bool requested, const models::Streak& streak);

} // namespace ombla
