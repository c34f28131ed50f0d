/*
 * Words ages, roles, user names and failures for the admin views, and runs admin writes with a
 * report at the end. runAdmin looks up a snack host through AdminSnackHost::of, awaits the action
 * and sends the outcome to that host. Both agoLabel forms and AdminKit::ago share one wording, the
 * shorter form taking its moment from the scheduler's wall clock.
 */
#include "ui/admin/admin_kit.h"

#include "api/models/role_models.h"
#include "api/models/user_models.h"
#include "core/app_log.h"
#include "core/scheduler.h"
#include "registry/entry_watch.h"

#include <QPointer>

namespace ombla {

QString agoLabel(const std::optional<QDateTime>& time, const QDateTime& now)
{
    if (!time || !time->isValid())
        return QStringLiteral("never");
    const qint64 seconds = time->toLocalTime().secsTo(now.toLocalTime());
    // The units are whole totals, not remainders: 7,500 seconds are 125 minutes, 2 hours and 0
    // days, which reads "2 h ago".
    const qint64 minutes = seconds / 60;
    const qint64 hours = seconds / 3600;
    const qint64 days = seconds / 86400;
    if (minutes < 2)
        return QStringLiteral("just now");
    if (hours < 1)
        return QStringLiteral("%1 min ago").arg(minutes);
    if (days >= 1)
        return QStringLiteral("%1 d ago").arg(days);
    return QStringLiteral("%1 h ago").arg(hours);
}

QString agoLabel(const std::optional<QDateTime>& time)
{
    return agoLabel(time, QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs()));
}

AdminSnackHost* AdminSnackHost::of(QObject* context)
{
    // A null or non-visual context makes the cast null, so the loop is skipped and no host is
    // found. At each level the item itself is tested before its direct children; deeper
    // descendants are not searched.
    auto* item = qobject_cast<QQuickItem*>(context);
    for (; item; item = item->parentItem()) {
        if (auto* host = qobject_cast<AdminSnackHost*>(item))
            return host;
        for (QQuickItem* child : item->childItems())
            if (auto* host = qobject_cast<AdminSnackHost*>(child))
                return host;
    }
    return nullptr;
}

QCoro::Task<bool> runAdmin(QObject* context, std::function<QCoro::Task<void>()> action,
                           QString done)
{
    // The guarded pointer turns null if the host is destroyed during the wait, and context is not
    // used again after this line.
    const QPointer<AdminSnackHost> host = AdminSnackHost::of(context);
    try {
        co_await action();
    } catch (...) {
        const QString text = adminErrorText(std::current_exception());
        // The failure is logged even when no host is left to show it.
        appLog().warn(QStringLiteral("admin"), QStringLiteral("admin action failed"),
                      {{"error", json::str(text)}});
        if (host)
            host->show(text);
        co_return false;
    }
    if (host && !done.isEmpty())
        host->show(done);
    co_return true;
}

QString AdminKit::errorText(QObject* watch) const
{
    auto* w = qobject_cast<reg::EntryWatch*>(watch);
    if (!w || !w->failure())
        return {};
    return adminErrorText(w->failure());
}

QString AdminKit::ago(const QVariant& time) const
{
    const QDateTime t = time.toDateTime();
    return agoLabel(t.isValid() ? std::optional<QDateTime>(t) : std::nullopt);
}

QString AdminKit::roleLabel(const QString& role) const
{
    return models::label(models::parseRole(role));
}

QColor AdminKit::roleColor(const QString& role, const QColor& accent) const
{
    switch (models::parseRole(role)) {
    case models::Role::owner:
        return QColor::fromRgba(0xFFF5C518);
    case models::Role::admin:
        return accent;
    case models::Role::member:
        return QColor::fromRgba(0xFF6B7A90);
    case models::Role::guest:
        return QColor::fromRgba(0xFF1FB5A8);
    }
    // Reached for a role value outside the listed cases, which then looks like a member.
    return QColor::fromRgba(0xFF6B7A90);
}

QColor AdminKit::roleLabelColor(const QString& role) const
{
    return models::parseRole(role) == models::Role::owner ? QColor::fromRgba(0xFFF5C518)
                                                          : QColor(Qt::white);
}

QString AdminKit::userName(const QVariant& user) const
{
    // A variant that holds no User casts to a default-constructed one.
    const auto u = qvariant_cast<models::User>(user);
    return u.displayName.isEmpty() ? u.username : u.displayName;
}

QString AdminKit::userLabel(const QVariant& user) const
{
    return models::labelOf(qvariant_cast<models::User>(user)).value_or(QString());
}

} // namespace ombla

#include "moc_admin_kit.cpp"
