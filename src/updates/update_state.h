#pragma once

#include "api/models/update_models.h"
#include "core/scheduler.h"
#include "registry/registry.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace ombla {

// The road of one update, in order.
enum class UpdatePhase { idle, checking, waiting, downloading, ready, failed, upToDate };
QString wireName(UpdatePhase phase);

// What the update banner shows: a ready update, or why this copy cannot
// update itself.
enum class UpdateBannerKind { ready, moveToApplications };

// Every field a copyWith may set; a field left empty keeps its value.
struct UpdateStateChange;

// What the self-updater publishes; never stored, each run starts at idle.
struct UpdateState
{
    UpdatePhase phase = UpdatePhase::idle;
    // 0..1 in whole percent steps.
    double progress = 0.0;
    std::optional<models::AppRelease> release;
    bool mandatory = false;
    bool critical = false;
    // UTC; when this version was first seen as mandatory.
    std::optional<QDateTime> mandatorySince;
    // The ready file passed the signature check, not only the checksum.
    bool signedFile = false;
    std::optional<QString> message;
    // Why this copy cannot update itself (the installer's reason).
    std::optional<QString> hint;
    // Local time of the last feed answer.
    std::optional<QDateTime> checkedAt;
    bool installOnQuit = false;
    bool installing = false;
    // The release this start of the app was updated to.
    std::optional<models::AppRelease> justUpdated;

    // The clearing flags win over a value given for the same field, so a
    // caller can never clear and set by accident in one change.
    UpdateState copyWith(const UpdateStateChange& change) const;
    // "UpdateState(ready, 1.5.0, progress: 1, null)" for the log.
    QString toString() const;
    bool operator==(const UpdateState&) const = default;
};

struct UpdateStateChange
{
    std::optional<UpdatePhase> phase;
    std::optional<double> progress;
    std::optional<models::AppRelease> release;
    std::optional<bool> mandatory;
    std::optional<bool> critical;
    // Outer empty: keep; inner empty: no since-date.
    std::optional<std::optional<QDateTime>> mandatorySince;
    std::optional<bool> signedFile;
    std::optional<QString> message;
    std::optional<QString> hint;
    std::optional<QDateTime> checkedAt;
    std::optional<bool> installOnQuit;
    std::optional<bool> installing;
    std::optional<models::AppRelease> justUpdated;
    bool clearRelease = false;
    // Empties message and hint.
    bool clearMessage = false;
    bool clearJustUpdated = false;
};

// The banner snooze: one version, until a time (local).
struct UpdateLater
{
    QString version;
    QDateTime until;
    bool operator==(const UpdateLater&) const = default;
};

// Which banner the update state asks for now, if any: none while
// installing or while a blocker holds the restart; a snooze hides it only
// for exactly its version, before its end, and never a mandatory update.
std::optional<UpdateBannerKind> updateBannerFor(const UpdateState& state,
                                                const std::optional<QString>& blocker,
                                                const std::optional<UpdateLater>& later,
                                                const QDateTime& now);

// The one-line status the settings and menus show.
QString updateStatusText(const UpdateState& state, const QString& currentVersion);

// The function giving the current local time, so the schedule and the
// snooze run on the virtual clock in tests.
using UpdateClock = std::function<QDateTime()>;
// The device clock, through the Scheduler's wall time.
QDateTime schedulerNow();

extern const reg::ValueProvider<UpdateClock> updateClockProvider;

// The banner snooze, in memory only: a restart forgets it.
class UpdateLaterNotifier : public reg::StateHolder<std::optional<UpdateLater>>
{
    Q_OBJECT
public:
    static constexpr qint64 kSnoozeMs = 86'400'000;

    std::optional<UpdateLater> build(reg::Ref& ref) override;
    Q_INVOKABLE void later(const QString& version);

private:
    Timer m_timer;
};
extern const reg::StateProvider<UpdateLaterNotifier> updateLaterProvider;

} // namespace ombla
