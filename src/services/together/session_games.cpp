#include "services/together/session_games.h"

#include "account/service_inputs.h"
#include "api/api_exception.h"
#include "api/ombla_api.h"
#include "core/async.h"
#include "services/feature_flags.h"
#include "services/live_channel.h"
#include "services/together/together_controller.h"
#include "services/together/together_prefs.h"

#include <QPointer>

namespace ombla {

using models::SessionStatus;

namespace {
const QString kGamesTag = QStringLiteral("together");

std::optional<QString> followTogetherSession(reg::Ref& ref)
{
    return ref.watch(togetherProvider, [](const TogetherState& s) { return s.sessionId(); });
}
} // namespace

QString wireName(GameStage stage)
{
    switch (stage) {
    case GameStage::open:
        return QStringLiteral("open");
    case GameStage::waiting:
        return QStringLiteral("waiting");
    case GameStage::revealed:
        return QStringLiteral("revealed");
    case GameStage::idle:
        break;
    }
    return QStringLiteral("idle");
}

// ---- predictions -------------------------------------------------------------

PredictionsState PredictionsController::build(reg::Ref& ref)
{
    const std::optional<QString> id = followTogetherSession(ref);
    // Polled while the group is still in the lobby or done; the status is
    // read at each tick so a snapshot does not rebuild the entry.
    m_poll.cancel();
    m_first.cancel();
    QPointer<PredictionsController> self(this);
    if (id) {
        m_first = Timer::singleShot(0, [self]() {
            if (self)
                detach(self->refresh(), kGamesTag);
        });
        m_poll = Timer::periodic(kPollMs, [self]() {
            if (!self)
                return;
            const auto s = self->ref().read(togetherProvider).session;
            if (s && s->status != SessionStatus::playing && s->status != SessionStatus::paused)
                detach(self->refresh(), kGamesTag);
        });
    }
    ref.onDispose([self]() {
        if (self) {
            self->m_poll.cancel();
            self->m_first.cancel();
        }
    });
    return PredictionsState{id, {}, false, std::nullopt};
}

QCoro::Task<void> PredictionsController::refresh()
{
    const auto id = state().sessionId;
    if (!id)
        co_return;
    QPointer<PredictionsController> self(this);
    auto api = ref().read(serviceApiProvider);
    try {
        models::PredictionsView view = co_await api->togetherPredictions(*id);
        if (self && self->mounted() && self->state().sessionId == id) {
            PredictionsState next = self->state();
            next.view = std::move(view);
            self->setState(std::move(next));
        }
    } catch (...) {
    }
}

QCoro::Task<void> PredictionsController::reveal()
{
    const auto id = state().sessionId;
    if (!id)
        co_return;
    QPointer<PredictionsController> self(this);
    auto api = ref().read(serviceApiProvider);
    try {
        models::PredictionsView view = co_await api->togetherRevealPredictions(*id);
        if (self && self->mounted() && self->state().sessionId == id) {
            PredictionsState next = self->state();
            next.view = std::move(view);
            self->setState(std::move(next));
        }
    } catch (...) {
    }
}

// ---- rating --------------------------------------------------------------------

SessionRatingState SessionRatingController::build(reg::Ref& ref)
{
    const std::optional<QString> id = followTogetherSession(ref);
    m_dismissed = false;
    QPointer<SessionRatingController> self(this);
    m_liveSub = listenLiveEvents(ref, this, &SessionRatingController::onLiveEvent);
    ref.onDispose([self]() {
        if (self)
            self->m_liveSub.reset();
    });
    SessionRatingState s;
    s.sessionId = id;
    return s;
}

void SessionRatingController::open()
{
    if (!state().sessionId || state().stage != GameStage::idle)
        return;
    SessionRatingState next;
    next.sessionId = state().sessionId;
    next.stage = GameStage::open;
    setState(std::move(next));
}

void SessionRatingController::dismiss()
{
    m_dismissed = true;
    SessionRatingState next = state();
    next.stage = GameStage::idle;
    next.error.reset();
    setState(std::move(next));
}

QCoro::Task<void> SessionRatingController::submit(double stars, std::optional<QString> note)
{
    const auto id = state().sessionId;
    if (!id)
        co_return;
    SessionRatingState waiting = state();
    waiting.stage = GameStage::waiting;
    waiting.stars = stars;
    waiting.error.reset();
    setState(waiting);
    QPointer<SessionRatingController> self(this);
    auto api = ref().read(serviceApiProvider);
    std::optional<QString> error;
    try {
        co_await api->togetherRate(*id, note, stars);
    } catch (const ApiException& e) {
        error = e.status() ? QStringLiteral("Couldn't save your rating.")
                           : QStringLiteral("You're offline. Try again in a moment.");
    } catch (...) {
        error = QStringLiteral("Couldn't save your rating.");
    }
    if (!error || !self || !self->mounted() || self->state().sessionId != id ||
        self->state().stage != GameStage::waiting)
        co_return;
    SessionRatingState back = self->state();
    back.stage = GameStage::open;
    back.error = error;
    self->setState(std::move(back));
}

void SessionRatingController::onLiveEvent(const LiveEvent& event)
{
    if (event.type != u"rating_reveal")
        return;
    const models::RatingReveal reveal = models::RatingReveal::fromJson(event.data);
    if (!state().sessionId || reveal.sessionId != *state().sessionId)
        return;
    SessionRatingState next = state();
    next.reveal = reveal;
    if (!(m_dismissed && state().stage == GameStage::idle))
        next.stage = GameStage::revealed;
    setState(std::move(next));
}

// ---- guess the year ------------------------------------------------------------

YearGameState YearGameController::build(reg::Ref& ref)
{
    QPointer<YearGameController> self(this);
    m_liveSub = listenLiveEvents(ref, this, &YearGameController::onLiveEvent);
    // Joining another session (or leaving) starts the game over at idle,
    // even in the middle of a guess. A listener, not a watch: a watched
    // session id rebuilds the entry only at its next read, which would throw
    // away a reveal that came in between.
    ref.listen(togetherProvider,
               [self](const std::optional<TogetherState>& prev, const TogetherState& next) {
                   if (self && (!prev || prev->sessionId() != next.sessionId()))
                       self->setState(YearGameState{});
               });
    ref.onDispose([self]() {
        if (self)
            self->m_liveSub.reset();
    });
    return {};
}

bool YearGameController::enabledFor(std::optional<qint64> year)
{
    if (!year || *year <= 0)
        return false;
    return ref().read(togetherPrefsProvider).guessYear &&
           ref().read(featureFlagsProvider).guessYear();
}

void YearGameController::open(std::optional<qint64> year)
{
    if (state().dismissed)
        return;
    // A reveal that came in before the year step began stays shown: the
    // others' guesses were already in, and dropping it would leave the user
    // nothing to look at for this session.
    if (state().stage == GameStage::revealed)
        return;
    YearGameState next;
    if (state().stage == GameStage::idle && enabledFor(year))
        next.stage = GameStage::open;
    else
        next.dismissed = true;
    setState(std::move(next));
}

YearGameState YearGameController::dismiss()
{
    YearGameState next = state();
    next.stage = GameStage::idle;
    next.dismissed = true;
    setState(next);
    return next;
}

QCoro::Task<void> YearGameController::submit(qint64 year)
{
    const auto id = ref().read(togetherProvider).sessionId();
    if (!id)
        co_return;
    YearGameState waiting;
    waiting.stage = GameStage::waiting;
    waiting.myYear = year;
    setState(waiting);
    QPointer<YearGameController> self(this);
    auto api = ref().read(serviceApiProvider);
    try {
        co_await api->togetherGuessYear(*id, year);
    } catch (...) {
        // Back to the picker with the same year, but only while this guess
        // is still the one waiting: a reveal that arrived meanwhile, or
        // another session, must not be replaced by the picker.
        if (self && self->mounted() && self->state().stage == GameStage::waiting &&
            self->ref().read(togetherProvider).sessionId() == id) {
            YearGameState back;
            back.stage = GameStage::open;
            back.myYear = year;
            self->setState(std::move(back));
        }
    }
}

void YearGameController::onLiveEvent(const LiveEvent& event)
{
    if (event.type != u"year_reveal")
        return;
    const models::YearReveal reveal = models::YearReveal::fromJson(event.data);
    const auto current = ref().read(togetherProvider).sessionId();
    if (reveal.sessionId && reveal.sessionId != current)
        return;
    if (state().dismissed)
        return;
    YearGameState next;
    next.stage = GameStage::revealed;
    next.myYear = state().myYear;
    next.reveal = reveal;
    setState(std::move(next));
}

} // namespace ombla

namespace ombla {

const reg::StateProvider<PredictionsController> predictionsProvider("predictionsProvider");

const reg::StateProvider<SessionRatingController> sessionRatingProvider("sessionRatingProvider");

const reg::StateProvider<YearGameController> yearGameProvider("yearGameProvider");

} // namespace ombla

#include "moc_session_games.cpp"
