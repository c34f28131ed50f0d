/*
 * Backs the QML trip screens by turning QVariants into trip models, asking the shared rule
 * functions for rights and texts, and packing the answers into plain maps and lists. The actions
 * read the trips API from the current registry, send a request as a QCoro task and then bump the
 * trips version so that views refetch. Request bodies arrive as JSON text and are parsed just
 * before sending. The pick search keeps its own state: a text change arms a timer, the timer
 * starts a detached search, and the answer counts only while the trimmed text still matches.
 */
#include "ui/travel/trip_screens.h"

#include "account/api_entries.h"
#include "api/admin_error_text.h"
#include "api/ombla_api.h"
#include "core/async.h"
#include "registry/registry.h"
#include "travel/trips_entries.h"
#include "ui/admin/admin_kit.h"

#include <qcoro/qcorosignal.h>

namespace ombla {

namespace {

const QString kTripScreensLog = QStringLiteral("travel");

models::Trip tripOf(const QVariant& v)
{
    return qvariant_cast<models::Trip>(v);
}

// Takes a QDate or anything Qt can turn into a QDateTime, such as a JavaScript date; undefined,
// null and invalid values give nullopt.
std::optional<QDate> dayOf(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    if (v.metaType() == QMetaType::fromType<QDate>()) {
        const QDate d = v.toDate();
        return d.isValid() ? std::optional(d) : std::nullopt;
    }
    const QDateTime t = v.toDateTime();
    if (!t.isValid())
        return std::nullopt;
    // A JavaScript date is an instant, so its day depends on the zone: 22:00 UTC on 30 June is
    // midnight on 1 July at UTC+2. Without toLocalTime the result could be the day before.
    return t.toLocalTime().date();
}

// Keeps a missing id apart from 0: undefined, null or text that is no number gives nullopt, while
// 0 comes back as 0.
std::optional<qint64> idOf(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    bool ok = false;
    const qint64 id = v.toLongLong(&ok);
    return ok ? std::optional(id) : std::nullopt;
}

QString text(const Json& j)
{
    return QString::fromUtf8(json::dump(j));
}

// Text that does not parse becomes an empty object; no error reaches the caller.
Json jsonOf(const QString& body)
{
    return json::parse(body.toUtf8()).value_or(Json::object());
}

std::shared_ptr<TripsApi> api()
{
    auto* r = reg::Registry::current();
    return r ? r->read(tripsApiProvider) : nullptr;
}

void bump()
{
    if (auto* r = reg::Registry::current())
        r->holder(tripsVersionProvider).bump();
}

// A trip call whose answer the views do not read: they refetch.
template <typename F> std::function<QCoro::Task<void>()> call(F f)
{
    // The wrapper is not a coroutine itself, it passes on the task f makes. std::function needs a
    // copyable callable, so f must be copyable too.
    return [f]() -> QCoro::Task<void> { return f(); };
}

// Turns a task that yields a Trip into the void task call() expects. Taken by value, the inner
// task lives in this coroutine's frame until it finishes.
QCoro::Task<void> awaitTrip(QCoro::Task<models::Trip> task)
{
    co_await std::move(task);
}

// Shared path of the actions that need no result. The bump waits for runAdmin to finish, so views
// do not refetch too early; the outcome is not checked, so a failure that runAdmin reports is
// followed by a bump too.
QCoro::Task<void> runThenBump(QPointer<QObject> context, std::function<QCoro::Task<void>()> action,
                              QString done)
{
    auto running = runAdmin(context.data(), std::move(action), std::move(done));
    co_await std::move(running);
    bump();
}

// Bypasses runAdmin: QML gets a map with either id or error and shows the error itself. The bump
// is skipped when the call throws. Without an API the result is an invalid variant that has
// neither key.
QCoro::Task<QVariant> create(std::shared_ptr<TripsApi> trips, Json body)
{
    if (!trips)
        co_return QVariant();
    try {
        auto creating = trips->createTrip(std::move(body));
        const models::Trip trip = co_await std::move(creating);
        bump();
        co_return QVariantMap{{QStringLiteral("id"), trip.id}};
    } catch (...) {
        co_return QVariantMap{{QStringLiteral("error"), adminErrorText(std::current_exception())}};
    }
}

// The result stays false when there is no API or runAdmin reports failure, and the bump runs on
// those paths as well.
QCoro::Task<QVariant> save(QPointer<QObject> context, std::shared_ptr<TripsApi> trips,
                           qint64 tripId, Json body)
{
    bool saved = false;
    if (trips) {
        auto running = runAdmin(context.data(), call([trips, tripId, body]() {
                                    return awaitTrip(trips->patchTrip(tripId, body));
                                }));
        saved = co_await std::move(running);
    }
    bump();
    co_return saved;
}

// The nearest item above the context that hosts the trip dialogs.
QObject* dialogsFor(QQuickItem* context)
{
    // The walk starts at the context itself. An item whose property is missing or holds a null
    // object is passed over, and the search goes on with its parent.
    for (QQuickItem* it = context; it; it = it->parentItem()) {
        const QVariant v = it->property("tripDialogs");
        if (v.isValid() && v.canConvert<QObject*>())
            if (QObject* host = v.value<QObject*>())
                return host;
    }
    return nullptr;
}

void snack(QObject* context, const QString& text)
{
    if (auto* host = AdminSnackHost::of(context))
        host->show(text);
}

// Tries the pick once and, if it is over quota, asks the user and may try once more with a smaller
// file. The item can be destroyed during an await, so context is a QPointer that is checked before
// use.
QCoro::Task<QVariant> pick(QPointer<QQuickItem> context, std::shared_ptr<TripsApi> trips,
                           qint64 tripId, Json body)
{
    if (!trips)
        co_return false;
    // Carries the quota error out of its handler: C++ forbids co_await inside a catch block, so
    // the dialog has to be awaited after it.
    std::optional<OverQuota> full;
    try {
        // body is not moved from here, because the retry builds its smaller version from it.
        auto adding = trips->addItem(tripId, body);
        co_await std::move(adding);
        bump();
        co_return true;
    } catch (const OverQuota& e) {
        full = e;
    } catch (const ApiException&) {
        if (context)
            snack(context.data(), adminErrorText(std::current_exception()));
        co_return false;
    }
    QObject* host = context ? dialogsFor(context.data()) : nullptr;
    if (!host)
        co_return false;
    // The host is the parent, so destroying it destroys the answer too; the QPointer then reads
    // null, which the checks below allow for.
    QPointer<TripDialogAnswer> answer = new TripDialogAnswer(host);
    QMetaObject::invokeMethod(host, "openDoesntFit", Q_ARG(QVariant, doesntFitText(*full)),
                              Q_ARG(QVariant, takeSmallerLabel(*full)),
                              Q_ARG(QVariant, QVariant::fromValue<QObject*>(answer.data())));
    // The dialog may call give() before invokeMethod returns. The signal has then already fired
    // and awaiting it would hang, so given is tested first.
    if (answer && !answer->given)
        co_await qCoro(answer.data(), &TripDialogAnswer::answered);
    const bool take = answer && answer->value;
    // Deferred, since this coroutine may be running from inside the answer's own signal.
    if (answer)
        answer->deleteLater();
    if (!take || !full->smaller())
        co_return false;
    try {
        // There is one retry: if the smaller file fails as well, the error goes to the snack bar
        // and no second dialog opens, even for another OverQuota.
        auto retrying = trips->addItem(tripId, smallerPickBody(body, full->smaller()->mediaFileId));
        co_await std::move(retrying);
        bump();
        co_return true;
    } catch (...) {
        if (context)
            snack(context.data(), adminErrorText(std::current_exception()));
        co_return false;
    }
}

} // namespace

// ---- TripScreens -------------------------------------------------------------

QVariantMap TripScreens::rights(const QVariant& trip, bool admin) const
{
    const models::Trip t = tripOf(trip);
    const TripRights r = tripRights(t.me, t.state, admin);
    // Reading a missing key in QML gives undefined rather than an error, so these keys must match
    // the names the views use.
    return {
        {QStringLiteral("respond"), r.respond},   {QStringLiteral("addPicks"), r.addPicks},
        {QStringLiteral("ownPicks"), r.ownPicks}, {QStringLiteral("removeOthers"), r.removeOthers},
        {QStringLiteral("invite"), r.invite},     {QStringLiteral("changeSpace"), r.changeSpace},
        {QStringLiteral("settings"), r.settings}, {QStringLiteral("deleteTrip"), r.deleteTrip},
        {QStringLiteral("leave"), r.leave},       {QStringLiteral("keepOrClear"), r.keepOrClear},
        {QStringLiteral("planTrip"), r.planTrip}};
}

QString TripScreens::shownName(const QVariant& user) const
{
    return ombla::shownName(qvariant_cast<models::UserRef>(user));
}

// QML numbers are doubles, so counts and ids come in as double and are cut to qint64; whole
// numbers are exact up to 2^53.
QString TripScreens::pickCount(double n) const
{
    return ombla::pickCount(qint64(n));
}

QVariantList TripScreens::memberIds(const QVariant& trip) const
{
    QVariantList out;
    for (const models::TripMember& m : tripOf(trip).members)
        out << m.user.id;
    return out;
}

QVariantList TripScreens::partyShown(const QVariant& trip) const
{
    QVariantList out;
    for (const models::TripMember& m : tripOf(trip).party().mid(0, 6))
        out << QVariant::fromValue(m.user);
    return out;
}

QVariantMap TripScreens::homeCard(const QVariant& trip) const
{
    const HomeCardView v = homeCardView(tripOf(trip));
    return {{QStringLiteral("heading"), v.heading},
            {QStringLiteral("summaryLine"), v.summaryLine},
            {QStringLiteral("stillSending"), v.stillSending.value_or(QString())},
            {QStringLiteral("keptLine"), v.keptLine.value_or(QString())},
            {QStringLiteral("actions"), v.actions}};
}

QVariantList TripScreens::memberRows(const QVariant& trip) const
{
    const models::Trip t = tripOf(trip);
    // Runs parallel to t.members: colours[i] belongs to t.members[i], so both need the same length
    // and order.
    const QList<int> colours = memberColourIndexes(t.members);
    QVariantList out;
    for (qsizetype i = 0; i < t.members.size(); ++i)
        out << QVariantMap{{QStringLiteral("line"), memberLine(t.members[i], t.meter.known)},
                           {QStringLiteral("colourIndex"), colours[i]}};
    return out;
}

QVariantMap TripScreens::pickGroups(const QVariant& trip, double userId) const
{
    const PickGroups g = ombla::pickGroups(tripOf(trip), qint64(userId));
    auto list = [](const QList<models::TripItem>& items) {
        QVariantList out;
        for (const auto& item : items)
            out << QVariant::fromValue(item);
        return out;
    };
    return {{QStringLiteral("family"), list(g.family)},
            {QStringLiteral("mine"), list(g.mine)},
            {QStringLiteral("others"), list(g.others)}};
}

QString TripScreens::datesButton(const QVariant& first, const QVariant& last) const
{
    return tripDatesButton(dayOf(first), dayOf(last));
}

QDate TripScreens::pickerFirstDay() const
{
    return tripPickerFirstDay(QDate::currentDate().year());
}

QDate TripScreens::pickerLastDay() const
{
    return tripPickerLastDay(QDate::currentDate().year());
}

QString TripScreens::planRefusal(const QString& name, const QVariant& first,
                                 const QVariant& last) const
{
    return planTripRefusal(name, dayOf(first), dayOf(last)).value_or(QString());
}

// Does not validate: a missing day reaches planTripBody as a null QDate. planRefusal is the check
// to ask before sending.
QString TripScreens::planBody(const QString& name, const QVariant& first, const QVariant& last,
                              const QVariant& boxId, const QVariantList& memberIds) const
{
    QList<qint64> ids;
    for (const QVariant& id : memberIds)
        ids << id.toLongLong();
    return text(planTripBody(name, dayOf(first).value_or(QDate()), dayOf(last).value_or(QDate()),
                             idOf(boxId), ids));
}

QVariantList TripScreens::pickToggled(const QVariantList& ids, double id, bool on) const
{
    QList<qint64> list;
    for (const QVariant& v : ids)
        list << v.toLongLong();
    QVariantList out;
    for (qint64 v : ombla::pickToggled(list, qint64(id), on))
        out << v;
    return out;
}

QString TripScreens::settingsBody(const QString& name, const QVariant& first, const QVariant& last,
                                  const QVariant& boxId, double familyPct, bool standingPicks) const
{
    return text(tripSettingsBody(name, dayOf(first).value_or(QDate()),
                                 dayOf(last).value_or(QDate()), idOf(boxId), familyPct,
                                 standingPicks));
}

QString TripScreens::familyLine(double familyPct) const
{
    return familyShareLine(familyPct);
}

QString TripScreens::familySizeLine(const QVariant& trip, double familyPct) const
{
    const models::Trip t = tripOf(trip);
    return familyShareSizeLine(t.meter, familyPct, int(t.party().size())).value_or(QString());
}

bool TripScreens::pickForShown(const QVariant& trip) const
{
    return ombla::pickForShown(tripOf(trip).me);
}

bool TripScreens::familyAtFirst(const QVariant& trip) const
{
    return ombla::familyAtFirst(tripOf(trip).me);
}

QString TripScreens::sheetPickBody(const QString& field, double id, bool family,
                                   const QString& source) const
{
    // field names the key that holds the id, so one method serves different kinds of pick.
    Json body = Json::object();
    body[field.toStdString()] = qint64(id);
    body["family"] = family;
    body["source"] = json::str(source);
    return text(body);
}

QVariant TripScreens::resultNote(const QVariant& card) const
{
    const auto note = searchResultNote(qvariant_cast<models::TitleCard>(card));
    return note ? QVariant(*note) : QVariant();
}

QVariantList TripScreens::choices(const QVariant& detail, const QVariant& episode) const
{
    const auto d = qvariant_cast<models::TitleDetail>(detail);
    // Accepts either episode type by exact match, turning a full Episode into an EpisodeLite.
    // Other values, undefined included, leave ep empty, so the title alone decides the choices.
    std::optional<models::EpisodeLite> ep;
    if (episode.metaType() == QMetaType::fromType<models::EpisodeLite>())
        ep = episode.value<models::EpisodeLite>();
    else if (episode.metaType() == QMetaType::fromType<models::Episode>())
        ep = models::EpisodeLite(episode.value<models::Episode>());
    QVariantList out;
    for (const TripChoice& c : addToTripChoices(d.card.kind, d.card.id, ep))
        out << QVariantMap{{QStringLiteral("label"), c.label},
                           {QStringLiteral("body"), text(c.body)}};
    return out;
}

QString TripScreens::entryText(const QString& tripName, const QString& label) const
{
    return addToTripEntry(tripName, label);
}

// ---- TripActions -------------------------------------------------------------

QCoro::QmlTask TripActions::respond(QObject* context, double tripId, bool accept)
{
    auto trips = api();
    const qint64 id = qint64(tripId);
    return runThenBump(
        context, call([trips, id, accept]() { return awaitTrip(trips->respond(id, accept)); }), {});
}

QCoro::QmlTask TripActions::finish(QObject* context, double tripId, bool keep)
{
    auto trips = api();
    const qint64 id = qint64(tripId);
    return runThenBump(context,
                       call([trips, id, keep]() { return awaitTrip(trips->finish(id, keep)); }),
                       keep ? QStringLiteral("Kept on the box for next time.")
                            : QStringLiteral("The box clears it on its next check-in."));
}

QCoro::QmlTask TripActions::removeItem(QObject* context, double tripId, double itemId)
{
    auto trips = api();
    const qint64 id = qint64(tripId);
    const qint64 item = qint64(itemId);
    return runThenBump(
        context, call([trips, id, item]() { return awaitTrip(trips->removeItem(id, item)); }), {});
}

// Leaving is a member removal with userId as the member. removeMember needs no awaitTrip, as there
// is no Trip to discard.
QCoro::QmlTask TripActions::leave(QObject* context, double tripId, double userId)
{
    auto trips = api();
    const qint64 id = qint64(tripId);
    const qint64 user = qint64(userId);
    return runThenBump(context, call([trips, id, user]() { return trips->removeMember(id, user); }),
                       {});
}

QCoro::QmlTask TripActions::deleteTrip(QObject* context, double tripId)
{
    auto trips = api();
    const qint64 id = qint64(tripId);
    return runThenBump(context, call([trips, id]() { return trips->deleteTrip(id); }), {});
}

QCoro::QmlTask TripActions::invite(QObject* context, double tripId, const QVariantList& ids)
{
    auto trips = api();
    const qint64 id = qint64(tripId);
    QList<qint64> users;
    for (const QVariant& v : ids)
        users << v.toLongLong();
    return runThenBump(
        context, call([trips, id, users]() { return awaitTrip(trips->invite(id, users)); }), {});
}

QCoro::QmlTask TripActions::createTrip(const QString& body)
{
    return create(api(), jsonOf(body));
}

QCoro::QmlTask TripActions::saveSettings(QObject* context, double tripId, const QString& body)
{
    return save(context, api(), qint64(tripId), jsonOf(body));
}

QCoro::QmlTask TripActions::addPick(QQuickItem* context, double tripId, const QString& body)
{
    return pick(context, api(), qint64(tripId), jsonOf(body));
}

// ---- TripPickSearch ----------------------------------------------------------

TripPickSearch::TripPickSearch(QObject* parent) : QObject(parent) {}

TripPickSearch::~TripPickSearch() = default;

// Stores the raw text at once and delays only the search, so an answer under way for a different
// query is stale before the wait has run out.
void TripPickSearch::setText(const QString& text)
{
    if (m_closed)
        return;
    m_text = text;
    QPointer<TripPickSearch> self(this);
    m_timer = Timer::singleShot(kDebounceMs, [self]() {
        if (self)
            self->_run();
    });
}

// Final, as nothing sets m_closed back. Cancelling the timer stops a search that has not started;
// the flag makes one that is still awaiting its answer drop it.
void TripPickSearch::close()
{
    m_closed = true;
    m_timer.cancel();
}

void TripPickSearch::_run()
{
    // The later comparison is trimmed as well: a space typed after "ab" keeps its answer valid,
    // while "abc" makes it stale.
    const QString query = m_text.trimmed();
    // Clearing sends no request. A search still under way finds its query unequal to the empty
    // text and cannot refill the list.
    if (query.isEmpty()) {
        m_results.clear();
        Q_EMIT resultsChanged();
        return;
    }
    detach(_search(QPointer<TripPickSearch>(this), query), kTripScreensLog);
}

// Static with a QPointer, because the object can be destroyed while the request is awaited and a
// member coroutine would resume with a dangling this. A missing registry, missing client or failed
// request keeps the old results.
QCoro::Task<void> TripPickSearch::_search(QPointer<TripPickSearch> self, QString query)
{
    auto* r = reg::Registry::current();
    if (!r)
        co_return;
    auto client = r->read(apiProvider);
    if (!client)
        co_return;
    Json answer;
    try {
        auto searching = client->search(query);
        answer = co_await std::move(searching);
    } catch (...) {
        co_return;
    }
    // A later text has its own search: this answer is not for it.
    if (!self || self->m_closed || self->m_text.trimmed() != query)
        co_return;
    QVariantList results;
    const Json& items = json::member(answer, "items");
    // Anything but an array gives an empty list, and entries that are not objects are skipped; the
    // signal goes out either way.
    if (items.is_array())
        for (const Json& item : items)
            if (item.is_object())
                results << QVariant::fromValue(models::TitleCard::fromJson(item));
    self->m_results = results;
    Q_EMIT self->resultsChanged();
}

} // namespace ombla

#include "moc_trip_screens.cpp"
