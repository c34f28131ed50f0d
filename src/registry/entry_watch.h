#pragma once

#include "registry/registry.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace ombla::reg {

// A view's window onto one registry entry, looked up by its `...Provider`
// name (with `arg` for families). It subscribes when the component is
// complete and unsubscribes when destroyed, so a screen keeps auto-dispose
// entries alive for exactly as long as it lives. While `active` is false it
// watches nothing and shows nothing: a view whose argument is not known yet
// (a route not handed over) asks for no placeholder entry.
class EntryWatch : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString entry READ entry WRITE setEntry NOTIFY entryChanged)
    Q_PROPERTY(QVariant arg READ arg WRITE setArg NOTIFY argChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(QVariant value READ value NOTIFY updated)
    Q_PROPERTY(QObject* holder READ holder NOTIFY holderChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY updated)
    Q_PROPERTY(QString error READ error NOTIFY updated)
    Q_PROPERTY(bool hasValue READ hasValue NOTIFY updated)

public:
    explicit EntryWatch(QObject* parent = nullptr);
    ~EntryWatch() override;

    QString entry() const { return m_entry; }
    void setEntry(const QString& entry);
    QVariant arg() const { return m_arg; }
    void setArg(const QVariant& arg);
    bool active() const { return m_active; }
    void setActive(bool active);
    QVariant value() const { return m_value; }
    QObject* holder() const { return m_holder; }
    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    bool hasValue() const { return m_hasValue; }
    // The entry's failure as thrown, or none.
    std::exception_ptr failure() const { return m_failure; }
    // Fetches the entry again ("Try again"); the view keeps what it shows
    // until the new answer arrives.
    Q_INVOKABLE void invalidate();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void entryChanged();
    void argChanged();
    void activeChanged();
    void updated();
    void holderChanged();

private:
    void resubscribe();
    void pull();
    class Work;
    // Lets the watchers told during reads take their change.
    static void drain();
    void clear();

    QString m_entry;
    QVariant m_arg;
    bool m_active = true;
    bool m_complete = false;
    bool m_waiting = false;
    std::shared_ptr<NodeBase> m_node;
    Subscription m_subscription;
    QVariant m_value;
    QPointer<QObject> m_holder;
    bool m_loading = false;
    QString m_error;
    std::exception_ptr m_failure;
    bool m_hasValue = false;
};

} // namespace ombla::reg
