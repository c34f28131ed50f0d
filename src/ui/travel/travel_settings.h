#pragma once

// What the travel views show of the box link and the LAN share: the
// settings section "Travel Box and devices", its LAN share switches, the
// trip pill in the top bar and the title page's "Play from the box".
// The rules are plain functions; the QML elements follow the registry.

#include "peers/lan_share.h"
#include "registry/registry.h"
#include "travel/box_link.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

#include <qcoro/qcoroqmltask.h>
#include <qcoro/qcorotask.h>

namespace ombla {

// The chosen pass's box name, "Travel Box" without a pass.
QString boxNameOf(const BoxLink& link);
// The sentence under the box row, first match wins: on the trip, nearby
// with home chosen, nearby and ready, not nearby, else signing in.
QString boxStatusSentence(const BoxLink& link);
// Megabits per second on average: size × 8 ÷ duration ÷ 1,000,000, 0 for a
// missing duration or one not above 0.
double averageMbps(qint64 sizeBytes, std::optional<double> durationS);
// The play-from-box button's tooltip: above 40 Mbit/s the download advice,
// else where it plays from.
QString playFromBoxTooltip(qint64 sizeBytes, std::optional<double> durationS,
                           const QString& boxName);
// The box is reachable with a token and an address, and was reached on
// its own network: the first of the play-from-box button's conditions.
bool boxNearbyOnLan(const BoxLink& link);

// The box link as the travel views read it: BoxLinkView { id: link } then
// link.status, link.onTrip, link.setPreferHome(on), ...
class BoxLinkView : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasPass READ hasPass NOTIFY changed)
    Q_PROPERTY(QString boxTitle READ boxTitle NOTIFY changed)
    Q_PROPERTY(QString boxName READ boxName NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    // Empty unless the box is reachable and its address known.
    Q_PROPERTY(QString address READ address NOTIFY changed)
    Q_PROPERTY(bool reachable READ reachable NOTIFY changed)
    Q_PROPERTY(bool preferHome READ preferHome NOTIFY changed)
    Q_PROPERTY(bool onTrip READ onTrip NOTIFY changed)
    Q_PROPERTY(bool nearbyOnLan READ nearbyOnLan NOTIFY changed)
    Q_PROPERTY(QString pillText READ pillText NOTIFY changed)
    Q_PROPERTY(QString pillTooltip READ pillTooltip NOTIFY changed)
    // The server offers the LAN share ("peers.v1").
    Q_PROPERTY(bool lanShare READ lanShare NOTIFY changed)
public:
    explicit BoxLinkView(QObject* parent = nullptr);
    ~BoxLinkView() override;

    bool hasPass() const { return m_link.pass.has_value(); }
    QString boxTitle() const;
    QString boxName() const { return boxNameOf(m_link); }
    QString status() const { return boxStatusSentence(m_link); }
    QString address() const;
    bool reachable() const { return m_link.reachable; }
    bool preferHome() const { return m_link.preferHome; }
    bool onTrip() const { return m_link.onTrip(); }
    bool nearbyOnLan() const { return boxNearbyOnLan(m_link); }
    QString pillText() const;
    QString pillTooltip() const;
    bool lanShare() const { return m_lanShare; }

    // "Look again": one probe.
    Q_INVOKABLE void lookAgain();
    Q_INVOKABLE void setPreferHome(bool preferHome);
    // The snack bar's sentence: "Found it." or what went wrong.
    Q_INVOKABLE QCoro::QmlTask addAddress(const QString& text);
    Q_INVOKABLE QString playTooltip(const QVariant& file) const;
    // Registers the file's box stream; true when "/play/<id>" can open it.
    Q_INVOKABLE bool playFromBox(const QVariant& detail, const QVariant& file,
                                 const QVariant& episode);

Q_SIGNALS:
    void changed();

private:
    void _update();

    reg::Registry* m_registry = nullptr;
    std::vector<reg::Subscription> m_subs;
    BoxLink m_link;
    bool m_lanShare = false;
};

// The two LAN share switches: what the file said when the view was made,
// then what the user last chose.
class LanShareTilesState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(bool connections READ connections NOTIFY changed)
public:
    explicit LanShareTilesState(QObject* parent = nullptr);

    bool enabled() const { return m_s.enabled; }
    bool connections() const { return m_s.connections; }
    // The share on or off, connections as they were.
    Q_INVOKABLE QCoro::QmlTask setEnabled(bool on);
    // Also switches the share on.
    Q_INVOKABLE QCoro::QmlTask setConnections(bool on);
    QCoro::Task<void> _set(LanShareSettings settings);

Q_SIGNALS:
    void changed();

private:
    LanShareSettings m_s;
};

} // namespace ombla
