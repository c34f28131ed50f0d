#pragma once

// Two app-side clients of one test server in one process, for watching
// together end to end: each has its own registry, support folder, token,
// live channel, together services and server clock estimate (with its own
// delays on the clock reading), and a real libmpv player on null outputs
// wired to a TogetherSync the way the player screen wires it. A thread of
// the test samples both players' positions straight from libmpv.

#include "support/wait_until.h"

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "account/service_inputs.h"
#include "api/models/circle_models.h"
#include "core/async.h"
#include "core/device_info.h"
#include "core/mono_clock.h"
#include "core/prefs.h"
#include "core/scheduler.h"
#include "core/token_store.h"
#include "integration/support/test_server.h"
#include "playback/mpv_core.h"
#include "playback/mpv_playback.h"
#include "playback/together_sync.h"
#include "services/clock_sync.h"
#include "services/live_channel.h"
#include "services/together/group_control.h"
#include "services/together/together_controller.h"
#include "services/together/together_inputs.h"
#include "state/app_entries.h"
#include "state/device_entry.h"
#include "state/notifications_entry.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <mpv/client.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace ombla::test {

// The wall clock in milliseconds: the test server's clock before its skew.
inline qint64 wallMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Desktop notifications are recorded, never shown.
class QuietNotifications : public AppNotifications
{
public:
    int shown = 0;
    QCoro::Task<void> show(QString, QString) override
    {
        ++shown;
        co_return;
    }
};

// A clock reading whose request and answer each take a fixed extra time,
// so each client's estimate carries an error of its own.
inline QCoro::Task<qint64> delayedServerTime(reg::Registry* registry, qint64 beforeMs,
                                             qint64 afterMs)
{
    if (beforeMs > 0)
        co_await sleep(beforeMs);
    const qint64 t = co_await fetchServerTime(registry);
    if (afterMs > 0)
        co_await sleep(afterMs);
    co_return t;
}

class TogetherClient
{
public:
    TogetherClient(TestServer& server, const QString& name, qint64 timeBeforeMs, qint64 timeAfterMs,
                   const QString& clipPath)
        : name(name), m_clip(clipPath)
    {
        AppPrefs prefs;
        prefs.serverUrl = server.baseUrl();
        DeviceInfo device;
        device.name = name + QStringLiteral("'s desktop");
        device.appVersion = QStringLiteral("1.4.0");
        device.platform = QStringLiteral("linux");
        std::shared_ptr<TokenStore> tokens = std::make_shared<MemoryTokenStore>();
        // The clock reads the server through this client's own registry.
        clock = std::make_shared<ClockSync>([this, timeBeforeMs, timeAfterMs]() {
            return delayedServerTime(m_registry.get(), timeBeforeMs, timeAfterMs);
        });
        m_registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(prefsProvider, prefs),
            reg::overrideValue(deviceInfoProvider, device),
            reg::overrideValue(appPathsProvider, AppPaths(m_support.path())),
            reg::overrideValue(tokenStoreProvider, tokens),
            reg::overrideValue(bootTokenProvider,
                               std::optional<QString>(QStringLiteral("tok-") + name)),
            reg::overrideValue(notificationsProvider, std::shared_ptr<AppNotifications>(notes)),
            reg::overrideValue(clockSyncProvider, clock),
        });
    }
    ~TogetherClient() { close(); }
    TogetherClient(const TogetherClient&) = delete;
    TogetherClient& operator=(const TogetherClient&) = delete;

    // Signs in, connects the live channel, reads the clock and opens the
    // player; false when any of it did not come within the time limit.
    bool open(int timeoutMs = 10000)
    {
        // Start-up's own fetch of the user behind the stored token.
        detach(m_registry->holder(authProvider).refreshMe(), QStringLiteral("test"));
        m_live = startLiveChannel(*m_registry);
        clock->start();
        // The controllers subscribe to live events when first built.
        m_registry->holder(togetherProvider);
        m_registry->holder(groupControlProvider);
        m_together = m_registry->listen(
            togetherProvider, [this](const auto&, const TogetherState& s) { onTogether(s); });
        MpvSettings settings;
        settings.vo = QStringLiteral("null");
        settings.ao = QStringLiteral("null");
        settings.waitForRenderer = false;
        player = std::make_unique<MpvPlayback>(m_clip, QList<TrackOption>{}, 100, settings);
        m_playerListener = player->addListener([this]() { maybeArm(); });
        const auto channel = m_registry->read(liveChannelProvider);
        const bool ok = pollUntil(
            [&]() {
                if (!clock->accepted() && !clock->isBusy())
                    detach(clock->sync(), QStringLiteral("test"));
                return me().has_value() && channel->isConnected() && clock->accepted() &&
                       player->state().duration.count() > 0;
            },
            timeoutMs);
        m_handle = player->handle();
        if (!ok)
            qWarning("%s: signed in %d, live %d, clock %d, player %d", qPrintable(name),
                     me().has_value(), channel->isConnected(), clock->accepted().has_value(),
                     player->state().duration.count() > 0);
        return ok;
    }

    void close()
    {
        if (sync)
            sync->dispose();
        sync.reset();
        m_together = {};
        if (player) {
            player->removeListener(m_playerListener);
            player->dispose();
        }
        player.reset();
        if (clock)
            clock->stop();
        m_live = {};
        m_registry.reset();
    }

    reg::Registry& registry() { return *m_registry; }
    TogetherController& together() { return m_registry->holder(togetherProvider); }
    const TogetherState& state() { return together().state(); }
    GroupControlController& group() { return m_registry->holder(groupControlProvider); }
    std::optional<qint64> me() { return m_registry->read(togetherUserIdProvider); }
    std::shared_ptr<MpvHandle> handle() const { return m_handle; }
    std::shared_ptr<OmblaApi> api() { return m_registry->read(serviceApiProvider); }

    // The player screen's refusal of a host-only command: the hint, and
    // nothing sent.
    bool hostOnly(const QString& verb)
    {
        if (!sync || !sync->session())
            return false;
        if (!models::groupSession::hostOnlyFor(*sync->session(), me()))
            return false;
        group().hostOnly(verb);
        return true;
    }
    // The play/pause button and the timeline of the player in a session.
    void pressPlayPause()
    {
        if (!sync || !sync->session())
            return;
        if (hostOnly(sync->session()->playing ? QStringLiteral("pause") : QStringLiteral("play")))
            return;
        detach(sync->togglePlay(), QStringLiteral("test"));
    }
    void pressSeek(double positionS)
    {
        if (!sync || hostOnly(QStringLiteral("seek")))
            return;
        detach(sync->seekTo(positionS), QStringLiteral("test"));
    }

    const QString name;
    std::shared_ptr<QuietNotifications> notes = std::make_shared<QuietNotifications>();
    std::shared_ptr<ClockSync> clock;
    std::unique_ptr<MpvPlayback> player;
    std::unique_ptr<TogetherSync> sync;
    // Every countdown the sync showed (its target, server milliseconds).
    std::vector<qint64> countdowns;
    // How often the player took a session over.
    int syncOpens = 0;

private:
    void onTogether(const TogetherState& s)
    {
        if (!sync) {
            if (s.session)
                openTogether(*s.session);
            return;
        }
        if (s.session && s.session->id == sync->session()->id) {
            sync->apply(*s.session);
            return;
        }
        // The session ended or another one began: solo from where it is.
        sync->dispose();
        sync.reset();
        m_armed = false;
        if (s.session)
            openTogether(*s.session);
    }

    void openTogether(const models::TogetherSession& session)
    {
        ++syncOpens;
        TogetherSync::Hooks hooks;
        std::weak_ptr<ClockSync> weakClock = clock;
        hooks.serverNow = [weakClock]() {
            auto c = weakClock.lock();
            return c ? c->serverNow() : qint64(0);
        };
        reg::Registry* r = m_registry.get();
        hooks.sendControl = [r](QString action, double positionS) {
            return r->holder(togetherProvider).control(std::move(action), positionS);
        };
        hooks.reportPosition = [r](double positionS) {
            return r->holder(togetherProvider).reportPosition(positionS);
        };
        hooks.onChanged = [this]() {
            if (sync) {
                if (const auto at = sync->countdownTo();
                    at && (countdowns.empty() || countdowns.back() != *at))
                    countdowns.push_back(*at);
            }
        };
        hooks.fileCanPlayAt = [](double) { return true; };
        hooks.resyncClock = [weakClock]() { return forcedSync(weakClock); };
        sync = std::make_unique<TogetherSync>(player.get(), std::move(hooks));
        sync->start();
        sync->apply(session);
        maybeArm();
    }

    static QCoro::Task<void> forcedSync(std::weak_ptr<ClockSync> weak)
    {
        if (auto c = weak.lock())
            co_await c->sync(true);
    }

    void maybeArm()
    {
        if (sync && !m_armed && player && player->state().duration.count() > 0) {
            m_armed = true;
            sync->arm();
        }
    }

    QString m_clip;
    QTemporaryDir m_support;
    std::unique_ptr<reg::Registry> m_registry;
    reg::Subscription m_live;
    reg::Subscription m_together;
    PlaybackController::ListenerId m_playerListener = 0;
    std::shared_ptr<MpvHandle> m_handle;
    bool m_armed = false;
};

// One reading of both players against the wall clock.
struct PairSample
{
    qint64 wallMs = 0;
    double a = NAN;
    double b = NAN;
};

// The session clock as the server holds it.
struct TrueClock
{
    bool playing = false;
    double positionS = 0;
    qint64 atMs = 0;
    qint64 skewMs = 0;

    double expectedAtWall(qint64 wall) const
    {
        if (!playing)
            return positionS;
        return positionS + double(std::max<qint64>(0, wall + skewMs - atMs)) / 1000.0;
    }
};

// Reads both players' positions from libmpv on a thread of its own, ten
// times a second; libmpv's property reads are safe from any thread.
class PositionSampler
{
public:
    PositionSampler(std::shared_ptr<MpvHandle> a, std::shared_ptr<MpvHandle> b)
        : m_a(std::move(a)), m_b(std::move(b)), m_thread([this]() { loop(); })
    {}
    ~PositionSampler() { stop(); }

    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    std::vector<PairSample> between(qint64 fromWall, qint64 toWall) const
    {
        std::lock_guard lock(m_mutex);
        std::vector<PairSample> out;
        for (const PairSample& s : m_samples)
            if (s.wallMs >= fromWall && s.wallMs <= toWall)
                out.push_back(s);
        return out;
    }
    PairSample latest() const
    {
        std::lock_guard lock(m_mutex);
        return m_samples.empty() ? PairSample{} : m_samples.back();
    }

    static double positionOf(const std::shared_ptr<MpvHandle>& h)
    {
        double v = NAN;
        if (!h || !h->get() || mpv_get_property(h->get(), "time-pos", MPV_FORMAT_DOUBLE, &v) < 0)
            return NAN;
        return v;
    }

private:
    void loop()
    {
        using namespace std::chrono;
        auto next = steady_clock::now();
        while (!m_stop) {
            PairSample s;
            s.a = positionOf(m_a);
            s.b = positionOf(m_b);
            s.wallMs = wallMs();
            {
                std::lock_guard lock(m_mutex);
                m_samples.push_back(s);
            }
            next += milliseconds(100);
            std::this_thread::sleep_until(next);
        }
    }

    std::shared_ptr<MpvHandle> m_a, m_b;
    mutable std::mutex m_mutex;
    std::vector<PairSample> m_samples;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

// The 95th percentile of the absolute values (NaN for none).
inline double p95Abs(std::vector<double> v)
{
    if (v.empty())
        return NAN;
    for (double& x : v)
        x = std::abs(x);
    std::sort(v.begin(), v.end());
    const size_t i = size_t(std::ceil(0.95 * double(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

} // namespace ombla::test
