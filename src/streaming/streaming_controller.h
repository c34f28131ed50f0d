#pragma once

#include "core/scheduler.h"
#include "registry/registry.h"
#include "streaming/network_verdict.h"
#include "streaming/speed_test.h"
#include "streaming/streaming_rules.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

struct StreamingStateChange;

// What streaming knows and has decided, as every view sees it.
struct StreamingState
{
    std::optional<StreamingStatus> status;
    std::map<QString, NetworkVerdict> verdicts;
    QList<ConnectionCheck> checks;
    bool testing = false;
    bool background = false;
    std::optional<SpeedTestProgress> progress;
    std::optional<NetworkVerdict> lastResult;
    std::optional<QString> error;
    std::optional<QString> note;
    std::optional<bool> backgroundPref;
    bool streamWhenPossible = true;
    PromptState prompt = PromptState::fresh;
    std::optional<QDateTime> promptLaterAt;
    std::optional<QDateTime> lastBackground;
    QString budgetDay;
    qint64 budgetBytes = 0;

    // Fields given are set; a set clear flag empties its field whatever
    // else is given.
    StreamingState copyWith(const StreamingStateChange& change) const;

    std::optional<QString> network() const;
    std::optional<NetworkVerdict> current() const;
    std::optional<NetworkVerdict> home() const;
    std::optional<NetworkVerdict> away() const;
    bool everPassed() const;
    bool backgroundOn() const { return backgroundPref.value_or(everPassed()); }

    // For views: the fields they read, times as UTC text, verdicts as maps.
    QVariant toVariant() const;
    bool operator==(const StreamingState&) const = default;
};

struct StreamingStateChange
{
    std::optional<std::optional<StreamingStatus>> status;
    std::optional<std::map<QString, NetworkVerdict>> verdicts;
    std::optional<QList<ConnectionCheck>> checks;
    std::optional<bool> testing;
    std::optional<bool> background;
    std::optional<SpeedTestProgress> progress;
    std::optional<NetworkVerdict> lastResult;
    std::optional<QString> error;
    std::optional<QString> note;
    std::optional<bool> backgroundPref;
    std::optional<bool> streamWhenPossible;
    std::optional<PromptState> prompt;
    std::optional<QDateTime> promptLaterAt;
    std::optional<QDateTime> lastBackground;
    std::optional<QString> budgetDay;
    std::optional<qint64> budgetBytes;
    bool clearProgress = false;
    bool clearResult = false;
    bool clearError = false;
    bool clearNote = false;
};

QVariant verdictToVariant(const std::optional<NetworkVerdict>& verdict);

// "streaming.json" in the application-support folder, shared by every
// account of the computer.
class StreamingStore
{
public:
    static constexpr const char* kFileName = "streaming.json";
    explicit StreamingStore(QString path) : m_path(std::move(path)) {}
    // Unreadable parts take their start values.
    StreamingState load(const QDateTime& now) const;
    // A failed write is ignored.
    void save(const StreamingState& state) const;
    const QString& path() const { return m_path; }

private:
    QString m_path;
};

std::shared_ptr<StreamingStore> buildStreamingStore(reg::Ref& ref);
extern const reg::ValueProvider<std::shared_ptr<StreamingStore>> streamingStoreProvider;

// The present local time of streaming decisions.
using StreamingClock = std::function<QDateTime()>;
extern const reg::ValueProvider<StreamingClock> streamingClockProvider;

// A test that is running, for a second caller to join.
class PendingTest : public QObject
{
    Q_OBJECT
public:
    bool done = false;
    std::optional<NetworkVerdict> result;
Q_SIGNALS:
    void finished();
};

class StreamingController : public reg::StateHolder<StreamingState>
{
    Q_OBJECT
public:
    static constexpr qint64 kStatusEveryMs = 600'000;
    static constexpr qint64 kFirstBackgroundMs = 30'000;
    static constexpr qint64 kBackgroundEveryMs = 1'800'000;
    static const QString kHiddenNote;
    static const QString kBackNote;
    static const QString kTooSoon;
    static const QString kCouldNotRun;

    StreamingState build(reg::Ref& ref) override;

    void start();
    QCoro::Task<std::optional<StreamingStatus>> refreshStatus();
    // Joins a test under way, whatever `background` asks for.
    QCoro::Task<std::optional<NetworkVerdict>> runTest(bool background = false);
    QCoro::Task<void> maybeBackground(std::chrono::seconds every = std::chrono::hours(6));

    void answerPrompt(PromptAnswer answer);
    Q_INVOKABLE void answerPrompt(const QString& answer);
    Q_INVOKABLE void clearResult();
    Q_INVOKABLE void setBackground(bool on);
    Q_INVOKABLE void setStreamWhenPossible(bool on);
    Q_INVOKABLE void dismissNote();
    // runTest for views, which follow the state instead of the answer.
    Q_INVOKABLE void startTest();

    bool hasCap() const;
    bool isPeak(const QDateTime& time) const;
    QString dayKey(const QDateTime& time) const;

private:
    QDateTime _now() const;
    void _event(Json payload);
    void _save();
    void _apply(const StreamingStateChange& change);
    QCoro::Task<std::optional<NetworkVerdict>> _runTest(bool background);
    static QCoro::Task<void> _joinRunning(std::shared_ptr<PendingTest> pending);

    std::shared_ptr<StreamingStore> m_store;
    Timer m_statusTimer;
    Timer m_backgroundTimer;
    // The one-shot first background attempt, cancelled with the others.
    Timer m_firstBackground;
    std::shared_ptr<PendingTest> m_running;
};
extern const reg::StateProvider<StreamingController> streamingProvider;

// The offer of a connection test is due.
bool buildStreamingPrompt(reg::Ref& ref);
extern const reg::ValueProvider<bool> streamingPromptProvider;

StreamingGate buildStreamingGate(reg::Ref& ref);
extern const reg::ValueProvider<StreamingGate> streamingGateProvider;

} // namespace ombla
