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
// How long the phone remote shows an undelivered command.
inline constexpr qint64 kPhoneErrorMs = 4000;
inline const QString kTooFewDigits = QStringLiteral("Enter the 6 digits the TV shows.");
inline const QString kUndelivered = QStringLiteral("The TV is off or not in TV mode right now.");

// The chosen TV of the screen: the controller's one when it is paired,
// else the first online TV, else the first; none without TVs.
std::optional<RemotePairing> chosenTv(const QList<RemotePairing>& tvs,
                                      std::optional<qint64> deviceId);
// "Den TV", or "Den TV (off)".
QString tvLabel(const RemotePairing& tv);
// The command a key of the remote screen sends; none for other keys.
std::optional<Json> keyCommand(int qtKey);
// The status line of a TV that plays nothing ("On the TV: Olive, home"),
// or while it has not reported; none while a title is open in its player.
std::optional<QString> statusLine(const std::optional<Json>& status);
// The mini player's face for a status (none: the TV has not reported):
// {playing, title, subtitle, progress, time, playsNow, line}.
QVariantMap miniPlayer(const std::optional<Json>& status);
// The mini player's buttons for a TV that plays or not: {tooltip, icon,
// command, key, filled}.
QVariantList miniButtons(bool playsNow);
// A volume step of the remotes, the same under "delta" (what the TV reads)
// and "delta_s".
Json volumeCommand(int step);
// Whether a typed code holds at least the 6 digits a TV shows.
bool codeComplete(const QString& code);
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
    // The phone remote: an undelivered command shows for 4 s after the last
    // failure, and a code without its 6 digits is refused before any request.
    Q_PROPERTY(bool phone MEMBER m_phone NOTIFY changed)
    // The TV list is being fetched and none is known yet.
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // The shown TV's own last report, undefined until it reports.
    Q_PROPERTY(QVariant report READ report NOTIFY changed)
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
    bool loading() const { return m_loading; }
    QVariant report() const;

    Q_INVOKABLE void nav(const QString& dir);
    Q_INVOKABLE void send(const QVariantMap& command);
    // The typing field changed: its whole text goes 250 ms after the last change.
    Q_INVOKABLE void typed(const QString& text);
    // The typing field submitted: its text goes at once, and a pending
    // change is dropped so nothing follows it.
    Q_INVOKABLE void submitText(const QString& text);
    // The typing field closed: its pending change is dropped.
    Q_INVOKABLE void stopTyping() { m_typing.cancel(); }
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
    QCoro::Task<void> _unpair(qint64 pairingId, qint64 deviceId);

    reg::Registry* m_registry = nullptr;
    bool m_supported = false;
    QList<RemotePairing> m_tvs;
    std::optional<RemotePairing> m_chosen;
    std::optional<qint64> m_deviceId;
    std::optional<Json> m_status;
    QString m_error;
    bool m_pairing = false;
    bool m_phone = false;
    bool m_loading = false;
    Timer m_errorHold;
    QString m_typed;
    Timer m_typing;
    reg::Subscription m_supportWatch;
    reg::Subscription m_pairingsWatch;
    reg::Subscription m_controllerWatch;
    AliveToken m_alive;
};

} // namespace ombla
