/*
 * Works out who can be invited to watch together, in what order they appear, and what a selection
 * means for the request. The functions keep no state and work on the lists passed in. Names are
 * compared through inviteSortName, and circle membership through circleOthers, so that chips,
 * picks and the final audience agree on who counts as a member.
 */
#include "services/together/invite_people.h"

#include <QSet>
#include <QStringView>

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
    // Starting with the user's own id keeps them out of the list by the same test that drops
    // duplicates.
    QSet<qint64> seen{myUserId};
    const auto add = [&](const UserRef& r) {
        if (seen.contains(r.id))
            return;
        seen.insert(r.id);
        out.append(r);
    };
    // Connections go first, so a person who is also in a circle is listed with the details from
    // the connection.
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
    // Lower ranks come first: partner 0, labelled connection 1, other connection 2, no connection
    // 3. A partner who also has a label stays at 0.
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
        // Names decide only within a rank, so a partner called Zoe comes before an unconnected
        // Adam.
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
    // Either text may match, at any position; a missing extra counts as empty.
    return inviteSortName(person).contains(q) || extra.value_or(QString()).toLower().contains(q);
}

QList<Circle> inviteCircleChips(const QList<Circle>& circles, qint64 myUserId)
{
    QList<Circle> out;
    for (const Circle& c : circles) {
        // A circle whose only member is the user would pick nobody, so it gets no chip, and
        // neither does the default circle.
        if (!c.isDefault && !circleOthers(c, myUserId).isEmpty())
            out.append(c);
    }
    return out;
}

QList<qint64> circleOthers(const Circle& circle, qint64 myUserId)
{
    QList<qint64> out;
    for (const auto& m : circle.members) {
        if (m.user.id != myUserId && !out.contains(m.user.id))
            out.append(m.user.id);
    }
    return out;
}

QList<qint64> circleChipPick(const Circle& circle, qint64 myUserId, const QSet<qint64>& needsUpdate)
{
    QList<qint64> out;
    // Leaving someone out also affects audienceFor: with others [2, 3] and 3 in needsUpdate the
    // pick is [2], which no longer equals the circle, so no circle id is set.
    for (qint64 id : circleOthers(circle, myUserId)) {
        if (!needsUpdate.contains(id))
            out.append(id);
    }
    return out;
}

namespace {

bool sameMembers(const QList<qint64>& a, const QList<qint64>& b)
{
    // Order does not matter: [2, 3] equals [3, 2]. The size test rejects lists of different length
    // before any set is built.
    return a.size() == b.size() &&
           QSet<qint64>(a.begin(), a.end()) == QSet<qint64>(b.begin(), b.end());
}

} // namespace

TogetherAudience audienceFor(const QList<qint64>& picked, const std::optional<Circle>& pickedCircle,
                             qint64 myUserId)
{
    TogetherAudience a;
    a.userIds = picked;
    // The circle is named only while the picks are exactly its other members; after one is added
    // or removed by hand, just the user ids describe the audience.
    if (pickedCircle && sameMembers(picked, circleOthers(*pickedCircle, myUserId)))
        a.circleId = pickedCircle->id;
    return a;
}

bool requestOffered(const QString& query, const QList<QString>& knownUsernames)
{
    const QString q = query.trimmed();
    // A request is offered for text that could be a username: at least two characters after
    // trimming, no space inside, and not already known in any letter case.
    if (q.size() < 2)
        return false;
    if (std::any_of(q.begin(), q.end(), [](QChar c) { return c.isSpace(); }))
        return false;
    return std::none_of(knownUsernames.begin(), knownUsernames.end(),
                        [&q](const QString& u) { return u.compare(q, Qt::CaseInsensitive) == 0; });
}

QStringList strangerPairs(const Json& answer)
{
    QStringList out;
    if (!answer.is_object())
        return out;
    const auto it = answer.find("strangers");
    // An answer without a "strangers" array means no pairs, not an error.
    if (it == answer.end() || !it->is_array())
        return out;
    const auto nameOf = [](const Json& user) {
        const auto n = user.find("display_name");
        return n != user.end() && n->is_string() ? QString::fromStdString(n->get<std::string>())
                                                 : QString();
    };
    for (const Json& pair : *it) {
        // A malformed pair is skipped and the rest are kept. Two users named Ana and Bo give "Ana
        // and Bo".
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_object() || !pair[1].is_object())
            continue;
        out.append(nameOf(pair[0]) + QStringLiteral(" and ") + nameOf(pair[1]));
    }
    return out;
}

} // namespace ombla
