/*
 * Carries out the people page's actions: each call from QML starts a request on a registry holder,
 * waits for it, and hands the outcome back or shows it on the page. The invokable methods are
 * mostly thin wrappers that unpack variants and return a QmlTask, while the work sits in the
 * coroutines ending in Now. Coroutines that touch members after the wait hold a QPointer to the
 * controller and stop if it is gone. Answers are locked per row by a key, the add card by one
 * flag.
 */
#include "ui/people/people_controller.h"

#include "services/circles.h"
#include "services/people_entries.h"
#include "services/people_list.h"
#include "ui/people/people_rules.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMetaObject>

namespace ombla {

using models::Circle;
using models::Connection;

namespace {

QObject* _hostOf(QObject* page)
{
    if (!page)
        return nullptr;
    const QVariant host = page->property("snackHost");
    return host.value<QObject*>();
}

// Builds a row key, such as request-7 for id 7. The spelling must match PeopleRules::shownKeys,
// since the answers look their key up in m_shownKeys before they report.
QString _key(const char* prefix, qint64 id)
{
    return QString::fromLatin1(prefix) + QString::number(id);
}

// No text becomes an invalid variant, which QML sees as undefined, so success can be told from an
// error text.
QVariant _text(const std::optional<QString>& text)
{
    return text ? QVariant(*text) : QVariant();
}

QCoro::Task<QVariant> _asVariant(QCoro::Task<std::optional<QString>> task)
{
    const auto text = co_await std::move(task);
    co_return _text(text);
}

QCoro::Task<QVariant> _boolVariant(QCoro::Task<bool> task)
{
    const bool on = co_await std::move(task);
    co_return QVariant(on);
}

QCoro::Task<std::optional<QString>> _offline()
{
    co_return std::optional<QString>(kSocialOffline);
}

} // namespace

Reporter sayer(QObject* page)
{
    // Held weakly, because the reporter is kept across a request and the host may be destroyed in
    // that time.
    QPointer<QObject> host(_hostOf(page));
    return [host](std::optional<QString> error, std::optional<QString> done) {
        const auto text = error ? error : done;
        if (!text || !host)
            return;
        // Hosts take (text, durationMs) or just (text).
        if (!QMetaObject::invokeMethod(host.data(), "show", Q_ARG(QVariant, QVariant(*text)),
                                       Q_ARG(QVariant, QVariant(0))))
            QMetaObject::invokeMethod(host.data(), "show", Q_ARG(QVariant, QVariant(*text)));
    };
}

PeopleController::PeopleController(QObject* parent) : QObject(parent) {}

reg::Registry* PeopleController::registry() const
{
    return m_registry ? m_registry : reg::Registry::current();
}

void PeopleController::setBusy(const QString& key, bool on)
{
    if (on ? m_busy.contains(key) : !m_busy.contains(key))
        return;
    if (on)
        m_busy.insert(key);
    else
        m_busy.remove(key);
    Q_EMIT busyChanged();
}

QCoro::QmlTask PeopleController::send(const QString& text)
{
    return _boolVariant(sendNow(text));
}

// The text is taken by value, as the coroutine can outlive the caller's string. A blank name, a
// send still on its way or a missing registry gives false and leaves the card as it was.
QCoro::Task<bool> PeopleController::sendNow(QString text)
{
    const auto name = usernameToSend(text);
    auto* r = registry();
    if (!name || m_addBusy || !r)
        co_return false;
    QPointer<PeopleController> self(this);
    // Set before the wait, so a second send meanwhile is turned away above. The last error and
    // reply are cleared too, so they don't stand beside the new request.
    m_addBusy = true;
    m_addError.reset();
    m_addReply.reset();
    Q_EMIT addChanged();
    auto call = r->holder(peopleActionsProvider).request(*name);
    const auto [error, reply] = co_await std::move(call);
    // The controller may have been destroyed during the wait; its members must not be touched
    // then.
    if (!self)
        co_return false;
    m_addBusy = false;
    m_addError = error;
    m_addReply = reply;
    Q_EMIT addChanged();
    co_return !error.has_value();
}

QCoro::QmlTask PeopleController::answer(qint64 requestId, bool accept)
{
    return answerNow(requestId, accept);
}

// Locks the row by its key, sends the answer, unlocks the row and then reports. Accepting and
// declining share the key, so a second answer of either kind does nothing while the first is out.
QCoro::Task<void> PeopleController::answerNow(qint64 requestId, bool accept)
{
    const QString key = _key("request-", requestId);
    auto* r = registry();
    if (!r || busy(key))
        co_return;
    const Reporter say = sayer(m_page);
    QPointer<PeopleController> self(this);
    setBusy(key, true);
    auto call = r->holder(peopleActionsProvider).answer(requestId, accept);
    const auto error = co_await std::move(call);
    if (!self)
        co_return;
    setBusy(key, false);
    // Read after the wait, so it goes by the rows shown at that moment: one that left meanwhile is
    // unlocked but reports nothing.
    if (m_shownKeys.contains(key))
        say(error, std::nullopt);
}

QCoro::QmlTask PeopleController::answerCircle(const QVariant& circle, bool join)
{
    return answerCircleNow(circle.value<Circle>(), join);
}

// Takes the same steps as answerNow. The circle is a copy, so its name is still there for the
// message after the wait.
QCoro::Task<void> PeopleController::answerCircleNow(Circle circle, bool join)
{
    const QString key = _key("circle-invite-", circle.id);
    auto* r = registry();
    if (!r || busy(key))
        co_return;
    const Reporter say = sayer(m_page);
    QPointer<PeopleController> self(this);
    setBusy(key, true);
    auto& circles = r->holder(circlesProvider);
    auto call = join ? circles.accept(circle) : circles.decline(circle);
    const auto error = co_await std::move(call);
    if (!self)
        co_return;
    setBusy(key, false);
    // Joining has a done text and declining has none; the reporter drops the done text when there
    // is an error.
    if (m_shownKeys.contains(key))
        say(error, join ? std::optional<QString>(QStringLiteral("You're in %1.").arg(circle.name))
                        : std::nullopt);
}

// Uses no member and owns both arguments, so unlike the answers it needs no check that the
// controller still exists.
QCoro::Task<void> PeopleController::_reportAfter(Reporter say,
                                                 QCoro::Task<std::optional<QString>> call)
{
    const auto error = co_await std::move(call);
    say(error, std::nullopt);
}

QCoro::QmlTask PeopleController::cancelSent(qint64 requestId)
{
    return cancelSentNow(requestId);
}

QCoro::Task<void> PeopleController::cancelSentNow(qint64 requestId)
{
    auto* r = registry();
    if (!r)
        co_return;
    Reporter say = sayer(m_page);
    co_await _reportAfter(std::move(say), r->holder(peopleActionsProvider).cancel(requestId));
}

QCoro::QmlTask PeopleController::deleteInvite(qint64 inviteId)
{
    return deleteInviteNow(inviteId);
}

QCoro::Task<void> PeopleController::deleteInviteNow(qint64 inviteId)
{
    auto* r = registry();
    if (!r)
        co_return;
    Reporter say = sayer(m_page);
    co_await _reportAfter(std::move(say), r->holder(peopleActionsProvider).deleteInvite(inviteId));
}

QCoro::QmlTask PeopleController::unblock(qint64 userId)
{
    return unblockNow(userId);
}

QCoro::Task<void> PeopleController::unblockNow(qint64 userId)
{
    auto* r = registry();
    if (!r)
        co_return;
    Reporter say = sayer(m_page);
    co_await _reportAfter(std::move(say),
                          r->holder(peopleActionsProvider).setBlocked(userId, false));
}

QCoro::QmlTask PeopleController::menuAction(const QString& value, const QVariant& connection,
                                            const QVariant& picked)
{
    std::optional<Connection> other;
    if (picked.canConvert<Connection>())
        other = picked.value<Connection>();
    return menuActionNow(value, connection.value<Connection>(), other);
}

QCoro::Task<void> PeopleController::menuActionNow(QString value, Connection c,
                                                  std::optional<Connection> picked)
{
    auto* r = registry();
    if (!r)
        co_return;
    const Reporter say = sayer(m_page);
    auto& actions = r->holder(peopleActionsProvider);
    const qint64 id = c.user.id;
    // At most one branch fills this. Mute is a toggle: with c.following true it calls
    // setFollowing(id, false), otherwise setFollowing(id, true). An unlisted value, or introduce
    // without a picked connection, leaves it empty and nothing is sent or reported.
    std::optional<QCoro::Task<std::optional<QString>>> call;
    if (value == u"partner" || value == u"unpartner")
        call.emplace(actions.setPartner(id, value == u"partner"));
    else if (value == u"mute")
        call.emplace(actions.setFollowing(id, !c.following));
    else if (value == u"introduce" && picked)
        call.emplace(actions.introduce(id, picked->user.id));
    else if (value == u"disconnect")
        call.emplace(actions.disconnect(id));
    else if (value == u"block")
        call.emplace(actions.setBlocked(id, true));
    if (!call)
        co_return;
    const auto error = co_await std::move(*call);
    // The connection is the copy from before the request, so its following flag still tells muting
    // from unmuting here.
    say(error, doneTextFor(value, c, picked ? picked->user.name() : QString()));
}

QCoro::QmlTask PeopleController::setLabel(qint64 userId, const QString& kind, const QString& word,
                                          bool clear)
{
    auto* r = registry();
    if (!r)
        return _asVariant(_offline());
    // Stays empty when clear is set, whatever kind and word say. Otherwise the kind goes as given,
    // and the word only if something is left after trimming, so a blank word sends the kind alone.
    std::optional<models::RelationshipLabel> label;
    if (!clear) {
        label.emplace();
        label->kind = kind;
        const QString trimmed = word.trimmed();
        if (!trimmed.isEmpty())
            label->word = trimmed;
    }
    return _asVariant(r->holder(peopleActionsProvider).setLabel(userId, label));
}

namespace {

QCoro::Task<QVariant> _made(QCoro::Task<PeopleActions::Made> task)
{
    const auto [error, invite] = co_await std::move(task);
    QVariantMap out;
    if (error)
        out.insert(QStringLiteral("error"), *error);
    if (invite)
        out.insert(QStringLiteral("invite"), QVariant::fromValue(*invite));
    co_return out;
}

} // namespace

QCoro::QmlTask PeopleController::makeInvite(const QString& name, bool showFirstName)
{
    auto* r = registry();
    if (!r)
        return _asVariant(_offline());
    return _made(r->holder(peopleActionsProvider).invite(name, showFirstName));
}

void PeopleController::retry()
{
    if (auto* r = registry())
        r->holder(peopleVersionProvider).bump();
}

void PeopleController::copy(const QString& text, const QString& done)
{
    if (auto* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    if (!done.isEmpty())
        sayer(m_page)(std::nullopt, done);
}

} // namespace ombla

#include "moc_people_controller.cpp"
