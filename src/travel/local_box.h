#pragma once

#include "core/json.h"
#include "core/scheduler.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// What a travel box running on this machine says of its pairing.
struct LocalBoxStatus
{
    QString name = QStringLiteral("Ombla Box");
    bool paired = false;
    std::optional<QString> homeName;
    QString emoji;
    QString code;
    bool pairingOpen = false;
    // The pin of the key the box's connection presented: what the badge
    // shows to compare, since that is what a pairing computer pins.
    QString pin;

    static LocalBoxStatus fromHello(const Json& map);
    bool operator==(const LocalBoxStatus&) const = default;
};

// Asks the box at an address for its hello, accepting any key (nothing
// secret is sent) and recording the one it met; none on any failure or an
// answer that is no JSON object.
QCoro::Task<std::optional<LocalBoxStatus>> fetchLocalBox(QString address);

// One network interface as the badge sees it.
struct LocalInterface
{
    QString name;
    QList<QHostAddress> addresses;
    bool loopback = false;
};

// The IPv4 addresses to pair by, in the given order: no loopback, no
// link-local, nothing of an interface whose name begins with "docker".
QStringList pairingAddresses(const QList<LocalInterface>& interfaces);
// The same over this machine's interfaces; empty on any failure.
QStringList localAddresses();

// The port the listed addresses carry: the box address's own, its scheme's
// default when it names none, 8443 when it does not parse.
int localBoxPort(const QString& url);

// The sign-in screen's card about a box on this machine. It asks only
// while OMBLA_LOCAL_BOX names one: at once and then every 10 s, while it
// lives; each answer replaces the status and the addresses.
class LocalBoxBadgeModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString pinText READ pinText NOTIFY changed)
    Q_PROPERTY(QString addressLine READ addressLine NOTIFY changed)
public:
    static constexpr qint64 kRefreshMs = 10'000;

    // The box address from OMBLA_LOCAL_BOX, read once.
    explicit LocalBoxBadgeModel(QObject* parent = nullptr);
    LocalBoxBadgeModel(std::optional<QString> url, QObject* parent = nullptr);

    bool shown() const { return m_url && m_status; }
    QString name() const { return m_status ? m_status->name : QString(); }
    // The pairing sentence: paired (with whom), waiting, or closed.
    QString message() const;
    // The key to compare, in groups of four; only while waiting to pair.
    QString pinText() const;
    // "Address: 192.168.1.4:8443, 10.0.0.2:8443", empty without addresses.
    QString addressLine() const;

    QCoro::Task<void> refresh();

Q_SIGNALS:
    void changed();

private:
    void start();

    std::optional<QString> m_url;
    std::optional<LocalBoxStatus> m_status;
    QStringList m_addresses;
    Timer m_timer;
    quint64 m_generation = 0;
};

} // namespace ombla
