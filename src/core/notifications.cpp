#include "core/notifications.h"

#include "core/app_log.h"

#include <QUuid>

#include <stdexcept>

#ifdef Q_OS_WIN
#include "core/win32_shell.h"
#else
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QVariantMap>

#include <qcoro/qcorosignal.h>
#endif

namespace ombla {

namespace {

const QString kNotificationsLog = QStringLiteral("notifications");

#ifdef Q_OS_WIN
// Shell notifications through a notification-area icon of the app.
class ShellNotifier final : public NotifierBackend
{
public:
    void setup(const QString& appName) override
    {
        win32shell::setupNotifier(appName.toStdWString());
    }
    QCoro::Task<void> notify(QString, QString title, QString body) override
    {
        win32shell::showNotification(title.toStdWString(), body.toStdWString());
        co_return;
    }
};
#endif

} // namespace

LocalAppNotifications::LocalAppNotifications(std::shared_ptr<NotifierBackend> backend)
    : m_backend(std::move(backend))
{}

LocalAppNotifications::LocalAppNotifications() : LocalAppNotifications(platformNotifier()) {}

QCoro::Task<void> LocalAppNotifications::show(QString title, QString body)
{
    // Held locally: the backend must outlive the call even if this object
    // goes away while the notification is on its way.
    std::shared_ptr<NotifierBackend> backend = m_backend;
    if (!backend)
        co_return;
    try {
        if (!m_setUp) {
            backend->setup(QStringLiteral("Ombla"));
            m_setUp = true;
        }
        co_await backend->notify(QUuid::createUuid().toString(QUuid::WithoutBraces),
                                 std::move(title), std::move(body));
    } catch (const std::exception& e) {
        appLog().debug(kNotificationsLog, QStringLiteral("notification not shown"),
                       {{"error", std::string(e.what())}});
    } catch (...) {
        appLog().debug(kNotificationsLog, QStringLiteral("notification not shown"));
    }
}

std::shared_ptr<NotifierBackend> platformNotifier()
{
#ifdef Q_OS_WIN
    return std::make_shared<ShellNotifier>();
#else
    return std::make_shared<DbusNotifier>();
#endif
}

#ifndef Q_OS_WIN

DbusNotifier::DbusNotifier(BusFn bus) : m_bus(std::move(bus))
{
    if (!m_bus)
        m_bus = [] { return QDBusConnection::sessionBus(); };
}

void DbusNotifier::setup(const QString& appName)
{
    const QDBusConnection bus = m_bus();
    if (!bus.isConnected())
        throw std::runtime_error("no D-Bus session bus: " +
                                 bus.lastError().message().toStdString());
    m_appName = appName;
}

QCoro::Task<void> DbusNotifier::notify(QString id, QString title, QString body)
{
    QDBusConnection bus = m_bus();
    if (!bus.isConnected())
        throw std::runtime_error("no D-Bus session bus");
    // Bodies carry names and titles other people typed. A service that
    // reads markup in them would take "<b>" or "&" as its own, so there
    // the text goes escaped; elsewhere markup would show as typed anyway.
    if (!m_bodyMarkup) {
        QDBusMessage ask = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"),
            QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("GetCapabilities"));
        QDBusPendingCallWatcher caps(bus.asyncCall(ask, kCallTimeoutMs));
        auto answered = qCoro(&caps, &QDBusPendingCallWatcher::finished);
        co_await std::move(answered);
        m_bodyMarkup = !caps.isError() && caps.reply().arguments().value(0).toStringList().contains(
                                              QStringLiteral("body-markup"));
    }
    if (*m_bodyMarkup)
        body = body.toHtmlEscaped();
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // The service numbers notifications itself; our own identifier travels
    // as a vendor hint so the notification can still be told apart.
    QVariantMap hints;
    hints.insert(QStringLiteral("x-ombla-id"), id);
    call << m_appName << uint(0) << QString() << title << body << QStringList() << hints << int(-1);
    QDBusPendingCallWatcher watcher(bus.asyncCall(call, kCallTimeoutMs));
    auto finished = qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    co_await std::move(finished);
    if (watcher.isError())
        throw std::runtime_error("Notify failed: " + watcher.error().message().toStdString());
}

#endif

} // namespace ombla
