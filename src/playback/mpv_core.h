#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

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

// One libmpv client on the event loop. Only asynchronous calls are made
// from here; each completes its task when libmpv's reply is drained. The
// wakeup callback (on a libmpv thread) posts one coalesced drain.
class MpvCore : public QObject
{
    Q_OBJECT
public:
    using EventFn = std::function<void(const mpv_event&)>;

    // Creates and initialises a client with the options, in their order;
    // throws std::runtime_error when libmpv refuses to start.
    explicit MpvCore(const QList<std::pair<QString, QString>>& options, QObject* parent = nullptr);
    ~MpvCore() override;

    std::shared_ptr<MpvHandle> handle() const { return m_handle; }
    bool alive() const { return m_handle != nullptr; }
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

    // The number of drains so far (a measure of wakeup coalescing).
    std::uint64_t drains() const { return m_drains; }

private:
    struct Slot
    {
        std::coroutine_handle<> waiter;
        MpvReply reply;
        bool done = false;
    };
    class Awaiter;

    Q_INVOKABLE void _drain();
    static void _wakeup(void* self);
    std::uint64_t _nextId() { return m_nextId++; }
    QCoro::Task<MpvReply> _await(std::uint64_t id, int submitError);
    void _complete(std::uint64_t id, MpvReply reply);

    std::shared_ptr<MpvHandle> m_handle;
    EventFn m_onEvent;
    std::map<std::uint64_t, std::shared_ptr<Slot>> m_slots;
    // Replies use ids from here on; lower ids belong to observed properties.
    std::uint64_t m_nextId = 1 << 20;
    std::atomic<bool> m_drainQueued{false};
    std::uint64_t m_drains = 0;
};

} // namespace ombla
