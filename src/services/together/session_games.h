#pragma once

// The end-of-title games of a session: the sealed predictions, the
// how-was-it rating card and the guess-the-year card. Each follows the
// current session id and starts over when it changes.

#include "api/models/game_models.h"
#include "core/broadcast.h"
#include "core/scheduler.h"
#include "registry/registry.h"
#include "services/sse_parser.h"

#include <optional>

#include <qcoro/qcoroqmltask.h>
#include <qcoro/qcorotask.h>

namespace ombla {

struct PredictionsState
{
    Q_GADGET
    Q_PROPERTY(QVariant sessionId READ qmlSessionId)
    Q_PROPERTY(ombla::models::PredictionsView view MEMBER view)
    Q_PROPERTY(bool saving MEMBER saving)
    Q_PROPERTY(QVariant error READ qmlError)
public:
    std::optional<QString> sessionId;
    models::PredictionsView view;
    bool saving = false;
    std::optional<QString> error;

    QVariant qmlSessionId() const { return models::qmlOptional(sessionId); }
    QVariant qmlError() const { return models::qmlOptional(error); }
    bool operator==(const PredictionsState&) const = default;
};

class PredictionsController : public reg::StateHolder<PredictionsState>
{
    Q_OBJECT
public:
    static constexpr qint64 kPollMs = 5000;
    static constexpr int kMaxUnits = 200;
    PredictionsState build(reg::Ref& ref) override;
    QCoro::Task<void> reveal();
    QCoro::Task<void> refresh();
    // Absent on success or when there is nothing to send, else the sentence
    // that is also put into the state's error.
    QCoro::Task<std::optional<QString>> predict(QString text);
    QCoro::Task<void> verdict(models::Prediction prediction, models::Verdict verdict);
    void onLiveEvent(const LiveEvent& event);

    // For the views: seal resolves to the failure sentence or undefined;
    // judge takes a prediction id and a verdict's wire name.
    Q_INVOKABLE QCoro::QmlTask seal(const QString& text);
    Q_INVOKABLE void judge(const QString& predictionId, const QString& verdict);

private:
    void _switchTo(std::optional<QString> sessionId);
    void _startPolling();
    void _stopPolling();
    void _apply(const std::optional<QString>& askedFor, models::PredictionsView view);

    Broadcast<LiveEvent>::Subscription m_liveSub;
    Timer m_poll;
    bool m_polling = false;
    Timer m_first;
};
extern const reg::StateProvider<PredictionsController> predictionsProvider;

enum class GameStage { idle, open, waiting, revealed };
QString wireName(GameStage stage);
using RatingStage = GameStage;
using YearStage = GameStage;

struct SessionRatingState
{
    Q_GADGET
    Q_PROPERTY(QVariant sessionId READ qmlSessionId)
    Q_PROPERTY(QString stage READ stageName)
    Q_PROPERTY(QVariant stars READ qmlStars)
    Q_PROPERTY(QVariant reveal READ qmlReveal)
    Q_PROPERTY(QVariant error READ qmlError)
public:
    std::optional<QString> sessionId;
    GameStage stage = GameStage::idle;
    std::optional<double> stars;
    std::optional<models::RatingReveal> reveal;
    std::optional<QString> error;

    QString stageName() const { return wireName(stage); }
    QVariant qmlSessionId() const { return models::qmlOptional(sessionId); }
    QVariant qmlStars() const { return models::qmlOptional(stars); }
    QVariant qmlReveal() const { return models::qmlOptional(reveal); }
    QVariant qmlError() const { return models::qmlOptional(error); }
    bool operator==(const SessionRatingState&) const = default;
};

class SessionRatingController : public reg::StateHolder<SessionRatingState>
{
    Q_OBJECT
public:
    SessionRatingState build(reg::Ref& ref) override;
    void open();
    void dismiss();
    QCoro::Task<void> submit(QString note, double stars);
    void onLiveEvent(const LiveEvent& event);

    // The overlay's way to submit.
    Q_INVOKABLE void rate(const QString& note, double stars);

private:
    Broadcast<LiveEvent>::Subscription m_liveSub;
    // Closed by the user for this session: a later reveal is kept unseen.
    // Kept across a rebuild, cleared by another session.
    bool m_dismissed = false;
};
extern const reg::StateProvider<SessionRatingController> sessionRatingProvider;

struct YearGameState
{
    Q_GADGET
    Q_PROPERTY(QString stage READ stageName)
    Q_PROPERTY(QVariant myYear READ qmlMyYear)
    Q_PROPERTY(QVariant reveal READ qmlReveal)
    Q_PROPERTY(bool dismissed MEMBER dismissed)
public:
    GameStage stage = GameStage::idle;
    // The year the user guessed.
    std::optional<qint64> myYear;
    std::optional<models::YearReveal> reveal;
    // Closed by the user for this session: later reveals are not shown.
    bool dismissed = false;

    QString stageName() const { return wireName(stage); }
    QVariant qmlMyYear() const { return models::qmlOptional(myYear); }
    QVariant qmlReveal() const { return models::qmlOptional(reveal); }
    bool operator==(const YearGameState&) const = default;
};

class YearGameController : public reg::StateHolder<YearGameState>
{
    Q_OBJECT
public:
    YearGameState build(reg::Ref& ref) override;
    bool enabledFor(std::optional<qint64> year);
    void open(std::optional<qint64> year);
    YearGameState dismiss();
    QCoro::Task<void> submit(qint64 year);
    void onLiveEvent(const LiveEvent& event);

private:
    Broadcast<LiveEvent>::Subscription m_liveSub;
};
extern const reg::StateProvider<YearGameController> yearGameProvider;

} // namespace ombla
