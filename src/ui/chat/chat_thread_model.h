#pragma once

// The rows of the chat thread: the messages with their runs of one sender,
// in a list model the thread's lazy list builds rows from.

#include "registry/gadget_list_model.h"
#include "ui/chat/chat_rules.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace ombla {

class ChatThreadModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // A list of messages, or the chat state that holds them.
    Q_PROPERTY(QVariant messages READ messages WRITE setMessages NOTIFY messagesChanged)
    Q_PROPERTY(QVariant myId READ myId WRITE setMyId NOTIFY myIdChanged)
    Q_PROPERTY(QAbstractItemModel* rows READ rows CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY messagesChanged)
    // For a list that grows from the bottom: the newest row first.
    Q_PROPERTY(bool newestFirst READ newestFirst WRITE setNewestFirst NOTIFY myIdChanged)
public:
    explicit ChatThreadModel(QObject* parent = nullptr);

    QVariant messages() const { return m_messages; }
    void setMessages(const QVariant& messages);
    QVariant myId() const { return m_myId; }
    void setMyId(const QVariant& id);
    bool newestFirst() const { return m_newestFirst; }
    void setNewestFirst(bool on);
    QAbstractItemModel* rows() { return &m_rows; }
    int count() const { return int(m_rows.items().size()); }

    // The rows are made once all three inputs are set, not once for each.
    void classBegin() override { m_complete = false; }
    void componentComplete() override;

Q_SIGNALS:
    void messagesChanged();
    void myIdChanged();

private:
    void rebuild();

    QVariant m_messages;
    QVariant m_myId;
    bool m_newestFirst = false;
    bool m_complete = true;
    reg::GadgetListModel<ChatRow> m_rows;
};

} // namespace ombla
