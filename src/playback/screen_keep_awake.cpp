#include "playback/screen_keep_awake.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace ombla {

namespace {
const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
} // namespace

ScreenKeepAwake::ScreenKeepAwake(QDBusConnection bus, QObject* parent)
    : QObject(parent), m_bus(std::move(bus))
{}

ScreenKeepAwake::~ScreenKeepAwake()
{
    // The service also drops the hold when our connection closes; this
    // lets go at once when only the player goes away.
    if (m_cookie && m_bus.isConnected())
        m_bus.asyncCall(
            QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("UnInhibit"))
            << *m_cookie);
}

void ScreenKeepAwake::setWanted(bool wanted)
{
    if (wanted == m_wanted)
        return;
    m_wanted = wanted;
    _apply();
}

void ScreenKeepAwake::_apply()
{
    if (m_pending || !m_bus.isConnected() || m_wanted == m_cookie.has_value())
        return;
    m_pending = true;
    QDBusMessage call;
    if (m_wanted) {
        call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Inhibit"));
        call << QStringLiteral("Ombla") << QStringLiteral("Playing video");
    } else {
        call =
            QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("UnInhibit"));
        call << *m_cookie;
        m_cookie.reset();
    }
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    const bool inhibiting = m_wanted;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, inhibiting](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                m_pending = false;
                if (inhibiting) {
                    QDBusPendingReply<uint> reply = *w;
                    if (reply.isValid())
                        m_cookie = reply.value();
                }
                Q_EMIT settled();
                _apply(); // the wish may have changed meanwhile
            });
}

} // namespace ombla

#include "moc_screen_keep_awake.cpp"
