#include "registry/entry_watch.h"

#include "core/app_log.h"

#include <QCoreApplication>
#include <QList>

namespace ombla::reg {

namespace {
// A read of an entry (a watch's own, or any code's: a view made by a
// binding may read the registry as it is made) can rebuild a stale entry
// and tell its watchers at once. A watch that showed the change then would
// re-run the binding still being written, which QML reports as a binding
// loop. Watchers told during a read wait until the outermost piece of watch
// work on the stack has finished.
//
// Pieces of watch work on the stack: a subscription and its first read, or
// a change told to a watch and what its views make of it.
int g_depth = 0;
bool g_draining = false;
bool g_drainQueued = false;

QList<QPointer<EntryWatch>>& waiting()
{
    static QList<QPointer<EntryWatch>> all;
    return all;
}
} // namespace

// One piece of watch work. When the outermost one ends, the watchers that
// were told during it take their change: at once after a change told from
// outside any read, whose views have finished with it; else after the
// current work of the event loop (a subscription, or a change told during a
// read, may be part of a binding being written right now).
class EntryWatch::Work
{
public:
    explicit Work(bool told) : m_told(told) { ++g_depth; }
    ~Work()
    {
        if (--g_depth > 0 || waiting().isEmpty())
            return;
        if ((m_told && Registry::readsInProgress() == 0) || !QCoreApplication::instance()) {
            EntryWatch::drain();
        } else if (!g_drainQueued) {
            g_drainQueued = true;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                []() {
                    g_drainQueued = false;
                    EntryWatch::drain();
                },
                Qt::QueuedConnection);
        }
    }
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;

private:
    bool m_told;
};

void EntryWatch::drain()
{
    if (g_draining)
        return;
    g_draining = true;
    while (!waiting().isEmpty()) {
        QPointer<EntryWatch> watch = waiting().takeFirst();
        if (!watch)
            continue;
        watch->m_waiting = false;
        Work work(true);
        watch->pull();
    }
    g_draining = false;
}

EntryWatch::EntryWatch(QObject* parent) : QObject(parent) {}

EntryWatch::~EntryWatch()
{
    m_subscription.reset();
}

void EntryWatch::setEntry(const QString& entry)
{
    if (entry == m_entry)
        return;
    m_entry = entry;
    Q_EMIT entryChanged();
    if (m_complete)
        resubscribe();
}

void EntryWatch::setArg(const QVariant& arg)
{
    if (arg == m_arg)
        return;
    m_arg = arg;
    Q_EMIT argChanged();
    if (m_complete)
        resubscribe();
}

void EntryWatch::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    Q_EMIT activeChanged();
    if (m_complete)
        resubscribe();
}

void EntryWatch::componentComplete()
{
    m_complete = true;
    resubscribe();
}

void EntryWatch::resubscribe()
{
    Work work(false);
    m_subscription.reset();
    m_node.reset();
    // No name is how a view says it has nothing to watch yet (a page with no
    // title id): the same as switched off, not an unknown entry.
    if (!m_active || m_entry.isEmpty()) {
        m_error.clear();
        clear();
        return;
    }
    Registry* registry = Registry::current();
    const ProviderBase* provider = ProviderBase::byName(m_entry);
    if (!registry || !provider) {
        m_error = registry ? QStringLiteral("no entry named %1").arg(m_entry)
                           : QStringLiteral("no registry");
        appLog().warn(QStringLiteral("registry"), QStringLiteral("view watches an unknown entry"),
                      Json{{"entry", m_entry.toStdString()}});
        clear();
        return;
    }
    try {
        m_node = registry->nodeFor(*provider, m_arg);
    } catch (const std::exception& e) {
        m_error = QString::fromUtf8(e.what());
        Q_EMIT updated();
        return;
    }
    auto id = m_node->addListener([this]() {
        Work work(true);
        if (Registry::readsInProgress() == 0) {
            pull();
        } else if (!m_waiting) {
            m_waiting = true;
            waiting().append(this);
        }
    });
    m_subscription = Subscription(m_node, id);
    pull();
}

void EntryWatch::clear()
{
    m_value = {};
    m_loading = false;
    m_failure = nullptr;
    m_hasValue = false;
    if (m_holder) {
        m_holder = nullptr;
        Q_EMIT holderChanged();
    }
    Q_EMIT updated();
}

void EntryWatch::invalidate()
{
    if (m_node && !m_node->isDisposed())
        m_node->registry().invalidateNode(*m_node);
}

void EntryWatch::pull()
{
    // A watch that waited may outlive its registry's nodes (a registry
    // replaced meanwhile): nothing is left to read.
    if (!m_node || m_node->isDisposed())
        return;
    try {
        m_node->registry().refresh(*m_node);
    } catch (...) {
        // The failure is shown through `error`.
    }
    m_value = m_node->qmlValue();
    m_loading = m_node->qmlLoading();
    m_error = m_node->qmlError();
    m_failure = m_node->qmlFailure();
    m_hasValue = m_node->qmlHasValue();
    QObject* holder = m_node->qmlHolder();
    if (holder != m_holder.data()) {
        m_holder = holder;
        Q_EMIT holderChanged();
    }
    Q_EMIT updated();
}

} // namespace ombla::reg

#include "moc_entry_watch.cpp"
