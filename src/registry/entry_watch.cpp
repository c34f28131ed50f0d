#include "registry/entry_watch.h"

#include "core/app_log.h"

namespace ombla::reg {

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
    auto id = m_node->addListener([this]() { pull(); });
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
    if (!m_node)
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
