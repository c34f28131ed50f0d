#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

class QThreadPool;

#include <atomic>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <mpv/client.h>

#include <qcoro/qcorotask.h>

namespace ombla {

// The libmpv handle shared by the player and its renderer. The last owner
// to let go destroys it on a worker thread: mpv_terminate_destroy waits for
// libmpv's threads, which must not hold up the event loop (or the render
// thread, when the renderer is the last owner).
class MpvHandle
{
public:
    explicit MpvHandle(mpv_handle* h) : m_h(h) {}
    ~MpvHandle();
    MpvHandle(const MpvHandle&) = delete;
    MpvHandle& operator=(const MpvHandle&) = delete;
    mpv_handle* get() const { return m_h; }
    // Render contexts that exist on this handle now; the renderer counts
    // its own down before it frees it, so an event of the lost video
    // output never finds it counted.
    std::atomic<int> renderContexts{0};
    // Render contexts freed on this handle so far. A new one may already
    // be counted in by the time libmpv's end of the file, from the video
    // output that went with the old one, is handled.
    std::atomic<int> renderDrops{0};

private:
    mpv_handle* m_h;
};

// The answer to one asynchronous libmpv call: 0 or a negative mpv error,
// and for property reads the value as a variant (maps, lists, scalars).
struct MpvReply
{
    int error = 0;
    QVariant value;
    bool ok() const { return error >= 0; }
};

// Turns a libmpv node into a variant: maps, lists, strings, numbers, flags.
QVariant mpvNodeToVariant(const mpv_node* node);

// The threads that start and stop libmpv, apart from the shared pool.
QThreadPool& mpvLifecyclePool();

// One libmpv client on the event loop. libmpv starts on a worker thread
// (its start-up waits for threads of its own); calls made before it is up
// wait for it and go out in the order they were made. Only asynchronous
// calls are made from here; each completes its task when libmpv's reply is
// drained. The wakeup callback (on a libmpv thread) posts one coalesced
// drain.
class MpvCore : public QObject
{
    Q_OBJECT
public:
    using EventFn = std::function<void(const mpv_event&)>;

    // Starts a client with the options, in their order.
    explicit MpvCore(QList<std::pair<QString, QString>> options, QObject* parent = nullptr);
    ~MpvCore() override;

    // None until libmpv is up, and again after shutdown.
    std::shared_ptr<MpvHandle> handle() const { return m_handle; }
    bool alive() const { return !m_shut; }
    // Every event that is not a reply to a call of this class.
    void setEventHandler(EventFn fn) { m_onEvent = std::move(fn); }

    // Stops listening, completes every waiting call with an error and lets
    // go of the handle.
    void shutdown();

    QCoro::Task<MpvReply> command(QStringList args);
    QCoro::Task<MpvReply> setProperty(QString name, QVariant value);
    QCoro::Task<MpvReply> getProperty(QString name);
    // Property changes arrive as events with this id as reply_userdata.
    void observe(std::uint64_t id, const char* name, mpv_format format);
    // Log messages from this level up arrive as events.
    void requestLog(const char* level);

    // The number of drains so far (a measure of wakeup coalescing).
    std::uint64_t drains() const { return m_drains; }

Q_SIGNALS:
    // libmpv is up (error 0) or refused to start (a negative mpv error).
    void started(int error, QString detail);

private:
    struct Slot
    {
        std::coroutine_handle<> waiter;
        MpvReply reply;
        bool done = false;
    };
    class Awaiter;
    class StartAwaiter;
    struct Start;
    struct Observed
    {
        std::uint64_t id;
        QByteArray name;
        mpv_format format;
    };

    Q_INVOKABLE void _drain();
    Q_INVOKABLE void _onStarted();
    static void _wakeup(void* self);
    std::uint64_t _nextId() { return m_nextId++; }
    QCoro::Task<MpvReply> _await(std::uint64_t id, int submitError);
    void _complete(std::uint64_t id, MpvReply reply);
    // Resumes the calls that waited for the start, in their order.
    void _releaseStartWaiters();

    std::shared_ptr<Start> m_start;
    std::shared_ptr<MpvHandle> m_handle;
    bool m_up = false; // the start finished (up or refused)
    bool m_shut = false;
    int m_startError = 0;
    std::vector<std::coroutine_handle<>> m_startWaiters;
    std::vector<Observed> m_observed;
    QByteArray m_logLevel;
    EventFn m_onEvent;
    std::map<std::uint64_t, std::shared_ptr<Slot>> m_slots;
    // Replies use ids from here on; lower ids belong to observed properties.
    std::uint64_t m_nextId = 1 << 20;
    std::atomic<bool> m_drainQueued{false};
    std::uint64_t m_drains = 0;
};

} // namespace ombla
