/*
 * Works out whether to nudge from watched providers: it gives up early when the streaks flag is
 * off or there is no streak value, otherwise finds the soonest upcoming date and leaves the
 * verdict to shouldNudgeStreak.
 */
#include "together/streak_nudge.h"

#include "core/scheduler.h"
#include "services/feature_flags.h"
#include "services/fun_prefs.h"
#include "services/streak_entry.h"
#include "together/movie_dates.h"

#include <QDateTime>

#include <algorithm>

namespace ombla {

bool buildStreakNudge(reg::Ref& ref)
{
    if (!ref.watch(featureFlagsProvider).streaks())
        return false;
    const auto streak = ref.watch(streakProvider);
    if (!streak.value)
        return false;
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs(), Qt::UTC);
    std::optional<QDateTime> first;
    const auto dates = ref.watch(datesProvider);
    // Dates without a value count as an empty list, so first stays empty.
    for (const models::MovieDate& d : dates.value.value_or(QList<models::MovieDate>())) {
        const bool coming =
            d.status == models::DateStatus::proposed || d.status == models::DateStatus::confirmed;
        // Keeps the minimum, so the list may come in any order; a start equal to now doesn't
        // count.
        if (coming && d.startsAt > now && (!first || d.startsAt < *first))
            first = d.startsAt;
    }
    return shouldNudgeStreak(first, now, ref.watch(funPrefsProvider),
                             ref.watch(streakNudgeRequestedProvider), *streak.value);
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<bool> streakNudgeProvider("streakNudgeProvider", buildStreakNudge);

} // namespace ombla
