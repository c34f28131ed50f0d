#include "services/together/invite_people.h"

#include <QSet>

#include <algorithm>

namespace ombla {

using models::Circle;
using models::Connection;
using models::UserRef;

namespace {

QString inviteSortName(const UserRef& person)
{
    return person.name().toLower();
}

} // namespace

QList<UserRef> invitablePeople(const QList<Circle>& circles, qint64 myUserId,
                               const QList<Connection>& connections)
{
    QList<UserRef> out;
    QSet<qint64> seen{myUserId};
    const auto add = [&](const UserRef& r) {
        if (seen.contains(r.id))
            return;
        seen.insert(r.id);
        out.append(r);
    };
    for (const Connection& c : connections)
        add(UserRef::fromUser(c.user));
    for (const Circle& c : circles)
        for (const auto& m : c.members)
            add(m.user);
    std::stable_sort(out.begin(), out.end(), [](const UserRef& a, const UserRef& b) {
        return inviteSortName(a) < inviteSortName(b);
    });
    return out;
}

QList<UserRef> sortForInvite(const QList<UserRef>& people,
                             const QHash<qint64, Connection>& connectionsById)
{
    const auto rank = [&](const UserRef& person) {
        const auto it = connectionsById.constFind(person.id);
        if (it == connectionsById.constEnd())
            return 3;
        if (it->partner)
            return 0;
        return it->label ? 1 : 2;
    };
    QList<UserRef> out = people;
    std::stable_sort(out.begin(), out.end(), [&](const UserRef& a, const UserRef& b) {
        const int ra = rank(a);
        const int rb = rank(b);
        if (ra != rb)
            return ra < rb;
        return inviteSortName(a) < inviteSortName(b);
    });
    return out;
}

bool matchesInviteQuery(const UserRef& person, const std::optional<QString>& extra,
                        const QString& query)
{
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return true;
    return inviteSortName(person).contains(q) || extra.value_or(QString()).toLower().contains(q);
}

} // namespace ombla
