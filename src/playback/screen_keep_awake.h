#pragma once

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QObject>
#include <QPointer>

#include <optional>

namespace ombla {

// Keeps the display awake while wanted, through the desktop's
// org.freedesktop.ScreenSaver service on the session bus. Every call is
// asynchronous; without a session bus or the service nothing happens.
class ScreenKeepAwake : public QObject
{
    Q_OBJECT
public:
    explicit ScreenKeepAwake(QDBusConnection bus = QDBusConnection::sessionBus(),
                             QObject* parent = nullptr);
    ~ScreenKeepAwake() override;

    void setWanted(bool wanted);
    bool holding() const { return m_cookie.has_value(); }

Q_SIGNALS:
    // After each answer of the service (tests wait for it).
    void settled();

private:
    void _apply();

    QDBusConnection m_bus;
    bool m_wanted = false;
    bool m_pending = false;
    // The watcher of the Inhibit call still waiting for its cookie, if one
    // is. The destructor hands it over rather than watching the call anew:
    // a second watcher added after the reply reached the bus thread is
    // never told, so the hold and the watcher would both be left behind.
    QPointer<QDBusPendingCallWatcher> m_inhibiting;
    std::optional<uint> m_cookie;
};

} // namespace ombla
