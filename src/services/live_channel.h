#pragma once

#include "core/async.h"
#include "core/broadcast.h"
#include "core/scheduler.h"
#include "registry/registry.h"
#include "services/sse_parser.h"

#include <QPointer>
#include <QSet>

#include <QByteArray>

#include <functional>
#include <memory>
#include <optional>
#include <set>

#include <qcoro/qcorotask.h>

namespace ombla {

namespace http {
class ByteStream;
}

// The body of one live connection as it arrives, for one reader.
class LiveStream
{
public:
    virtual ~LiveStream() = default;
    // The next piece; nothing at the end of the body or after cancel().
    // Throws when the transfer breaks.
    virtual QCoro::Task<std::optional<QByteArray>> next() = 0;
    // Ends the connection; a pending next() completes with nothing.
    virtual void cancel() = 0;
};

// The live stream over an HTTP answer's body.
std::shared_ptr<LiveStream> liveStreamOf(std::shared_ptr<http::ByteStream> body);

// Keeps the server's event connection open while running: cuts it into
// events, publishes each one, says whether the connection is live, and
// reconnects with back-off after every loss. At most one connection is
// open at a time: each start begins a new generation, and a loop of an
// older generation leaves at its next step.
class LiveChannel
{
public:
    using OpenFn = std::function<QCoro::Task<std::shared_ptr<LiveStream>>()>;

    // A connection that delivers nothing (not even a comment) for this long
    // is taken for dead.
    static constexpr qint64 kIdleLimitMs = 45'000;

    explicit LiveChannel(OpenFn open);
    ~LiveChannel();
    LiveChannel(const LiveChannel&) = delete;
    LiveChannel& operator=(const LiveChannel&) = delete;

    // Starts the connect loop unless it runs; does not wait for it.
    void start();
    // Stops the loop and ends the current connection.
    void stop();
    // stop(), then closes both streams; the channel is not used afterwards.
    void dispose();

    Broadcast<LiveEvent>& events() { return m_events; }
    // true when a connection said hello, false when it was lost; only changes.
    Broadcast<bool>& connectedChanges() { return m_connectedChanges; }

    bool isRunning() const { return m_running; }
    bool isConnected() const { return m_connected; }
    int attempt() const { return m_attempt; }

    // The wait before reconnecting after attempt n (from 0): 1, 2, 4, 8, 16,
    // then 30 s.
    static qint64 backoffMs(int attempt);

private:
    QCoro::Task<void> _loop(std::uint64_t generation, CancelToken stopped);
    QCoro::Task<void> _connect(std::uint64_t generation);
    void setConnected(bool connected);
    bool current(std::uint64_t generation) const { return m_running && m_generation == generation; }

    OpenFn m_open;
    Broadcast<LiveEvent> m_events;
    Broadcast<bool> m_connectedChanges;
    bool m_running = false;
    bool m_connected = false;
    bool m_disposed = false;
    int m_attempt = 0;
    std::uint64_t m_generation = 0;
    // The connection being read, and what wakes the loop's back-off wait.
    std::shared_ptr<LiveStream> m_stream;
    CancelToken m_stopped;
    AliveToken m_alive;
};

// Opens a live connection on the API of serviceApiProvider as it is now.
QCoro::Task<std::shared_ptr<LiveStream>> openLive(reg::Registry* registry);

// The one live channel of the app; disposed with its entry.
extern const reg::ValueProvider<std::shared_ptr<LiveChannel>> liveChannelProvider;

// The events of the current channel, for features to listen to; a new
// channel gives a new value, so watchers subscribe again.
class LiveEvents
{
public:
    explicit LiveEvents(std::shared_ptr<LiveChannel> channel) : m_channel(std::move(channel)) {}
    [[nodiscard]] Broadcast<LiveEvent>::Subscription
    listen(std::function<void(const LiveEvent&)> fn) const
    {
        return m_channel->events().listen(std::move(fn));
    }
    bool operator==(const LiveEvents&) const = default;

private:
    std::shared_ptr<LiveChannel> m_channel;
};

extern const reg::ValueProvider<LiveEvents> liveEventsProvider;

// Live events for a member function of a QObject, for as long as it lives.
template <class T>
Broadcast<LiveEvent>::Subscription listenLiveEvents(reg::Ref& ref, T* target,
                                                    void (T::*handler)(const LiveEvent&))
{
    QPointer<T> self(target);
    return ref.watch(liveEventsProvider).listen([self, handler](const LiveEvent& e) {
        if (self)
            (self.data()->*handler)(e);
    });
}

// The ids of the users online now, kept from hello and presence events and
// emptied when the connection is lost.
class OnlineUsersNotifier : public reg::StateHolder<QSet<qint64>>
{
public:
    QSet<qint64> build(reg::Ref& ref) override;

private:
    void onEvent(const LiveEvent& event);

    Broadcast<LiveEvent>::Subscription m_events;
    Broadcast<bool>::Subscription m_connected;
};

extern const reg::StateProvider<OnlineUsersNotifier> onlineUsersProvider;

// Runs the channel while a sign-in token exists: starts it now when signed
// in, then starts and stops it as the token comes and goes. The watch ends
// with the returned subscription.
[[nodiscard]] reg::Subscription startLiveChannel(reg::Registry& registry);

} // namespace ombla
