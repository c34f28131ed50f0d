/*
 * Turns each new message list into the few bubbles on show. setMessages() gives every message with
 * an unmet id an entry in m_live, whose timer first marks it fading and then, set anew, has it
 * removed. The setters and both timer steps end in publish(), which builds the rows from m_live
 * or, with m_showRecent, from the tail of m_messages, and merges them into the keyed model.
 * m_known only grows, so a message that has faded stays away though later lists still hold it.
 */
#include "ui/chat/chat_bubbles_state.h"

#include "ui/chat/chat_rules.h"

#include <QPointer>

namespace ombla {

QVariant KeyedRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    // An unknown role gives an empty name, which finds no entry and so yields an invalid value.
    return m_rows[index.row()].value(QString::fromLatin1(roleNames().value(role)));
}

QHash<int, QByteArray> KeyedRowsModel::roleNames() const
{
    QHash<int, QByteArray> roles;
    // Map keys come sorted, so with the rows of shown() "fading" is UserRole + 1 and "key"
    // UserRole + 2.
    for (int i = 0; i < m_roles.size(); ++i)
        roles.insert(Qt::UserRole + 1 + i, m_roles[i].toUtf8());
    return roles;
}

// Removes the rows whose keys are gone, then walks the new list, updating or inserting at each
// place. From A B C to B C D, A goes, B and C match at 0 and 1, and D is inserted at 2. There is
// no move step, so kept keys must not change order.
void KeyedRowsModel::apply(const QVariantList& list)
{
    QList<QVariantMap> next;
    for (const QVariant& v : list)
        next.push_back(v.toMap());
    // The first list with rows fixes the roles, and role names may change only within a model
    // reset. A key first seen in a later row gets no role.
    if (m_roles.isEmpty() && !next.isEmpty()) {
        beginResetModel();
        m_roles = next.front().keys();
        m_rows = next;
        endResetModel();
        Q_EMIT countChanged();
        return;
    }
    const int before = int(m_rows.size());
    QSet<QString> nextKeys;
    for (const QVariantMap& r : next)
        nextKeys.insert(r.value("key").toString());
    // Backwards, so a removal does not shift the rows still to be checked.
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        if (nextKeys.contains(m_rows[i].value("key").toString()))
            continue;
        beginRemoveRows({}, i, i);
        m_rows.removeAt(i);
        endRemoveRows();
    }
    for (int i = 0; i < next.size(); ++i) {
        const QString key = next[i].value("key").toString();
        if (i < m_rows.size() && m_rows[i].value("key").toString() == key) {
            if (m_rows[i] != next[i]) {
                m_rows[i] = next[i];
                Q_EMIT dataChanged(index(i), index(i));
            }
            continue;
        }
        beginInsertRows({}, i, i);
        m_rows.insert(i, next[i]);
        endInsertRows();
    }
    if (before != m_rows.size())
        Q_EMIT countChanged();
}

ChatBubblesState::~ChatBubblesState()
{
    // Every entry's timer goes with it.
    m_live.clear();
}

void ChatBubblesState::setMessages(const QVariant& messages)
{
    m_messagesValue = messages;
    m_messages = chatMessagesOf(messages);
    // The first call counts as the start even when its list is empty.
    if (m_first) {
        // What was there before the view appeared never pops up.
        m_first = false;
        for (const models::ChatMessage& m : m_messages)
            m_known.insert(m.id);
    } else {
        for (const models::ChatMessage& m : m_messages) {
            if (m_known.contains(m.id))
                continue;
            m_known.insert(m.id);
            show(m);
        }
    }
    Q_EMIT messagesChanged();
    publish();
}

void ChatBubblesState::publish()
{
    // The model comes first, so whoever hears shownChanged finds the rows already up to date.
    m_rows.apply(shown());
    Q_EMIT shownChanged();
}

void ChatBubblesState::setShowRecent(bool on)
{
    if (on == m_showRecent)
        return;
    m_showRecent = on;
    publish();
}

void ChatBubblesState::setMyId(const QVariant& id)
{
    bool ok = false;
    const qint64 v = id.toLongLong(&ok);
    // An invalid, null or non-numeric id means no id, and then no bubble is marked as mine.
    const std::optional<qint64> next =
        id.isValid() && !id.isNull() && ok ? std::optional<qint64>(v) : std::nullopt;
    if (next == m_myId)
        return;
    m_myId = next;
    publish();
}

void ChatBubblesState::show(const models::ChatMessage& message)
{
    auto entry = std::make_unique<Entry>();
    entry->message = message;
    QPointer<ChatBubblesState> self(this);
    const QString id = message.id;
    // The timer carries the id, not the entry, since the cap below may drop the entry sooner.
    entry->timer = Timer::singleShot(kShownMs, [self, id]() {
        if (self)
            self->fade(id);
    });
    m_live.push_back(std::move(entry));
    // The oldest go at once, without a fade: six new messages in one list leave the last four.
    while (m_live.size() > size_t(kMost))
        m_live.erase(m_live.begin());
}

void ChatBubblesState::fade(const QString& id)
{
    for (auto& e : m_live) {
        if (e->message.id != id)
            continue;
        // A fading entry stays in m_live and still counts towards kMost until remove() takes it
        // out.
        e->fading = true;
        QPointer<ChatBubblesState> self(this);
        e->timer = Timer::singleShot(kFadeMs, [self, id]() {
            if (self)
                self->remove(id);
        });
        publish();
        return;
    }
}

void ChatBubblesState::remove(const QString& id)
{
    std::erase_if(m_live, [&](const std::unique_ptr<Entry>& e) { return e->message.id == id; });
    publish();
}

QVariantList ChatBubblesState::shown() const
{
    QList<std::pair<models::ChatMessage, bool>> drawn;
    if (m_showRecent) {
        // Six messages start at 2; three would give -1, which is raised to 0.
        const qsizetype from = std::max<qsizetype>(0, m_messages.size() - kMost);
        for (qsizetype i = from; i < m_messages.size(); ++i)
            drawn.push_back({m_messages[i], false});
    } else {
        for (const auto& e : m_live)
            drawn.push_back({e->message, e->fading});
    }
    QVariantList out;
    for (qsizetype i = 0; i < drawn.size(); ++i) {
        const models::ChatMessage& m = drawn[i].first;
        // showName looks at the rows drawn, not the whole thread, so the top bubble always has its
        // name and a row may gain one when the bubble above leaves. The key is the same in both
        // modes, so switching keeps the delegates of messages found in both.
        out.push_back(QVariantMap{
            {"key", QStringLiteral("bubble-") + m.id},
            {"message", QVariant::fromValue(m)},
            {"mine", m_myId && m.user.id == *m_myId},
            {"showName", i == 0 || drawn[i - 1].first.user.id != m.user.id},
            {"fading", drawn[i].second},
        });
    }
    return out;
}

QStringList ChatBubblesState::liveIds() const
{
    QStringList out;
    for (const auto& e : m_live)
        out << e->message.id;
    return out;
}

QList<bool> ChatBubblesState::liveFading() const
{
    QList<bool> out;
    for (const auto& e : m_live)
        out << e->fading;
    return out;
}

} // namespace ombla

#include "moc_chat_bubbles_state.cpp"
