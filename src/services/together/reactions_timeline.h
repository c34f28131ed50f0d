#pragma once

// Which saved reactions rise over the video as playback moves forward while
// someone watches alone: a window from the last position handed out to the
// new one, never more than a few per step, and nothing for a seek.

#include "api/models/chat_models.h"

#include <QList>

#include <optional>

namespace ombla {

class ReactionTimeline
{
public:
    // A step longer than this is a jump: what it skipped is never shown.
    static constexpr double kMaxStepS = 3.0;
    static constexpr int kMaxPerStep = 5;

    ReactionTimeline() = default;
    explicit ReactionTimeline(QList<models::Reaction> reactions);

    // The reactions to show now that playback stands at positionS; always
    // remembers positionS as the new starting point.
    QList<models::Reaction> advance(double positionS);

    const QList<models::Reaction>& reactions() const { return m_reactions; }
    std::optional<double> lastPositionS;

private:
    QList<models::Reaction> m_reactions;
};

} // namespace ombla
