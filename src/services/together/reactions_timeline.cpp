/*
 * Sorts the saved reactions once by position, then lets each advance() hand out those after the
 * previous position and up to the new one.
 */
#include "services/together/reactions_timeline.h"

#include <algorithm>

namespace ombla {

ReactionTimeline::ReactionTimeline(QList<models::Reaction> reactions)
    : m_reactions(std::move(reactions))
{
    std::stable_sort(m_reactions.begin(), m_reactions.end(),
                     [](const models::Reaction& a, const models::Reaction& b) {
                         return a.positionS < b.positionS;
                     });
}

QList<models::Reaction> ReactionTimeline::advance(double positionS)
{
    const std::optional<double> from = lastPositionS;
    lastPositionS = positionS;
    QList<models::Reaction> out;
    if (!from)
        return out;
    const double step = positionS - *from;
    if (step <= 0 || step > kMaxStepS)
        return out;
    for (const models::Reaction& r : m_reactions) {
        if (r.positionS > positionS)
            break;
        // Strictly after the start: stepping from 1.0 to 2.0 and then to 3.0 shows a reaction at
        // 2.0 once, in the first step.
        if (r.positionS > *from) {
            out << r;
            if (out.size() == kMaxPerStep)
                break; // a burst at one moment never floods the screen
        }
    }
    return out;
}

} // namespace ombla
