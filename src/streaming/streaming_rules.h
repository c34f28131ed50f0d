#pragma once

#include "streaming/network_verdict.h"

#include <QDateTime>
#include <QVariantMap>

#include <chrono>
#include <optional>

namespace ombla {

// The offer of a connection test, once, and again a week after "later".
enum class PromptState { fresh, later, done };
enum class PromptAnswer { test, later, never };
QString promptStateName(PromptState state);
// Anything unknown reads as fresh.
PromptState promptStateFrom(const QString& name);

// Evening hours, when home links are busiest.
struct PeakWindow
{
    int startHour = 19;
    int endHour = 23;
    // Evening for the user, or for the server's household.
    bool contains(const QDateTime& time, std::chrono::seconds localOffset,
                  std::optional<std::chrono::seconds> serverOffset) const;
};
inline constexpr PeakWindow kPeakWindow{};

struct StreamingGate
{
    bool allowed = false;
    bool streamWhenPossible = false;
    bool operator==(const StreamingGate&) const = default;
    // For views: {allowed, streamWhenPossible}.
    QVariantMap toVariant() const
    {
        return {{QStringLiteral("allowed"), allowed},
                {QStringLiteral("streamWhenPossible"), streamWhenPossible}};
    }
};

inline constexpr qint64 kDailyTestBudgetBytes = 40'000'000;

bool shouldOfferPrompt(bool hasVerdicts, bool capable, const std::optional<QDateTime>& laterAt,
                       const QDateTime& now, PromptState prompt);
StreamingGate streamingGate(bool capable, const QDateTime& now, bool onTrip,
                            bool streamWhenPossible, const std::optional<NetworkVerdict>& verdict);
bool backgroundMayRun(std::optional<bool> preference, qint64 usedToday, bool downloading,
                      bool everPassed, std::chrono::seconds every,
                      const std::optional<QDateTime>& lastBackground, qint64 testBytes,
                      const QDateTime& now, bool playing);

} // namespace ombla
