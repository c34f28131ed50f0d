#pragma once

// The remote screen's state: the paired TVs and the chosen one, what that
// TV reports for the mini player, the commands of its pad, keys and
// typing field, pairing by the TV's code, unpairing, and the error line.

#include "core/async.h"
#include "core/json.h"
#include "core/scheduler.h"
#include "registry/registry.h"
#include "tv/tv_api.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

namespace remoteScreen {
inline constexpr qint64 kTypingMs = 250;
inline const QString kUndelivered = QStringLiteral("The TV is off or not in TV mode right now.");

// The chosen TV of the screen: the controller's one when it is paired,
// else the first online TV, else the first; none without TVs.
std::optional<RemotePairing> chosenTv(const QList<RemotePairing>& tvs,
                                      std::optional<qint64> deviceId);
// "Den TV", or "Den TV (off)".
QString tvLabel(const RemotePairing& tv);
// The command a key of the remote screen sends; none for other keys.
std::optional<Json> keyCommand(int qtKey);
// The mini player's face for a status (none: the TV has not reported):
// {playing, title, subtitle, progress, time, playsNow, line}.
QVariantMap miniPlayer(const std::optional<Json>& status);
// The mini player's buttons for a TV that plays or not: {tooltip, icon,
// command, key, filled}.
QVariantList miniButtons(bool playsNow);
} // namespace remoteScreen

class RemoteScreenState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool supported READ supported NOTIFY changed)
    Q_PROPERTY(QVariantList tvs READ tvs NOTIFY tvsChanged)
    Q_PROPERTY(bool hasTv READ hasTv NOTIFY changed)
    Q_PROPERTY(QString unpairLabel READ unpairLabel NOTIFY changed)
    Q_PROPERTY(QVariantMap mini READ mini NOTIFY changed)
    // Their own signals: a report every few seconds must not build the
    // chips and buttons anew under the pointer.
    Q_PROPERTY(QVariantList miniButtons READ miniButtonList NOTIFY miniButtonsChanged)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool pairing READ pairing NOTIFY changed)
public:
    explicit RemoteScreenState(QObject* parent = nullptr);
    ~RemoteScreenState() override;

    bool supported() const { return m_supported; }
    QVariantList tvs() const;
    bool hasTv() const { return m_chosen.has_value(); }
    QString unpairLabel() const;
    QVariantMap mini() const { return remoteScreen::miniPlayer(_status()); }
    QVariantList miniButtonList() const;
    QString error() const { return m_error; }
    bool pairing() const { return m_pairing; }

    Q_INVOKABLE void nav(const QString& dir);
    Q_INVOKABLE void send(const QVariantMap& command);
    // The typing field changed: its whole text goes 250 ms after the last change.
    Q_INVOKABLE void typed(const QString& text);
    // The button and the code field's submit alike; nothing while a pairing runs.
    Q_INVOKABLE void pair(const QString& code);
    Q_INVOKABLE void pick(qint64 deviceId);
    Q_INVOKABLE void unpair();
    // A key pressed (or repeating) on the key area; whether it was the remote's.
    Q_INVOKABLE bool key(int qtKey);

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void changed();
    void tvsChanged();
    void miniButtonsChanged();
    // A pairing succeeded: the code field empties.
    void paired();

private:
    void _read();
    std::optional<Json> _status() const;
    bool _playsNow() const;
    QCoro::Task<void> _send(Json command);
    QCoro::Task<void> _pair(QString code);
    QCoro::Task<void> _unpair(qint64 pairingId);

    reg::Registry* m_registry = nullptr;
    bool m_supported = false;
    QList<RemotePairing> m_tvs;
    std::optional<RemotePairing> m_chosen;
    std::optional<qint64> m_deviceId;
    std::optional<Json> m_status;
    QString m_error;
    bool m_pairing = false;
    QString m_typed;
    Timer m_typing;
    reg::Subscription m_supportWatch;
    reg::Subscription m_pairingsWatch;
    reg::Subscription m_controllerWatch;
    AliveToken m_alive;
};

} // namespace ombla
