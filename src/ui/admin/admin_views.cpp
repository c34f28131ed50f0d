/*
 * Words the admin pages' models for QML and carries out their scan, request and device writes.
 * AdminViews keeps no state: its methods pass unpacked values to rule functions, adding the
 * current time where an age is worded. AdminActions checks for an API and then hands a server call
 * to runAdmin; scans, request answers and revocations afterwards invalidate the registry entries
 * they affect. TitlePicker and FilePicker do keep state: their static coroutines wait for the
 * server, check that the picker still exists, and only then store the answer and emit changed.
 */
#include "ui/admin/admin_views.h"

#include "account/api_entries.h"
#include "admin/admin_entries.h"
#include "api/admin_error_text.h"
#include "core/async.h"
#include "core/scheduler.h"
#include "services/catalog_entries.h"
#include "services/requests_entry.h"
#include "ui/admin/admin_device_rules.h"
#include "ui/admin/admin_kit.h"
#include "ui/admin/admin_overview_rules.h"
#include "ui/admin/admin_qml_values.h"

#include <QJSValue>

namespace ombla {

using namespace adminqml;

namespace {

// Runs the given steps in the order listed, against one registry looked up once. The steps are
// plain functions of one signature, so a caller can name several in braces. Without a registry
// none of them runs.
void invalidateAll(std::initializer_list<void (*)(reg::Registry&)> steps)
{
    if (auto* r = registry())
        for (auto step : steps)
            step(*r);
}

void invalidateOverview(reg::Registry& r)
{
    r.invalidate(adminOverviewProvider);
}
void invalidateHealth(reg::Registry& r)
{
    r.invalidate(adminLibraryHealthProvider);
}
void invalidateChecklist(reg::Registry& r)
{
    r.invalidate(adminChecklistProvider);
}
void invalidateDevices(reg::Registry& r)
{
    r.invalidate(adminDevicesProvider);
}
void invalidateVersions(reg::Registry& r)
{
    r.invalidate(adminVersionsJsonProvider);
}
void invalidateRequests(reg::Registry& r)
{
    r.invalidate(requestsProvider);
}

QCoro::Task<void> scanCall(std::shared_ptr<OmblaApi> a, bool accept)
{
    auto starting = a->adminStartScan(accept);
    co_await std::move(starting);
}

// The kind decides two separate things. Only "accept" sends the accept flag and gets the removal
// wording; only "overview" also refreshes the checklist. So "rescan" sends accept = false and
// refreshes health and overview, as does any kind not named here.
QCoro::Task<bool> scanThenRefresh(QPointer<QObject> context, std::shared_ptr<OmblaApi> a,
                                  QString kind)
{
    const bool accept = kind == u"accept";
    const QString done = accept ? QStringLiteral("Rescanning and removing what is gone…")
                                : QStringLiteral("Scanning the library…");
    // The raw pointer is taken before the coroutine first suspends; after the wait below the
    // context is not touched again, so the item may be gone by then.
    auto running = runAdmin(
        context.data(), [a, accept]() { return scanCall(a, accept); }, done);
    const bool ok = co_await std::move(running);
    // A failed scan start leaves the entries as they were, since nothing new was set going on the
    // server.
    if (ok) {
        if (kind == u"overview")
            invalidateAll({invalidateOverview, invalidateChecklist, invalidateHealth});
        else
            invalidateAll({invalidateHealth, invalidateOverview});
    }
    co_return ok;
}

QCoro::Task<void> approveCall(std::shared_ptr<OmblaApi> a, qint64 id)
{
    auto approving = a->adminApproveRequest(id);
    co_await std::move(approving);
}
QCoro::Task<void> declineCall(std::shared_ptr<OmblaApi> a, qint64 id, QString note)
{
    // The coroutine owns its copy of the note, so it can be moved into the request.
    auto declining = a->adminDeclineRequest(id, std::move(note));
    co_await std::move(declining);
}
QCoro::Task<void> retryCall(std::shared_ptr<OmblaApi> a, qint64 id)
{
    auto retrying = a->adminRetryRequest(id);
    co_await std::move(retrying);
}

// A request answer re-reads the shared list whatever came of it, so the
// page shows what the server holds.
QCoro::Task<bool> answerThenRefresh(QPointer<QObject> context,
                                    std::function<QCoro::Task<void>()> action, QString done)
{
    auto running = runAdmin(context.data(), std::move(action), std::move(done));
    const bool ok = co_await std::move(running);
    // Not guarded by ok, unlike the scan and revoke paths. An approval the server turns down still
    // refreshes the list, while the caller gets false.
    invalidateAll({invalidateRequests});
    co_return ok;
}

QCoro::Task<void> revokeCall(std::shared_ptr<OmblaApi> a, qint64 id, bool purge)
{
    auto revoking = a->adminRevokeDevice(id, purge);
    co_await std::move(revoking);
}

// The device list is read again only after a successful revocation. The purge flag goes to the
// server unchanged and has no effect on what is refreshed.
QCoro::Task<bool> revokeThenRefresh(QPointer<QObject> context, std::shared_ptr<OmblaApi> a,
                                    qint64 id, bool purge)
{
    auto running = runAdmin(context.data(), [a, id, purge]() { return revokeCall(a, id, purge); });
    const bool ok = co_await std::move(running);
    if (ok)
        invalidateAll({invalidateDevices});
    co_return ok;
}

QCoro::Task<void> pushCall(std::shared_ptr<OmblaApi> a, qint64 id, QList<qint64> ids)
{
    auto pushing = a->adminPushQueue(id, std::move(ids));
    co_await std::move(pushing);
}

} // namespace

// ---- AdminViews ------------------------------------------------------------

QString AdminViews::overviewSubtitle(const QVariant& overview, const QVariant& healthVersion) const
{
    // QVariant::value gives a default-constructed model when the variant holds no such type, so a
    // page that has no data yet gets the wording for an empty model rather than an error. The
    // other value<> calls in these views rely on the same behaviour.
    return ombla::overviewSubtitle(overview.value<models::AdminOverview>().version,
                                   optionalText(healthVersion));
}

QVariantList AdminViews::overviewTiles(const QVariant& overview) const
{
    QVariantList out;
    for (const auto& t : ombla::overviewTiles(overview.value<models::AdminOverview>()))
        out << QVariantMap{{QStringLiteral("label"), t.label}, {QStringLiteral("value"), t.value}};
    return out;
}

QString AdminViews::scanLine(const QVariant& scan) const
{
    // The clock is read here and passed in, so the rule function gets its time from the caller.
    return ombla::scanLine(scan.value<models::ScanStatus>(), wallNow());
}

QString AdminViews::downloadTitle(const QVariant& download) const
{
    return overviewDownloadTitle(download.value<models::AdminDownload>());
}

QString AdminViews::downloadTail(const QVariant& download) const
{
    return overviewDownloadTail(download.value<models::AdminDownload>());
}

QStringList AdminViews::nowPlaying(const QVariant& overview) const
{
    return nowPlayingLines(overview.value<models::AdminOverview>());
}

QString AdminViews::devicesTitle(const QVariant& overview) const
{
    return overviewDevicesTitle(overview.value<models::AdminOverview>());
}

QVariantList AdminViews::listedDevices(const QVariant& overview) const
{
    QList<models::DeviceSummary> kept;
    for (const auto& d : overview.value<models::AdminOverview>().devices)
        if (!d.removed)
            kept << d;
    return variantList(kept);
}

// An item without an action gives an empty QVariant, which QML sees as undefined and can test
// before drawing a button.
QVariant AdminViews::checklistAction(const QString& itemId) const
{
    const auto a = ombla::checklistAction(itemId);
    if (!a)
        return {};
    return QVariantMap{{QStringLiteral("label"), a->label}, {QStringLiteral("action"), a->action}};
}

bool AdminViews::checklistShown(const QVariant& checklist) const
{
    // Uses optionalOf rather than value<>, so a checklist that is absent reaches the rule as
    // absent and not as a default-constructed one.
    return ombla::checklistShown(optionalOf<models::SetupChecklist>(checklist));
}

bool AdminViews::healthShown(const QVariant& health) const
{
    const auto h = optionalOf<models::LibraryHealth>(health);
    // The test for presence comes first: without health data the card stays hidden and
    // needsAttention is not called.
    return h && h->needsAttention();
}

QString AdminViews::healthTitle(const QVariant& health) const
{
    return shareHealthTitle(health.value<models::LibraryHealth>());
}

QString AdminViews::healthSummary(const QVariant& health) const
{
    return shareHealthSummary(health.value<models::LibraryHealth>(), wallNow());
}

QString AdminViews::acceptMessage(double held) const
{
    return acceptRemovalsMessage(qint64(held));
}

bool AdminViews::diskLow(const QVariant& device) const
{
    return deviceDiskLow(device.value<models::DeviceSummary>());
}

QString AdminViews::freeText(const QVariant& device) const
{
    return deviceFreeText(device.value<models::DeviceSummary>());
}

QString AdminViews::platformLabel(const QString& platform) const
{
    return ombla::platformLabel(platform);
}

QVariantMap AdminViews::splitDevices(const QVariant& devices) const
{
    QList<models::DeviceSummary> in;
    QList<models::DeviceSummary> out;
    // Each device lands in exactly one list, and appending keeps the incoming order. With A, B
    // (removed) and C, signedIn is A, C and signedOut is B.
    for (const auto& d : listOf<models::DeviceSummary>(devices))
        (d.removed ? out : in) << d;
    return {{QStringLiteral("signedIn"), variantList(in)},
            {QStringLiteral("signedOut"), variantList(out)}};
}

// Expects the signedIn list made by splitDevices. It does not filter removed devices itself, so
// passing the full list would put them in the rows too.
QVariantList AdminViews::deviceRows(const QVariantList& signedIn) const
{
    QVariantList out;
    for (const auto& row : groupDevices(listOf<models::DeviceSummary>(signedIn)))
        out << QVariantMap{{QStringLiteral("groupUid"), row.groupUid},
                           {QStringLiteral("devices"), variantList(row.devices)}};
    return out;
}

QString AdminViews::tileTitle(const QVariant& device) const
{
    return deviceTileTitle(device.value<models::DeviceSummary>());
}

QString AdminViews::tileSubtitle(const QVariant& device) const
{
    return deviceTileSubtitle(device.value<models::DeviceSummary>(), wallNow());
}

QString AdminViews::tvGroupSubtitle(const QVariantList& members) const
{
    return ombla::tvGroupSubtitle(listOf<models::DeviceSummary>(members));
}

QString AdminViews::detailLine(const QVariant& device) const
{
    return deviceDetailLine(device.value<models::DeviceSummary>());
}

QString AdminViews::connectionFact(const QVariant& detail) const
{
    return ombla::connectionFact(detail.value<models::DeviceDetail>());
}

QString AdminViews::diskFact(const QVariant& device) const
{
    return ombla::diskFact(device.value<models::DeviceSummary>());
}

QString AdminViews::lastSeenFact(const QVariant& device) const
{
    return ombla::lastSeenFact(device.value<models::DeviceSummary>(), wallNow());
}

QVariantList AdminViews::recentEvents(const QVariant& detail) const
{
    constexpr qsizetype kShown = 40;
    // Read once before the loop, so every row's age is measured from the same moment.
    const QDateTime now = wallNow();
    QVariantList out;
    // mid shortens safely: with 12 events it returns all 12, and with 100 it returns the first 40.
    for (const auto& e : detail.value<models::DeviceDetail>().events.mid(0, kShown))
        out << QVariantMap{{QStringLiteral("text"), deviceEventText(e)},
                           {QStringLiteral("ago"), agoLabel(e.at, now)}};
    return out;
}

QString AdminViews::detailDownloadTitle(const QVariant& download) const
{
    return ombla::downloadTitle(download.value<models::AdminDownload>());
}

QString AdminViews::detailDownloadStatus(const QVariant& download) const
{
    return deviceDownloadStatus(download.value<models::AdminDownload>());
}

QString AdminViews::oldAppsText(const QVariant& summary) const
{
    return ombla::oldAppsText(summary.value<models::OldAppsSummary>());
}

QString AdminViews::versionLabel(const QVariant& group) const
{
    return ombla::versionLabel(group.value<models::VersionDevices>());
}

QString AdminViews::versionDeviceLine(const QVariant& device) const
{
    return ombla::versionDeviceLine(device.value<models::VersionDevice>(), wallNow());
}

QString AdminViews::versionDevicesLine(const QVariant& group) const
{
    return ombla::versionDevicesLine(group.value<models::VersionDevices>());
}

QVariantMap AdminViews::splitRequests(const QVariant& requests) const
{
    const auto lists = splitAdminRequests(listOf<models::MediaRequest>(requests));
    return {{QStringLiteral("pending"), variantList(lists.pending)},
            {QStringLiteral("recent"), variantList(lists.recent)}};
}

QString AdminViews::requestsSubtitle(int pending) const
{
    return adminRequestsSubtitle(pending);
}

QString AdminViews::requestTitle(const QVariant& request) const
{
    return adminRequestTitle(request.value<models::MediaRequest>());
}

QString AdminViews::requestAsked(const QVariant& request) const
{
    return adminRequestAsked(request.value<models::MediaRequest>());
}

QString AdminViews::requestRecentLine(const QVariant& request) const
{
    return adminRequestRecentLine(request.value<models::MediaRequest>());
}

QString AdminViews::titleMeta(const QVariant& card) const
{
    return titlePickerMeta(card.value<models::TitleCard>());
}

// ---- AdminActions ----------------------------------------------------------

QCoro::QmlTask AdminActions::scan(QObject* context, const QString& kind)
{
    auto a = api();
    if (!a)
        return refused();
    // The kind is passed on unchecked; scanThenRefresh gives it its meaning.
    return asVariant(scanThenRefresh(context, a, kind));
}

QCoro::QmlTask AdminActions::approveRequest(QObject* context, double id, const QString& name)
{
    auto a = api();
    if (!a)
        return refused();
    const qint64 rid = qint64(id);
    // The lambda holds its own shared pointer and id, because runAdmin calls it after this method
    // has handed over control. The name is used only in the success sentence.
    return asVariant(answerThenRefresh(
        context, [a, rid]() { return approveCall(a, rid); }, QStringLiteral("Approved ") + name));
}

QCoro::QmlTask AdminActions::declineRequest(QObject* context, double id, const QString& name,
                                            const QString& note)
{
    auto a = api();
    if (!a)
        return refused();
    const qint64 rid = qint64(id);
    return asVariant(answerThenRefresh(
        context, [a, rid, note]() { return declineCall(a, rid, note); },
        QStringLiteral("Declined ") + name));
}

QCoro::QmlTask AdminActions::retryRequest(QObject* context, double id, const QString& name)
{
    auto a = api();
    if (!a)
        return refused();
    const qint64 rid = qint64(id);
    return asVariant(answerThenRefresh(
        context, [a, rid]() { return retryCall(a, rid); },
        QStringLiteral("Trying %1 again").arg(name)));
}

// Ids come in as double, QML's number type, and are cast back to qint64 before they reach the
// server call, as in the other actions here.
QCoro::QmlTask AdminActions::revokeDevice(QObject* context, double id, bool purge)
{
    auto a = api();
    if (!a)
        return refused();
    return asVariant(revokeThenRefresh(context, a, qint64(id), purge));
}

QCoro::QmlTask AdminActions::pushQueue(QObject* context, double deviceId,
                                       const QVariantList& mediaFileIds, const QString& titleName,
                                       const QString& deviceName)
{
    auto a = api();
    // An empty file list is refused in the same way as a missing API, so no request without files
    // is sent.
    if (!a || mediaFileIds.isEmpty())
        return refused();
    QList<qint64> ids;
    // QML hands over a list of untyped values, so each one is converted to the 64-bit id the API
    // takes.
    for (const QVariant& v : mediaFileIds)
        ids << v.toLongLong();
    const qint64 did = qint64(deviceId);
    // Goes to runAdmin directly, with no refresh step after it: no registry entry is invalidated
    // when a push succeeds.
    return asVariant(runAdmin(
        context, [a, did, ids]() { return pushCall(a, did, ids); },
        titleName + QStringLiteral(" will download on ") + deviceName +
            QStringLiteral(" the next time it checks in.")));
}

// An unknown name matches no branch and is ignored silently. "requests" is accepted as well, and a
// new name needs both a branch here and an invalidate function above.
void AdminActions::invalidate(const QString& what) const
{
    if (what == u"overview")
        invalidateAll({invalidateOverview});
    else if (what == u"health")
        invalidateAll({invalidateHealth});
    else if (what == u"checklist")
        invalidateAll({invalidateChecklist});
    else if (what == u"devices")
        invalidateAll({invalidateDevices});
    else if (what == u"versions")
        invalidateAll({invalidateVersions});
    else if (what == u"requests")
        invalidateAll({invalidateRequests});
}

// ---- pickers ---------------------------------------------------------------

void TitlePicker::search(const QString& query)
{
    // A blank query returns before the generation moves on, so a search already under way stays
    // current and the results shown remain.
    const QString q = query.trimmed();
    if (q.isEmpty())
        return;
    // Raising the number is what retires earlier searches. Typing "al" starts generation 1 and
    // "alien" generation 2; when the answer to "al" arrives late, it finds m_generation at 2 and
    // is dropped.
    detach(run(QPointer<TitlePicker>(this), ++m_generation, q), QStringLiteral("admin"));
}

// Static, with a guarded pointer in place of this, because the picker can be destroyed while the
// search is waiting. Members may be touched only after self has been checked.
QCoro::Task<void> TitlePicker::run(QPointer<TitlePicker> self, quint64 generation, QString query)
{
    auto* r = registry();
    // Without a registry the search ends quietly: results and error keep their values and no
    // signal is sent.
    if (!r)
        co_return;
    auto catalog = r->read(catalogProvider);
    try {
        auto searching = catalog->search(query);
        const QList<models::TitleCard> cards = co_await std::move(searching);
        // Must come after the wait and before any member is written. The null test has to stand
        // first, since reading the generation needs a live picker.
        if (!self || self->m_generation != generation)
            co_return;
        self->m_results = variantList(cards);
        // A success clears the sentence left by an earlier failure, which would otherwise stay
        // beside fresh results.
        self->m_error.clear();
    } catch (...) {
        // A late failure is dropped like a late answer, so an outdated search cannot put its error
        // over the current one. For the current search only the error is set and the old results
        // stay.
        if (!self || self->m_generation != generation)
            co_return;
        self->m_error = adminErrorText(std::current_exception());
    }
    // Reached only with a live picker and the latest generation, since both paths above return
    // otherwise. One signal covers results and error together.
    Q_EMIT self->changed();
}

// Only stores the card; the files are not read until load() is called. The signal is sent on every
// assignment, even for an equal card.
void FilePicker::setCard(const QVariant& card)
{
    m_card = card;
    Q_EMIT cardChanged();
}

// Builds a fresh list on each read, in the order the selection keeps its ids, so QML cannot change
// the selection through it.
QVariantList FilePicker::selected() const
{
    QVariantList out;
    for (qint64 id : m_selection.ids())
        out << id;
    return out;
}

// The title id is taken from the card at this moment, so the card must be set first. Changing the
// card later does not redirect a load already running.
void FilePicker::load()
{
    detach(run(QPointer<FilePicker>(this), m_card.value<models::TitleCard>().id),
           QStringLiteral("admin"));
}

// Rows are untouched by a tick, yet changed also notifies them, because rows, error and selected
// share that one signal.
void FilePicker::setTicked(double id, bool on)
{
    m_selection.set(qint64(id), on);
    Q_EMIT changed();
}

QCoro::Task<void> FilePicker::run(QPointer<FilePicker> self, qint64 titleId)
{
    auto a = api();
    // With no API the load ends without a signal, so on a new picker rows stays undefined, the
    // same as while loading.
    if (!a)
        co_return;
    try {
        auto reading = a->title(titleId);
        const Json answer = co_await std::move(reading);
        // Parsing sits inside the try, so an exception thrown by it ends as the error sentence,
        // just like a failed request.
        const auto detail = models::TitleDetail::fromJson(answer);
        if (!self)
            co_return;
        // The rows are built in a local list and stored in one step, so an exception on the way
        // leaves the old value. A title without files gives an empty list, which QML can tell
        // apart from the undefined of loading.
        QVariantList rows;
        for (const auto& f : models::labelledFiles(detail))
            rows << QVariantMap{{QStringLiteral("id"), f.file.id},
                                {QStringLiteral("label"), f.label}};
        self->m_rows = rows;
        // Ticked before the signal goes out, so the view first sees the rows with the primary file
        // already chosen. A title without a primary file gets no tick from here.
        if (const auto primary = detail.primaryFile())
            self->m_selection.set(primary->id, true);
    } catch (...) {
        if (!self)
            co_return;
        // Only the error changes here; rows already stored, if there were some, are kept.
        self->m_error = adminErrorText(std::current_exception());
    }
    Q_EMIT self->changed();
}

} // namespace ombla

#include "moc_admin_views.cpp"
