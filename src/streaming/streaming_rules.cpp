/*
 * Decides when to offer a connection test, when one may run in the background and whether
 * streaming is allowed. The functions keep no state and take the current time as an argument, so
 * callers must pass up-to-date values on each call.
 */
#include "streaming/streaming_rules.h"

namespace ombla {

QString promptStateName(PromptState state)
{
    switch (state) {
    case PromptState::later:
        return QStringLiteral("later");
    case PromptState::done:
        return QStringLiteral("done");
    case PromptState::fresh:
        break;
    }
    return QStringLiteral("fresh");
}

PromptState promptStateFrom(const QString& name)
{
    if (name == QLatin1String("later"))
        return PromptState::later;
    if (name == QLatin1String("done"))
        return PromptState::done;
    return PromptState::fresh;
}

bool PeakWindow::contains(const QDateTime& time, std::chrono::seconds localOffset,
                          std::optional<std::chrono::seconds> serverOffset) const
{
    auto inside = [&](std::chrono::seconds offset) {
        // Shifting the UTC time and reading its hour gives the wall clock for that offset: 18:30
        // UTC at +3600 s is hour 19, inside. The end hour itself is outside.
        const int hour = time.toUTC().addSecs(offset.count()).time().hour();
        return hour >= startHour && hour < endHour;
    };
    return inside(localOffset) || (serverOffset && inside(*serverOffset));
}

bool shouldOfferPrompt(bool hasVerdicts, bool capable, const std::optional<QDateTime>& laterAt,
                       const QDateTime& now, PromptState prompt)
{
    if (!capable || hasVerdicts)
        return false;
    if (prompt == PromptState::fresh)
        return true;
    // 604,800 seconds are seven days; a "later" without a stored time brings no new offer.
    return prompt == PromptState::later && laterAt && laterAt->secsTo(now) >= 604'800;
}

StreamingGate streamingGate(bool capable, const QDateTime& now, bool onTrip,
                            bool streamWhenPossible, const std::optional<NetworkVerdict>& verdict)
{
    // A refusal returns both flags false, even when the user has streamWhenPossible on.
    if (!capable || onTrip || !verdict || !verdict->compatible || !verdict->freshAt(now))
        return {};
    return {true, streamWhenPossible};
}

bool backgroundMayRun(std::optional<bool> preference, qint64 usedToday, bool downloading,
                      bool everPassed, std::chrono::seconds every,
                      const std::optional<QDateTime>& lastBackground, qint64 testBytes,
                      const QDateTime& now, bool playing)
{
    if (!preference.value_or(everPassed) || playing || downloading)
        return false;
    // Reaching the budget exactly is still allowed: 30,000,000 bytes used plus a test of
    // 10,000,000 passes.
    if (usedToday + testBytes > kDailyTestBudgetBytes)
        return false;
    return !(lastBackground && lastBackground->msecsTo(now) < every.count() * 1000);
}

} // namespace ombla
