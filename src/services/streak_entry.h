#pragma once

// The weekly watch-together streak of the signed-in account, counted for
// the streak group, and whether the server asked for a nudge to keep it.

#include "api/models/circle_models.h"
#include "api/models/fun_models.h"
#include "core/broadcast.h"
#include "registry/registry.h"
#include "services/live_channel.h"
#include "services/refetched_list.h"

namespace ombla {

// The group streaks (and badges) are counted for: the group scope, with
// the scope word "auto" in place of the default scope on a server with
// groups.
models::GroupScope buildStreakGroup(reg::Ref& ref);
inline const reg::ValueProvider<models::GroupScope> streakGroupProvider("streakGroupProvider",
                                                                        buildStreakGroup);

// Set by the first "streak_nudge" event and kept for the rest of the run.
class StreakNudgeRequested : public reg::StateHolder<bool>
{
    Q_OBJECT
public:
    bool build(reg::Ref&) override { return false; }
    void request()
    {
        if (!state())
            setState(true);
    }
};
inline const reg::StateProvider<StreakNudgeRequested>
    streakNudgeRequestedProvider("streakNudgeRequestedProvider");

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
inline const reg::StateProvider<StreakNotifier> streakProvider("streakProvider");

} // namespace ombla
