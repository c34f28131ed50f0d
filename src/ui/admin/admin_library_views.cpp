/*
 * Connects the admin QML pages to the page rules and to the server. The view methods only convert
 * QML values and pass them to the free functions of the rules header. The action methods take the
 * api, refuse when there is none or nothing valid to send, and turn the QML arguments into plain
 * values. They then hand a lambda that starts one small request coroutine to runAdmin. Most writes
 * go through writeThenRefetch, which invalidates the registry entries the write made stale, so the
 * pages read them again; the plain title refresh and the search invalidate nothing.
 */
#include "ui/admin/admin_library_views.h"

#include "admin/admin_entries.h"
#include "ui/admin/admin_kit.h"
#include "ui/admin/admin_library_rules.h"
#include "ui/admin/admin_qml_values.h"

#include <QJSValue>
#include <QLocale>

namespace ombla {

using namespace adminqml;

namespace {

// Does nothing when there is no registry, so a write that finishes without one still reports its
// result.
template <typename P> void invalidateLibraryEntry(const P& provider)
{
    if (auto* r = registry())
        r->invalidate(provider);
}

// A fixed locale keeps month names, day names and AM/PM in English whatever language the system
// uses, to match the English texts around them.
QLocale englishDates()
{
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

} // namespace

// The result tells whether the write succeeded, not whether anything was read again: with
// evenOnFailure set, a failed write refetches and still answers false. The context is held as a
// QPointer, which turns null if the item is destroyed, and refetch takes no context, so it must
// not rely on the page still being there.
QCoro::Task<bool> writeThenRefetch(QPointer<QObject> context,
                                   std::function<QCoro::Task<void>()> action, QString done,
                                   std::function<void()> refetch, bool evenOnFailure)
{
    auto running = runAdmin(context.data(), std::move(action), std::move(done));
    const bool ok = co_await std::move(running);
    // This has to come after the awaited write: invalidating earlier could let a view read the old
    // state again and keep it.
    if (ok || evenOnFailure)
        refetch();
    co_return ok;
}

// The ombla:: prefix is needed here and in the other methods that share a name with a rule: inside
// the class the plain name finds the member itself and hides the free function.
QString LibraryViews::nameWithYear(const QString& name, const QVariant& year) const
{
    return ombla::nameWithYear(name, optionalId(year));
}

QString LibraryViews::fixMatchQuery(const QString& name) const
{
    return ombla::fixMatchQuery(name);
}

QString LibraryViews::foldersTooltip(const QStringList& folders) const
{
    return ombla::foldersTooltip(folders);
}

QString LibraryViews::editorSubtitle(const QVariant& folderPath, const QStringList& folders) const
{
    return ombla::editorSubtitle(optionalText(folderPath), folders);
}

QString LibraryViews::lockedLabel(const QString& field) const
{
    return lockedFieldLabel(field);
}

QString LibraryViews::kindLabel(const QString& kind) const
{
    return scheduleKindLabel(kind);
}

QString LibraryViews::scheduleTitle(const QVariant& entry) const
{
    return scheduleRowTitle(gadgetOf<models::ScheduleEntry>(entry));
}

QString LibraryViews::scheduleSubtitle(const QVariant& entry) const
{
    return scheduleRowSubtitle(gadgetOf<models::ScheduleEntry>(entry));
}

// Converts to local time before formatting, so a UTC date lands on the viewer's own day. 20:05
// local on 3 March gives "Mar 3" and, on a second line, "8:05 PM".
QString LibraryViews::scheduleRowDate(const QDateTime& date) const
{
    return englishDates().toString(date.toLocalTime(), QStringLiteral("MMM d\nh:mm AP"));
}

QString LibraryViews::scheduleDialogDate(const QDateTime& date) const
{
    return englishDates().toString(date.toLocalTime(), QStringLiteral("ddd d MMM yyyy · h:mm AP"));
}

// The clock is converted to local time first because the rule proposes tomorrow at 20:00 as local
// time; a UTC value near midnight could name another day.
QDateTime LibraryViews::proposedStart() const
{
    return proposedScheduleStart(wallNow().toLocalTime());
}

QDateTime LibraryViews::withPickedDay(const QDateTime& current, const QDate& day,
                                      const QVariant& minutes) const
{
    const auto m = optionalId(plainValue(minutes));
    // Splits minutes after midnight into hour and minute: 1230 gives 1230 / 60 = 20 and 1230 % 60
    // = 30, so 20:30. The value must lie in 0 to 1439, since 1440 would ask for hour 24, which is
    // not a valid QTime. Without a number no time is passed, and the rule keeps the current hour
    // and minute.
    const std::optional<QTime> picked =
        m ? std::optional<QTime>(QTime(int(*m / 60), int(*m % 60))) : std::nullopt;
    return ombla::withPickedDay(current.toLocalTime(), day, picked);
}

// The size comes as a double because a QML int has 32 bits and ends near 2.1 billion bytes, less
// than many films. A double holds whole numbers exactly up to 2^53.
QString LibraryViews::fileLine(const QString& quality, double bytes) const
{
    return ombla::fileLine(quality, qint64(bytes));
}

QString LibraryViews::subtitleTitle(const QVariant& subtitle) const
{
    return ombla::subtitleTitle(gadgetOf<models::Subtitle>(subtitle));
}

QString LibraryViews::subtitleOrigin(const QVariant& subtitle) const
{
    return ombla::subtitleOrigin(gadgetOf<models::Subtitle>(subtitle));
}

// Library -----------------------------------------------------------------------------------

namespace {

// The request coroutines take their arguments by value, so the coroutine frame owns them across
// the await. The lambdas that start them are not coroutines themselves: they hand over copies of
// their captures, and the running request does not depend on the lambda staying alive. Keep both
// when adding a call, or a suspended request could read freed memory.
QCoro::Task<void> refreshCall(std::shared_ptr<OmblaApi> a, qint64 id)
{
    auto refreshing = a->adminRefreshTitle(id);
    co_await std::move(refreshing);
}

// The action given to runAdmin returns no value, so the candidates leave through the shared out,
// which is written only once the answer has arrived. If the request throws, out stays as it was.
QCoro::Task<void> searchCall(std::shared_ptr<OmblaApi> a, QString query, QString kind,
                             std::shared_ptr<QVariant> out)
{
    auto searching = a->adminTmdbSearch(query, kind);
    const Json answer = co_await std::move(searching);
    *out = variantList(tmdbCandidates(answer));
}

// Keeps a search without hits apart from a failed one: the first answers an empty list, the second
// an invalid QVariant, which the page sees as undefined. The variant is shared between this frame
// and the request, so either may end first.
QCoro::Task<QVariant> searchThenAnswer(QPointer<QObject> context, std::shared_ptr<OmblaApi> a,
                                       QString query, QString kind)
{
    auto out = std::make_shared<QVariant>();
    auto running = runAdmin(context.data(),
                            [a, query, kind, out]() { return searchCall(a, query, kind, out); });
    const bool ok = co_await std::move(running);
    co_return ok ? *out : QVariant();
}

QCoro::Task<void> matchCall(std::shared_ptr<OmblaApi> a, qint64 titleId, qint64 tmdbId)
{
    auto matching = a->adminMatchTitle(titleId, tmdbId);
    co_await std::move(matching);
}

QCoro::Task<bool> matchThenRefresh(QPointer<QObject> context, std::shared_ptr<OmblaApi> a,
                                   qint64 titleId, models::TmdbCandidate candidate)
{
    // Only the id goes into the request's lambda; the rest of the candidate is needed just for the
    // name in the message.
    const qint64 tmdbId = candidate.tmdbId;
    return writeThenRefetch(
        context, [a, titleId, tmdbId]() { return matchCall(a, titleId, tmdbId); },
        QStringLiteral("Matched to ") + candidate.name,
        []() {
            // Both filters: a title leaves "unmatched" and changes in "all".
            invalidateLibraryEntry(adminTitlesProvider(QStringLiteral("unmatched")));
            invalidateLibraryEntry(adminTitlesProvider(QStringLiteral("all")));
        });
}

// Shared by the editor's writes: on success only this title's detail is invalidated, and a failure
// leaves the loaded one in place.
QCoro::Task<bool> titleWrite(QPointer<QObject> context, qint64 titleId,
                             std::function<QCoro::Task<void>()> action, QString done)
{
    return writeThenRefetch(context, std::move(action), std::move(done), [titleId]() {
        invalidateLibraryEntry(adminTitleDetailProvider(titleId));
    });
}

QCoro::Task<void> patchCall(std::shared_ptr<OmblaApi> a, qint64 titleId, Json changes)
{
    auto patching = a->adminPatchTitle(titleId, std::move(changes));
    co_await std::move(patching);
}

// The call takes a list of fields, so the single field is wrapped in a list of one.
QCoro::Task<void> unlockCall(std::shared_ptr<OmblaApi> a, qint64 titleId, QString field)
{
    auto unlocking = a->adminUnlockTitle(titleId, {field});
    co_await std::move(unlocking);
}

} // namespace

// Calls runAdmin directly instead of titleWrite, so no view is read again afterwards.
// refreshEditor sends the same request but also invalidates the title's detail.
QCoro::QmlTask LibraryActions::refreshTitle(QObject* context, double titleId, const QString& name)
{
    auto a = api();
    if (!a)
        return refused();
    // QML passes ids as doubles. They are converted once here, before the lambda captures them, so
    // the request works with whole numbers.
    const qint64 id = qint64(titleId);
    return asVariant(runAdmin(
        context, [a, id]() { return refreshCall(a, id); }, QStringLiteral("Refreshing ") + name));
}

QCoro::QmlTask LibraryActions::tmdbSearch(QObject* context, const QString& query,
                                          const QString& kind)
{
    auto a = api();
    if (!a)
        return refused();
    // The query is trimmed at both ends, and an empty kind searches for movies.
    return searchThenAnswer(context, a, query.trimmed(),
                            kind.isEmpty() ? QStringLiteral("movie") : kind);
}

QCoro::QmlTask LibraryActions::match(QObject* context, double titleId, const QVariant& candidate)
{
    auto a = api();
    if (!a)
        return refused();
    return asVariant(
        matchThenRefresh(context, a, qint64(titleId), gadgetOf<models::TmdbCandidate>(candidate)));
}

QCoro::QmlTask LibraryActions::refreshEditor(QObject* context, double titleId)
{
    auto a = api();
    if (!a)
        return refused();
    const qint64 id = qint64(titleId);
    return asVariant(titleWrite(
        context, id, [a, id]() { return refreshCall(a, id); },
        QStringLiteral("Refreshed. Locked fields were kept.")));
}

// The changes are worked out against the title as the page loaded it, and the id comes from that
// same detail, so the two cannot belong to different titles.
QCoro::QmlTask LibraryActions::saveDetails(QObject* context, const QVariant& detail,
                                           const QString& name, const QString& year,
                                           const QString& tagline, const QString& overview)
{
    auto a = api();
    const auto d = gadgetOf<models::AdminTitleDetail>(detail);
    Json changes = titleChanges(d.detail, name, year, tagline, overview);
    // An unchanged form ends here, so no empty patch is sent and no "Saved" message appears.
    if (!a || changes.empty())
        return refused();
    const qint64 id = d.detail.id();
    return asVariant(titleWrite(
        context, id, [a, id, changes]() { return patchCall(a, id, changes); },
        QStringLiteral("Saved. Those fields are locked now.")));
}

QCoro::QmlTask LibraryActions::unlock(QObject* context, double titleId, const QString& field)
{
    auto a = api();
    if (!a)
        return refused();
    const qint64 id = qint64(titleId);
    // The message uses the label rather than the raw field name: "content_rating" reads "Rating
    // unlocked: the next refresh updates it."
    return asVariant(titleWrite(
        context, id, [a, id, field]() { return unlockCall(a, id, field); },
        lockedFieldLabel(field) + QStringLiteral(" unlocked: the next refresh updates it.")));
}

// Collections -------------------------------------------------------------------------------

QCoro::Task<models::TitleCard> loadCollectionCard(reg::Ref ref, qint64 titleId)
{
    const auto a = ref.read(apiProvider);
    auto call = a->title(titleId);
    const Json answer = co_await std::move(call);
    co_return models::TitleCard::fromJson(answer);
}

// Keyed by title id. A const at namespace scope would be private to this file; the extern
// declaration in the header is what lets other files link to it.
const reg::AsyncFamily<models::TitleCard, qint64>
    collectionCardProvider("collectionCardProvider", loadCollectionCard,
                           reg::Lifetime::AutoDispose);

namespace {

QCoro::Task<void> createCollectionCall(std::shared_ptr<OmblaApi> a, QString name, QString note)
{
    auto creating = a->adminCreateCollection(name, note);
    co_await std::move(creating);
}

QCoro::Task<void> updateCollectionCall(std::shared_ptr<OmblaApi> a, qint64 id, Json fields)
{
    auto updating = a->adminUpdateCollection(id, std::move(fields));
    co_await std::move(updating);
}

QCoro::Task<void> deleteCollectionCall(std::shared_ptr<OmblaApi> a, qint64 id)
{
    auto deleting = a->adminDeleteCollection(id);
    co_await std::move(deleting);
}

QCoro::Task<void> setItemsCall(std::shared_ptr<OmblaApi> a, qint64 id, QList<qint64> ids)
{
    auto setting = a->adminSetCollectionItems(id, std::move(ids));
    co_await std::move(setting);
}

// One request after the other, each awaited: a failure stops the walk.
QCoro::Task<void> sortWalk(std::shared_ptr<OmblaApi> a, QList<std::pair<qint64, qint64>> writes)
{
    // The list is a by-value parameter, so it lives in the coroutine frame and the references
    // taken here stay valid while each request is awaited.
    for (const auto& [id, sort] : writes) {
        // Sends the sort alone, so the collection's name and note are not part of the write.
        auto updating = a->adminUpdateCollection(id, Json{{"sort", sort}});
        co_await std::move(updating);
    }
}

// The message is empty, so success brings no text of its own. Pass true for rereadOnFailure when
// the action makes several requests, as the sort walk does; a single request can pass false.
QCoro::Task<bool> collectionsWrite(QPointer<QObject> context,
                                   std::function<QCoro::Task<void>()> action, bool rereadOnFailure)
{
    // A walk that stopped part way has changed some sorts already: read
    // the order the server holds now rather than keep showing the old one.
    return writeThenRefetch(
        context, std::move(action), QString(),
        []() { invalidateLibraryEntry(adminCollectionsProvider); }, rereadOnFailure);
}

} // namespace

QCoro::QmlTask LibraryActions::createCollection(QObject* context, const QString& name,
                                                const QString& note)
{
    auto a = api();
    if (!a)
        return refused();
    return asVariant(collectionsWrite(
        context, [a, name, note]() { return createCollectionCall(a, name, note); }, false));
}

QCoro::QmlTask LibraryActions::renameCollection(QObject* context, double id, const QString& name,
                                                const QString& note)
{
    auto a = api();
    if (!a)
        return refused();
    const qint64 cid = qint64(id);
    // Both fields are sent whether or not they changed, so the caller must pass the current note
    // even when only the name is edited. An empty note goes out as empty text.
    Json fields{{"name", name.toStdString()}, {"note", note.toStdString()}};
    return asVariant(collectionsWrite(
        context, [a, cid, fields]() { return updateCollectionCall(a, cid, fields); }, false));
}

QCoro::QmlTask LibraryActions::deleteCollection(QObject* context, double id)
{
    auto a = api();
    if (!a)
        return refused();
    const qint64 cid = qint64(id);
    return asVariant(collectionsWrite(
        context, [a, cid]() { return deleteCollectionCall(a, cid); }, false));
}

// Expects the full list in the order shown, because the new sorts are positions in it. If A, B and
// C already have sorts that match their places, moving index 2 by -1 gives A, C, B: A still
// matches, so only C and B are written.
QCoro::QmlTask LibraryActions::moveCollection(QObject* context, const QVariant& collections,
                                              int index, int delta)
{
    auto a = api();
    const auto moved = movedCollections(listOf<models::Collection>(collections), index, delta);
    // A move past either end gives no order and is refused before any request.
    if (!a || !moved)
        return refused();
    auto writes = sortWrites(*moved);
    return asVariant(collectionsWrite(
        context, [a, writes]() { return sortWalk(a, writes); }, true));
}

// Sends the collection's whole new item list rather than the single change, so it builds on the
// items the page last read. "remove" and "left" use the index and ignore titleId; "add" does the
// reverse.
QCoro::QmlTask LibraryActions::editItems(QObject* context, const QVariant& collection,
                                         const QString& how, int index, double titleId)
{
    auto a = api();
    const auto c = gadgetOf<models::Collection>(collection);
    // Stays empty for an unknown word in how, and for "add" with an id the collection already
    // holds; both are then refused without a request.
    std::optional<QList<qint64>> ids;
    if (how == u"remove")
        ids = itemsWithout(c.titleIds, index);
    else if (how == u"left")
        ids = itemsMovedLeft(c.titleIds, index);
    else if (how == u"add")
        ids = itemsWith(c.titleIds, qint64(titleId));
    if (!a || !ids)
        return refused();
    const qint64 cid = c.id;
    return asVariant(collectionsWrite(
        context, [a, cid, list = *ids]() { return setItemsCall(a, cid, list); }, false));
}

// Schedule ----------------------------------------------------------------------------------

namespace {

// The presence of an id decides between update and create, so the body must have been built for
// the same case.
QCoro::Task<void> saveScheduleCall(std::shared_ptr<OmblaApi> a, std::optional<qint64> id, Json body)
{
    if (id) {
        auto updating = a->adminUpdateSchedule(*id, std::move(body));
        co_await std::move(updating);
    } else {
        auto creating = a->adminCreateSchedule(std::move(body));
        co_await std::move(creating);
    }
}

QCoro::Task<void> deleteScheduleCall(std::shared_ptr<OmblaApi> a, qint64 id)
{
    auto deleting = a->adminDeleteSchedule(id);
    co_await std::move(deleting);
}

// The schedule is invalidated only on success. Create, update and delete each make one request, so
// there is no half-finished state to show.
QCoro::Task<bool> scheduleWrite(QPointer<QObject> context,
                                std::function<QCoro::Task<void>()> action, QString done)
{
    return writeThenRefetch(context, std::move(action), std::move(done),
                            []() { invalidateLibraryEntry(adminScheduleProvider); });
}

} // namespace

QCoro::QmlTask LibraryActions::saveSchedule(QObject* context, const QVariant& entry,
                                            const QVariant& draft)
{
    auto a = api();
    if (!a)
        return refused();
    // Keys missing from the draft do not fail: they become empty text, an invalid date, no title
    // or false.
    const QVariantMap d = plainValue(draft).toMap();
    ScheduleDraft s;
    s.kind = d.value(QStringLiteral("kind")).toString();
    s.date = d.value(QStringLiteral("date")).toDateTime();
    s.titleId = optionalId(d.value(QStringLiteral("titleId")));
    s.name = d.value(QStringLiteral("name")).toString();
    s.note = d.value(QStringLiteral("note")).toString();
    s.autoQueue = d.value(QStringLiteral("autoQueue")).toBool();
    const QVariant e = plainValue(entry);
    std::optional<models::ScheduleEntry> old;
    // The type is checked first because QVariant::value gives a default-constructed entry for a
    // type it cannot convert. Without the check an undefined entry would count as an existing one
    // and be sent as an update.
    if (e.metaType() == QMetaType::fromType<models::ScheduleEntry>())
        old = e.value<models::ScheduleEntry>();
    Json body = scheduleBody(s, old);
    // The id comes from the same old entry the body was compared with. That keeps a body of only
    // the changed keys with the update, and a full body with the create.
    const std::optional<qint64> id = old ? std::optional<qint64>(old->id) : std::nullopt;
    return asVariant(scheduleWrite(
        context, [a, id, body]() { return saveScheduleCall(a, id, body); },
        old ? QStringLiteral("Saved.") : QStringLiteral("Added to Coming Up.")));
}

QCoro::QmlTask LibraryActions::deleteSchedule(QObject* context, double id)
{
    auto a = api();
    if (!a)
        return refused();
    const qint64 eid = qint64(id);
    // The message is empty, unlike those for saving: a successful delete shows through the
    // schedule being read again.
    return asVariant(scheduleWrite(
        context, [a, eid]() { return deleteScheduleCall(a, eid); }, QString()));
}

} // namespace ombla
