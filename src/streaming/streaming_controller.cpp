/*
 * Finds out whether the connection can carry streaming and remembers a verdict for each network.
 * Timers set by start() refresh the server's status and try background checks; a user's test takes
 * the same route through runTest, where callers share one PendingTest while _runTest asks the
 * server, measures, judges, applies and saves. State changes are partial changes merged by
 * copyWith, and StreamingStore keeps the lasting part in a JSON file that build loads. The
 * builders near the end derive the prompt and the gate from that state. Code that touches the
 * controller after a wait checks a QPointer first.
 */
#include "streaming/streaming_controller.h"

#include "account/auth_controller.h"
#include "api/connection_policy.h"
#include "api/models/model_reading.h"
#include "core/app_log.h"
#include "core/async.h"
#include "core/json_file.h"
#include "core/time_zones.h"
#include "downloads/downloads_state.h"
#include "services/now_playing.h"
#include "services/server_caps.h"
#include "state/paths_entries.h"
#include "streaming/streaming_api.h"
#include "telemetry/telemetry_entries.h"

#include <QDir>
#include <QPointer>

#include <cmath>

#include <qcoro/qcorosignal.h>

namespace ombla {

namespace {

using models::reading::dateTime;
using models::writing::utcIsoText;

// The capability the server must announce. Without it no status is fetched and no background check
// starts, and the prompt and the gate are told that the server is not capable.
const QString kCap = QStringLiteral("stream.v1");

Json _timeOrNull(const std::optional<QDateTime>& t)
{
    return t ? Json(utcIsoText(*t).toStdString()) : Json(nullptr);
}

// An absent value becomes an invalid QVariant, which QML sees as undefined, so a view can tell it
// from 0 or an empty text.
QVariant _opt(const std::optional<double>& v)
{
    return v ? QVariant(*v) : QVariant();
}

QVariant _opt(const std::optional<QString>& v)
{
    return v ? QVariant(*v) : QVariant();
}

} // namespace

// This note and the next are set by a background check that changes a network's verdict, never by
// a test the user started.
const QString StreamingController::kHiddenNote =
    QStringLiteral("Streaming is hidden for now: your connection isn't fast enough at the moment. "
                   "Downloads work as always, and we'll check again later.");
const QString StreamingController::kBackNote =
    QStringLiteral("Streaming is back: your connection passed.");
// Used for a 429 that arrives once the test itself has begun; other failures of a user's test give
// kCouldNotRun.
const QString StreamingController::kTooSoon =
    QStringLiteral("A test just ran. Try again in a few seconds.");
const QString StreamingController::kCouldNotRun =
    QStringLiteral("Couldn't run the test. Check the connection and try again.");

// A field missing from the change keeps its old value. For progress, lastResult, error and note
// this means that passing none cannot empty them, so each has a clear flag.
StreamingState StreamingState::copyWith(const StreamingStateChange& c) const
{
    StreamingState n = *this;
    if (c.status)
        n.status = *c.status;
    if (c.verdicts)
        n.verdicts = *c.verdicts;
    if (c.checks)
        n.checks = *c.checks;
    if (c.testing)
        n.testing = *c.testing;
    if (c.background)
        n.background = *c.background;
    if (c.progress)
        n.progress = c.progress;
    if (c.lastResult)
        n.lastResult = c.lastResult;
    if (c.error)
        n.error = c.error;
    if (c.note)
        n.note = c.note;
    if (c.backgroundPref)
        n.backgroundPref = c.backgroundPref;
    if (c.streamWhenPossible)
        n.streamWhenPossible = *c.streamWhenPossible;
    if (c.prompt)
        n.prompt = *c.prompt;
    if (c.promptLaterAt)
        n.promptLaterAt = c.promptLaterAt;
    if (c.lastBackground)
        n.lastBackground = c.lastBackground;
    if (c.budgetDay)
        n.budgetDay = *c.budgetDay;
    if (c.budgetBytes)
        n.budgetBytes = *c.budgetBytes;
    // The clear flags come after the assignments, so a change that both sets and clears a field
    // leaves it empty.
    if (c.clearProgress)
        n.progress.reset();
    if (c.clearResult)
        n.lastResult.reset();
    if (c.clearError)
        n.error.reset();
    if (c.clearNote)
        n.note.reset();
    return n;
}

// None until a status has been received, since the server's status is what names the network.
std::optional<QString> StreamingState::network() const
{
    if (!status)
        return std::nullopt;
    return status->network();
}

// None both before the first status and on a network that has not been tested yet.
std::optional<NetworkVerdict> StreamingState::current() const
{
    const auto key = network();
    if (!key)
        return std::nullopt;
    const auto it = verdicts.find(*key);
    if (it == verdicts.end())
        return std::nullopt;
    return it->second;
}

std::optional<NetworkVerdict> StreamingState::home() const
{
    const auto it = verdicts.find(QStringLiteral("lan"));
    if (it == verdicts.end())
        return std::nullopt;
    return it->second;
}

// Prefers the verdict of the network in use when that is not the home one. Otherwise the most
// recently tested verdict from outside the home network stands in: at home, with one network
// tested on Monday and another on Wednesday, this gives Wednesday's.
std::optional<NetworkVerdict> StreamingState::away() const
{
    if (const auto key = network(); key && *key != QLatin1String("lan")) {
        if (const auto it = verdicts.find(*key); it != verdicts.end())
            return it->second;
    }
    std::optional<NetworkVerdict> newest;
    for (const auto& [key, v] : verdicts) {
        if (!v.lan && (!newest || v.testedAt > newest->testedAt))
            newest = v;
    }
    return newest;
}

// Looks at the stored verdicts, one per network. A retest replaces its network's verdict, so a
// pass followed by a failure on the same network no longer counts. False when nothing is stored.
bool StreamingState::everPassed() const
{
    return std::any_of(verdicts.begin(), verdicts.end(),
                       [](const auto& entry) { return entry.second.compatible; });
}

// Gives an invalid QVariant for no verdict, so a view can test the whole value before it reads a
// field.
QVariant verdictToVariant(const std::optional<NetworkVerdict>& v)
{
    if (!v)
        return {};
    return QVariantMap{{"network", v->network},
                       {"testedAt", v->testedAt},
                       {"compatible", v->compatible},
                       {"reason", v->reason},
                       {"lan", v->lan},
                       {"rateBps", v->rateBps},
                       {"p10Bps", v->p10Bps},
                       {"medianBps", v->medianBps},
                       {"rttMs", v->rttMs},
                       {"jitterMs", v->jitterMs},
                       {"peak", v->peak},
                       {"peakFactor", v->peakFactor},
                       {"confidence", v->confidence},
                       {"serverUploadBps", _opt(v->serverUploadBps)},
                       {"serverAvailableBps", _opt(v->serverAvailableBps)},
                       {"activeStreams", v->activeStreams}};
}

// Puts stored fields and values worked out from them, such as current and away, into one map.
// Those are computed again on each call and so cannot drift from the verdicts.
QVariant StreamingState::toVariant() const
{
    QVariant progressValue;
    if (progress) {
        progressValue = QVariantMap{{"phase", static_cast<int>(progress->phase)},
                                    {"fraction", progress->fraction},
                                    {"rateBps", progress->rateBps}};
    }
    return QVariantMap{{"testing", testing},
                       {"background", background},
                       {"progress", progressValue},
                       {"lastResult", verdictToVariant(lastResult)},
                       {"error", _opt(error)},
                       {"note", _opt(note)},
                       {"prompt", promptStateName(prompt)},
                       {"streamWhenPossible", streamWhenPossible},
                       {"backgroundOn", backgroundOn()},
                       {"everPassed", everPassed()},
                       {"hasVerdicts", !verdicts.empty()},
                       {"network", _opt(network())},
                       {"current", verdictToVariant(current())},
                       {"home", verdictToVariant(home())},
                       {"away", verdictToVariant(away())}};
}

// A file that gives no value is treated like an empty object, which leaves the defaults. Verdicts
// and checks that do not parse are skipped one by one, so a damaged entry does not cost the
// others.
StreamingState StreamingStore::load(const QDateTime& now) const
{
    StreamingState s;
    const Json file = JsonFile::readSync(m_path).value_or(Json::object());
    const Json& root = json::objectOrEmpty(file);
    if (const Json& verdicts = json::member(root, "verdicts"); verdicts.is_object()) {
        for (const auto& [key, value] : verdicts.items()) {
            // Keyed by the network named inside the verdict, not by the key in the file. Should
            // two entries name the same network, the later one wins.
            if (auto v = NetworkVerdict::fromJson(value))
                s.verdicts[v->network] = *v;
        }
    }
    if (const Json& checks = json::member(root, "checks"); checks.is_array()) {
        QList<ConnectionCheck> read;
        for (const Json& item : checks) {
            if (auto c = ConnectionCheck::fromJson(item))
                read.append(*c);
        }
        // Pruned against the time of loading, as the history may have aged while the app was
        // closed.
        s.checks = kEstimator.prune(read, now);
    }
    s.backgroundPref = json::toBool(json::member(root, "background"));
    // On unless the file holds exactly false; a missing key or a value of another type counts as
    // on.
    s.streamWhenPossible = json::member(root, "stream_when_possible") != Json(false);
    s.prompt = promptStateFrom(json::toString(json::member(root, "prompt")).value_or(QString()));
    s.promptLaterAt = dateTime(json::member(root, "prompt_later_at"));
    s.lastBackground = dateTime(json::member(root, "last_background"));
    s.budgetDay = json::toString(json::member(root, "budget_day")).value_or(QString());
    s.budgetBytes = json::toInt(json::member(root, "budget_bytes")).value_or(0);
    return s;
}

// Writes the whole document anew each time. The status, progress, last result, error and note are
// not part of it, so they start empty after a restart.
void StreamingStore::save(const StreamingState& s) const
{
    Json verdicts = Json::object();
    for (const auto& [key, v] : s.verdicts)
        verdicts[json::str(key)] = v.toJson();
    Json checks = Json::array();
    for (const ConnectionCheck& c : s.checks)
        checks.push_back(c.toJson());
    Json out = Json::object();
    out["version"] = 1;
    out["verdicts"] = verdicts;
    out["checks"] = checks;
    // The key is left out while no choice has been made, which keeps an unset preference apart
    // from one set to false.
    if (s.backgroundPref)
        out["background"] = *s.backgroundPref;
    out["stream_when_possible"] = s.streamWhenPossible;
    out["prompt"] = json::str(promptStateName(s.prompt));
    out["prompt_later_at"] = _timeOrNull(s.promptLaterAt);
    out["last_background"] = _timeOrNull(s.lastBackground);
    out["budget_day"] = json::str(s.budgetDay);
    out["budget_bytes"] = s.budgetBytes;
    // A failed write is logged and goes no further, so the setter or test that asked for it
    // carries on with the state in memory.
    try {
        JsonFile::writeSync(m_path, out);
    } catch (const std::exception& e) {
        appLog().warn(QStringLiteral("streaming"), QStringLiteral("could not save"),
                      Json{{"error", e.what()}});
    }
}

std::shared_ptr<StreamingStore> buildStreamingStore(reg::Ref& ref)
{
    const AppPaths paths = ref.watch(appPathsProvider);
    return std::make_shared<StreamingStore>(
        QDir(paths.root()).filePath(QString::fromLatin1(StreamingStore::kFileName)));
}

// Watches the store, so a new store means loading again, but only reads the clock, whose value is
// needed once. The timers are cancelled on disposal, or they would go on firing for a state that
// is gone.
StreamingState StreamingController::build(reg::Ref& ref)
{
    m_store = ref.watch(streamingStoreProvider);
    ref.onDispose([this]() {
        m_statusTimer.cancel();
        m_backgroundTimer.cancel();
        m_firstBackground.cancel();
    });
    return m_store->load(ref.read(streamingClockProvider)());
}

QDateTime StreamingController::_now() const
{
    return ref().read(streamingClockProvider)();
}

bool StreamingController::hasCap() const
{
    return ref().read(serverCapsProvider).contains(kCap);
}

// Tells whether the time falls in the peak window, given the local offset and, once a status has
// named its time zone, the server's.
bool StreamingController::isPeak(const QDateTime& time) const
{
    // The offset is the one in force at the given time, not today's. In Berlin it is 3600 seconds
    // for a time in January and 7200 for one in July.
    const std::chrono::seconds local(time.toLocalTime().offsetFromUtc());
    std::optional<std::chrono::seconds> server;
    // hasState() comes first because state() may only be read once there is one.
    if (hasState() && state().status && state().status->serverTimezone)
        server = offsetIn(*state().status->serverTimezone, time);
    return kPeakWindow.contains(time, local, server);
}

// The day is the local calendar day, so the budget for background checks starts afresh at local
// midnight.
QString StreamingController::dayKey(const QDateTime& time) const
{
    return time.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

// Changes the state in memory only; a caller whose change must survive a restart calls _save()
// afterwards.
void StreamingController::_apply(const StreamingStateChange& change)
{
    setState(state().copyWith(change));
}

void StreamingController::_save()
{
    if (m_store)
        m_store->save(state());
}

// Reporting must not disturb the check: an exception leaving here would reach the catch in
// _runTest and turn a finished test into a failed one.
void StreamingController::_event(Json payload)
{
    try {
        if (const auto queue = ref().read(eventQueueProvider))
            queue->add(QStringLiteral("stream_check"), std::move(payload));
    } catch (const std::exception& e) {
        appLog().warn(QStringLiteral("streaming"), QStringLiteral("event not queued"),
                      Json{{"error", e.what()}});
    }
}

// The timer callbacks hold a QPointer instead of a bare this, so one that fires after the
// controller is destroyed does nothing.
void StreamingController::start()
{
    detach(refreshStatus(), QStringLiteral("streaming"));
    QPointer<StreamingController> self(this);
    m_statusTimer = Timer::periodic(kStatusEveryMs, [self]() {
        if (self)
            detach(self->refreshStatus(), QStringLiteral("streaming"));
    });
    // The periodic timer is set again only when the new first shot fires, so one left from an
    // earlier start() must stop here.
    m_backgroundTimer.cancel();
    // The first check passes a spacing of one hour in place of the default of maybeBackground. The
    // periodic timer starts inside this callback, so its interval counts from the first check and
    // not from start().
    m_firstBackground = Timer::singleShot(kFirstBackgroundMs, [self]() {
        if (!self)
            return;
        detach(self->maybeBackground(std::chrono::hours(1)), QStringLiteral("streaming"));
        self->m_backgroundTimer = Timer::periodic(kBackgroundEveryMs, [self]() {
            if (self)
                detach(self->maybeBackground(), QStringLiteral("streaming"));
        });
    });
}

// Gives none without the capability, on a failure, or when the controller went away during the
// request. A failure leaves the previous status in place, so a short outage does not erase the
// known network.
QCoro::Task<std::optional<StreamingStatus>> StreamingController::refreshStatus()
{
    if (!hasCap())
        co_return std::nullopt;
    QPointer<StreamingController> self(this);
    const auto api = ref().read(streamingApiProvider);
    try {
        StreamingStatus status = co_await api->status();
        if (!self || !self->mounted())
            co_return std::nullopt;
        self->_apply({.status = std::optional<StreamingStatus>(status)});
        co_return status;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

// Checks first what rules a test out altogether: no capability, signed out, on a trip, or a test
// already running. Budget, spacing, downloads and playback are then weighed together by
// backgroundMayRun.
QCoro::Task<void> StreamingController::maybeBackground(std::chrono::seconds every)
{
    if (!hasCap() || !ref().read(authProvider).signedIn() || ref().read(onTripProvider) ||
        m_running)
        co_return;
    const StreamingState& s = state();
    const QDateTime now = _now();
    // Bytes recorded under another day count as nothing: 8,000,000 bytes noted yesterday give 0
    // today, although the stored number is not reset until a test finishes.
    const qint64 usedToday = s.budgetDay == dayKey(now) ? s.budgetBytes : 0;
    const bool downloading = ref().read(downloadsProvider).activeCount() > 0;
    const bool playing = ref().read(nowPlayingProvider).has_value();
    if (!backgroundMayRun(s.backgroundPref, usedToday, downloading, s.everPassed(), every,
                          s.lastBackground, kBackgroundPlan.bytes, now, playing))
        co_return;
    co_await runTest(true);
}

// At most one test runs at a time. A caller who arrives during a test waits for it and gets its
// result, and that test keeps the background flag it was started with. After the wait only pending
// is touched, because the controller may be gone by then.
QCoro::Task<std::optional<NetworkVerdict>> StreamingController::runTest(bool background)
{
    std::shared_ptr<PendingTest> pending = m_running;
    if (!pending) {
        pending = std::make_shared<PendingTest>();
        // Must be set before the call below: a QCoro task runs at once up to its first suspension,
        // and _runTest takes its PendingTest from m_running at the start.
        m_running = pending;
        // Detached, so the test belongs to none of its callers and goes on if the one who started
        // it stops waiting.
        detach(_runTest(background), QStringLiteral("streaming"));
    }
    co_await _joinRunning(pending);
    std::optional<NetworkVerdict> result = pending->result;
    co_return result;
}

QCoro::Task<void> StreamingController::_joinRunning(std::shared_ptr<PendingTest> pending)
{
    // The test may have ended before anyone waits. Its signal has then already passed, and waiting
    // for it would never end.
    if (!pending->done)
        co_await qCoro(pending.get(), &PendingTest::finished);
}

void StreamingController::startTest()
{
    detach(runTest(false), QStringLiteral("streaming"));
}

// Runs in stages: fetch the status, measure, judge against the history, then apply, save and
// report. Every exit goes through finish, since callers in _joinRunning would otherwise wait
// forever.
QCoro::Task<std::optional<NetworkVerdict>> StreamingController::_runTest(bool background)
{
    QPointer<StreamingController> self(this);
    const std::shared_ptr<PendingTest> pending = m_running;
    // The result and the done flag are set before the signal, because a waiter resumed by it reads
    // the result straight away. The lambda owns pending and needs no controller, so it also works
    // after the controller is gone.
    auto finish = [pending](std::optional<NetworkVerdict> result) {
        pending->result = std::move(result);
        pending->done = true;
        Q_EMIT pending->finished();
    };
    StreamingStateChange begin{
        .testing = true, .background = background, .clearProgress = true, .clearError = true};
    // A background check leaves the result of the user's last test on display.
    begin.clearResult = !background;
    _apply(begin);

    // Separates a 429 from the test itself, which means it was run too soon, from a 429 on the
    // status request before it.
    bool testStage = false;
    try {
        const auto api = ref().read(streamingApiProvider);
        const StreamingStatus status = co_await api->status();
        if (!self || !self->mounted()) {
            finish(std::nullopt);
            co_return std::nullopt;
        }
        // Applied before measuring, so that isPeak already knows the server's time zone during the
        // test.
        _apply({.status = std::optional<StreamingStatus>(status)});

        testStage = true;
        const ConnectionTester tester = ref().read(connectionTesterProvider);
        ProgressFn onProgress;
        // A background check passes an empty function and so shows no progress.
        if (!background) {
            onProgress = [self](SpeedTestProgress p) {
                if (!self || !self->mounted())
                    return;
                // Most steps of the download close no slice and report no
                // rate; the ring keeps the last slice's rate meanwhile
                // instead of falling back to its dots.
                const auto& shown = self->state().progress;
                // Written as not greater than zero so that NaN counts as no rate too. After a
                // slice at 40 Mbit/s, a step reporting 0 still shows 40; a rate from another phase
                // is not carried over.
                if (p.phase == SpeedTestPhase::download && !(p.rateBps > 0) && shown &&
                    shown->phase == SpeedTestPhase::download)
                    p.rateBps = shown->rateBps;
                self->_apply({.progress = p});
            };
        }
        PeakTest peak = [self](const QDateTime& t) { return self ? self->isPeak(t) : false; };
        const SpeedTestPlan plan = background ? kBackgroundPlan : kForegroundPlan;
        const ConnectionCheck check = co_await tester(plan, onProgress, peak);
        if (!self || !self->mounted()) {
            finish(std::nullopt);
            co_return std::nullopt;
        }

        const QDateTime now = _now();
        // Taken after the last wait, so verdicts, checks and budget are those of this moment and
        // not of the start of the test.
        const StreamingState old = state();
        // The new check goes first, ahead of the older ones, and is part of the history the
        // estimate is made from.
        QList<ConnectionCheck> history{check};
        history.append(old.checks);
        history = kEstimator.prune(history, now);
        const Estimate estimate = kEstimator.estimate(check, history, now);
        const NetworkVerdict verdict = judge(check, estimate, status);

        // A note marks a change on the same network: passed before and failed now, or the reverse.
        // A first test on a network has nothing to compare with and gives none.
        std::optional<QString> note;
        if (const auto it = old.verdicts.find(verdict.network); it != old.verdicts.end()) {
            if (it->second.compatible && !verdict.compatible)
                note = kHiddenNote;
            else if (!it->second.compatible && verdict.compatible)
                note = kBackNote;
        }
        auto verdicts = old.verdicts;
        verdicts[verdict.network] = verdict;
        const QString today = dayKey(now);
        // Only background checks use up the budget. With 8 MB noted yesterday, a background check
        // of 5 MB today gives 0 + 5 = 5 MB, a second one 10 MB, and a user's test after that
        // leaves it at 10 MB.
        const qint64 used =
            (old.budgetDay == today ? old.budgetBytes : 0) + (background ? check.bytes : 0);
        StreamingStateChange done{.verdicts = verdicts,
                                  .checks = history,
                                  .testing = false,
                                  .budgetDay = today,
                                  .budgetBytes = used,
                                  .clearProgress = true};
        // A background check without a change passes no note, which copyWith takes as keep, so an
        // earlier note stays until dismissed. After a user's test the result itself is shown and
        // the note goes.
        if (background) {
            done.note = note;
            done.lastBackground = now;
        } else {
            done.lastResult = verdict;
            done.clearNote = true;
        }
        // Must come before _save(), which writes whatever the current state holds.
        _apply(done);
        _save();

        const auto p10 = static_cast<qint64>(std::llround(check.p10()));
        const auto rate = static_cast<qint64>(std::llround(estimate.rateBps));
        const auto rtt = static_cast<qint64>(std::llround(check.rttMedian()));
        const auto jitter = static_cast<qint64>(std::llround(check.jitterMs()));
        appLog().info(QStringLiteral("streaming"), QStringLiteral("connection check"),
                      Json{{"background", background},
                           {"lan", check.lan},
                           {"p10_bps", p10},
                           {"rate_bps", rate},
                           {"rtt_ms", rtt},
                           {"jitter_ms", jitter},
                           {"compatible", verdict.compatible}});
        // Queued for finished checks only; a failed test reports no event.
        _event(Json{{"p10_bps", p10},
                    {"rate_bps", rate},
                    {"rtt_ms", rtt},
                    {"jitter_ms", jitter},
                    {"lan", check.lan},
                    {"verdict", verdict.compatible ? "compatible" : "not_compatible"},
                    {"background", background}});
        // Released before finish, so that a waiter resumed by the signal can start a new test
        // instead of joining this one.
        if (m_running == pending)
            m_running.reset();
        finish(verdict);
        co_return verdict;
    } catch (...) {
        // The handler catches everything so that finish is always reached; throwing again inside
        // it sorts the error by type. A 429 can arrive as either of two exception types, so both
        // are checked.
        bool tooSoon = false;
        try {
            throw;
        } catch (const http::HttpError& e) {
            tooSoon = testStage && e.response() && e.response()->status == 429;
        } catch (const ApiException& e) {
            tooSoon = testStage && e.status() == 429;
        } catch (...) {
        }
        if (self && self->mounted()) {
            StreamingStateChange failed{.testing = false, .clearProgress = true};
            // A failed background check shows no error but is recorded and saved as the last one,
            // so that the next attempt is spaced from it even after a restart. A user's test only
            // sets the error, which is not stored.
            if (background) {
                failed.lastBackground = _now();
                _apply(failed);
                _save();
            } else {
                failed.error = tooSoon ? kTooSoon : kCouldNotRun;
                _apply(failed);
            }
            if (m_running == pending)
                m_running.reset();
        }
        finish(std::nullopt);
    }
    co_return std::nullopt;
}

// "Later" can be chosen once: the first time stores the moment and the state later, and a second
// time ends in done, like the other answers. This only records the answer; it starts no test.
void StreamingController::answerPrompt(PromptAnswer answer)
{
    const StreamingState& s = state();
    const PromptState next = answer == PromptAnswer::later && s.prompt != PromptState::later
                                 ? PromptState::later
                                 : PromptState::done;
    StreamingStateChange change{.prompt = next};
    if (next == PromptState::later)
        change.promptLaterAt = _now();
    _apply(change);
    _save();
}

// Takes the answer as text. Any text other than "test" and "later" counts as never.
void StreamingController::answerPrompt(const QString& answer)
{
    if (answer == QLatin1String("test"))
        answerPrompt(PromptAnswer::test);
    else if (answer == QLatin1String("later"))
        answerPrompt(PromptAnswer::later);
    else
        answerPrompt(PromptAnswer::never);
}

void StreamingController::clearResult()
{
    _apply({.clearResult = true});
}

// Nothing is saved here, because notes are not written to the file.
void StreamingController::dismissNote()
{
    _apply({.clearNote = true});
}

// Once called, the preference is set for good, on or off; nothing here returns it to unset. A
// check already running is not stopped.
void StreamingController::setBackground(bool on)
{
    _apply({.backgroundPref = on});
    _save();
}

void StreamingController::setStreamWhenPossible(bool on)
{
    _apply({.streamWhenPossible = on});
    _save();
}

// Everything watched is read before the early return, so signing in or a new capability leads to a
// new answer. The clock is only read: time passing does not by itself bring the prompt back, the
// next change of a watched value does.
bool buildStreamingPrompt(reg::Ref& ref)
{
    const StreamingState& s = ref.watch(streamingProvider);
    const bool signedIn = ref.watch(authProvider).signedIn();
    const bool capable = ref.watch(serverCapsProvider).contains(kCap);
    if (!signedIn)
        return false;
    const QDateTime now = ref.read(streamingClockProvider)();
    return shouldOfferPrompt(!s.verdicts.empty(), capable, s.promptLaterAt, now, s.prompt);
}

// Judges by the verdict for the network in use, so it has none to go on until a status has arrived
// and that network has been tested.
StreamingGate buildStreamingGate(reg::Ref& ref)
{
    const StreamingState& s = ref.watch(streamingProvider);
    const bool capable = ref.watch(serverCapsProvider).contains(kCap);
    const bool onTrip = ref.watch(onTripProvider);
    const QDateTime now = ref.read(streamingClockProvider)();
    return streamingGate(capable, now, onTrip, s.streamWhenPossible, s.current());
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<std::shared_ptr<StreamingStore>>
    streamingStoreProvider("streamingStoreProvider", buildStreamingStore);

// Provides a function and not a time, so each call gives the present moment although the
// provider's value stays the same.
const reg::ValueProvider<StreamingClock>
    streamingClockProvider("streamingClockProvider", [](reg::Ref&) -> StreamingClock {
        return []() { return QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs()); };
    });

const reg::StateProvider<StreamingController> streamingProvider("streamingProvider");

const reg::ValueProvider<bool> streamingPromptProvider("streamingPromptProvider",
                                                       buildStreamingPrompt);

const reg::ValueProvider<StreamingGate> streamingGateProvider("streamingGateProvider",
                                                              buildStreamingGate);

} // namespace ombla

#include "moc_streaming_controller.cpp"
