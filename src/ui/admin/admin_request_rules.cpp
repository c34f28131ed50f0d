/*
 * Turns media requests and title cards into the lists and text lines of the admin request views,
 * and keeps the ids of a file selection.
 */
#include "ui/admin/admin_request_rules.h"

namespace ombla {

AdminRequestLists splitAdminRequests(const QList<models::MediaRequest>& requests)
{
    AdminRequestLists lists;
    for (const auto& r : requests) {
        // Pending requests are never cut off; the others fill the recent list in input order up to
        // the cap, so the caller's order decides which are dropped.
        if (r.status == models::RequestStatus::pending)
            lists.pending.append(r);
        else if (lists.recent.size() < kRecentRequests)
            lists.recent.append(r);
    }
    return lists;
}

QString adminRequestsSubtitle(qsizetype pending)
{
    if (pending == 0)
        return QStringLiteral("Nothing waiting for you.");
    return QStringLiteral("%1 waiting for an answer").arg(pending);
}

QString requesterName(const models::MediaRequest& request)
{
    // A missing user and an empty name both give "Someone", so the lines built on this never start
    // blank.
    if (!request.user)
        return QStringLiteral("Someone");
    const QString name = request.user->name();
    return name.isEmpty() ? QStringLiteral("Someone") : name;
}

QString adminRequestTitle(const models::MediaRequest& request)
{
    if (!request.year)
        return request.name;
    return request.name + QStringLiteral(" (%1)").arg(*request.year);
}

QString adminRequestAsked(const models::MediaRequest& request)
{
    QString line = requesterName(request) + QStringLiteral(" asked");
    // Only a show with a non-empty season list names them: 1 and 3 give "Rae asked · seasons 1,
    // 3".
    if (request.kind == u"show" && request.seasons && !request.seasons->isEmpty()) {
        QStringList numbers;
        for (qint64 s : *request.seasons)
            numbers << QString::number(s);
        line += QStringLiteral(" · seasons ") + numbers.join(u", ");
    }
    return line;
}

QString adminRequestRecentLine(const models::MediaRequest& request)
{
    QString status = request.statusWire();
    status.replace(u'_', u' ');
    return requesterName(request) + QStringLiteral(" · ") + status;
}

QString titlePickerMeta(const models::TitleCard& card)
{
    const QString kind = card.kind == u"show" ? QStringLiteral("Show") : QStringLiteral("Movie");
    if (!card.year)
        return kind;
    return QStringLiteral("%1 · ").arg(*card.year) + kind;
}

void FileSelection::set(qint64 id, bool on)
{
    // Removing first prevents duplicates; setting a selected id again moves it to the end.
    m_ids.removeAll(id);
    if (on)
        m_ids.append(id);
}

} // namespace ombla
