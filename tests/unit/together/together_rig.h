/*
 * Lets tests drive the watch-together controller with no network and no real time. A test queues
 * answers under a short operation name; each overridden API method records its arguments, takes
 * the next answer at once, then hands it to a coroutine that plays the delay, throws the failure
 * or parses the body. The rig puts this API, the notifier, the channel and the clock sync into a
 * registry as overrides, and keeps its own pointers to them so tests can script and inspect them.
 * Time stands still until a test advances the clock, and the sync log is redirected for as long as
 * the rig lives.
 */
#pragma once

// The watch-together services on the virtual clock: a scripted API, a live
// channel the test feeds by hand and a recording notifier.

#include "account/service_inputs.h"
#include "api/api_exception.h"
#include "api/ombla_api.h"
#include "core/mono_clock.h"
#include "core/notifications.h"
#include "core/scheduler.h"
#include "services/clock_sync.h"
#include "services/live_channel.h"
#include "services/together/together_controller.h"
#include "services/together/together_inputs.h"
#include "state/notifications_entry.h"

#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <vector>

namespace ombla::test {

inline ApiException httpFailure(int status, const char* message = "x", const char* code = "")
{
    return ApiException(status, QString::fromLatin1(code), QString::fromLatin1(message));
}

// One scripted answer: a body after an optional virtual delay, or a failure.
struct TogetherAnswer
{
    Json body = Json::object();
    // When set, this wins over the body: the call throws it and the body is never read.
    std::exception_ptr failure;
    // The delay comes before a failure as well as before a body, so a late refusal can be
    // scripted.
    qint64 delayMs = 0;
};

// The exception is stored as an ApiException, the declared type, so a derived error passed here
// would lose its own part. Use answerVoted for a ControlVoted.
inline TogetherAnswer answerFailing(const ApiException& e, qint64 delayMs = 0)
{
    return TogetherAnswer{Json::object(), std::make_exception_ptr(e), delayMs};
}
// A control call put to a vote ends as a thrown ControlVoted and not as a session, so the vote
// travels in the failure and the body stays empty.
inline TogetherAnswer answerVoted(const Json& vote)
{
    return TogetherAnswer{Json::object(),
                          std::make_exception_ptr(ControlVoted(Json{{"vote", vote}})), 0};
}

struct TogetherCall
{
    // The short key used by the overrides, such as "create" or "chat_history"; script and fallback
    // are looked up by the same key.
    std::string op;
    Json args;
};

class FakeTogetherApi : public HttpOmblaApi
{
public:
    FakeTogetherApi() : HttpOmblaApi(nullptr) {}

    std::vector<TogetherCall> calls;
    // One first-in, first-out queue for each operation. Answers of different operations do not
    // wait for each other, so a test fixes the order only within one operation.
    std::map<std::string, std::deque<TogetherAnswer>> script;
    // Answer when nothing is scripted: an empty object.
    std::map<std::string, Json> fallback;

    // Counts calls as they are made, so one that is still waiting for its delay, or that will
    // fail, is included.
    int count(const std::string& op) const
    {
        int n = 0;
        for (const TogetherCall& c : calls)
            n += c.op == op;
        return n;
    }
    void queue(const std::string& op, TogetherAnswer s) { script[op].push_back(std::move(s)); }

    // Runs in the caller before the answer's coroutine is created, so calls are logged and answers
    // handed out in call order even if they end in another. With "join" answers of 500 ms and 0 ms
    // queued, the first call takes the 500 ms one and the second finishes first.
    TogetherAnswer next(const std::string& op, Json args)
    {
        calls.push_back({op, std::move(args)});
        auto& q = script[op];
        // The fallback is not used up: it answers every further call once the queue is empty,
        // without delay or failure.
        if (q.empty())
            return TogetherAnswer{fallback.contains(op) ? fallback[op] : Json::object(), nullptr,
                                  0};
        TogetherAnswer s = q.front();
        q.pop_front();
        return s;
    }

    // Static and by value, so the answer lives in the coroutine's own frame and a call in flight
    // does not reach back into the fake.
    static QCoro::Task<Json> body(TogetherAnswer s)
    {
        // With no delay the sleep is skipped, and the answer is complete without any timer having
        // to run.
        if (s.delayMs > 0)
            co_await sleep(s.delayMs);
        if (s.failure)
            std::rethrow_exception(s.failure);
        co_return s.body;
    }
    // Awaits the shared delay and failure step first, so a scripted failure leaves here before any
    // parsing.
    static QCoro::Task<models::TogetherSession> session(TogetherAnswer s)
    {
        const Json b = co_await body(std::move(s));
        co_return models::TogetherSession::fromJson(b);
    }
    static QCoro::Task<void> none(TogetherAnswer s) { co_await body(std::move(s)); }

    // Only the title id is recorded; the other three arguments are dropped, so a test cannot check
    // them through calls.
    QCoro::Task<models::TogetherSession> togetherCreate(std::optional<qint64>,
                                                        std::optional<qint64>, QList<qint64>,
                                                        qint64 titleId) override
    {
        return session(next("create", Json{{"title_id", titleId}}));
    }
    QCoro::Task<std::optional<models::TogetherSession>> togetherCurrent() override
    {
        return current(next("current", Json::object()));
    }
    // A body without an "id" means that no session is running. An unscripted "current" call
    // therefore gives nullopt, because its default answer is an empty object.
    static QCoro::Task<std::optional<models::TogetherSession>> current(TogetherAnswer s)
    {
        const Json b = co_await body(std::move(s));
        if (!b.is_object() || !b.contains("id"))
            co_return std::nullopt;
        co_return models::TogetherSession::fromJson(b);
    }
    QCoro::Task<models::TogetherSession> togetherJoin(QString id) override
    {
        return session(next("join", Json{{"id", id.toStdString()}}));
    }
    QCoro::Task<models::TogetherSession> togetherDecline(QString id) override
    {
        return session(next("decline", Json{{"id", id.toStdString()}}));
    }
    QCoro::Task<models::TogetherSession> togetherLeave(QString id) override
    {
        return session(next("leave", Json{{"id", id.toStdString()}}));
    }
    QCoro::Task<models::TogetherSession> togetherReady(QString id, bool hasFile,
                                                       bool ready) override
    {
        return session(
            next("ready", Json{{"id", id.toStdString()}, {"has_file", hasFile}, {"ready", ready}}));
    }
    QCoro::Task<models::TogetherSession> togetherHeartbeat(QString id) override
    {
        return session(next("heartbeat", Json{{"id", id.toStdString()}}));
    }
    QCoro::Task<models::TogetherSession> togetherControl(QString id, QString action,
                                                         double positionS) override
    {
        return session(next("control", Json{{"id", id.toStdString()},
                                            {"action", action.toStdString()},
                                            {"position_s", positionS}}));
    }
    QCoro::Task<std::optional<models::ControlVote>> togetherVote(QString id, QString voteId,
                                                                 bool yes) override
    {
        return vote(next(
            "vote", Json{{"id", id.toStdString()}, {"vote", voteId.toStdString()}, {"yes", yes}}));
    }
    static QCoro::Task<std::optional<models::ControlVote>> vote(TogetherAnswer s)
    {
        const Json b = co_await body(std::move(s));
        const Json& v = json::member(b, "vote");
        // Accepts two shapes, {"vote": {...}} and a bare vote with its own "id"; an empty object
        // has neither and gives nullopt. The whole body is passed on to the parser in both cases.
        if (!v.is_object() && !b.contains("id"))
            co_return std::nullopt;
        co_return models::ControlVote::fromJson(b);
    }
    QCoro::Task<models::TogetherSession> togetherSettings(QString id, Json settings) override
    {
        // The settings are nested under "body", so their keys cannot clash with the session's
        // "id".
        return session(
            next("settings", Json{{"id", id.toStdString()}, {"body", std::move(settings)}}));
    }
    QCoro::Task<void> togetherPosition(QString id, double positionS) override
    {
        return none(next("position", Json{{"id", id.toStdString()}, {"position_s", positionS}}));
    }
    QCoro::Task<void> togetherPresence(QString id, bool away) override
    {
        return none(next("presence", Json{{"id", id.toStdString()}, {"away", away}}));
    }
    // The optional number is not recorded; a test sees just the session id and the action.
    QCoro::Task<models::TogetherSession> togetherFinale(QString id, QString action,
                                                        std::optional<double>) override
    {
        return session(
            next("finale", Json{{"id", id.toStdString()}, {"action", action.toStdString()}}));
    }
    QCoro::Task<models::SessionRequest> togetherRequestRewind(QString id, qint64 seconds) override
    {
        return request(next("rewind", Json{{"id", id.toStdString()}, {"seconds", seconds}}));
    }
    QCoro::Task<models::SessionRequest> togetherProposeSwitch(QString id, qint64 titleId) override
    {
        return request(next("switch", Json{{"id", id.toStdString()}, {"title_id", titleId}}));
    }
    static QCoro::Task<models::SessionRequest> request(TogetherAnswer s)
    {
        const Json b = co_await body(std::move(s));
        co_return models::SessionRequest::fromJson(b);
    }
    QCoro::Task<void> togetherAnswer(QString id, QString requestId, bool accept) override
    {
        return none(next("answer", Json{{"id", id.toStdString()},
                                        {"request", requestId.toStdString()},
                                        {"accept", accept}}));
    }
    QCoro::Task<QList<models::ChatMessage>> togetherChatHistory(QString id) override
    {
        return history(next("chat_history", Json{{"id", id.toStdString()}}));
    }
    static QCoro::Task<QList<models::ChatMessage>> history(TogetherAnswer s)
    {
        const Json b = co_await body(std::move(s));
        QList<models::ChatMessage> out;
        // A body that is not an array yields an empty history, which is also what the default
        // empty object gives.
        if (b.is_array())
            for (const Json& m : b)
                out << models::ChatMessage::fromJson(m);
        co_return out;
    }
    QCoro::Task<models::PredictionsView> togetherPredictions(QString id) override
    {
        return predictions(next("predictions", Json{{"id", id.toStdString()}}));
    }
    QCoro::Task<models::PredictionsView> togetherRevealPredictions(QString id) override
    {
        return predictions(next("reveal", Json{{"id", id.toStdString()}}));
    }
    QCoro::Task<models::PredictionsView> togetherPredict(QString id, QString text) override
    {
        return predictions(
            next("predict", Json{{"id", id.toStdString()}, {"text", text.toStdString()}}));
    }
    QCoro::Task<models::PredictionsView> togetherVerdict(QString id, QString predictionId,
                                                         models::Verdict verdict) override
    {
        // The verdict is stored under its wire name, so tests compare text and not an enum value.
        return predictions(next("verdict", Json{{"id", id.toStdString()},
                                                {"prediction", predictionId.toStdString()},
                                                {"verdict", wireName(verdict).toStdString()}}));
    }
    static QCoro::Task<models::PredictionsView> predictions(TogetherAnswer s)
    {
        const Json b = co_await body(std::move(s));
        co_return models::PredictionsView::fromJson(b);
    }
    QCoro::Task<Json> togetherRate(QString id, std::optional<QString> note, double stars) override
    {
        Json args{{"id", id.toStdString()}, {"stars", stars}};
        // The key is left out when there is no note, so a test can tell a missing note from an
        // empty one.
        if (note)
            args["note"] = note->toStdString();
        return body(next("rate", std::move(args)));
    }
    QCoro::Task<void> togetherGuessYear(QString id, qint64 year) override
    {
        return none(next("guess_year", Json{{"id", id.toStdString()}, {"year", year}}));
    }
};

// Keeps title and body in the order shown and completes at once, so the caller never waits on a
// notification.
class TogetherNotes : public AppNotifications
{
public:
    std::vector<std::pair<QString, QString>> shown;
    QCoro::Task<void> show(QString title, QString body) override
    {
        shown.emplace_back(title, body);
        co_return;
    }
};

// Opens no connection: the channel receives a null stream, and its events come from
// TogetherRig::live.
inline QCoro::Task<std::shared_ptr<LiveStream>> noStream()
{
    co_return std::shared_ptr<LiveStream>();
}

// Counts each clock request and answers with the virtual wall time, so the server and local clocks
// agree in this rig.
inline QCoro::Task<qint64> serverTimeOf(VirtualScheduler* clock, int* count)
{
    ++*count;
    co_return clock->wallMs();
}

// The local user's id. It is given to the registry and used for the second participant in
// sessionJson, so both must stay equal for the controller to find itself in a session.
constexpr qint64 kMe = 7;

// A participant entry of a session answer.
inline Json participantJson(qint64 id, const char* state, bool dropped = false,
                            const char* name = "")
{
    return Json{
        {"user", Json{{"id", id}, {"display_name", name}}}, {"state", state}, {"dropped", dropped}};
}

// The host is user 2, already joined, and the local user is a guest; myState and dropped apply to
// the guest alone.
inline Json sessionJson(const char* id, qint64 seq, const char* myState,
                        const char* status = "lobby", bool dropped = false)
{
    return Json{{"id", id},
                {"seq", seq},
                {"status", status},
                {"title_id", 1},
                {"title", Json{{"id", 1}, {"name", "Heat"}, {"kind", "movie"}}},
                {"host", Json{{"id", 2}, {"display_name", "Ana"}}},
                {"participants", Json::array({participantJson(2, "joined", false, "Ana"),
                                              participantJson(kMe, myState, dropped)})}};
}

inline models::TogetherSession sessionOf(const Json& j)
{
    return models::TogetherSession::fromJson(j);
}

struct TogetherRig
{
    // Declared first, so it exists before the members built on it and is destroyed after them.
    ScopedVirtualScheduler clock;
    MonoClock mono{&*clock};
    std::shared_ptr<FakeTogetherApi> api = std::make_shared<FakeTogetherApi>();
    std::shared_ptr<TogetherNotes> notes = std::make_shared<TogetherNotes>();
    std::shared_ptr<LiveChannel> channel = std::make_shared<LiveChannel>(noStream);
    int clockSyncs = 0;
    std::shared_ptr<ClockSync> clockSync;
    std::unique_ptr<reg::Registry> registry;
    std::vector<std::pair<QString, Json>> syncEvents;
    SyncLogSink savedSink;

    explicit TogetherRig(std::vector<reg::Override> extra = {})
    {
        VirtualScheduler* vs = &*clock;
        // The counter is reached through a pointer into the rig, so the rig has to stay at one
        // address.
        int* n = &clockSyncs;
        clockSync = std::make_shared<ClockSync>([vs, n]() { return serverTimeOf(vs, n); }, &mono);
        // A test's own overrides come first, so they win over the rig's.
        std::vector<reg::Override> o = std::move(extra);
        std::vector<reg::Override> rig = {
            reg::overrideValue(serviceApiProvider, std::shared_ptr<OmblaApi>(api)),
            reg::overrideValue(togetherUserIdProvider, std::optional<qint64>(kMe)),
            reg::overrideValue(notificationsProvider, std::shared_ptr<AppNotifications>(notes)),
            reg::overrideValue(liveChannelProvider, channel),
            reg::overrideValue(clockSyncProvider, clockSync),
            reg::overrideValue(togetherServerNowProvider,
                               std::function<qint64()>([vs]() { return vs->wallMs(); })),
        };
        // Appended behind the test's entries, which keeps those in front.
        for (auto& e : rig)
            o.push_back(std::move(e));
        registry = std::make_unique<reg::Registry>(std::move(o));
        // The sink is global, so the previous one is kept before it is replaced and put back in
        // the destructor.
        savedSink = syncLogSink();
        syncLogSink() = [this](const QString& e, const Json& f) { syncEvents.emplace_back(e, f); };
    }
    ~TogetherRig()
    {
        // Restored first, because the rig's sink writes to syncEvents through this; anything
        // logged during teardown goes to the previous sink.
        syncLogSink() = savedSink;
        registry.reset();
        // Runs what the registry's teardown left due while the API, notes and channel still exist.
        clock->runDue();
    }

    TogetherController& together() { return registry->holder(togetherProvider); }
    const TogetherState& state() { return registry->holder(togetherProvider).state(); }

    // Delivers an event and runs the work already due. A reaction that waits for a later moment
    // still needs the clock to be advanced.
    void live(const char* type, Json data)
    {
        channel->events().add(LiveEvent{QString::fromLatin1(type), std::move(data)});
        clock->runDue();
    }
    // Runs a task of the services to its end on the virtual clock.
    template <typename T> void finish(QCoro::Task<T>&& task)
    {
        detach(std::move(task), QStringLiteral("test"));
        clock->runDue();
    }
    // Matches the event name alone and ignores the logged fields.
    int events(const char* name) const
    {
        int n = 0;
        for (const auto& [e, f] : syncEvents)
            n += e == QLatin1String(name);
        return n;
    }
};

} // namespace ombla::test
