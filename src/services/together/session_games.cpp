/*
 * Keeps three small session games in step with the server: each controller sends the user's input
 * through the service API and takes results from its answers, from live events or from both. Each
 * build() subscribes to live events and listens to togetherProvider, so that a new session id
 * resets the state. The user may leave a session while a request is in flight, so the coroutines
 * hold a QPointer to the controller and compare session ids or stages after the co_await before
 * they write state. Predictions are also polled while the title isn't running; the other two games
 * get their reveals from live events alone.
 */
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
} // namespace

QString wireName(GameStage stage)
{
    // There is no default case, so a compiler that checks enum switches can point out a newly
    // added stage. idle, and a value outside the enum, leave through the final return.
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

namespace {
// Polling pauses while the title runs: the predictions only change in the
// lobby and after the end.
bool runningNow(const TogetherState& s)
{
    return s.session &&
           (s.session->status == SessionStatus::playing || s.session->status == SessionStatus::paused);
}
std::optional<qint64> episodeOf(const TogetherState& s)
{
    // No session and a session without an episode both give nullopt, so moving between those two
    // doesn't count as an episode change.
    return s.session ? s.session->episodeId : std::nullopt;
}
// Turns an absent sentence into an invalid QVariant, which QML sees as undefined. The task is
// taken by value so that this coroutine's frame owns it while suspended.
QCoro::Task<QVariant> sentenceOrUndefined(QCoro::Task<std::optional<QString>> task)
{
    const std::optional<QString> sentence = co_await std::move(task);
    co_return sentence ? QVariant(*sentence) : QVariant();
}
} // namespace

PredictionsState PredictionsController::build(reg::Ref& ref)
{
    m_liveSub = listenLiveEvents(ref, this, &PredictionsController::onLiveEvent);
    // The timers are members and outlive a single build, so each build begins with both stopped. A
    // leftover m_polling would make _startPolling() return without starting anything.
    _stopPolling();
    m_first.cancel();
    QPointer<PredictionsController> self(this);
    // Listened to, not watched: a watch would rebuild the entry only at its
    // next read, and an answer or event in between would meet the old state.
    ref.listen(togetherProvider,
               [self](const std::optional<TogetherState>& prev, const TogetherState& next) {
                   if (!self)
                       return;
                   const auto id = next.sessionId();
                   // Compared with the id in this holder's own state, so an update that leaves the
                   // session alone keeps the view. A new episode in the same session goes through
                   // _switchTo() with the unchanged id, which empties the old episode's view and
                   // fetches again.
                   if (id != self->state().sessionId)
                       self->_switchTo(id);
                   else if (prev && episodeOf(*prev) != episodeOf(next))
                       self->_switchTo(self->state().sessionId);
                   // Acts only when the running state flips, or when there is no previous state to
                   // compare. Going from playing to paused is no flip, since both count as
                   // running.
                   if (!prev || runningNow(*prev) != runningNow(next)) {
                       if (runningNow(next))
                           self->_stopPolling();
                       else
                           self->_startPolling();
                   }
               });
    ref.onDispose([self]() {
        if (self) {
            self->m_liveSub.reset();
            self->_stopPolling();
            self->m_first.cancel();
        }
    });
    const TogetherState together = ref.read(togetherProvider);
    const std::optional<QString> id = together.sessionId();
    if (id) {
        // refresh() takes the session id from state(), and the state made here can't be in place
        // until build() has returned. The zero delay moves the first fetch to the event loop,
        // after that.
        m_first = Timer::singleShot(0, [self]() {
            if (self)
                detach(self->refresh(), kGamesTag);
        });
        if (!runningNow(together))
            _startPolling();
    }
    return PredictionsState{id, {}, false, std::nullopt};
}

void PredictionsController::_switchTo(std::optional<QString> sessionId)
{
    // The new state goes in before refresh() is called, because refresh() reads the id from it.
    // Replacing the whole state also drops the old view, the saving flag and the error.
    setState(PredictionsState{sessionId, {}, false, std::nullopt});
    if (sessionId)
        detach(refresh(), kGamesTag);
}

void PredictionsController::_startPolling()
{
    // Keeps a second start from replacing the running timer, which would begin the current wait
    // anew.
    if (m_polling)
        return;
    m_polling = true;
    QPointer<PredictionsController> self(this);
    m_poll = Timer::periodic(kPollMs, [self]() {
        if (self)
            detach(self->refresh(), kGamesTag);
    });
}

void PredictionsController::_stopPolling()
{
    // Timer and flag change together: with the flag left set, the next _startPolling() would do
    // nothing.
    m_poll.cancel();
    m_polling = false;
}

void PredictionsController::_apply(const std::optional<QString>& askedFor,
                                   models::PredictionsView view)
{
    // A view asked for in session A that arrives after the user moved to B is dropped here.
    // Otherwise only the view is replaced, so a prediction being saved or an error on show isn't
    // disturbed by a poll.
    if (!mounted() || state().sessionId != askedFor)
        return;
    PredictionsState next = state();
    next.view = std::move(view);
    setState(std::move(next));
}

QCoro::Task<void> PredictionsController::refresh()
{
    // Copied before the co_await, since the state may belong to another session by the time the
    // answer arrives; _apply() compares this copy with the id current then.
    const auto id = state().sessionId;
    if (!id)
        co_return;
    QPointer<PredictionsController> self(this);
    auto api = ref().read(serviceApiProvider);
    try {
        models::PredictionsView view = co_await api->togetherPredictions(*id);
        if (self)
            self->_apply(id, std::move(view));
    } catch (...) {
        // The next poll or event repairs the view.
    }
}

QCoro::Task<void> PredictionsController::reveal()
{
    const auto id = state().sessionId;
    if (!id)
        co_return;
    QPointer<PredictionsController> self(this);
    auto api = ref().read(serviceApiProvider);
    // The answer carries the whole new view, so it goes through _apply() like a refresh. On
    // failure the state stays as it was and the caller isn't told.
    try {
        models::PredictionsView view = co_await api->togetherRevealPredictions(*id);
        if (self)
            self->_apply(id, std::move(view));
    } catch (...) {
    }
}

QCoro::Task<std::optional<QString>> PredictionsController::predict(QString text)
{
    // Trimmed first, so that the blank check, the length limit and the request all use the same
    // text.
    const QString trimmed = text.trimmed();
    const auto id = state().sessionId;
    if (!id || trimmed.isEmpty())
        co_return std::nullopt;
    // size() counts UTF-16 units, so an emoji outside the basic plane takes two. A text of 200
    // units passes; one of 201 gets the sentence in the state and as the result, with no request
    // sent.
    if (trimmed.size() > kMaxUnits) {
        const QString sentence = QStringLiteral("Keep it under 200 characters.");
        PredictionsState next = state();
        next.error = sentence;
        setState(std::move(next));
        co_return sentence;
    }
    PredictionsState sending = state();
    sending.saving = true;
    sending.error.reset();
    setState(std::move(sending));
    QPointer<PredictionsController> self(this);
    auto api = ref().read(serviceApiProvider);
    // Every outcome lands only while the user is still in the session it was
    // sent for: a late answer must not overwrite the next session's view.
    auto stillOurs = [&self, &id]() {
        return self && self->mounted() && self->state().sessionId == id;
    };
    try {
        models::PredictionsView view = co_await api->togetherPredict(*id, trimmed);
        if (stillOurs()) {
            // Starts from the state as it is now, not from the copy made before the request, so
            // that other changes made during the wait aren't undone.
            PredictionsState done = self->state();
            done.view = std::move(view);
            done.saving = false;
            self->setState(std::move(done));
        }
        co_return std::nullopt;
    } catch (const ApiException& e) {
        // 409 gets its own wording, and an error without a status is told as being offline. A 500,
        // for example, ends in the last sentence.
        const QString sentence = e.status() == 409 ? QStringLiteral("Predictions are locked now.")
                                 : !e.status()     ? QStringLiteral("You're offline.")
                                                   : QStringLiteral("Couldn't seal it.");
        if (stillOurs()) {
            PredictionsState failed = self->state();
            failed.saving = false;
            failed.error = sentence;
            self->setState(std::move(failed));
        }
        // Returned even if the session has changed meanwhile: the caller still learns the outcome,
        // while the new session's state stays untouched.
        co_return sentence;
    }
}

QCoro::Task<void> PredictionsController::verdict(models::Prediction prediction,
                                                 models::Verdict verdict)
{
    const auto id = state().sessionId;
    if (!id)
        co_return;
    QPointer<PredictionsController> self(this);
    auto api = ref().read(serviceApiProvider);
    try {
        // Only the prediction's id and the verdict are sent. Nothing is marked locally beforehand;
        // the view in the answer brings the change.
        models::PredictionsView view = co_await api->togetherVerdict(*id, prediction.id, verdict);
        if (self)
            self->_apply(id, std::move(view));
    } catch (...) {
        // The choice shows once a later view carries it.
    }
}

void PredictionsController::onLiveEvent(const LiveEvent& event)
{
    if (event.type == u"predictions") {
        models::PredictionsView view = models::PredictionsView::fromJson(event.data);
        // A view without a session id is taken as meant for the current session; only one that
        // names a different session is dropped.
        if (view.sessionId && view.sessionId != state().sessionId)
            return;
        PredictionsState next = state();
        next.view = std::move(view);
        setState(std::move(next));
    } else if (event.type == u"together") {
        // The type is checked first because get<std::string>() throws on a JSON value that isn't a
        // string. An event without a usable id causes no refresh.
        const auto id = event.data.is_object() && event.data.contains("id") &&
                                event.data["id"].is_string()
                            ? std::optional<QString>(
                                  QString::fromStdString(event.data["id"].get<std::string>()))
                            : std::nullopt;
        if (id && id == state().sessionId)
            detach(refresh(), kGamesTag);
    }
}

QCoro::QmlTask PredictionsController::seal(const QString& text)
{
    // predict() takes its text by value, so the coroutine has its own copy once the caller's
    // reference is gone.
    return sentenceOrUndefined(predict(text));
}

void PredictionsController::judge(const QString& predictionId, const QString& verdict)
{
    // A name that parseVerdict() doesn't know ends the call here, and an id that isn't in the
    // current view finds no match below; in both cases nothing is sent.
    const auto v = models::parseVerdict(Json(verdict.toStdString()));
    if (!v)
        return;
    for (const models::Prediction& p : state().view.items)
        if (p.id == predictionId) {
            // The parameter verdict hides the method of the same name, hence this->. The
            // prediction is copied into the coroutine, so a later change of the view can't pull it
            // away.
            detach(this->verdict(p, *v), kGamesTag);
            return;
        }
}

// ---- rating --------------------------------------------------------------------

SessionRatingState SessionRatingController::build(reg::Ref& ref)
{
    QPointer<SessionRatingController> self(this);
    m_liveSub = listenLiveEvents(ref, this, &SessionRatingController::onLiveEvent);
    // Another session starts the game over. A listener, not a watch: a
    // watched id rebuilds the entry only at its next read, which threw away
    // a reveal that came in between.
    ref.listen(togetherProvider, [self](const std::optional<TogetherState>&,
                                        const TogetherState& next) {
        // Updates of the same session pass by without effect, so a card that is open, waiting or
        // revealed survives them.
        if (!self || next.sessionId() == self->state().sessionId)
            return;
        self->m_dismissed = false;
        SessionRatingState fresh;
        fresh.sessionId = next.sessionId();
        self->setState(std::move(fresh));
    });
    ref.onDispose([self]() {
        if (self)
            self->m_liveSub.reset();
    });
    // A rebuild (a new live channel) keeps the dismissed flag.
    SessionRatingState s;
    s.sessionId = ref.read(togetherProvider).sessionId();
    return s;
}

void SessionRatingController::open()
{
    // Opens from idle only, so a rating on its way or a reveal on show isn't replaced by the
    // picker. dismiss() also leads back to idle, so a dismissed card can be opened again.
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
    // The stage falls back to its default, idle, and the error is dropped, while stars and reveal
    // are carried over.
    SessionRatingState next;
    next.sessionId = state().sessionId;
    next.stars = state().stars;
    next.reveal = state().reveal;
    setState(std::move(next));
}

QCoro::Task<void> SessionRatingController::submit(QString note, double stars)
{
    const auto id = state().sessionId;
    if (!id)
        co_return;
    const QString trimmed = note.trimmed();
    SessionRatingState waiting;
    waiting.sessionId = id;
    waiting.stage = GameStage::waiting;
    waiting.stars = stars;
    // Set before the request goes out, so that the check after it can tell whether a reveal has
    // moved the stage on in the meantime.
    setState(waiting);
    QPointer<SessionRatingController> self(this);
    auto api = ref().read(serviceApiProvider);
    // Stays empty on success; the stage then remains waiting until something else, such as a
    // rating_reveal event, changes it.
    std::optional<QString> error;
    try {
        co_await api->togetherRate(
            *id, trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed), stars);
    } catch (const ApiException& e) {
        error = e.status() ? QStringLiteral("Couldn't save your rating.")
                           : QStringLiteral("You're offline. Try again in a moment.");
    }
    // Back to the picker only while this rating still waits in this session:
    // a reveal that arrived meanwhile stays shown.
    if (!error || !self || !self->mounted() || self->state().sessionId != id ||
        self->state().stage != GameStage::waiting)
        co_return;
    SessionRatingState back;
    back.sessionId = id;
    back.stage = GameStage::open;
    back.stars = stars;
    back.error = error;
    self->setState(std::move(back));
}

void SessionRatingController::rate(const QString& note, double stars)
{
    // Zero stars means nothing was picked, so nothing is sent. submit() itself has no such check.
    if (stars > 0)
        detach(submit(note, stars), kGamesTag);
}

void SessionRatingController::onLiveEvent(const LiveEvent& event)
{
    if (event.type != u"rating_reveal")
        return;
    const models::RatingReveal reveal = models::RatingReveal::fromJson(event.data);
    // The reveal has to name the current session exactly. This is stricter than the other two
    // games, which also accept an event without a session id.
    if (!state().sessionId || reveal.sessionId != *state().sessionId)
        return;
    SessionRatingState next;
    next.sessionId = state().sessionId;
    // After a dismissal the card is idle and stays so, with the reveal only stored. If the user
    // reopened it, the stage is open or waiting and the reveal shows although m_dismissed is still
    // set. A card never dismissed shows it even from idle.
    next.stage = m_dismissed && state().stage == GameStage::idle ? GameStage::idle
                                                                 : GameStage::revealed;
    next.stars = state().stars;
    next.reveal = reveal;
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
                   // YearGameState holds no session id, so the previous and next session states
                   // are compared instead. Without a previous one the game is reset too.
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
    // An unknown, zero or negative year gives nothing to guess. Beyond that, both the user's
    // preference and the feature flag must be on.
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
    // Idle with a usable year opens the picker. All else ends dismissed: open(0) does, and so does
    // a second call while the picker is open or a guess is waiting. Later calls then return at the
    // top, and reveals are ignored until the session changes.
    YearGameState next;
    if (state().stage == GameStage::idle && enabledFor(year))
        next.stage = GameStage::open;
    else
        next.dismissed = true;
    setState(std::move(next));
}

YearGameState YearGameController::dismiss()
{
    // Copies the state, so the guess and any reveal are kept. Setting dismissed is what makes
    // onLiveEvent() drop later reveals.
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
    // As with the rating, waiting is set before the request and stays after a success; a
    // year_reveal event then moves the stage on.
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
    // A dismissed year game drops the reveal altogether, whereas the rating game stores it unseen.
    if (state().dismissed)
        return;
    YearGameState next;
    next.stage = GameStage::revealed;
    // Carried over so that the guess can stand beside the reveal; it is empty when the reveal
    // comes before the user has guessed.
    next.myYear = state().myYear;
    next.reveal = reveal;
    setState(std::move(next));
}

} // namespace ombla

namespace ombla {

// A namespace-scope const is private to its source file by default. The extern declarations in the
// included header are what make these definitions visible elsewhere.
const reg::StateProvider<PredictionsController> predictionsProvider("predictionsProvider");

const reg::StateProvider<SessionRatingController> sessionRatingProvider("sessionRatingProvider");

const reg::StateProvider<YearGameController> yearGameProvider("yearGameProvider");

} // namespace ombla

#include "moc_session_games.cpp"
