/*
 * Runs the streaming controller in a world where time, server and connection speed are scripted.
 * begin() installs a virtual clock and a registry with overridden providers as the current one,
 * and stop() puts the previous registry back, so a test calls a start method before the other
 * hooks. The setters change state in that registry or in the scripted answers, and advance() moves
 * time and lets the consequences settle. prompt(), due(), runs() and the preference readers then
 * show what the controller made of it.
 */
#pragma once

// Test-only hooks for the streaming views: a registry of their own on the
// virtual clock, a scripted server status and a scripted connection test
// (5 s of virtual time, then a check of the scripted speed), and switches
// for what keeps the offer away (playback, TV mode, the intro).

#include "account/auth_controller.h"
#include "api/connection_policy.h"
#include "core/async.h"
#include "core/scheduler.h"
#include "downloads/downloads_state.h"
#include "growth/intro_step.h"
#include "registry/registry.h"
#include "services/now_playing.h"
#include "services/server_caps.h"
#include "state/paths_entries.h"
#include "streaming/streaming_api.h"
#include "streaming/streaming_controller.h"
#include "telemetry/telemetry_entries.h"
#include "tv/tv_mode.h"

#include <QObject>
#include <QQmlEngine>
#include <QTemporaryDir>

#include <memory>

namespace ombla::test {

class StreamingTestApi : public StreamingApi
{
public:
    StreamingTestApi() : StreamingApi(nullptr) {}
    // Copies answer when the status is asked for, so what script() and setServerAvailable() change
    // shows up at the next request, not in a status already handed out.
    QCoro::Task<StreamingStatus> status() override { co_return answer; }
    StreamingStatus answer;
};

class StreamingTestTv : public TvModeController
{
public:
    void set(bool on)
    {
        // Built from a default state, so fields other than active go back to their defaults as
        // well.
        TvModeState s;
        s.active = on;
        setState(s);
    }
};

struct StreamingTestFlag : reg::StateHolder<bool>
{
    bool build(reg::Ref&) override { return false; }
    void set(bool v) { setState(v); }
};
// begin() makes introBusyProvider watch this flag, so a change by setIntroBusy() reaches whatever
// depends on that provider.
inline const reg::StateProvider<StreamingTestFlag> streamingTestIntroFlag("streamingTestIntroFlag");

struct StreamingTestDownloads : DownloadsNotifier
{
    DownloadsState build(reg::Ref&) override { return {}; }
};

struct StreamingScript
{
    int runs = 0;
    double p10 = 20'000'000;
    bool lan = false;
    int failStatus = 0;
};

// Counts the run at its start, so failing runs count too. The script is read again after the
// sleeps: a script() call made while a test is running still decides its result. With a progress
// callback the run takes 2,000 + 3,000 ms; without one the first sleep is skipped and it takes
// 3,000 ms. The script must outlive the task, which holds only a raw pointer.
inline QCoro::Task<ConnectionCheck> streamingScripted(StreamingScript* script, SpeedTestPlan plan,
                                                      ProgressFn progress, PeakTest)
{
    ++script->runs;
    if (progress) {
        progress(SpeedTestProgress{SpeedTestPhase::latency, 0.01, 0});
        co_await ombla::sleep(2'000);
        progress(SpeedTestProgress{SpeedTestPhase::download, 0.55, 9'500'000});
    }
    co_await ombla::sleep(3'000);
    if (script->failStatus) {
        http::Response resp;
        resp.status = script->failStatus;
        throw http::HttpError(http::FailureKind::BadResponse, QStringLiteral("x"), {}, resp);
    }
    ConnectionCheck c;
    c.at = QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs(), Qt::UTC);
    // Both slices are equal, so a percentile taken over them is p10 itself: 20,000,000 gives
    // 20,000,000.
    c.sliceBps = {script->p10, script->p10};
    c.rttMs = {20, 20, 20};
    c.lan = script->lan;
    c.network = script->lan ? QStringLiteral("lan") : QStringLiteral("wan:5.6.7.8");
    c.bytes = plan.bytes;
    co_return c;
}

class StreamingTestHooks : public QObject
{
    Q_OBJECT
public:
    ~StreamingTestHooks() override { stop(); }

    Q_INVOKABLE void start() { begin(true); }
    // The same world with a server that does not stream.
    Q_INVOKABLE void startWithoutStreaming() { begin(false); }
    void begin(bool streams)
    {
        // Ends an earlier world first; otherwise m_previous would be set to this object's own
        // registry, which the assignment below destroys.
        stop();
        m_dir = std::make_unique<QTemporaryDir>();
        // 2026-03-09 10:00 UTC: daytime, so a first test has the 0.75 factor.
        m_clock = std::make_unique<ScopedVirtualScheduler>(1'773'050'400'000);
        // Assigned in place, because the connection tester below keeps a pointer to this member.
        m_script = StreamingScript{};
        m_api = std::make_shared<StreamingTestApi>();
        m_api->answer.enabled = true;
        m_api->answer.clientAddr = QStringLiteral("5.6.7.8");
        m_api->answer.capacity.uploadBps = 100'000'000;
        m_api->answer.maxStreams = 2;
        AuthState auth;
        auth.token = QStringLiteral("t");
        StreamingScript* script = &m_script;
        m_registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(m_dir->path())),
            reg::overrideValue(authProvider, auth),
            reg::overrideValue(serverCapsProvider, streams
                                                       ? QSet<QString>{QStringLiteral("stream.v1")}
                                                       : QSet<QString>{}),
            reg::overrideValue(streamingApiProvider, std::shared_ptr<StreamingApi>(m_api)),
            reg::overrideValue(onTripProvider, false),
            reg::overrideValue(eventQueueProvider, std::shared_ptr<EventQueue>()),
            reg::overrideWith(introBusyProvider, std::function<bool(reg::Ref&)>([](reg::Ref& r) {
                                  return r.watch(streamingTestIntroFlag);
                              })),
            reg::overrideWith(tvModeProvider,
                              std::function<std::unique_ptr<TvModeController>()>(
                                  [] { return std::make_unique<StreamingTestTv>(); })),
            reg::overrideWith(downloadsProvider,
                              std::function<std::unique_ptr<DownloadsNotifier>()>(
                                  [] { return std::make_unique<StreamingTestDownloads>(); })),
            reg::overrideValue(
                connectionTesterProvider,
                ConnectionTester([script](SpeedTestPlan p, ProgressFn f, PeakTest k) {
                    return streamingScripted(script, p, std::move(f), std::move(k));
                })),
        });
        m_previous = reg::Registry::current();
        reg::Registry::setCurrent(m_registry.get());
    }
    Q_INVOKABLE void stop()
    {
        // Makes stop() harmless before the first start and when called twice: without a registry
        // of its own there is nothing to put back, and m_previous must not become current.
        if (!m_registry)
            return;
        // The previous registry becomes current before this one is destroyed, so current() does
        // not point at a dead object. The clock and the directory go after the registry, whose
        // contents may still use them while they are torn down.
        reg::Registry::setCurrent(m_previous);
        m_registry.reset();
        m_clock.reset();
        m_dir.reset();
    }
    // Moves the clock, lets the registry apply the changes this caused, then runs work that became
    // due at the new time. The setters call advance(0), which settles a change without letting
    // time pass.
    Q_INVOKABLE void advance(int ms)
    {
        (*m_clock)->advance(ms);
        m_registry->flush();
        (*m_clock)->runDue();
    }
    Q_INVOKABLE void setPlaying(bool on)
    {
        m_registry->holder(nowPlayingProvider)
            .set(on ? std::optional<NowPlaying>(NowPlaying{}) : std::nullopt);
        advance(0);
    }
    Q_INVOKABLE void setTvMode(bool on)
    {
        // The cast holds only because begin() overrides tvModeProvider with a StreamingTestTv;
        // change the two together.
        static_cast<StreamingTestTv&>(m_registry->holder(tvModeProvider)).set(on);
        advance(0);
    }
    Q_INVOKABLE void setIntroBusy(bool on)
    {
        m_registry->holder(streamingTestIntroFlag).set(on);
        advance(0);
    }
    // The next tests measure this p10 (bit/s) on this network.
    Q_INVOKABLE void script(double p10, bool lan, int failStatus)
    {
        m_script.p10 = p10;
        m_script.lan = lan;
        m_script.failStatus = failStatus;
        // Keeps the server's view of the network in step with the one the scripted test reports.
        m_api->answer.lan = lan;
    }
    Q_INVOKABLE void setServerAvailable(double bps) { m_api->answer.availableBps = bps; }
    Q_INVOKABLE int runs() const { return m_script.runs; }
    Q_INVOKABLE QString prompt()
    {
        return promptStateName(m_registry->read(streamingProvider).prompt);
    }
    Q_INVOKABLE void backgroundTest()
    {
        // Does not wait for the test to end. Its sleeps pass only as the test calls advance(), so
        // a result needs enough virtual time after this call.
        detach(m_registry->holder(streamingProvider).runTest(true), QStringLiteral("test"));
    }
    Q_INVOKABLE bool due() { return m_registry->read(streamingPromptProvider); }
    // The controller's switches as it holds them; the background one is
    // null while the user never chose.
    Q_INVOKABLE bool streamWhenPossible()
    {
        return m_registry->read(streamingProvider).streamWhenPossible;
    }
    Q_INVOKABLE QVariant backgroundPref()
    {
        const auto pref = m_registry->read(streamingProvider).backgroundPref;
        return pref ? QVariant(*pref) : QVariant();
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScopedVirtualScheduler> m_clock;
    std::unique_ptr<reg::Registry> m_registry;
    std::shared_ptr<StreamingTestApi> m_api;
    StreamingScript m_script;
    reg::Registry* m_previous = nullptr;
};

inline void registerStreamingTestHooks()
{
    qmlRegisterSingletonType<StreamingTestHooks>(
        "OmblaTest", 1, 0, "StreamingTestHooks",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new StreamingTestHooks; });
}

} // namespace ombla::test
