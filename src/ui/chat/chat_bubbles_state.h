#pragma once

// Which chat messages float over the video as bubbles: only messages that
// arrive while the view is shown, at most four, each for 7 s, then a fade
// and its removal; or, while the user writes, the last four standing still.

#include "api/models/chat_models.h"
#include "core/scheduler.h"

#include <QAbstractListModel>
#include <QObject>
#include <QSet>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace ombla {

// Rows keyed by a text: a new list keeps the delegates of the keys it still
// holds, so a bubble on screen is never built again (and never pops twice).
class KeyedRowsModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& = {}) const override { return int(m_rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return rowCount(); }
    // Each row a map with "key"; the keys kept stay in the same order.
    void apply(const QVariantList& rows);

Q_SIGNALS:
    void countChanged();

private:
    QList<QVariantMap> m_rows;
    QStringList m_roles;
};

class ChatBubblesState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant messages READ messages WRITE setMessages NOTIFY messagesChanged)
    Q_PROPERTY(bool showRecent READ showRecent WRITE setShowRecent NOTIFY shownChanged)
    Q_PROPERTY(QVariant myId READ myId WRITE setMyId NOTIFY shownChanged)
    // [{key, message, mine, showName, fading}], top to bottom.
    Q_PROPERTY(QVariantList shown READ shown NOTIFY shownChanged)
    // The same rows for the view's Repeater.
    Q_PROPERTY(QAbstractItemModel* rows READ rows CONSTANT)
public:
    static constexpr int kMost = 4;
    static constexpr qint64 kShownMs = 7000;
    static constexpr qint64 kFadeMs = 450;

    using QObject::QObject;
    ~ChatBubblesState() override;

    QVariant messages() const { return m_messagesValue; }
    void setMessages(const QVariant& messages);
    bool showRecent() const { return m_showRecent; }
    void setShowRecent(bool on);
    QVariant myId() const { return m_myId ? QVariant(*m_myId) : QVariant(); }
    void setMyId(const QVariant& id);
    QVariantList shown() const;
    QAbstractItemModel* rows() { return &m_rows; }

    // The ids of the live bubbles, oldest first, with their fading marks.
    QStringList liveIds() const;
    QList<bool> liveFading() const;

Q_SIGNALS:
    void messagesChanged();
    void shownChanged();

private:
    struct Entry
    {
        models::ChatMessage message;
        bool fading = false;
        Timer timer;
    };
    void show(const models::ChatMessage& message);
    void publish();
    void fade(const QString& id);
    void remove(const QString& id);

    QVariant m_messagesValue;
    QList<models::ChatMessage> m_messages;
    bool m_first = true;
    QSet<QString> m_known;
    std::vector<std::unique_ptr<Entry>> m_live;
    bool m_showRecent = false;
    std::optional<qint64> m_myId;
    KeyedRowsModel m_rows;
};

} // namespace ombla
