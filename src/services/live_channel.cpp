/*
 * Keeps one server event connection going while a sign-in token exists and turns its bytes into
 * events. LiveChannel::start launches _loop, which runs _connect for one connection after another
 * with a wait between them; _connect opens a stream, decodes and parses its pieces and publishes
 * the events. Each start and stop raises the generation number, so a coroutine that wakes later
 * finds itself outdated and leaves. OnlineUsersNotifier builds the set of online ids from those
 * events, and startLiveChannel ties start and stop to the token.
 */
#include "services/live_channel.h"

#include "account/service_inputs.h"
#include "api/http_client.h"
#include "api/ombla_api.h"
#include "core/app_log.h"

#include <QStringDecoder>

#include <algorithm>

namespace ombla {

namespace {

const QString kLiveChannelLog = QStringLiteral("live");

class ByteStreamLive final : public LiveStream
{
public:
    explicit ByteStreamLive(std::shared_ptr<http::ByteStream> body) : m_body(std::move(body)) {}
    QCoro::Task<std::optional<QByteArray>> next() override { return m_body->next(); }
    void cancel() override { m_body->cancel(); }

private:
    std::shared_ptr<http::ByteStream> m_body;
};

// An exception_ptr can only be read by throwing it again, so the text comes from the catch
// clauses. The pointer must not be null.
QString failureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown failure");
}

} // namespace

std::shared_ptr<LiveStream> liveStreamOf(std::shared_ptr<http::ByteStream> body)
{
    return std::make_shared<ByteStreamLive>(std::move(body));
}

LiveChannel::LiveChannel(OpenFn open) : m_open(std::move(open)) {}

LiveChannel::~LiveChannel()
{
    // Coroutines that wake while the channel goes away must not touch it.
    m_alive.kill();
    dispose();
}

// Clamping to 0..5 keeps the shift small however long the losses go on: attempt 3 gives 8000 ms,
// and attempt 5 gives 32 s, cut to 30000 ms.
qint64 LiveChannel::backoffMs(int attempt)
{
    const int n = std::min(std::max(attempt, 0), 5);
    return std::min<qint64>(qint64(1) << n, 30) * 1000;
}

void LiveChannel::start()
{
    if (m_running || m_disposed)
        return;
    m_running = true;
    ++m_generation;
    // stop() cancelled the previous token for good, so each run needs its own.
    m_stopped = CancelToken();
    detach(_loop(m_generation, m_stopped), kLiveChannelLog);
}

void LiveChannel::stop()
{
    m_running = false;
    ++m_generation;
    // Both may wake a coroutine at once; it finds the generation moved on.
    auto stopped = m_stopped;
    // Cancelled through a copy, because a start() reached from a woken coroutine would put a new
    // token in m_stopped.
    stopped.cancel();
    // The member is emptied before cancel(), so a _connect that wakes inside the call no longer
    // finds its stream there.
    if (auto stream = std::exchange(m_stream, nullptr))
        stream->cancel();
    setConnected(false);
}

void LiveChannel::dispose()
{
    // Comes before the streams close, so listeners still hear the final false.
    stop();
    m_disposed = true;
    m_events.close();
    m_connectedChanges.close();
}

void LiveChannel::setConnected(bool connected)
{
    if (m_connected == connected)
        return;
    m_connected = connected;
    m_connectedChanges.add(connected);
}

// The token is passed by value: this loop's wait ends with its own run, even after start() has
// replaced m_stopped.
QCoro::Task<void> LiveChannel::_loop(std::uint64_t generation, CancelToken stopped)
{
    const auto alive = m_alive.watch();
    while (current(generation)) {
        auto connection = _connect(generation);
        co_await std::move(connection);
        // The channel may have been destroyed during the wait, so this is checked before any
        // member is read, current() included.
        if (!alive)
            co_return;
        // A loop that was superseded while its connection opened must not
        // mark the newer connection as lost.
        if (!current(generation))
            co_return;
        setConnected(false);
        // Counts up over connections that never said hello: after a hello the waits are 1 s, 2 s,
        // 4 s and so on.
        const int n = m_attempt++;
        try {
            auto wait = sleep(backoffMs(n), stopped);
            co_await std::move(wait);
        } catch (const CancelledError&) {
            co_return;
        }
        if (!alive)
            co_return;
    }
}

// Failures to open or read are caught here, so to _loop a refused, a broken and a finished
// connection look alike.
QCoro::Task<void> LiveChannel::_connect(std::uint64_t generation)
{
    const auto alive = m_alive.watch();
    std::shared_ptr<LiveStream> stream;
    std::exception_ptr failure;
    try {
        auto opening = m_open();
        stream = co_await std::move(opening);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) {
        if (stream)
            stream->cancel();
        co_return;
    }
    if (failure || !stream) {
        appLog().warn(kLiveChannelLog, QStringLiteral("connect failed"),
                      Json{{"error", json::str(failure ? failureText(failure)
                                                       : QStringLiteral("no stream"))}});
        co_return;
    }
    appLog().info(kLiveChannelLog, QStringLiteral("connected"));
    // A stop() during the opening could not reach this stream, as m_stream did not hold it yet; it
    // has to be ended here.
    if (!current(generation)) {
        stream->cancel();
        co_return;
    }

    m_stream = stream;
    SseParser parser;
    // One decoder serves the whole connection, since it keeps a character cut between pieces: C3
    // ending one and A9 starting the next give a single é.
    QStringDecoder decoder(QStringDecoder::Utf8); // malformed bytes become U+FFFD
    Timer idle;
    const auto armIdle = [&idle, stream]() {
        idle = Timer::singleShot(kIdleLimitMs, [stream]() { stream->cancel(); });
    };
    armIdle();
    for (;;) {
        std::optional<QByteArray> chunk;
        try {
            auto reading = stream->next();
            chunk = co_await std::move(reading);
        } catch (...) {
            // A broken stream ends the connection like its end does.
        }
        if (!alive)
            co_return;
        // chunk is also empty after a throw, so a broken transfer, a normal end and the idle
        // cut-off all leave here.
        if (!chunk || !current(generation))
            break;
        armIdle();
        const QString text = decoder.decode(*chunk);
        const auto events = parser.add(text);
        for (const LiveEvent& event : events) {
            appLog().debug(kLiveChannelLog, QStringLiteral("event"),
                           Json{{"type", json::str(event.type)}});
            // Only hello resets the back-off, so a server that accepts and then drops connections
            // still meets growing waits. The state changes before the event goes out, so its
            // listeners already see isConnected() as true.
            if (event.type == QLatin1String("hello")) {
                m_attempt = 0;
                setConnected(true);
            }
            m_events.add(event);
        }
        if (parser.overflowed()) {
            appLog().warn(kLiveChannelLog, QStringLiteral("frame too large"),
                          Json{{"limit_bytes", SseParser::kMaxBytes}});
            break;
        }
    }
    idle.cancel();
    stream->cancel();
    // A newer connection may have stored its own stream meanwhile; that one must stay.
    if (m_stream == stream)
        m_stream.reset();
}

// ---- registry entries ------------------------------------------------------------

QCoro::Task<std::shared_ptr<LiveStream>> openLive(reg::Registry* registry)
{
    // Read at each call, so every connection uses the client current then.
    std::shared_ptr<OmblaApi> api = registry->read(serviceApiProvider);
    auto opening = api->live();
    std::shared_ptr<http::ByteStream> body = co_await std::move(opening);
    co_return liveStreamOf(std::move(body));
}

QSet<qint64> OnlineUsersNotifier::build(reg::Ref& ref)
{
    auto channel = ref.watch(liveChannelProvider);
    m_events = channel->events().listen([this](const LiveEvent& e) { onEvent(e); });
    m_connected = channel->connectedChanges().listen([this](bool connected) {
        if (!connected)
            setState({});
    });
    // Both handlers hold a bare this, so they must not outlast the entry.
    ref.onDispose([this]() {
        m_events.reset();
        m_connected.reset();
    });
    return {};
}

// A hello replaces the whole set, while a presence event changes one id: {1, 2} and user 3 coming
// online give {1, 2, 3}.
void OnlineUsersNotifier::onEvent(const LiveEvent& event)
{
    if (event.type == QLatin1String("hello")) {
        QSet<qint64> online;
        const Json& ids = json::member(event.data, "online");
        if (ids.is_array()) {
            for (const Json& id : ids) {
                if (auto n = json::toInt(id))
                    online.insert(*n);
            }
        }
        setState(online);
    } else if (event.type == QLatin1String("presence")) {
        const auto id = json::toInt(json::member(event.data, "user_id"));
        if (!id)
            return;
        QSet<qint64> next = state();
        if (json::member(event.data, "online") == Json(true))
            next.insert(*id);
        else
            next.remove(*id);
        setState(next);
    }
}

reg::Subscription startLiveChannel(reg::Registry& registry)
{
    auto channel = registry.read(liveChannelProvider);
    if (registry.read(serviceTokenProvider))
        channel->start();
    // Held weakly, so the token watch does not keep a discarded channel alive.
    std::weak_ptr<LiveChannel> weak = channel;
    return registry.listen(
        serviceTokenProvider,
        [weak](const std::optional<std::optional<QString>>&, const std::optional<QString>& token) {
            auto c = weak.lock();
            if (!c)
                return;
            if (token)
                c->start();
            else
                c->stop();
        });
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<std::shared_ptr<LiveChannel>>
    liveChannelProvider("liveChannelProvider", [](reg::Ref& ref) {
        reg::Registry* registry = &ref.registry();
        // The API is read through the registry at each connect and not watched here, so a new API
        // does not rebuild the channel.
        auto channel = std::make_shared<LiveChannel>([registry]() { return openLive(registry); });
        ref.onDispose([channel]() { channel->dispose(); });
        return channel;
    });

const reg::ValueProvider<LiveEvents> liveEventsProvider("liveEventsProvider", [](reg::Ref& ref) {
    return LiveEvents(ref.watch(liveChannelProvider));
});

const reg::StateProvider<OnlineUsersNotifier> onlineUsersProvider("onlineUsersProvider");

} // namespace ombla
