#pragma once

// The admin requests page's lists and lines, and the title and file
// pickers' rows.

#include "api/models/admin_library_models.h"
#include "api/models/request_models.h"
#include "api/models/title_models.h"

#include <QList>
#include <QString>

namespace ombla {

struct AdminRequestLists
{
    QList<models::MediaRequest> pending;
    // The first twelve answered requests, in list order.
    QList<models::MediaRequest> recent;
};
inline constexpr int kRecentRequests = 12;
AdminRequestLists splitAdminRequests(const QList<models::MediaRequest>& requests);

// "<n> waiting for an answer", or "Nothing waiting for you.".
QString adminRequestsSubtitle(qsizetype pending);
// The display name, else the username, else "Someone".
QString requesterName(const models::MediaRequest& request);
// "<name> (<year>)", the year only when known.
QString adminRequestTitle(const models::MediaRequest& request);
// "<requester> asked", with " · seasons 1, 3" for a show naming seasons.
QString adminRequestAsked(const models::MediaRequest& request);
// "<requester> · <status with spaces>".
QString adminRequestRecentLine(const models::MediaRequest& request);

// "<year> · Show" or "<year> · Movie"; the year only when known.
QString titlePickerMeta(const models::TitleCard& card);

// The ids a file picker returns: in the order they were ticked.
class FileSelection
{
public:
    void set(qint64 id, bool on);
    bool contains(qint64 id) const { return m_ids.contains(id); }
    const QList<qint64>& ids() const { return m_ids; }

private:
    QList<qint64> m_ids;
};

} // namespace ombla
