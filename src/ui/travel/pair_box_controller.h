#pragma once

#include "travel/box_pairing.h"
#include "travel/server_discovery.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

struct PairBoxSeams
{
    std::function<QCoro::Task<ObservedHello>(QString)> hello;
    std::function<QCoro::Task<void>(QString, ObservedHello, QString)> pair;
    // The boxes on this network (TXT role "satellite"), in the order found.
    std::function<QCoro::Task<QList<DiscoveredServer>>()> discover;
};

// The pairing dialog's state: the address and name typed, the hello held
// between the two steps, and which of the three views shows. Discovery
// runs once, when the dialog is made.
class PairBoxController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString pinText READ pinText NOTIFY changed)
    Q_PROPERTY(bool discovering READ discovering NOTIFY changed)
    Q_PROPERTY(QVariantList found READ found NOTIFY changed)
public:
    // Wired to the app's registry.
    explicit PairBoxController(QObject* parent = nullptr);
    PairBoxController(PairBoxSeams seams, QObject* parent = nullptr);

    // "address", "fingerprint" or "done".
    QString view() const;
    QString address() const { return m_address; }
    void setAddress(const QString& a);
    QString name() const { return m_name; }
    void setName(const QString& n);
    bool busy() const { return m_busy; }
    QString error() const { return m_error; }
    // The key the hello's connection presented, in groups of four.
    QString pinText() const;
    bool discovering() const { return m_discovering; }
    // {name, address, paired} of each box found.
    QVariantList found() const;

    // Asks the box at the address (given: put in the field first).
    Q_INVOKABLE void connectTo(const QVariant& address = {});
    Q_INVOKABLE void pair();
    // "It doesn't match": back to the address view, the address kept.
    Q_INVOKABLE void dropHello();
    // The dialog closed: answers that come later change nothing.
    Q_INVOKABLE void close() { m_closed = true; }

    QCoro::Task<void> connectTask(QString address);
    QCoro::Task<void> pairTask();
    QCoro::Task<void> discoverTask();

    // The sentence of a failure: pairing's own codes carry their message,
    // everything else is worded as any admin failure.
    static QString failureText(const std::exception_ptr& failure);

Q_SIGNALS:
    void changed();

private:
    PairBoxSeams m_seams;
    QString m_address;
    QString m_name;
    std::optional<ObservedHello> m_hello;
    bool m_busy = false;
    bool m_done = false;
    bool m_closed = false;
    QString m_error;
    bool m_discovering = false;
    QList<DiscoveredServer> m_found;
};

} // namespace ombla
