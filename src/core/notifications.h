#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QDBusConnection;

namespace ombla {

// Desktop notifications with a title and a body.
class AppNotifications
{
public:
    virtual ~AppNotifications() = default;
    // Never fails: a notification that cannot be shown is lost.
    virtual QCoro::Task<void> show(QString title, QString body) = 0;
};

// The platform's notifier behind LocalAppNotifications.
class NotifierBackend
{
public:
    virtual ~NotifierBackend() = default;
    // One-time preparation under the app's name; throws when the platform
    // cannot show notifications now.
    virtual void setup(const QString& appName) = 0;
    // Shows one notification; throws when it could not be handed over.
    virtual QCoro::Task<void> notify(QString id, QString title, QString body) = 0;
};

// Sets the notifier up on the first notification (again on the next one
// when that failed) and swallows every failure.
class LocalAppNotifications final : public AppNotifications
{
public:
    explicit LocalAppNotifications(std::shared_ptr<NotifierBackend> backend);
    LocalAppNotifications();
    QCoro::Task<void> show(QString title, QString body) override;
    bool isSetUp() const { return m_setUp; }

private:
    std::shared_ptr<NotifierBackend> m_backend;
    bool m_setUp = false;
};

// The backend of this platform: the freedesktop notification service over
// the D-Bus session bus on Linux, the shell's own notifications on Windows.
std::shared_ptr<NotifierBackend> platformNotifier();

#ifndef Q_OS_WIN
// org.freedesktop.Notifications on a D-Bus connection (the session bus
// unless a test hands in another one).
class DbusNotifier final : public NotifierBackend
{
public:
    static constexpr int kCallTimeoutMs = 5000;
    using BusFn = std::function<QDBusConnection()>;
    explicit DbusNotifier(BusFn bus = {});
    void setup(const QString& appName) override;
    QCoro::Task<void> notify(QString id, QString title, QString body) override;

private:
    BusFn m_bus;
    QString m_appName;
    // Whether the service reads markup in bodies, asked once.
    std::optional<bool> m_bodyMarkup;
};
#endif

} // namespace ombla
