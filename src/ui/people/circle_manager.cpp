/*
 * Decides what a circle's row, menu, editor and confirmation show, and carries out the changes a
 * user makes to a circle. The free functions hold the rules on plain models; CirclesController
 * takes QVariants from QML, unwraps them with _circleOf and hands them to those rules. Changes go
 * to the circlesProvider holder by two routes: save returns its error text to the editor, while
 * leave, delete, add and remove share runNow, which reports through the page. Each call looks the
 * registry up again, preferring the one given to setRegistry over the current one.
 */
#include "ui/people/circle_manager.h"

#include "account/auth_controller.h"
#include "services/circles.h"
#include "services/people_entries.h"
#include "services/server_caps.h"
#include "services/together/invite_people.h"
#include "ui/people/circle_switcher.h"

#include <QHash>

#include <algorithm>

namespace ombla {

using models::Circle;
using models::Connection;
using models::UserRef;

QString circleTileLine(const Circle& c)
{
    const auto count = c.members.size();
    // The default circle is answered first, so its line never mentions managing, whatever the
    // user's role.
    if (c.isDefault)
        return QStringLiteral("Everyone on this server · %1").arg(count);
    // Only a count of exactly 1 takes the singular; an empty circle reads "0 people".
    QString out = QStringLiteral("%1 %2").arg(count).arg(count == 1 ? QStringLiteral("person")
                                                                    : QStringLiteral("people"));
    if (c.canManage())
        out += QStringLiteral(" · you manage it");
    return out;
}

QList<MenuEntry> circleTileMenu(const Circle& c)
{
    if (c.isDefault)
        return {};
    QList<MenuEntry> out;
    if (c.canManage()) {
        // Both branches use the value "people", so the caller opens the same thing for managers
        // and others and only the wording differs.
        out.append({QStringLiteral("People…"), QStringLiteral("people")});
        out.append({QStringLiteral("Rename…"), QStringLiteral("rename")});
    } else {
        out.append({QStringLiteral("See who’s in it"), QStringLiteral("people")});
    }
    out.append({QStringLiteral("Leave"), QStringLiteral("leave")});
    if (c.canDelete())
        out.append({QStringLiteral("Delete"), QStringLiteral("delete")});
    return out;
}

QList<UserRef> circleCandidates(reg::Registry& r, qint64 me)
{
    // The two branches call different overloads of invitablePeople. Either list counts as empty
    // while its entry has no value yet, so the answer can grow once loading ends.
    if (r.read(socialProvider)) {
        const auto connections = r.read(connectionsProvider);
        return invitablePeople({}, me, connections.value.value_or(QList<Connection>{}));
    }
    const auto circles = r.read(circlesProvider);
    return invitablePeople(circles.value.value_or(QList<Circle>{}), me);
}

QString editorEmoji(const std::optional<Circle>& c)
{
    // A missing emoji and an empty one are treated alike, and both fall back to the first of the
    // palette, which therefore must not be empty.
    return c && c->emoji && !c->emoji->isEmpty() ? *c->emoji : circleEmojiPalette().front();
}

QString editorColor(const std::optional<Circle>& c)
{
    return c && c->color && !c->color->isEmpty() ? *c->color : circleColorPalette().front();
}

CirclesController::CirclesController(QObject* parent) : QObject(parent) {}

reg::Registry* CirclesController::registry() const
{
    return m_registry ? m_registry : reg::Registry::current();
}

namespace {

// Undefined from QML, or a value of another type, becomes nullopt; callers read that as "no
// circle".
std::optional<Circle> _circleOf(const QVariant& v)
{
    if (v.canConvert<Circle>())
        return v.value<Circle>();
    return std::nullopt;
}

QVariantList _circleRefs(const QList<UserRef>& refs)
{
    QVariantList out;
    for (const auto& r : refs)
        out.append(QVariant::fromValue(r));
    return out;
}

// The task is taken by value so that this coroutine owns it while it waits. No error text becomes
// an invalid QVariant, which is undefined in QML.
QCoro::Task<QVariant> _circleAnswer(QCoro::Task<std::optional<QString>> task)
{
    const auto text = co_await std::move(task);
    co_return text ? QVariant(*text) : QVariant();
}

} // namespace

QString CirclesController::tileLine(const QVariant& circle) const
{
    const auto c = _circleOf(circle);
    return c ? circleTileLine(*c) : QString();
}

QVariantList CirclesController::tileMenu(const QVariant& circle) const
{
    QVariantList out;
    const auto c = _circleOf(circle);
    if (!c)
        return out;
    for (const auto& e : circleTileMenu(*c))
        out.append(QVariantMap{{"text", e.text}, {"value", e.value}});
    return out;
}

QStringList CirclesController::emojiPalette() const
{
    return circleEmojiPalette();
}

QStringList CirclesController::colorPalette() const
{
    return circleColorPalette();
}

QString CirclesController::editorEmoji(const QVariant& circle) const
{
    // The ombla:: prefix is needed: inside the class the bare name finds this member and hides the
    // free function.
    return ombla::editorEmoji(_circleOf(circle));
}

QString CirclesController::editorColor(const QVariant& circle) const
{
    return ombla::editorColor(_circleOf(circle));
}

qint64 CirclesController::myId() const
{
    auto* r = registry();
    if (!r)
        return 0;
    const auto user = r->read(authProvider).user;
    // 0 stands for nobody signed in, and also for no registry.
    return user ? user->id : 0;
}

QVariantList CirclesController::candidates() const
{
    auto* r = registry();
    return r ? _circleRefs(circleCandidates(*r, myId())) : QVariantList{};
}

QVariantList CirclesController::addable(const QVariant& circle) const
{
    auto* r = registry();
    const auto c = _circleOf(circle);
    if (!r || !c)
        return {};
    QList<UserRef> out;
    for (const auto& person : circleCandidates(*r, myId())) {
        // People are matched by user id, so a changed name does not offer a member a second time.
        const bool in = std::any_of(c->members.begin(), c->members.end(),
                                    [&](const auto& m) { return m.user.id == person.id; });
        if (!in)
            out.append(person);
    }
    return _circleRefs(out);
}

QVariant CirclesController::circleById(const QVariant& circles, qint64 id) const
{
    QList<Circle> list;
    // The list may come as a typed QList<Circle> or as a plain QML array. In the second case,
    // elements that are not circles are skipped rather than ending the search.
    if (circles.canConvert<QList<Circle>>()) {
        list = circles.value<QList<Circle>>();
    } else {
        for (const QVariant& v : circles.toList()) {
            if (v.canConvert<Circle>())
                list.append(v.value<Circle>());
        }
    }
    for (const Circle& c : list) {
        if (c.id == id)
            return QVariant::fromValue(c);
    }
    return {};
}

QVariantMap CirclesController::question(const QString& value, const QVariant& circle) const
{
    const auto c = _circleOf(circle);
    const QString name = c ? c->name : QString();
    // Only "delete" is tested; any other value gets the question about leaving.
    if (value == u"delete")
        return {{"title", QStringLiteral("Delete %1?").arg(name)},
                {"message",
                 QStringLiteral("It goes away for everyone in it. Nothing else is deleted.")},
                {"confirm", QStringLiteral("Delete")}};
    return {{"title", QStringLiteral("Leave %1?").arg(name)},
            {"message", QStringLiteral("You won't see its list or clocks any more. Someone can add "
                                       "you back.")},
            {"confirm", QStringLiteral("Leave")}};
}

QCoro::QmlTask CirclesController::save(const QVariant& circle, const QString& name,
                                       const QString& emoji, const QString& color,
                                       const QVariantList& memberIds)
{
    QList<qint64> ids;
    for (const QVariant& v : memberIds)
        ids.append(v.toLongLong());
    return _circleAnswer(saveNow(_circleOf(circle), name, emoji, color, ids));
}

// The arguments are copies because a coroutine outlives the call that started it; references to
// the caller's strings could dangle after the first suspension.
QCoro::Task<std::optional<QString>> CirclesController::saveNow(std::optional<Circle> circle,
                                                               QString name, QString emoji,
                                                               QString color, QList<qint64> ids)
{
    auto* r = registry();
    if (!r)
        co_return std::nullopt;
    // The ids matter only when a circle is created. For an existing one they are ignored here,
    // since its members change through addMember and removeMember.
    auto& circles = r->holder(circlesProvider);
    // The server is sent all three of name, emoji and colour, changed or not.
    auto call = circle ? circles.rename(*circle, color, emoji, name)
                       : circles.create(color, emoji, ids, name);
    co_return co_await std::move(call);
}

QCoro::QmlTask CirclesController::leave(const QVariant& circle)
{
    const auto c = _circleOf(circle);
    // A missing circle is replaced by a default-constructed one, and runNow drops a circle whose
    // id is 0, so the four actions need no check of their own.
    return runNow(QStringLiteral("leave"), c.value_or(Circle{}));
}

QCoro::QmlTask CirclesController::remove(const QVariant& circle)
{
    const auto c = _circleOf(circle);
    return runNow(QStringLiteral("delete"), c.value_or(Circle{}));
}

QCoro::QmlTask CirclesController::addMember(const QVariant& circle, qint64 userId)
{
    const auto c = _circleOf(circle);
    return runNow(QStringLiteral("add"), c.value_or(Circle{}), userId);
}

QCoro::QmlTask CirclesController::removeMember(const QVariant& circle, qint64 userId)
{
    const auto c = _circleOf(circle);
    return runNow(QStringLiteral("remove"), c.value_or(Circle{}), userId);
}

// Shared path of the four actions, chosen by the word in what; userId is used by "add" and
// "remove" alone. The parameters are copies for the same reason as in saveNow.
QCoro::Task<void> CirclesController::runNow(QString what, Circle circle, qint64 userId)
{
    auto* r = registry();
    if (!r || circle.id == 0)
        co_return;
    // The message host is looked up before the operation starts.
    const Reporter say = sayer(m_page);
    auto& circles = r->holder(circlesProvider);
    // Optional, so that a word matching none of the branches leaves it empty and the coroutine
    // ends without a report.
    std::optional<QCoro::Task<std::optional<QString>>> call;
    if (what == u"leave")
        call.emplace(circles.leave(circle));
    else if (what == u"delete")
        call.emplace(circles.remove(circle));
    else if (what == u"add")
        call.emplace(circles.addMembers(circle, {userId}));
    else if (what == u"remove")
        call.emplace(circles.removeMember(circle, userId));
    if (!call)
        co_return;
    const auto error = co_await std::move(*call);
    // Called on success too, then with an empty error. After the wait only locals are used, not
    // members such as m_page, which may have changed meanwhile.
    say(error, std::nullopt);
}

} // namespace ombla

#include "moc_circle_manager.cpp"
