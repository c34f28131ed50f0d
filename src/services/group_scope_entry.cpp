/*
 * Derives which group the social views address, and how it is worded, from the picked ids, the
 * circle scope, the connections and the signed-in user. The scope comes first; the picked people
 * and the size build on it, and the words build on those. The build functions watch what they
 * read, so a change in a source reaches the values that depend on it. The later functions word a
 * group that the caller hands in instead of the current one.
 */
#include "services/group_scope_entry.h"

#include "account/auth_controller.h"

namespace ombla {

using models::GroupPerson;
using models::GroupScope;
using models::GroupWords;

namespace {

// Watches the id alone rather than the whole sign-in state; 0 stands for nobody signed in.
qint64 _myId(reg::Ref& ref)
{
    return ref.watch(authProvider, [](const AuthState& s) { return s.user ? s.user->id : 0; });
}

ConnectionsById _connections(reg::Ref& ref)
{
    return ref.watch(connectionsByIdProvider);
}

// The display name goes first, then the connection's username, then the user's own. The result can
// still be empty, which is why buildGroupPeople passes it through _orSomeone.
QString _connectionName(const models::Connection& c)
{
    return c.user.displayName.isEmpty() ? c.username.isEmpty() ? c.user.username : c.username
                                        : c.user.displayName;
}

// The first callback finds no word for an id that is not a connection or has no label. The second
// reads the partner mark of a default-made Connection for an unknown id, so it needs no lookup
// test.
GroupWords _wordsFor(const QList<GroupPerson>& people, const ConnectionsById& byId, bool coupleOnly)
{
    return models::groupWordsFor(
        people,
        [&byId](qint64 id) -> std::optional<QString> {
            const auto it = byId.constFind(id);
            if (it == byId.constEnd() || !it->label)
                return std::nullopt;
            return it->label->word;
        },
        coupleOnly, [&byId](qint64 id) { return byId.value(id).partner; });
}

QString _orSomeone(const QString& name)
{
    return name.isEmpty() ? QStringLiteral("Someone") : name;
}

} // namespace

GroupScope buildGroupScope(reg::Ref& ref)
{
    const QList<qint64> picked = ref.watch(selectedWithProvider);
    if (!picked.isEmpty() && ref.watch(groupsProvider)) {
        const auto connections = ref.watch(connectionsProvider);
        // The picked ids are checked only once the connections are there and not loading, so a
        // pick survives a refresh. One id that is missing then gives up the whole pick for the
        // default scope: with 4 and 9 picked and only 4 connected, the result is not a group with
        // 4 alone.
        if (connections.value && !connections.isLoading()) {
            const ConnectionsById byId = _connections(ref);
            for (qint64 id : picked) {
                if (!byId.contains(id))
                    return GroupScope{};
            }
        }
        GroupScope scope;
        scope.withIds = picked;
        return scope;
    }
    GroupScope scope;
    scope.circleId = ref.watch(circleScopeProvider);
    return scope;
}

QList<GroupPerson> buildGroupPeople(reg::Ref& ref)
{
    const GroupScope scope = ref.watch(groupScopeProvider);
    QList<GroupPerson> out;
    if (scope.withIds.isEmpty())
        return out;
    const ConnectionsById byId = _connections(ref);
    for (qint64 id : scope.withIds) {
        const auto it = byId.constFind(id);
        out.push_back({id, it == byId.constEnd() ? QStringLiteral("Someone")
                                                 : _orSomeone(_connectionName(*it))});
    }
    return out;
}

// Picked people need the user added, so two picks give 3. A circle's member list is taken as it
// stands, since it counts the user already. Otherwise it is everybody in the people list plus the
// user. The last two cases have a floor of 2, so a circle of one member, or a people list not
// loaded yet, gives 2.
int buildCircleSize(reg::Ref& ref)
{
    const GroupScope scope = ref.watch(groupScopeProvider);
    if (!scope.withIds.isEmpty())
        return static_cast<int>(scope.withIds.size()) + 1;
    const auto circle = ref.watch(currentCircleProvider);
    if (circle && !circle->isDefault && !circle->members.isEmpty())
        return std::max(static_cast<int>(circle->members.size()), 2);
    const auto people = ref.watch(peopleProvider);
    const int count = people.value ? static_cast<int>(people.value->size()) : 0;
    return std::max(count + 1, 2);
}

GroupWords buildGroupWords(reg::Ref& ref)
{
    const QList<GroupPerson> picked = ref.watch(groupPeopleProvider);
    const ConnectionsById byId = _connections(ref);
    // For picked people coupleOnly stays false whatever the server offers; the groups further down
    // take it from socialProvider.
    if (!picked.isEmpty())
        return _wordsFor(picked, byId, false);
    QList<GroupPerson> others;
    const auto circle = ref.watch(currentCircleProvider);
    if (circle && !circle->isDefault) {
        const qint64 me = _myId(ref);
        // The user is left out here because the size test below adds them back as the + 1.
        for (const models::CircleMember& m : circle->members) {
            if (m.user.id != me)
                others.push_back({m.user.id, _orSomeone(m.user.displayName)});
        }
    } else {
        const auto people = ref.watch(peopleProvider);
        for (const models::Person& p : people.value.value_or(QList<models::Person>{}))
            others.push_back({p.user.id, p.user.name()});
    }
    const int size = ref.watch(circleSizeProvider);
    // Names are used only when they account for the whole group. A circle of four leaves three
    // others, and 3 + 1 matches its size. With nobody loaded the size is still 2 while 0 + 1 is 1,
    // so the words carry just a count and a tone.
    if (others.size() + 1 == size)
        return _wordsFor(others, byId, !ref.watch(socialProvider));
    GroupWords words;
    words.count = size;
    words.tone = models::GroupTone::romantic;
    return words;
}

bool buildCircleSwitcherVisible(reg::Ref& ref)
{
    const auto circles = ref.watch(circlesProvider);
    for (const models::Circle& c : circles.value.value_or(QList<models::Circle>{})) {
        if (!c.isDefault)
            return true;
    }
    if (!ref.watch(groupsProvider))
        return false;
    return !_connections(ref).isEmpty();
}

std::optional<QString> groupLabelOf(const std::optional<models::GroupView>& view,
                                    const QList<models::Circle>& circles,
                                    const ConnectionsById& connectionsById)
{
    if (!view || view->solo)
        return std::nullopt;
    if (view->kind == u"circle") {
        for (const models::Circle& c : circles) {
            // A circle view that carries no id matches nothing and ends without a label.
            if (view->circleId && c.id == *view->circleId)
                return c.name;
        }
        return std::nullopt;
    }
    if (view->kind != u"pair" && view->kind != u"people")
        return std::nullopt;
    if (view->people.isEmpty())
        return std::nullopt;
    QStringList names;
    // The word of the user's own label for a connection goes before the display name the payload
    // sent.
    for (const models::UserRef& p : view->people) {
        const auto it = connectionsById.constFind(p.id);
        if (it != connectionsById.constEnd() && it->label && it->label->word)
            names.push_back(*it->label->word);
        else
            names.push_back(_orSomeone(p.displayName));
    }
    return models::groupNames(names, 3);
}

std::optional<QString> groupLabel(reg::Ref& ref, const std::optional<models::GroupView>& view)
{
    const auto circles = ref.watch(circlesProvider);
    return groupLabelOf(view, circles.value.value_or(QList<models::Circle>{}), _connections(ref));
}

GroupWords wordsForPeople(reg::Ref& ref, const QList<GroupPerson>& people)
{
    return _wordsFor(people, _connections(ref), !ref.watch(socialProvider));
}

// Watches no provider, unlike wordsForPeople: the caller supplies the connections and the
// capability, and has to watch them itself if the heart is to follow their changes.
QString heartFor(const QList<GroupPerson>& people, const ConnectionsById& connectionsById,
                 bool social)
{
    return _wordsFor(people, connectionsById, !social).heart();
}

QString dateHeart(reg::Ref& ref, const models::MovieDate& date)
{
    // The user is taken out before the wording, otherwise a date for two would be worded as a
    // group with two other people.
    const qint64 me = _myId(ref);
    QList<GroupPerson> people;
    for (const models::User& u : date.people()) {
        if (u.id != me)
            people.push_back({u.id, u.name()});
    }
    return heartFor(people, _connections(ref), ref.watch(socialProvider));
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<models::GroupScope> groupScopeProvider("groupScopeProvider",
                                                                buildGroupScope);

const reg::ValueProvider<QList<models::GroupPerson>> groupPeopleProvider("groupPeopleProvider",
                                                                         buildGroupPeople);

const reg::ValueProvider<int> circleSizeProvider("circleSizeProvider", buildCircleSize);

const reg::ValueProvider<models::GroupWords> groupWordsProvider("groupWordsProvider",
                                                                buildGroupWords);

const reg::ValueProvider<bool> circleSwitcherVisibleProvider("circleSwitcherVisibleProvider",
                                                             buildCircleSwitcherVisible);

} // namespace ombla
