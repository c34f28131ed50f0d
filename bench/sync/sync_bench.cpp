// Two watch-together clients on the virtual clock, 30 minutes each, under
// network delay and reordering, clock error, clock skew, position jumps,
// buffering and a stream that hovers at its pre-stall lead. The production
// sync runs with three drift corrections side by side: the production
// controller, none, and seek-only. The player's latencies are measured once
// on the real player; the simulated server's rules are checked once against
// the test server.
//
//   bench_sync [--smoke] [--minutes N] CLIP
//
// --smoke fails (exit 1) when the production correction misses its goals.

#include "sim_world.h"

#include "core/mono_clock.h"
#include "event_loop.h"
#include "integration/support/test_server.h"
#include "playback/mpv_core.h"
#include "playback/mpv_playback.h"
#include "server_check.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <mpv/client.h>

#include <algorithm>
#include <cstdio>
#include <map>

namespace ombla::bench {
namespace {

// ---- the real player's latencies -----------------------------------------------------

bool spinUntil(const std::function<bool()>& pred, int ms)
{
    // Real elapsed time, not the scheduler's clock, limits the wait. The predicate is tested
    // before the limit, so a condition that already holds succeeds without waiting for events.
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms)
            return false;
        ombla::bench::waitForEvents(1);
    }
    return true;
}

// Turns the end of a task into a flag that spinUntil can poll; if the task throws, the flag stays
// false.
QCoro::Task<void> markDone(QCoro::Task<void> task, bool* done)
{
    co_await std::move(task);
    *done = true;
}

// Starts the command detached and keeps the event loop turning until markDone sets the flag. The
// result is in milliseconds and includes the time it takes to notice the flag.
double timeOf(QCoro::Task<void> task)
{
    QElapsedTimer t;
    t.start();
    bool done = false;
    detach(markDone(std::move(task), &done), QStringLiteral("bench"));
    spinUntil([&]() { return done; }, 5000);
    return double(t.nsecsElapsed()) / 1e6;
}

// Gives NAN while there is no position to read. Each comparison with NAN is false, so the waits in
// measurePlayer simply go on until a real position appears or time runs out.
double timePos(MpvPlayback& p)
{
    double v = NAN;
    if (auto h = p.handle())
        mpv_get_property(h->get(), "time-pos", MPV_FORMAT_DOUBLE, &v);
    return v;
}

// Works on its own copy, so the caller's order is kept. With an even count it takes the upper
// middle value: 1, 2, 3, 4 gives 3.
double median(std::vector<double> v)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// play: from the command to the position moving; the others: to the
// player's answer.
std::optional<Latencies> measurePlayer(const QString& clip, int rounds)
{
    MpvSettings s;
    s.vo = QStringLiteral("null");
    s.ao = QStringLiteral("null");
    s.waitForRenderer = false;
    MpvPlayback p(clip, {}, 100, s);
    // A known duration is the sign that the clip has opened; without one in 10 s there is nothing
    // to measure.
    if (!spinUntil([&]() { return p.state().duration.count() > 0; }, 10000))
        return std::nullopt;
    std::vector<double> play, pause, seek, rate;
    for (int i = 0; i < rounds; ++i) {
        // Targets are 10 s, 17 s, 24 s and so on, up to 66 s with nine rounds, so the clip has to
        // be longer than the last one.
        seek.push_back(timeOf(p.seek(Millis(10'000 + i * 7'000))));
        // Read after the seek and before play, as the baseline from which movement is detected.
        const double from = timePos(p);
        QElapsedTimer t;
        t.start();
        detach(p.play(), QStringLiteral("bench"));
        if (!spinUntil([&]() { return timePos(p) > from + 0.001; }, 5000))
            return std::nullopt;
        play.push_back(double(t.nsecsElapsed()) / 1e6);
        // Lets playback run on for 0.3 s so that the rate changes and the pause are timed on a
        // moving player.
        spinUntil([&]() { return timePos(p) > from + 0.3; }, 5000);
        rate.push_back(timeOf(p.setRate(1.02)));
        // Gives a second rate sample and restores normal speed before the next round.
        rate.push_back(timeOf(p.setRate(1.0)));
        pause.push_back(timeOf(p.pause()));
    }
    p.dispose();
    return Latencies{median(play), median(pause), median(seek), median(rate)};
}

// ---- the scenarios -------------------------------------------------------------------

struct Scenario
{
    const char* name;
    double skew = 0;     // the players' clocks run 1 + skew and 1 - skew
    double jumpS = 0;    // one client's position jumps this far every 2 min
    double bufferS = 0;  // one client buffers this long every 5 min
    bool stream = false; // client 0 streams with its lead near 8 s
    // Skew alone still counts as steady, so a goal meant for equal clocks has to test skew as
    // well.
    bool steady() const { return jumpS == 0 && bufferS == 0 && !stream; }
};

enum class Policy { production, none, seekOnly };
const char* policyName(Policy p)
{
    return p == Policy::production ? "controller" : p == Policy::none ? "none" : "seek-only";
}

// Times and drifts are in seconds. Figures that start as NAN stay so when a run has no matching
// samples or disturbances, and main's p95 goals treat NAN as missed.
struct Figures
{
    double steadyP95 = NAN;
    double afterP95 = NAN;
    double settleMedianS = NAN;
    double settleMaxS = NAN;
    double seeksPerHour = 0;
    double offRateShare = 0;
    int trips = 0;
    int stalls = 0;
    int buffereds = 0;
    bool stallsPaired = true;
};

// Drift is signed: positive means the client is ahead of the server's expected position.
struct Sample
{
    qint64 at;
    int client;
    double drift;
};

// Control actions from the clients' syncs reach m_server through send(), and push() spreads each
// new state back to both. Delays all run on Scheduler::instance(), which has to be a
// VirtualScheduler that outlives the World. The figures accumulate over the object's life, so one
// World serves one run.
class World
{
public:
    World(const Scenario& sc, Policy policy, Latencies lat, std::uint64_t seed, int minutes)
        : m_sc(sc), m_net(seed), m_minutes(minutes)
    {
        m_server.clock = []() { return Scheduler::instance().monotonicMs(); };
        for (int c = 0; c < 2; ++c) {
            auto cl = std::make_unique<Client>();
            // Ids are 1 and 2, which makes client 0 the host under SimSession's default hostId.
            cl->uid = c + 1;
            // With a skew of 0.002, client 0 gains 0.12 s a minute and client 1 loses as much, so
            // uncorrected they part by 0.24 s a minute.
            cl->player = std::make_unique<SimPlayer>(lat, c == 0 ? 1 + sc.skew : 1 - sc.skew);
            std::unique_ptr<DriftPolicy> inner;
            if (policy == Policy::production)
                inner = std::make_unique<DriftController>(DriftController::Clock{},
                                                          [](const QString&, const Json&) {});
            else if (policy == Policy::none)
                inner = std::make_unique<NoCorrection>();
            else
                inner = std::make_unique<SeekOnly>();
            auto counting = std::make_unique<CountingPolicy>(std::move(inner));
            // Taken before the policy is moved into the sync, because figures() reads its counters
            // after the run.
            cl->policy = counting.get();
            TogetherSync::Hooks h;
            // The hooks keep this address; moving cl into m_clients later moves only the owning
            // pointer, not the Client.
            Client* raw = cl.get();
            // Each client sees server time with its own error, while measure() uses the exact
            // clock, so a wrong clock shows up as drift.
            h.serverNow = [this, raw]() { return m_server.clock() + qint64(raw->clockErrMs); };
            h.sendControl = [this, c](QString a, double pos) { return send(this, c, a, pos); };
            h.reportPosition = [](double) { return noop(); };
            h.fileCanPlayAt = [](double) { return true; };
            if (sc.stream && c == 0) {
                StreamHooks s;
                s.leadS = [raw](double pos) { return raw->downloadedS - pos; };
                s.canPlayAt = [raw](double pos) { return pos < raw->downloadedS; };
                s.durationS = 3600;
                h.stream = s;
                // Begins just above the 8.5 s lead that streamStep steers towards.
                raw->downloadedS = 8.6;
            }
            cl->sync =
                std::make_unique<TogetherSync>(cl->player.get(), std::move(h), std::move(counting));
            m_clients.push_back(std::move(cl));
        }
    }

    static QCoro::Task<void> noop() { co_return; }

    Figures run()
    {
        // Both clients hold the lobby state and are armed before the session starts, so the start
        // reaches them as a pushed update like any later change.
        for (auto& c : m_clients) {
            c->clockErrMs = m_net.normal(0, 20);
            c->sync->start();
            c->sync->apply(m_server.snapshot());
            c->sync->arm();
        }
        m_server.start();
        // Kept so that figures() can leave the first 10 s after each start out of the steady
        // drift.
        m_starts.push_back(m_server.atMs);
        push();
        auto& vs = static_cast<VirtualScheduler&>(Scheduler::instance());
        const qint64 t0 = vs.monotonicMs();
        const qint64 end = t0 + qint64(m_minutes) * 60'000;
        int k = 0;
        // Time moves in steps of 100 ms, so t meets the multiples tested below exactly; another
        // step size could skip them.
        while (vs.monotonicMs() < end) {
            vs.advance(100);
            const qint64 now = vs.monotonicMs();
            const qint64 t = now - t0;
            if (t % 300'000 == 0)
                for (auto& c : m_clients)
                    c->clockErrMs = m_net.normal(0, 20);
            if (m_sc.jumpS > 0 && t % 120'000 == 0) {
                // Successive jumps are client 0 forward, client 1 forward, client 0 back, client 1
                // back, then the same again.
                const int who = k % 2;
                m_clients[who]->player->jump((k / 2) % 2 == 0 ? m_sc.jumpS : -m_sc.jumpS);
                m_disturbances.push_back(now);
                ++k;
            }
            if (m_sc.bufferS > 0 && t % 300'000 == 0) {
                const int who = k % 2;
                m_clients[who]->player->setBuffering(true);
                // Only the end time is noted here; the client loop below clears the buffering at
                // the first tick that reaches it.
                m_bufferEnds[who] = now + qint64(m_sc.bufferS * 1000);
                m_disturbances.push_back(now);
                ++k;
            }
            // Buffering and download are brought up to date before publishing and measuring, so
            // the sync and the sample see the same state of this tick.
            for (int c = 0; c < 2; ++c) {
                Client& cl = *m_clients[c];
                if (m_bufferEnds.contains(c) && now >= m_bufferEnds[c]) {
                    m_bufferEnds.erase(c);
                    cl.player->setBuffering(false);
                }
                if (m_sc.stream && c == 0)
                    streamStep(cl);
                cl.player->publish();
                measure(c, now);
            }
        }
        // Delayed sends and applies hold plain pointers to this World and its syncs, so they get
        // 10 s of virtual time to run out before anything is destroyed.
        for (auto& c : m_clients)
            c->sync->dispose();
        // Let work in flight finish.
        vs.advance(10'000);
        return figures(t0, end);
    }

private:
    // The sync is declared after the player it points to, and so is destroyed before it.
    struct Client
    {
        qint64 uid = 0;
        std::unique_ptr<SimPlayer> player;
        CountingPolicy* policy = nullptr;
        std::unique_ptr<TogetherSync> sync;
        double clockErrMs = 0;
        double downloadedS = 0;
        qint64 offRateTicks = 0;
        qint64 runningTicks = 0;
    };

    // The download keeps about 8.5 s ahead while playing (a connection
    // just fast enough), and fills at 1 s per second while paused.
    void streamStep(Client& cl)
    {
        const double pos = cl.player->truePositionS();
        const double lead = cl.downloadedS - pos;
        // The rate is media seconds per second and pulls the lead back to 8.5 s: before noise, a
        // lead of 7.5 s gives 1.3 and one of 9.5 s gives 0.7. It never falls below 0.
        double rate = cl.player->running() && !cl.player->buffering()
                          ? std::max(0.0, 1.0 + 0.3 * (8.5 - lead) + m_net.normal(0, 0.5))
                          : 1.0;
        // One tick is a tenth of a second, hence the factor.
        cl.downloadedS += 0.1 * rate;
        // Buffering begins when playback reaches the end of the download and ends only with more
        // than 1 s in hand, so it does not flicker at the edge. A scripted buffering of client 0
        // is left to its own end time.
        if (pos >= cl.downloadedS && !cl.player->buffering())
            cl.player->setBuffering(true);
        else if (cl.player->buffering() && cl.downloadedS > pos + 1 && !m_bufferEnds.contains(0))
            cl.player->setBuffering(false);
    }

    // One round trip: a delay to the server, the rule applied there, and a delay back. The action
    // is taken by value because the coroutine still needs it after its first suspension.
    static QCoro::Task<void> send(World* w, int c, QString action, double pos)
    {
        co_await sleep(w->m_net.delayMs());
        // A refused action changes nothing, so nobody is notified, but the sender still gets an
        // answer.
        if (w->m_server.control(action, pos, w->m_clients[c]->uid)) {
            w->onControl(c, action);
            w->push();
        }
        // Taken before the return delay, so the answer shows the state when the server replied.
        // The sender also gets the pushed snapshot, and either may arrive first.
        const models::TogetherSession answer = w->m_server.snapshot();
        co_await sleep(w->m_net.delayMs());
        w->m_clients[c]->sync->apply(answer);
    }

    // Must run after m_server.control(), as it reads the new state. A repeated start time in
    // m_starts does no harm, since figures() only asks whether a sample lies in some window.
    void onControl(int c, const QString& action)
    {
        if (m_server.playing)
            m_starts.push_back(m_server.atMs);
        if (c == 0 && m_sc.stream)
            m_streamActions.push_back(action);
        if (action == u"stall") {
            ++m_stalls;
            // Someone presses play 3 s after the group paused for a
            // buffering player (a stream waits for its own buffered).
            if (!m_sc.stream)
                Scheduler::instance().singleShot(3000, [this, c]() {
                    // Pressing play goes through the client's sync, not straight to the server, so
                    // it meets the same delays as other actions.
                    detach(m_clients[c]->sync->togglePlay(), QStringLiteral("bench"));
                });
        }
        m_buffereds += action == u"buffered";
    }

    // Every participant gets the new snapshot after a delay of its own.
    void push()
    {
        // One snapshot is shared, but each client's delay is drawn separately, so an older state
        // can arrive after a newer one.
        const models::TogetherSession s = m_server.snapshot();
        for (auto& c : m_clients) {
            TogetherSync* sync = c->sync.get();
            Scheduler::instance().singleShot(m_net.delayMs(), [sync, s]() { sync->apply(s); });
        }
    }

    void measure(int c, qint64 now)
    {
        Client& cl = *m_clients[c];
        // During the countdown to a timed start the session is already marked playing, but no
        // position is due to move yet, so such ticks are not measured.
        const bool running = m_server.playing && now >= m_server.atMs;
        if (!running || cl.player->buffering())
            return;
        // Counts the same ticks that give samples, and is the base for the share of time spent off
        // normal rate.
        ++cl.runningTicks;
        cl.offRateTicks += cl.player->rate() != 1.0;
        m_samples.push_back({now, c, cl.player->truePositionS() - m_server.expected(now)});
    }

    Figures figures(qint64 t0, qint64 end) const;

    Scenario m_sc;
    Network m_net;
    int m_minutes;
    SimSession m_server;
    std::vector<std::unique_ptr<Client>> m_clients;
    // In ascending order, which figures() relies on to end each window at the next disturbance.
    std::vector<qint64> m_disturbances;
    std::vector<qint64> m_starts;
    std::map<int, qint64> m_bufferEnds;
    std::vector<Sample> m_samples;
    std::vector<QString> m_streamActions;
    int m_stalls = 0;
    int m_buffereds = 0;
};

double p95Abs(std::vector<double> v)
{
    if (v.empty())
        return NAN;
    for (double& x : v)
        x = std::abs(x);
    std::sort(v.begin(), v.end());
    // Takes the value at the rounded-up rank: of 50 values the 48th smallest, of 10 the largest.
    return v[std::min(v.size() - 1, size_t(std::ceil(0.95 * double(v.size()))) - 1)];
}

Figures World::figures(qint64 t0, qint64 end) const
{
    Figures f;
    // True if the time lies in at least one window from d + a up to, but not including, d + b.
    auto inAny = [](qint64 at, const std::vector<qint64>& from, qint64 a, qint64 b) {
        for (qint64 d : from)
            if (at >= d + a && at < d + b)
                return true;
        return false;
    };
    std::vector<double> steady, after;
    for (const Sample& s : m_samples) {
        // The first 10 s cover the opening countdown and the first settling, so they count towards
        // neither drift figure.
        if (s.at < t0 + 10'000)
            continue;
        // Samples in the first 10 s after a disturbance fall in neither list; the settle times
        // below cover them.
        if (!inAny(s.at, m_disturbances, 0, 60'000) && !inAny(s.at, m_starts, 0, 10'000))
            steady.push_back(s.drift);
        if (inAny(s.at, m_disturbances, 10'000, 60'000))
            after.push_back(s.drift);
    }
    f.steadyP95 = p95Abs(steady);
    f.afterP95 = p95Abs(after);
    // From each disturbance until both clients stay under 0.3 s for the
    // rest of its window (to the next one, at most 120 s).
    std::vector<double> settle;
    for (size_t i = 0; i < m_disturbances.size(); ++i) {
        const qint64 d = m_disturbances[i];
        const qint64 wEnd = std::min(
            {i + 1 < m_disturbances.size() ? m_disturbances[i + 1] : end, d + 120'000, end});
        // Each sample over the limit stands for its whole 100 ms tick. If the last one comes 4.2 s
        // after the disturbance, the settle time is 4.3 s; with none over the limit it is 0.
        qint64 lastOver = d;
        for (const Sample& s : m_samples)
            if (s.at >= d && s.at < wEnd && std::abs(s.drift) > 0.3)
                lastOver = std::max(lastOver, s.at + 100);
        settle.push_back(double(lastOver - d) / 1000.0);
    }
    if (!settle.empty()) {
        f.settleMedianS = median(settle);
        f.settleMaxS = *std::max_element(settle.begin(), settle.end());
    }
    qint64 running = 0, off = 0;
    int seeks = 0;
    for (const auto& c : m_clients) {
        seeks += c->policy->seeks;
        f.trips += c->policy->trips;
        running += c->runningTicks;
        off += c->offRateTicks;
    }
    const double hours = double(end - t0) / 3'600'000.0;
    // Averaged per client: 3 seeks by both together in 30 minutes are 3 / (2 * 0.5) = 3 an hour.
    f.seeksPerHour = double(seeks) / (2 * hours);
    f.offRateShare = running ? double(off) / double(running) : 0;
    f.stalls = m_stalls;
    f.buffereds = m_buffereds;
    // Each stream stall is answered by exactly one buffered before the next.
    int open = 0;
    // A second stall while one is open, or a buffered with none open, breaks the pairing for good;
    // other actions do not affect it.
    for (const QString& a : m_streamActions) {
        if (a == u"stall") {
            f.stallsPaired = f.stallsPaired && open == 0;
            open = 1;
        } else if (a == u"buffered") {
            f.stallsPaired = f.stallsPaired && open == 1;
            open = 0;
        }
    }
    // A stall still open at the end of the run also counts as unpaired.
    f.stallsPaired = f.stallsPaired && open == 0;
    return f;
}

} // namespace
} // namespace ombla::bench

using namespace ombla;
using namespace ombla::bench;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The sync's own log lines are not wanted here.
    syncLogSink() = [](const QString&, const Json&) {};
    bool smoke = false;
    int minutes = 30;
    QString clip;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--smoke"))
            smoke = true;
        else if (args[i] == QLatin1String("--minutes") && i + 1 < args.size())
            minutes = args[++i].toInt();
        else
            clip = args[i];
    }
    if (clip.isEmpty()) {
        std::fprintf(stderr, "usage: bench_sync [--smoke] [--minutes N] CLIP\n");
        return 2;
    }

    // Odd numbers of rounds give the play, pause and seek medians a true middle value.
    const auto measured = measurePlayer(clip, smoke ? 5 : 9);
    if (!measured) {
        std::fprintf(stderr, "the real player did not open %s\n", qPrintable(clip));
        return 1;
    }
    std::printf("real player (libmpv, null outputs), median ms: play %.1f  pause %.1f  seek %.1f  "
                "rate %.1f\n",
                measured->playMs, measured->pauseMs, measured->seekMs, measured->rateMs);
    // The steady drift follows the player's start latency, which a loaded
    // machine stretches: the smoke's verdict must not depend on the load,
    // so it simulates the latencies an idle machine measures (play 75 ms,
    // the others a few), and a full run the ones just measured.
    const std::optional<Latencies> lat =
        smoke ? std::optional<Latencies>(Latencies{75, 3, 3, 3}) : measured;
    if (smoke)
        std::printf("the smoke run simulates play 75 ms, pause, seek and rate 3 ms\n");

    // This and the player measurement need real time and real events, so both come before the
    // first virtual scheduler is installed.
    const QString serverProblem = checkServerRules();
    std::printf("simulated server against the test server: %s\n",
                serverProblem.isEmpty() ? "same answers" : qPrintable(serverProblem));

    const std::vector<Scenario> scenarios = {
        {"steady"},
        {"skew 0.2%", 0.002},
        {"jump 2.0 s", 0, 2.0},
        {"jump 2.5 s", 0, 2.5},
        {"buffer 2 s", 0, 0, 2.0},
        {"buffer 3 s", 0, 0, 3.0},
        {"stream lead 8 s", 0, 0, 0, true},
    };
    std::printf("\n%d min per client, two clients\n", minutes);
    std::printf("%-16s %-11s %9s %9s %9s %9s %8s %8s %5s %s\n", "scenario", "correction",
                "p95steady", "p95 10-60", "under.3", "under.3mx", "seeks/h", "rate!=1", "trips",
                "stall/buffered");
    // A difference in the server rules fails the smoke run even if every drift goal is met.
    bool ok = serverProblem.isEmpty();
    std::uint64_t seed = 20261216;
    for (const Scenario& sc : scenarios) {
        for (Policy p : {Policy::production, Policy::none, Policy::seekOnly}) {
            Figures f;
            {
                // Each run gets a fresh virtual clock. The World is declared after it, so it is
                // destroyed while that scheduler still exists.
                ScopedVirtualScheduler vs;
                World w(sc, p, *lat, seed, minutes);
                f = w.run();
            }
            std::printf("%-16s %-11s %9.3f %9.3f %9.1f %9.1f %8.1f %7.1f%% %5d %d/%d%s\n", sc.name,
                        policyName(p), f.steadyP95, f.afterP95, f.settleMedianS, f.settleMaxS,
                        f.seeksPerHour, 100 * f.offRateShare, f.trips, f.stalls, f.buffereds,
                        f.stallsPaired ? "" : " UNPAIRED");
            // The other two corrections are printed for comparison only; no goal applies to them.
            if (p != Policy::production)
                continue;
            auto miss = [&](const char* what) {
                std::printf("  MISSED: %s (%s)\n", what, sc.name);
                ok = false;
            };
            // Written as a negated comparison so that NAN, from a run with no steady samples, also
            // counts as a miss.
            if (sc.steady() && sc.skew == 0 && !(f.steadyP95 <= 0.1))
                miss("steady p95 above 0.1 s");
            // Here too NAN is a miss, so a run of one minute, which ends before the first jump,
            // fails this goal.
            if (sc.jumpS == 2.5 && !(f.afterP95 <= 0.3))
                miss("p95 above 0.3 s 10-60 s after a 2.5 s jump");
            if (sc.steady() && (f.trips > 0 || f.seeksPerHour > 3))
                miss("a trip or more than 3 drift seeks an hour in a steady run");
            if (sc.stream && !f.stallsPaired)
                miss("a stream stall not followed by exactly one buffered");
        }
        // Changed only between scenarios, so the three corrections start from the same random
        // sequence; their draws can part once they send different messages.
        ++seed;
    }
    std::printf("\nThe controller seeks only above a 2.0 s median and a nudge closes 0.03 s/s; "
                "the 2.0 s jump sits on that line.\n");
    // Without --smoke, missed goals are still printed but leave the exit code at 0.
    if (smoke && !ok)
        return 1;
    return 0;
}
