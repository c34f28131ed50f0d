#include "playback/mpv_core.h"

#include <QByteArray>
#include <QPointer>
#include <QThreadPool>
#include <QVariantList>
#include <QVariantMap>

#include <clocale>
#include <mutex>
#include <vector>

namespace ombla {

namespace {

// Starting libmpv and stopping it block for as long as libmpv takes (a
// stop waits for its own threads). On the shared pool they would queue
// behind file copies and hashing, which hold a thread for minutes and, on
// a two-core machine, every thread it has: a player would not open until
// an import finished. Players and short sounds start and stop here.
Q_GLOBAL_STATIC(QThreadPool, mpvLifecycle)

} // namespace

QThreadPool& mpvLifecyclePool()
{
    QThreadPool* pool = mpvLifecycle();
    // Never fewer threads than a film and a few sounds need at once,
    // however few cores there are.
    if (pool->maxThreadCount() < 8)
        pool->setMaxThreadCount(8);
    return *pool;
}

MpvHandle::~MpvHandle()
{
    mpv_handle* h = m_h;
    if (!h)
        return;
    mpvLifecyclePool().start([h] { mpv_terminate_destroy(h); });
}

QVariant mpvNodeToVariant(const mpv_node* node)
{
    switch (node->format) {
    case MPV_FORMAT_STRING:
    case MPV_FORMAT_OSD_STRING:
        return QString::fromUtf8(node->u.string);
    case MPV_FORMAT_FLAG:
        return bool(node->u.flag);
    case MPV_FORMAT_INT64:
        return qint64(node->u.int64);
    case MPV_FORMAT_DOUBLE:
        return node->u.double_;
    case MPV_FORMAT_NODE_ARRAY: {
        QVariantList list;
        for (int i = 0; i < node->u.list->num; ++i)
            list.append(mpvNodeToVariant(&node->u.list->values[i]));
        return list;
    }
    case MPV_FORMAT_NODE_MAP: {
        QVariantMap map;
        for (int i = 0; i < node->u.list->num; ++i)
            map.insert(QString::fromUtf8(node->u.list->keys[i]),
                       mpvNodeToVariant(&node->u.list->values[i]));
        return map;
    }
    default:
        return {};
    }
}

// What the worker that starts libmpv and the core share: the core may be
// gone before the worker is done, and the worker may finish after the
// core gave up on it.
struct MpvCore::Start
{
    std::mutex lock;
    MpvCore* core = nullptr; // none once the core shut down
    mpv_handle* handle = nullptr;
    int error = 0;
    QString detail;
};

MpvCore::MpvCore(QList<std::pair<QString, QString>> options, QObject* parent)
    : QObject(parent), m_start(std::make_shared<Start>())
{
    // libmpv parses numbers with the C library, which follows LC_NUMERIC;
    // a locale with a decimal comma breaks every fractional option.
    std::setlocale(LC_NUMERIC, "C");
    m_start->core = this;
    mpvLifecyclePool().start([start = m_start, options = std::move(options)] {
        mpv_handle* h = mpv_create();
        int error = h ? 0 : MPV_ERROR_NOMEM;
        QString detail = h ? QString() : QStringLiteral("mpv_create failed");
        // Options before initialisation are only stored, not sent to a
        // running core.
        for (const auto& [name, value] : options) {
            if (error < 0)
                break;
            error = mpv_set_option_string(h, name.toUtf8().constData(), value.toUtf8().constData());
            if (error < 0)
                detail = QStringLiteral("mpv option %1=%2: %3")
                             .arg(name, value, QString::fromUtf8(mpv_error_string(error)));
        }
        if (error >= 0) {
            error = mpv_initialize(h);
            if (error < 0)
                detail = QStringLiteral("mpv_initialize: %1")
                             .arg(QString::fromUtf8(mpv_error_string(error)));
        }
        if (error < 0 && h) {
            mpv_terminate_destroy(h);
            h = nullptr;
        }
        std::lock_guard guard(start->lock);
        start->error = error;
        start->detail = detail;
        if (!start->core) {
            if (h)
                mpv_terminate_destroy(h);
            return;
        }
        start->handle = h;
        QMetaObject::invokeMethod(start->core, "_onStarted", Qt::QueuedConnection);
    });
}

MpvCore::~MpvCore()
{
    shutdown();
}

void MpvCore::_onStarted()
{
    if (m_shut || m_up)
        return;
    mpv_handle* h = nullptr;
    {
        std::lock_guard guard(m_start->lock);
        h = std::exchange(m_start->handle, nullptr);
        m_startError = m_start->error;
        if (!h && m_startError >= 0)
            m_startError = MPV_ERROR_GENERIC;
    }
    const QString detail = m_start->detail;
    if (h) {
        m_handle = std::make_shared<MpvHandle>(h);
        if (!m_logLevel.isEmpty())
            mpv_request_log_messages(h, m_logLevel.constData());
        for (const Observed& o : m_observed)
            mpv_observe_property(h, o.id, o.name.constData(), o.format);
        mpv_set_wakeup_callback(h, &MpvCore::_wakeup, this);
    }
    QPointer<MpvCore> self(this);
    _releaseStartWaiters();
    if (!self)
        return;
    Q_EMIT started(m_startError, detail);
    if (self && m_handle)
        _wakeup(this);
}

void MpvCore::_releaseStartWaiters()
{
    QPointer<MpvCore> self(this);
    // A call that a resumed caller makes meanwhile queues behind the rest,
    // so the order of the calls holds.
    for (std::size_t i = 0; self && i < m_startWaiters.size(); ++i) {
        const auto w = m_startWaiters[i];
        w.resume();
    }
    if (!self)
        return;
    m_startWaiters.clear();
    m_up = true;
}

class MpvCore::StartAwaiter
{
public:
    explicit StartAwaiter(MpvCore* core) : m_core(core) {}
    bool await_ready() const noexcept { return m_core->m_up || m_core->m_shut; }
    void await_suspend(std::coroutine_handle<> h) { m_core->m_startWaiters.push_back(h); }
    void await_resume() const noexcept {}

private:
    MpvCore* m_core;
};

void MpvCore::_wakeup(void* self)
{
    auto* core = static_cast<MpvCore*>(self);
    if (!core->m_drainQueued.exchange(true))
        QMetaObject::invokeMethod(core, "_drain", Qt::QueuedConnection);
}

void MpvCore::shutdown()
{
    if (m_shut)
        return;
    m_shut = true;
    {
        std::lock_guard guard(m_start->lock);
        m_start->core = nullptr;
        // Started, but the news did not arrive: it stops here.
        if (mpv_handle* h = std::exchange(m_start->handle, nullptr))
            m_handle = std::make_shared<MpvHandle>(h);
    }
    if (m_handle) {
        mpv_set_wakeup_callback(m_handle->get(), nullptr, nullptr);
        // Stop decoding at once; destruction happens on a worker when the
        // renderer lets go too.
        const char* stop[] = {"stop", nullptr};
        mpv_command_async(m_handle->get(), 0, stop);
        m_handle.reset();
    }
    m_onEvent = nullptr;
    QPointer<MpvCore> self(this);
    // Calls that waited for the start find the core shut and answer with
    // an error.
    auto starting = std::exchange(m_startWaiters, {});
    for (const auto w : starting)
        if (self)
            w.resume();
    if (!self)
        return;
    auto waiting = std::exchange(m_slots, {});
    for (auto& [id, slot] : waiting) {
        slot->reply = MpvReply{MPV_ERROR_UNINITIALIZED, {}};
        slot->done = true;
        if (auto w = std::exchange(slot->waiter, {}))
            w.resume();
    }
}

void MpvCore::_drain()
{
    m_drainQueued.store(false);
    ++m_drains;
    QPointer<MpvCore> self(this);
    while (self && m_handle) {
        mpv_event* ev = mpv_wait_event(m_handle->get(), 0);
        if (!ev || ev->event_id == MPV_EVENT_NONE)
            break;
        switch (ev->event_id) {
        case MPV_EVENT_COMMAND_REPLY:
        case MPV_EVENT_SET_PROPERTY_REPLY:
            _complete(ev->reply_userdata, MpvReply{ev->error, {}});
            break;
        case MPV_EVENT_GET_PROPERTY_REPLY: {
            MpvReply r{ev->error, {}};
            if (ev->error >= 0 && ev->data) {
                const auto* p = static_cast<const mpv_event_property*>(ev->data);
                if (p->format == MPV_FORMAT_NODE && p->data)
                    r.value = mpvNodeToVariant(static_cast<const mpv_node*>(p->data));
            }
            _complete(ev->reply_userdata, std::move(r));
            break;
        }
        default:
            if (m_onEvent) {
                const EventFn fn = m_onEvent;
                fn(*ev);
            }
        }
    }
}

void MpvCore::_complete(std::uint64_t id, MpvReply reply)
{
    auto it = m_slots.find(id);
    if (it == m_slots.end())
        return;
    auto slot = it->second;
    m_slots.erase(it);
    slot->reply = std::move(reply);
    slot->done = true;
    if (auto w = std::exchange(slot->waiter, {}))
        w.resume();
}

class MpvCore::Awaiter
{
public:
    explicit Awaiter(std::shared_ptr<Slot> slot) : m_slot(std::move(slot)) {}
    bool await_ready() const noexcept { return m_slot->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { m_slot->waiter = h; }
    MpvReply await_resume() { return m_slot->reply; }

private:
    std::shared_ptr<Slot> m_slot;
};

QCoro::Task<MpvReply> MpvCore::_await(std::uint64_t id, int submitError)
{
    if (submitError < 0)
        co_return MpvReply{submitError, {}};
    auto slot = std::make_shared<Slot>();
    m_slots.emplace(id, slot);
    MpvReply r = co_await Awaiter(slot);
    co_return r;
}

QCoro::Task<MpvReply> MpvCore::command(QStringList args)
{
    co_await StartAwaiter(this);
    if (!m_handle)
        co_return MpvReply{MPV_ERROR_UNINITIALIZED, {}};
    std::vector<QByteArray> bytes;
    for (const QString& a : args)
        bytes.push_back(a.toUtf8());
    std::vector<const char*> argv;
    for (const QByteArray& b : bytes)
        argv.push_back(b.constData());
    argv.push_back(nullptr);
    const std::uint64_t id = _nextId();
    // libmpv copies the arguments before returning.
    const int rc = mpv_command_async(m_handle->get(), id, argv.data());
    MpvReply r = co_await _await(id, rc);
    co_return r;
}

QCoro::Task<MpvReply> MpvCore::setProperty(QString name, QVariant value)
{
    co_await StartAwaiter(this);
    if (!m_handle)
        co_return MpvReply{MPV_ERROR_UNINITIALIZED, {}};
    const QByteArray key = name.toUtf8();
    const std::uint64_t id = _nextId();
    int rc = 0;
    switch (value.typeId()) {
    case QMetaType::Bool: {
        int flag = value.toBool() ? 1 : 0;
        rc = mpv_set_property_async(m_handle->get(), id, key.constData(), MPV_FORMAT_FLAG, &flag);
        break;
    }
    case QMetaType::Double: {
        double d = value.toDouble();
        rc = mpv_set_property_async(m_handle->get(), id, key.constData(), MPV_FORMAT_DOUBLE, &d);
        break;
    }
    case QMetaType::Int:
    case QMetaType::LongLong: {
        int64_t i = value.toLongLong();
        rc = mpv_set_property_async(m_handle->get(), id, key.constData(), MPV_FORMAT_INT64, &i);
        break;
    }
    default: {
        const QByteArray text = value.toString().toUtf8();
        const char* s = text.constData();
        rc = mpv_set_property_async(m_handle->get(), id, key.constData(), MPV_FORMAT_STRING, &s);
    }
    }
    MpvReply r = co_await _await(id, rc);
    co_return r;
}

QCoro::Task<MpvReply> MpvCore::getProperty(QString name)
{
    co_await StartAwaiter(this);
    if (!m_handle)
        co_return MpvReply{MPV_ERROR_UNINITIALIZED, {}};
    const std::uint64_t id = _nextId();
    const int rc =
        mpv_get_property_async(m_handle->get(), id, name.toUtf8().constData(), MPV_FORMAT_NODE);
    MpvReply r = co_await _await(id, rc);
    co_return r;
}

void MpvCore::observe(std::uint64_t id, const char* name, mpv_format format)
{
    if (m_shut)
        return;
    if (m_handle)
        mpv_observe_property(m_handle->get(), id, name, format);
    else
        m_observed.push_back({id, QByteArray(name), format});
}

void MpvCore::requestLog(const char* level)
{
    if (m_shut)
        return;
    if (m_handle)
        mpv_request_log_messages(m_handle->get(), level);
    else
        m_logLevel = level;
}

} // namespace ombla

#include "moc_mpv_core.cpp"
