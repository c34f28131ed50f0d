/*
 * Builds the circle switcher's pill and menu, and turns a chosen menu value back into a selection.
 * Data flows one way: registry listeners call rebuild, switcherInputs takes a snapshot into m_in,
 * and the getters derive label, tint and entries from it when asked. A choice goes through
 * selectionFor to the selection holders in the registry, and the display follows when the entries
 * listened to change. The value strings made in switcherEntries and parsed in selectionFor form
 * one small format, so the two must change together.
 */
#include "ui/people/circle_switcher.h"

#include "services/circles.h"
#include "services/group_scope_entry.h"
#include "services/people_entries.h"
#include "services/server_caps.h"

#include <algorithm>

namespace ombla {

using models::Circle;
using models::Connection;

namespace {

// Limits the people listed one by one; further connections are reached through the "Pick people…"
// entry.
constexpr int kPeopleEntries = 8;

const QString kYourPeople = QStringLiteral("🌍 Your people");

QString _defaultLabel(const SwitcherInputs& in)
{
    // An empty label counts as none.
    return in.defaultLabel && !in.defaultLabel->isEmpty() ? *in.defaultLabel : kYourPeople;
}

std::optional<Connection> _connectionOf(const SwitcherInputs& in, qint64 id)
{
    for (const Connection& c : in.connections) {
        if (c.user.id == id)
            return c;
    }
    return std::nullopt;
}

} // namespace

// The name falls back in steps: the word of the connection's label, then the display name, then
// the username. Empty strings are passed over like missing ones.
QString callName(const Connection& c)
{
    if (c.label && c.label->word && !c.label->word->isEmpty())
        return *c.label->word;
    if (!c.user.displayName.isEmpty())
        return c.user.displayName;
    return c.user.username;
}

QString pillLabel(const SwitcherInputs& in)
{
    // Chosen people outrank the current circle, so the circle is not looked at while there are
    // any.
    if (!in.groupPeople.isEmpty()) {
        QStringList names;
        for (const auto& p : in.groupPeople) {
            const auto c = _connectionOf(in, p.id);
            // A person without a matching connection still appears, under the name carried in
            // groupPeople.
            names.append(c ? callName(*c) : p.name);
        }
        bool heart = false;
        // The heart is kept for a single partner; a partner among several people gets the ordinary
        // icon.
        if (in.groupPeople.size() == 1) {
            const auto c = _connectionOf(in, in.groupPeople.front().id);
            heart = c && c->partner;
        }
        return (heart ? QStringLiteral("❤️") : QStringLiteral("👤")) + QStringLiteral(" With ") +
               models::groupNames(names);
    }
    const bool special = in.current && !in.current->isDefault;
    // With groups off, the current circle's own label is shown even for the default circle. With
    // groups on, the default circle or none at all falls through to the default label.
    if (special || !in.groups)
        return in.current ? in.current->label() : QStringLiteral("👥 Your circles");
    return _defaultLabel(in);
}

QColor pillTint(const SwitcherInputs& in, const QColor& accent)
{
    if (!in.groupPeople.isEmpty())
        return accent;
    return models::circleColor(in.current ? in.current->color : std::nullopt);
}

QString pillTooltip(bool groups)
{
    return groups ? QStringLiteral("Who this is about") : QStringLiteral("Switch circle");
}

QList<SwitcherEntry> switcherEntries(const SwitcherInputs& in)
{
    QList<SwitcherEntry> out;
    // Picked people suppress the tick on the circle entries, so a circle and a person are not
    // ticked together.
    const bool picked = !in.picked.isEmpty();
    const bool listHasDefault = std::any_of(in.circles.begin(), in.circles.end(),
                                            [](const Circle& c) { return c.isDefault; });
    // Added by hand only when the list has no default circle of its own; otherwise the default
    // would appear twice.
    if (in.groups && !listHasDefault) {
        out.append({QStringLiteral("circle-item-default"), _defaultLabel(in),
                    QStringLiteral("default"), !picked && !in.current});
    }
    for (const Circle& c : in.circles) {
        const QString text = c.isDefault && in.groups ? _defaultLabel(in) : c.label();
        SwitcherEntry e{QStringLiteral("circle-item-%1").arg(c.id), text, QString::number(c.id),
                        !picked && in.current && in.current->id == c.id};
        e.members = int(c.members.size());
        out.append(e);
    }
    // Without groups the list is empty, which drops both the person entries and the picker below.
    const QList<Connection> people = in.groups ? in.connections : QList<Connection>{};
    for (int i = 0; i < std::min<int>(kPeopleEntries, int(people.size())); ++i) {
        const Connection& c = people[i];
        // The "w:" prefix keeps a user id apart from a circle id: user 42 gives "w:42", while
        // circle 42 gives "42". The tick needs exactly one picked id; with two or more, "Pick
        // people…" is ticked instead.
        SwitcherEntry e{QStringLiteral("pair-item-%1").arg(c.user.id),
                        (c.partner ? QStringLiteral("❤️ With ") : QStringLiteral("👤 With ")) +
                            callName(c),
                        QStringLiteral("w:%1").arg(c.user.id),
                        in.picked.size() == 1 && in.picked.front() == c.user.id};
        // One divider, above the first person, separates people from circles.
        e.dividerBefore = i == 0;
        out.append(e);
    }
    // A single connection already has its own entry, so a picker would offer nothing more.
    if (people.size() > 1) {
        out.append({QStringLiteral("pair-pick"), QStringLiteral("Pick people…"),
                    QStringLiteral("pick"), in.picked.size() >= 2});
    }
    SwitcherEntry manage{QStringLiteral("circle-manage"), QStringLiteral("Manage circles…"),
                         QStringLiteral("manage"), false};
    manage.dividerBefore = true;
    out.append(manage);
    return out;
}

// Reads the values written by switcherEntries. The fixed words and the prefix are tested before
// the number, as what remains is taken for a circle id.
SwitcherSelection selectionFor(const QString& value, const QList<Circle>& circles)
{
    using Kind = SwitcherSelection::Kind;
    if (value == u"manage")
        return {Kind::manage, std::nullopt};
    if (value == u"pick")
        return {Kind::pick, std::nullopt};
    if (value.startsWith(u"w:")) {
        bool ok = false;
        // For "w:42" the text after the prefix is "42", giving Kind::with and id 42; for "w:x" the
        // parse fails and a default-constructed selection is returned.
        const qint64 id = value.mid(2).toLongLong(&ok);
        return ok ? SwitcherSelection{Kind::with, id} : SwitcherSelection{};
    }
    if (value == u"default")
        return {Kind::circle, std::nullopt};
    bool ok = false;
    const qint64 id = value.toLongLong(&ok);
    for (const Circle& c : circles) {
        // The default circle's id, an id not in the list and text that is no number all end below
        // as a circle choice without an id, the same as "default".
        if (ok && c.id == id && !c.isDefault)
            return {Kind::circle, id};
    }
    return {Kind::circle, std::nullopt};
}

SwitcherInputs switcherInputs(reg::Registry& r, std::optional<QString> defaultLabel)
{
    SwitcherInputs in;
    const auto circles = r.read(circlesProvider);
    in.circles = circles.value.value_or(QList<Circle>{});
    in.current = r.read(currentCircleProvider);
    in.picked = r.read(groupScopeProvider).withIds;
    in.groupPeople = r.read(groupPeopleProvider);
    in.groups = r.read(groupsProvider);
    // The connections entry is read only while groups are on; otherwise the list stays empty.
    if (in.groups) {
        const auto connections = r.read(connectionsProvider);
        in.connections = connections.value.value_or(QList<Connection>{});
    }
    in.defaultLabel = std::move(defaultLabel);
    return in;
}

CircleSwitcher::CircleSwitcher(QObject* parent) : QObject(parent)
{
    // Uses the current registry, if there is one; setRegistry later repeats the step for another.
    subscribe();
}

void CircleSwitcher::setRegistry(reg::Registry* registry)
{
    m_registry = registry;
    subscribe();
}

reg::Registry* CircleSwitcher::registry() const
{
    return m_registry ? m_registry : reg::Registry::current();
}

void CircleSwitcher::setDefaultLabel(const QString& label)
{
    if (label == m_defaultLabel)
        return;
    m_defaultLabel = label;
    rebuild();
}

void CircleSwitcher::subscribe()
{
    // Old listeners go first, so that a previous registry no longer triggers rebuilds and a second
    // call does not double them.
    m_subs.clear();
    auto* r = registry();
    if (!r)
        return;
    const auto again = [this](const auto&, const auto&) { rebuild(); };
    m_subs.push_back(r->listen(circleSwitcherVisibleProvider, again));
    m_subs.push_back(r->listen(circlesProvider, again));
    m_subs.push_back(r->listen(currentCircleProvider, again));
    m_subs.push_back(r->listen(groupScopeProvider, again));
    m_subs.push_back(r->listen(groupPeopleProvider, again));
    m_subs.push_back(r->listen(groupsProvider, again));
    m_subs.push_back(r->listen(connectionsProvider, again));
    rebuild();
}

void CircleSwitcher::rebuild()
{
    auto* r = registry();
    if (!r)
        return;
    m_shown = r->read(circleSwitcherVisibleProvider);
    // An unset label is an empty string here and is passed on as nullopt.
    m_in = switcherInputs(*r, m_defaultLabel.isEmpty() ? std::nullopt
                                                       : std::optional<QString>(m_defaultLabel));
    // A single signal after both members are replaced, so QML does not read a new m_shown beside
    // an old m_in.
    Q_EMIT changed();
}

QString CircleSwitcher::label() const
{
    return pillLabel(m_in);
}

QColor CircleSwitcher::tint() const
{
    // Depends on the circle alone, unlike pillTint, which switches to the accent for chosen
    // people.
    return models::circleColor(m_in.current ? m_in.current->color : std::nullopt);
}

QVariantList CircleSwitcher::entries() const
{
    QVariantList out;
    for (const auto& e : switcherEntries(m_in)) {
        out.append(QVariantMap{{"id", e.id},
                               {"text", e.text},
                               {"value", e.value},
                               {"ticked", e.ticked},
                               {"members", e.members},
                               {"dividerBefore", e.dividerBefore}});
    }
    return out;
}

QVariantList CircleSwitcher::connections() const
{
    QVariantList out;
    for (const Connection& c : m_in.connections)
        out.append(QVariant::fromValue(c));
    return out;
}

QVariantList CircleSwitcher::pickedIds() const
{
    QVariantList out;
    for (qint64 id : m_in.picked)
        out.append(id);
    return out;
}

// Circles and single people are applied at once and return an empty string. "manage" and "pick"
// change nothing here and are handed back for the caller to act on.
QString CircleSwitcher::choose(const QString& value)
{
    auto* r = registry();
    if (!r)
        return {};
    using Kind = SwitcherSelection::Kind;
    const auto s = selectionFor(value, m_in.circles);
    switch (s.kind) {
    case Kind::manage:
        return QStringLiteral("manage");
    case Kind::pick:
        return QStringLiteral("pick");
    case Kind::with:
        // The id can be dereferenced because selectionFor sets it whenever it answers Kind::with.
        r->holder(selectedWithProvider).select({*s.id});
        break;
    case Kind::circle:
        // An empty id is passed on as it is and stands for the default circle.
        r->holder(selectedCircleProvider).select(s.id);
        break;
    case Kind::nothing:
        break;
    }
    return {};
}

void CircleSwitcher::pick(const QVariantList& ids)
{
    QList<qint64> out;
    for (const QVariant& v : ids)
        out.append(v.toLongLong());
    auto* r = registry();
    // An empty pick is ignored, so it does not clear the present selection.
    if (!r || out.isEmpty())
        return;
    r->holder(selectedWithProvider).select(out);
}

QVariantList CircleLook::circles(const QVariant& value) const
{
    QList<Circle> list;
    using Held = reg::AsyncValue<QList<Circle>>;
    // Accepts the registry entry or the bare list; an entry without a value, or any other type,
    // gives an empty list.
    if (value.canConvert<Held>())
        list = value.value<Held>().value.value_or(QList<Circle>{});
    else if (value.canConvert<QList<Circle>>())
        list = value.value<QList<Circle>>();
    QVariantList out;
    for (const Circle& c : list)
        out.append(QVariant::fromValue(c));
    return out;
}

// The first emoji is also the one editorEmoji starts a new circle with, so reordering the list
// changes that default.
const QStringList& circleEmojiPalette()
{
    static const QStringList palette = {
        QStringLiteral("🏠"), QStringLiteral("💑"),    QStringLiteral("👨‍👩‍👧"),
        QStringLiteral("🎓"), QStringLiteral("🍿"), QStringLiteral("🎮"),
        QStringLiteral("🌍"), QStringLiteral("⭐"),
    };
    return palette;
}

// As with the emojis, the first colour is the editor's starting choice, taken by editorColor.
const QStringList& circleColorPalette()
{
    static const QStringList palette = {
        QStringLiteral("#FFB53D"), QStringLiteral("#FF5A36"), QStringLiteral("#FF4F9A"),
        QStringLiteral("#46D369"), QStringLiteral("#2EC4B6"), QStringLiteral("#3A86FF"),
        QStringLiteral("#8338EC"), QStringLiteral("#9E9E9E"),
    };
    return palette;
}

} // namespace ombla

#include "moc_circle_switcher.cpp"
