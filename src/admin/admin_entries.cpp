/*
 * Fetches the admin panel's data and turns the JSON answers into models. The plain loaders take
 * one path: read the API client, start the call, await the JSON and parse it, so a failed request
 * or a refused answer leaves through the task as an exception. Some loaders take a 404 to mean
 * that the server lacks the feature and give an empty result instead. The two app version views
 * parse one shared JSON entry and make no request of their own. The definitions at the end bind
 * the loaders to named auto-dispose entries, with a key where the loader takes one.
 */
#include "admin/admin_entries.h"

#include "account/api_entries.h"
#include "api/api_exception.h"
#include "api/models/model_reading.h"

#include <QMetaType>

#include <stdexcept>

namespace ombla {

namespace {

// Tells a 404 apart from the other API failures. The loaders that ask this give an empty result
// for a 404 and throw anything else on, so a 500 still shows as an error.
bool isMissingFeature(const ApiException& e)
{
    return e.status() == 404;
}

// A view names an artwork entry as "<title id>/<type>".
const bool kTitleImageKeyFromText =
    QMetaType::registerConverter<QString, TitleImageKey>([](const QString& text) {
        // The reverse of familyKey(): "42/poster" gives title 42 and type "poster". The second
        // section has no end index, so the type is everything after the first slash, and "42/a/b"
        // gives "a/b". Text without a number in front of the slash gives title 0.
        return TitleImageKey{text.section(u'/', 0, 0).toLongLong(), text.section(u'/', 1)};
    });

} // namespace

// The entries are parsed before the count, and a refusal in either one fails the whole log: there
// is no result with the mails but without the count.
AdminEmailLog AdminEmailLog::fromJson(const Json& answer)
{
    AdminEmailLog log;
    log.items = models::parseItems<models::EmailLogEntry>(answer);
    // A number is taken and its fraction cut off, so 3.9 gives 3. Null keeps the 0 set in the
    // declaration, and anything else, such as the text "3", throws. Going through double keeps
    // whole numbers exact up to 2^53.
    const Json& pending = json::member(answer, "pending");
    if (pending.is_number())
        log.pending = static_cast<qint64>(pending.get<double>());
    else if (!pending.is_null())
        throw models::ModelReadError("type error: pending should be a number");
    return log;
}

std::optional<QString> healthVersion(const Json& answer)
{
    const Json& version = json::member(answer, "version");
    if (version.is_null())
        return std::nullopt;
    // Checked before the get below, so a version sent as a number is reported as a model error
    // that names the field, not as a type error of the JSON library.
    if (!version.is_string())
        throw models::ModelReadError("type error: version should be text");
    return json::qstr(version.get<std::string>());
}

QCoro::Task<QList<models::AdminUser>> loadAdminUsers(reg::Ref ref)
{
    // The local copy stays in the coroutine frame, so the client lives until the answer is there
    // even if the entry changes to another client while this task is suspended.
    const auto api = ref.read(apiProvider);
    auto call = api->adminUsers();
    const Json answer = co_await std::move(call);
    co_return models::parseAdminUsers(answer);
}

// Nothing is caught here, so a 404 fails this entry, unlike the access requests and password
// resets below.
QCoro::Task<QList<models::Invite>> loadAdminInvites(reg::Ref ref)
{
    const auto api = ref.read(apiProvider);
    auto call = api->adminInvites();
    const Json answer = co_await std::move(call);
    co_return models::parseInvites(answer);
}

// A 404 gives an empty list, so a page cannot tell a server without access requests from one where
// nobody has asked.
QCoro::Task<QList<models::AccessRequest>> loadAdminAccessRequests(reg::Ref ref)
{
    const auto api = ref.read(apiProvider);
    // The await has to be inside the try: a failed request throws where its task is awaited, not
    // where the call is made.
    try {
        auto call = api->adminAccessRequests();
        const Json answer = co_await std::move(call);
        co_return models::parseItems<models::AccessRequest>(answer);
    } catch (const ApiException& e) {
        // The bare throw passes on the same exception with its status, so whoever awaits this task
        // can still look at it.
        if (!isMissingFeature(e))
            throw;
    }
    // Reached after a 404 alone, since success has returned above and other failures have been
    // thrown on.
    co_return QList<models::AccessRequest>{};
}

// Treats a 404 as loadAdminAccessRequests does: an empty list, with other statuses thrown on.
QCoro::Task<QList<models::ResetRequest>> loadAdminPasswordResets(reg::Ref ref)
{
    const auto api = ref.read(apiProvider);
    try {
        auto call = api->adminPasswordResets();
        const Json answer = co_await std::move(call);
        co_return models::parseItems<models::ResetRequest>(answer);
    } catch (const ApiException& e) {
        if (!isMissingFeature(e))
            throw;
    }
    co_return QList<models::ResetRequest>{};
}

QCoro::Task<models::AdminOverview> loadAdminOverview(reg::Ref ref)
{
    const auto api = ref.read(apiProvider);
    auto call = api->adminOverview();
    const Json answer = co_await std::move(call);
    co_return models::AdminOverview::fromJson(answer);
}

// None stands for a 404. The optional keeps that apart from a report the server did send, which an
// empty LibraryHealth would not.
QCoro::Task<std::optional<models::LibraryHealth>> loadAdminLibraryHealth(reg::Ref ref)
{
    const auto api = ref.read(apiProvider);
    try {
        auto call = api->adminLibraryHealth();
        const Json answer = co_await std::move(call);
        co_return models::LibraryHealth::fromJson(answer);
    } catch (const ApiException& e) {
        if (!isMissingFeature(e))
            throw;
    }
    co_return std::nullopt;
}

// None after a 404, as for library health, so a page can leave the checklist out without showing
// an error.
QCoro::Task<std::optional<models::SetupChecklist>> loadAdminChecklist(reg::Ref ref)
{
    const auto api = ref.read(apiProvider);
    try {
        auto call = api->adminSetupChecklist();
        const Json answer = co_await std::move(call);
        co_return models::SetupChecklist::fromJson(answer);
    } catch (const ApiException& e) {
        if (!isMissingFeature(e))
            throw;
    }
    co_return std::nullopt;
}

// None here means that the server answered without a version. A failed request is not turned into
// none but throws, a 404 included.
QCoro::Task<std::optional<QString>> loadServerVersion(reg::Ref ref)
{
    const auto api = ref.read(apiProvider);
    auto call = api->health();
    const Json answer = co_await std::move(call);
    co_return healthVersion(answer);
}

QCoro::Task<QList<models::DeviceSummary>> loadAdminDevices(reg::Ref ref)
{
    const auto api = ref.read(apiProvider);
    auto call = api->adminDevices();
    const Json answer = co_await std::move(call);
    co_return models::parseDevices(answer);
}

QCoro::Task<models::DeviceDetail> loadAdminDeviceDetail(reg::Ref ref, qint64 deviceId)
{
    const auto api = ref.read(apiProvider);
    auto call = api->adminDevice(deviceId);
    const Json answer = co_await std::move(call);
    co_return models::DeviceDetail::fromJson(answer);
}

// Hands on the JSON unparsed because loadAdminVersions and loadOldApps read different things from
// the same answer, and one request then serves both.
QCoro::Task<Json> loadAdminVersionsJson(reg::Ref ref)
{
    const auto api = ref.read(apiProvider);
    auto call = api->adminAppVersions();
    // Not const, unlike the answers that are parsed in place, so that co_return can move the
    // document out; a const one would be copied.
    Json answer = co_await std::move(call);
    co_return answer;
}

QCoro::Task<QList<models::VersionDevices>> loadAdminVersions(reg::Ref ref)
{
    // Watching ties this entry to the shared JSON: when that is fetched again, this runs again. To
    // get new data, invalidate adminVersionsJsonProvider, not just this entry. A failed fetch
    // throws here.
    const Json answer = co_await ref.watchFuture(adminVersionsJsonProvider);
    co_return models::parseAppVersions(answer);
}

// None comes from tryParse alone. A failure of the shared fetch still throws at the await, so it
// is not mistaken for an answer without a summary.
QCoro::Task<std::optional<models::OldAppsSummary>> loadOldApps(reg::Ref ref)
{
    const Json answer = co_await ref.watchFuture(adminVersionsJsonProvider);
    co_return models::OldAppsSummary::tryParse(answer);
}

// The text is taken by value because a coroutine's parameters must outlive its suspension; a
// reference could dangle by then. It is not needed after the call, so it is moved into it.
QCoro::Task<QList<models::AdminTitle>> loadAdminTitles(reg::Ref ref, QString match)
{
    const auto api = ref.read(apiProvider);
    auto call = api->adminTitles(std::move(match));
    const Json answer = co_await std::move(call);
    co_return models::parseAdminTitles(answer);
}

QCoro::Task<models::AdminTitleDetail> loadAdminTitleDetail(reg::Ref ref, qint64 titleId)
{
    const auto api = ref.read(apiProvider);
    auto call = api->adminTitle(titleId);
    const Json answer = co_await std::move(call);
    co_return models::AdminTitleDetail::fromJson(answer);
}

// The key is split into two arguments for the request: the entry for "42/poster" asks for the
// images of title 42 of type "poster".
QCoro::Task<QList<models::TitleImage>> loadAdminTitleImages(reg::Ref ref, TitleImageKey key)
{
    const auto api = ref.read(apiProvider);
    auto call = api->adminTitleImages(key.titleId, key.type);
    const Json answer = co_await std::move(call);
    co_return models::parseTitleImages(answer);
}

// Takes the id of a media file, not of a title. Both are qint64, so the compiler does not notice
// if they are mixed up.
QCoro::Task<QList<models::Subtitle>> loadAdminFileSubtitles(reg::Ref ref, qint64 mediaFileId)
{
    const auto api = ref.read(apiProvider);
    auto call = api->adminFileSubtitles(mediaFileId);
    const Json answer = co_await std::move(call);
    co_return models::parseItems<models::Subtitle>(answer);
}

QCoro::Task<QList<models::ScheduleEntry>> loadAdminSchedule(reg::Ref ref)
{
    const auto api = ref.read(apiProvider);
    auto call = api->schedule();
    const Json answer = co_await std::move(call);
    auto entries = models::parseItems<models::ScheduleEntry>(answer);
    // Earliest date first. The sort is stable, so entries with the same date stay in the order the
    // server sent them: dates 3, 1a, 1b become 1a, 1b, 3.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const models::ScheduleEntry& a, const models::ScheduleEntry& b) {
                         return a.date < b.date;
                     });
    co_return entries;
}

QCoro::Task<QList<models::Collection>> loadAdminCollections(reg::Ref ref)
{
    const auto api = ref.read(apiProvider);
    auto call = api->collections();
    const Json answer = co_await std::move(call);
    co_return models::parseCollections(answer);
}

QCoro::Task<models::AdminSettings> loadAdminSettings(reg::Ref ref)
{
    const auto api = ref.read(apiProvider);
    auto call = api->adminSettings();
    const Json answer = co_await std::move(call);
    co_return models::AdminSettings::fromJson(answer);
}

QCoro::Task<models::Integrations> loadAdminIntegrations(reg::Ref ref)
{
    const auto api = ref.read(apiProvider);
    auto call = api->adminIntegrations();
    const Json answer = co_await std::move(call);
    co_return models::Integrations::fromJson(answer);
}

QCoro::Task<models::ArrOptions> loadAdminArrOptions(reg::Ref ref, QString integrationId)
{
    const auto api = ref.read(apiProvider);
    auto call = api->adminIntegrationOptions(std::move(integrationId));
    const Json answer = co_await std::move(call);
    co_return models::ArrOptions::fromJson(answer);
}

QCoro::Task<models::SmtpSettings> loadAdminSmtp(reg::Ref ref)
{
    const auto api = ref.read(apiProvider);
    auto call = api->adminSmtp();
    const Json answer = co_await std::move(call);
    co_return models::SmtpSettings::fromJson(answer);
}

// Parsing goes through AdminEmailLog::fromJson above, so a malformed "pending" fails this entry
// even when the list of mails is fine.
QCoro::Task<AdminEmailLog> loadAdminEmailLog(reg::Ref ref)
{
    const auto api = ref.read(apiProvider);
    auto call = api->adminNotifications();
    const Json answer = co_await std::move(call);
    co_return AdminEmailLog::fromJson(answer);
}

QCoro::Task<QList<models::RequestProfile>> loadAdminRequestProfiles(reg::Ref ref)
{
    const auto api = ref.read(apiProvider);
    auto call = api->adminRequestProfiles();
    const Json answer = co_await std::move(call);
    co_return models::parseRequestProfiles(answer);
}

QCoro::Task<QList<models::AvatarPack>> loadAdminAvatarPacks(reg::Ref ref)
{
    const auto api = ref.read(apiProvider);
    auto call = api->avatarPacks();
    const Json answer = co_await std::move(call);
    co_return models::parseAdminAvatarPacks(answer);
}

// The answer is passed on without being parsed into a model, so whoever shows it must cope with
// missing members. It is not const, so that it can be moved out.
QCoro::Task<Json> loadAdminMetricsPreview(reg::Ref ref)
{
    const auto api = ref.read(apiProvider);
    auto call = api->adminMetricsPreview();
    Json answer = co_await std::move(call);
    co_return answer;
}

QCoro::Task<QList<models::UsageStatsSend>> loadAdminMetricsHistory(reg::Ref ref)
{
    const auto api = ref.read(apiProvider);
    // Request and parsing are both inside the try, so a malformed answer gives an empty history
    // just as a network failure or any status does. An empty list is therefore no proof that
    // nothing was sent.
    try {
        auto call = api->adminMetrics();
        const Json answer = co_await std::move(call);
        co_return models::UsageStatsSend::listFrom(answer);
    } catch (...) {
        // The history is a nicety of the statistics page: it is left out
        // rather than failing the page.
    }
    co_return QList<models::UsageStatsSend>{};
}

} // namespace ombla

namespace ombla {

// From here on the loaders are bound to their entries. A loader that takes just a Ref becomes an
// AsyncProvider; one with a second parameter becomes an AsyncFamily, whose key type must match
// that parameter.
const reg::AsyncProvider<QList<models::AdminUser>>
    adminUsersProvider("adminUsersProvider", loadAdminUsers, reg::Lifetime::AutoDispose);

const reg::AsyncProvider<QList<models::Invite>>
    adminInvitesProvider("adminInvitesProvider", loadAdminInvites, reg::Lifetime::AutoDispose);

const reg::AsyncProvider<QList<models::AccessRequest>>
    adminAccessRequestsProvider("adminAccessRequestsProvider", loadAdminAccessRequests,
                                reg::Lifetime::AutoDispose);

const reg::AsyncProvider<QList<models::ResetRequest>>
    adminPasswordResetsProvider("adminPasswordResetsProvider", loadAdminPasswordResets,
                                reg::Lifetime::AutoDispose);

const reg::AsyncProvider<models::AdminOverview>
    adminOverviewProvider("adminOverviewProvider", loadAdminOverview, reg::Lifetime::AutoDispose);

const reg::AsyncProvider<std::optional<models::LibraryHealth>>
    adminLibraryHealthProvider("adminLibraryHealthProvider", loadAdminLibraryHealth,
                               reg::Lifetime::AutoDispose);

const reg::AsyncProvider<std::optional<models::SetupChecklist>>
    adminChecklistProvider("adminChecklistProvider", loadAdminChecklist,
                           reg::Lifetime::AutoDispose);

const reg::AsyncProvider<std::optional<QString>>
    serverVersionProvider("serverVersionProvider", loadServerVersion, reg::Lifetime::AutoDispose);

const reg::AsyncProvider<QList<models::DeviceSummary>>
    adminDevicesProvider("adminDevicesProvider", loadAdminDevices, reg::Lifetime::AutoDispose);

// One entry per device id, so opening another device does not replace the detail of the first.
const reg::AsyncFamily<models::DeviceDetail, qint64>
    adminDeviceDetailProvider("adminDeviceDetailProvider", loadAdminDeviceDetail,
                              reg::Lifetime::AutoDispose);

// The single source for the two entries below, which both watch it. Invalidating it renews both
// with one request.
const reg::AsyncProvider<Json> adminVersionsJsonProvider("adminVersionsJsonProvider",
                                                         loadAdminVersionsJson,
                                                         reg::Lifetime::AutoDispose);

const reg::AsyncProvider<QList<models::VersionDevices>>
    adminVersionsProvider("adminVersionsProvider", loadAdminVersions, reg::Lifetime::AutoDispose);

const reg::AsyncProvider<std::optional<models::OldAppsSummary>>
    oldAppsProvider("oldAppsProvider", loadOldApps, reg::Lifetime::AutoDispose);

// The key is the search text itself, so each different text is an entry with its own request and
// its own answer.
const reg::AsyncFamily<QList<models::AdminTitle>, QString>
    adminTitlesProvider("adminTitlesProvider", loadAdminTitles, reg::Lifetime::AutoDispose);

const reg::AsyncFamily<models::AdminTitleDetail, qint64>
    adminTitleDetailProvider("adminTitleDetailProvider", loadAdminTitleDetail,
                             reg::Lifetime::AutoDispose);

// Keyed by title and type together, so two image types of one title are fetched and invalidated
// separately.
const reg::AsyncFamily<QList<models::TitleImage>, TitleImageKey>
    adminTitleImagesProvider("adminTitleImagesProvider", loadAdminTitleImages,
                             reg::Lifetime::AutoDispose);

const reg::AsyncFamily<QList<models::Subtitle>, qint64>
    adminFileSubtitlesProvider("adminFileSubtitlesProvider", loadAdminFileSubtitles,
                               reg::Lifetime::AutoDispose);

const reg::AsyncProvider<QList<models::ScheduleEntry>>
    adminScheduleProvider("adminScheduleProvider", loadAdminSchedule, reg::Lifetime::AutoDispose);

const reg::AsyncProvider<QList<models::Collection>>
    adminCollectionsProvider("adminCollectionsProvider", loadAdminCollections,
                             reg::Lifetime::AutoDispose);

const reg::AsyncProvider<models::AdminSettings>
    adminSettingsProvider("adminSettingsProvider", loadAdminSettings, reg::Lifetime::AutoDispose);

const reg::AsyncProvider<models::Integrations>
    adminIntegrationsProvider("adminIntegrationsProvider", loadAdminIntegrations,
                              reg::Lifetime::AutoDispose);

// Keyed by the integration's id as text; the options of one integration can be read again without
// touching another's.
const reg::AsyncFamily<models::ArrOptions, QString>
    adminArrOptionsProvider("adminArrOptionsProvider", loadAdminArrOptions,
                            reg::Lifetime::AutoDispose);

const reg::AsyncProvider<models::SmtpSettings> adminSmtpProvider("adminSmtpProvider", loadAdminSmtp,
                                                                 reg::Lifetime::AutoDispose);

const reg::AsyncProvider<AdminEmailLog>
    adminEmailLogProvider("adminEmailLogProvider", loadAdminEmailLog, reg::Lifetime::AutoDispose);

const reg::AsyncProvider<QList<models::RequestProfile>>
    adminRequestProfilesProvider("adminRequestProfilesProvider", loadAdminRequestProfiles,
                                 reg::Lifetime::AutoDispose);

const reg::AsyncProvider<QList<models::AvatarPack>>
    adminAvatarPacksProvider("adminAvatarPacksProvider", loadAdminAvatarPacks,
                             reg::Lifetime::AutoDispose);

const reg::AsyncProvider<Json> adminMetricsPreviewProvider("adminMetricsPreviewProvider",
                                                           loadAdminMetricsPreview,
                                                           reg::Lifetime::AutoDispose);

// A failed request or an unreadable answer ends as an empty list here, so a page should not count
// on this entry's error state to notice one.
const reg::AsyncProvider<QList<models::UsageStatsSend>>
    adminMetricsHistoryProvider("adminMetricsHistoryProvider", loadAdminMetricsHistory,
                                reg::Lifetime::AutoDispose);

} // namespace ombla

#include "moc_admin_entries.cpp"
