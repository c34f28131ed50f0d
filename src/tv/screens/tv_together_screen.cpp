/*
 * Condenses the watch-together state and the names of the watching profiles into one map for the
 * page, and carries out the card's buttons. A change in either provider runs _read, which rebuilds
 * the card, keeps an invitation's id only when no session takes its place, and announces the
 * result. open and notNow act on that kept id, not on the card's contents. Joining runs as a
 * coroutine and ends on the lobby route if the page still exists by then.
 */
#include "tv/screens/tv_together_screen.h"

#include "core/app_log.h"
#include "core/async.h"
#include "nav/router.h"
#include "nav/router_provider.h"
#include "services/together/together_controller.h"
#include "tv/profiles.h"

#include <QSet>

namespace ombla {

namespace {

const QString kTogetherLog = QStringLiteral("tv");

} // namespace

// Seat leaders are left out of "people" because their couch's label stands for them: with
// participants 1, 2 and 3 and one seat led by 1, "people" names 2 and 3.
QVariantMap tvTogetherCard(const models::TogetherSession& session, bool invited,
                           const QStringList& watching)
{
    const QList<models::CouchSeat> seats = session.couches();
    QSet<qint64> leads;
    QVariantList couches;
    for (const models::CouchSeat& seat : seats) {
        leads.insert(seat.leadId);
        couches << QVariantMap{
            {QStringLiteral("key"), QStringLiteral("tv-together-couch-%1").arg(seat.leadId)},
            {QStringLiteral("label"), seat.label()}};
    }
    QStringList people;
    for (const models::Participant& p : session.participants) {
        if (!leads.contains(p.user.id))
            people << p.user.name();
    }
    // A session may have no title, or one with an empty name; both fall back to the same word.
    const QString titleName = session.title && !session.title->name.isEmpty()
                                  ? session.title->name
                                  : QStringLiteral("something");
    return {
        {QStringLiteral("invited"), invited},
        {QStringLiteral("lead"), invited ? session.host.name() + QStringLiteral(" invited you")
                                         : QStringLiteral("Watching together")},
        {QStringLiteral("name"), session.displayName()},
        {QStringLiteral("people"), people.join(QStringLiteral(", "))},
        {QStringLiteral("couches"), couches},
        {QStringLiteral("here"),
         watching.size() >= 2 && seats.isEmpty()
             ? QStringLiteral("On the couch here: ") + watching.join(QStringLiteral(", "))
             : QString()},
        {QStringLiteral("poster"),
         session.title && session.title->poster ? *session.title->poster : QString()},
        {QStringLiteral("posterName"), titleName},
        {QStringLiteral("seed"), session.titleId},
        {QStringLiteral("action"),
         invited ? QStringLiteral("Join") : QStringLiteral("Open the lobby")},
    };
}

QVariantMap tvTogetherShown(const std::optional<models::TogetherSession>& session,
                            const std::optional<models::TogetherSession>& invite,
                            const QStringList& watching)
{
    if (session)
        return tvTogetherCard(*session, false, watching);
    if (invite)
        return tvTogetherCard(*invite, true, watching);
    return {};
}

TvTogetherState::TvTogetherState(QObject* parent) : QObject(parent) {}

void TvTogetherState::componentComplete()
{
    auto* registry = reg::Registry::current();
    if (!registry)
        return;
    const auto reread = [this](const auto&, const auto&) { _read(); };
    m_together = registry->listen(togetherProvider, reread);
    m_profiles = registry->listen(profilesProvider, reread);
    // Fills the card at once, without waiting for either provider to change.
    _read();
}

void TvTogetherState::_read()
{
    auto* registry = reg::Registry::current();
    if (!registry)
        return;
    const TogetherState together = registry->read(togetherProvider);
    QStringList watching;
    for (const TvProfile& p : registry->read(profilesProvider).watching())
        watching << p.name();
    // Follows the order in tvTogetherShown: with both a session and an invitation the card is the
    // session's, so no id is kept and open goes to the lobby without joining.
    m_inviteId.reset();
    if (!together.session && together.invite)
        m_inviteId = together.invite->id;
    m_card = tvTogetherShown(together.session, together.invite, watching);
    Q_EMIT changed();
}

void TvTogetherState::open()
{
    if (m_card.isEmpty())
        return;
    detach(_open(m_inviteId.value_or(QString())), kTogetherLog);
}

// The id is taken by value because _read may reset or replace m_inviteId while the join is
// pending.
QCoro::Task<void> TvTogetherState::_open(QString inviteId)
{
    QPointer<TvTogetherState> self(this);
    auto* registry = reg::Registry::current();
    if (!registry)
        co_return;
    if (!inviteId.isEmpty()) {
        try {
            auto joining = registry->holder(togetherProvider).join(inviteId);
            co_await std::move(joining);
        } catch (const std::exception& e) {
            // The lobby opens anyway and shows what the controller holds.
            appLog().warn(kTogetherLog, QStringLiteral("joining a session failed"),
                          Json{{"error", e.what()}});
        }
    }
    // The page may have been destroyed during the join; the lobby is then not pushed over wherever
    // the viewer has gone.
    if (!self)
        co_return;
    if (Router* router = registry->read(routerProvider))
        router->push(QStringLiteral("/together"));
}

void TvTogetherState::notNow()
{
    // Does nothing on a session's card, which has no kept id. The card is not touched here; it
    // follows when the provider's state changes and _read runs.
    auto* registry = reg::Registry::current();
    if (!registry || !m_inviteId)
        return;
    detach(registry->holder(togetherProvider).decline(*m_inviteId), kTogetherLog);
}

} // namespace ombla

#include "moc_tv_together_screen.cpp"
