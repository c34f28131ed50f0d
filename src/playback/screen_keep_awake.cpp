#include "playback/screen_keep_awake.h"

// The desktop's screen saver service; Windows has its own file.
#ifndef Q_OS_WIN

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
    // A hold asked for but not yet granted is let go once it is: otherwise
    // its cookie would arrive after us and the screen stayed awake for as
    // long as the app runs.
    if (m_inhibiting && m_bus.isConnected()) {
        // Its answer has not been handled yet (that would have cleared it),
        // so the watcher's finished signal is still to come.
        QDBusPendingCallWatcher* watcher = m_inhibiting;
        watcher->setParent(nullptr);
        QObject::disconnect(watcher, nullptr, this, nullptr);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                         [bus = m_bus](QDBusPendingCallWatcher* w) {
                             w->deleteLater();
                             QDBusPendingReply<uint> reply = *w;
                             if (!reply.isValid())
                                 return;
                             QDBusConnection(bus).asyncCall(
                                 QDBusMessage::createMethodCall(kService, kPath, kService,
                                                                QStringLiteral("UnInhibit"))
                                 << reply.value());
                         });
    }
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
    const QDBusPendingCall pending = m_bus.asyncCall(call);
    auto* watcher = new QDBusPendingCallWatcher(pending, this);
    const bool inhibiting = m_wanted;
    if (inhibiting)
        m_inhibiting = watcher;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, inhibiting](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                m_pending = false;
                m_inhibiting.clear();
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

#endif

// The class's meta-object, for either platform's file.
#include "moc_screen_keep_awake.cpp"
