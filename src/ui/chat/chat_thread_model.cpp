/*
 * Turns the messages and the user's id into thread rows, remade whole when an input changes;
 * between classBegin and componentComplete the setters only store their values.
 */
#include "ui/chat/chat_thread_model.h"

#include <algorithm>

namespace ombla {

ChatThreadModel::ChatThreadModel(QObject* parent) : QObject(parent), m_rows(this) {}

void ChatThreadModel::setMessages(const QVariant& messages)
{
    m_messages = messages;
    rebuild();
    Q_EMIT messagesChanged();
}

void ChatThreadModel::setMyId(const QVariant& id)
{
    m_myId = id;
    rebuild();
    Q_EMIT myIdChanged();
}

void ChatThreadModel::setNewestFirst(bool on)
{
    if (on == m_newestFirst)
        return;
    m_newestFirst = on;
    rebuild();
    Q_EMIT myIdChanged();
}

void ChatThreadModel::componentComplete()
{
    m_complete = true;
    rebuild();
    // Bindings on count share this signal, and the rows exist only now.
    Q_EMIT messagesChanged();
}

void ChatThreadModel::rebuild()
{
    if (!m_complete)
        return;
    bool ok = false;
    const qint64 id = m_myId.toLongLong(&ok);
    // An id that won't convert means no id, not the 0 toLongLong returns.
    const std::optional<qint64> me =
        m_myId.isValid() && !m_myId.isNull() && ok ? std::optional<qint64>(id) : std::nullopt;
    QList<ChatRow> rows = chatRows(chatMessagesOf(m_messages), me);
    // Reversed only after chatRows has marked the runs, as it expects oldest first.
    if (m_newestFirst)
        std::reverse(rows.begin(), rows.end());
    m_rows.setItems(std::move(rows));
}

} // namespace ombla

#include "moc_chat_thread_model.cpp"
