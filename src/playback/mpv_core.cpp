#include "playback/mpv_core.h"

#include <QByteArray>
#include <QPointer>
#include <QThreadPool>
#include <QVariantList>
#include <QVariantMap>

#include <clocale>
#include <stdexcept>
#include <vector>

namespace ombla {

MpvHandle::~MpvHandle()
{
    mpv_handle* h = m_h;
    if (!h)
        return;
    QThreadPool::globalInstance()->start([h] { mpv_terminate_destroy(h); });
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

MpvCore::MpvCore(const QList<std::pair<QString, QString>>& options, QObject* parent)
    : QObject(parent)
{
    // libmpv parses numbers with the C library, which follows LC_NUMERIC;
    // a locale with a decimal comma breaks every fractional option.
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle* h = mpv_create();
    if (!h)
        throw std::runtime_error("mpv_create failed");
    m_handle = std::make_shared<MpvHandle>(h);
    // Options before initialisation are only stored, not sent to a running
    // core, so setting them does not wait on libmpv's threads.
    for (const auto& [name, value] : options) {
        const int rc =
            mpv_set_option_string(h, name.toUtf8().constData(), value.toUtf8().constData());
        if (rc < 0)
            throw std::runtime_error(QStringLiteral("mpv option %1=%2: %3")
                                         .arg(name, value, QString::fromUtf8(mpv_error_string(rc)))
                                         .toStdString());
    }
    const int rc = mpv_initialize(h);
    if (rc < 0)
        throw std::runtime_error(std::string("mpv_initialize: ") + mpv_error_string(rc));
    mpv_set_wakeup_callback(h, &MpvCore::_wakeup, this);
}

MpvCore::~MpvCore()
{
    shutdown();
}

void MpvCore::_wakeup(void* self)
{
    auto* core = static_cast<MpvCore*>(self);
    if (!core->m_drainQueued.exchange(true))
        QMetaObject::invokeMethod(core, "_drain", Qt::QueuedConnection);
}

void MpvCore::shutdown()
{
    if (!m_handle)
        return;
    mpv_set_wakeup_callback(m_handle->get(), nullptr, nullptr);
    // Stop decoding at once; destruction happens on a worker when the
    // renderer lets go too.
    const char* stop[] = {"stop", nullptr};
    mpv_command_async(m_handle->get(), 0, stop);
    m_handle.reset();
    m_onEvent = nullptr;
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
    if (m_handle)
        mpv_observe_property(m_handle->get(), id, name, format);
}

} // namespace ombla

#include "moc_mpv_core.cpp"
