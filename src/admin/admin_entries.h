#pragma once

// The admin panel's read side: one auto-dispose entry per read-only admin
// endpoint. Each build reads (never watches) the API client, so an entry
// fetches when a page first reads it or after an invalidation, and keeps
// its last answer on screen while it fetches again. The writes go through
// OmblaApi directly and invalidate the entries they changed.

#include "account/permissions_entry.h"
#include "api/models/admin_library_models.h"
#include "api/models/admin_overview_models.h"
#include "api/models/avatar_pack_models.h"
#include "api/models/device_models.h"
#include "api/models/home_models.h"
#include "api/models/role_models.h"
#include "api/models/server_info_models.h"
#include "api/models/settings_models.h"
#include "api/models/title_models.h"
#include "core/json.h"
#include "registry/registry.h"

#include <QList>
#include <QString>

#include <optional>

namespace ombla {

// The sent-mail log with the count of mails still waiting.
struct AdminEmailLog
{
    Q_GADGET
    Q_PROPERTY(QList<ombla::models::EmailLogEntry> items MEMBER items)
    Q_PROPERTY(qint64 pending MEMBER pending)
public:
    QList<models::EmailLogEntry> items;
    qint64 pending = 0;
    bool operator==(const AdminEmailLog&) const = default;

    // A missing "pending" counts 0; one that is not a number is refused.
    static AdminEmailLog fromJson(const Json& answer);
};

// The "version" of /api/health: none when absent or null; a value that is
// not text is refused.
std::optional<QString> healthVersion(const Json& answer);

// A (title, image type) key of the artwork entries.
struct TitleImageKey
{
    qint64 titleId = 0;
    QString type;
    QString familyKey() const { return QString::number(titleId) + u'/' + type; }
    bool operator==(const TitleImageKey&) const = default;
};

// People, access and invites.
QCoro::Task<QList<models::AdminUser>> loadAdminUsers(reg::Ref ref);
extern const reg::AsyncProvider<QList<models::AdminUser>> adminUsersProvider;
QCoro::Task<QList<models::Invite>> loadAdminInvites(reg::Ref ref);
extern const reg::AsyncProvider<QList<models::Invite>> adminInvitesProvider;
QCoro::Task<QList<models::AccessRequest>> loadAdminAccessRequests(reg::Ref ref);
extern const reg::AsyncProvider<QList<models::AccessRequest>> adminAccessRequestsProvider;
QCoro::Task<QList<models::ResetRequest>> loadAdminPasswordResets(reg::Ref ref);
extern const reg::AsyncProvider<QList<models::ResetRequest>> adminPasswordResetsProvider;

// Overview and library health.
QCoro::Task<models::AdminOverview> loadAdminOverview(reg::Ref ref);
extern const reg::AsyncProvider<models::AdminOverview> adminOverviewProvider;
QCoro::Task<std::optional<models::LibraryHealth>> loadAdminLibraryHealth(reg::Ref ref);
extern const reg::AsyncProvider<std::optional<models::LibraryHealth>> adminLibraryHealthProvider;
QCoro::Task<std::optional<models::SetupChecklist>> loadAdminChecklist(reg::Ref ref);
extern const reg::AsyncProvider<std::optional<models::SetupChecklist>> adminChecklistProvider;
QCoro::Task<std::optional<QString>> loadServerVersion(reg::Ref ref);
extern const reg::AsyncProvider<std::optional<QString>> serverVersionProvider;

// Devices and app versions.
QCoro::Task<QList<models::DeviceSummary>> loadAdminDevices(reg::Ref ref);
extern const reg::AsyncProvider<QList<models::DeviceSummary>> adminDevicesProvider;
QCoro::Task<models::DeviceDetail> loadAdminDeviceDetail(reg::Ref ref, qint64 deviceId);
extern const reg::AsyncFamily<models::DeviceDetail, qint64> adminDeviceDetailProvider;
QCoro::Task<Json> loadAdminVersionsJson(reg::Ref ref);
extern const reg::AsyncProvider<Json> adminVersionsJsonProvider;
QCoro::Task<QList<models::VersionDevices>> loadAdminVersions(reg::Ref ref);
extern const reg::AsyncProvider<QList<models::VersionDevices>> adminVersionsProvider;
QCoro::Task<std::optional<models::OldAppsSummary>> loadOldApps(reg::Ref ref);
extern const reg::AsyncProvider<std::optional<models::OldAppsSummary>> oldAppsProvider;

// Library, titles, schedule and collections.
QCoro::Task<QList<models::AdminTitle>> loadAdminTitles(reg::Ref ref, QString match);
extern const reg::AsyncFamily<QList<models::AdminTitle>, QString> adminTitlesProvider;
QCoro::Task<models::AdminTitleDetail> loadAdminTitleDetail(reg::Ref ref, qint64 titleId);
extern const reg::AsyncFamily<models::AdminTitleDetail, qint64> adminTitleDetailProvider;
QCoro::Task<QList<models::TitleImage>> loadAdminTitleImages(reg::Ref ref, TitleImageKey key);
extern const reg::AsyncFamily<QList<models::TitleImage>, TitleImageKey> adminTitleImagesProvider;
QCoro::Task<QList<models::Subtitle>> loadAdminFileSubtitles(reg::Ref ref, qint64 mediaFileId);
extern const reg::AsyncFamily<QList<models::Subtitle>, qint64> adminFileSubtitlesProvider;
QCoro::Task<QList<models::ScheduleEntry>> loadAdminSchedule(reg::Ref ref);
extern const reg::AsyncProvider<QList<models::ScheduleEntry>> adminScheduleProvider;
QCoro::Task<QList<models::Collection>> loadAdminCollections(reg::Ref ref);
extern const reg::AsyncProvider<QList<models::Collection>> adminCollectionsProvider;

// Settings, integrations, packs and usage statistics.
QCoro::Task<models::AdminSettings> loadAdminSettings(reg::Ref ref);
extern const reg::AsyncProvider<models::AdminSettings> adminSettingsProvider;
QCoro::Task<models::Integrations> loadAdminIntegrations(reg::Ref ref);
extern const reg::AsyncProvider<models::Integrations> adminIntegrationsProvider;
QCoro::Task<models::ArrOptions> loadAdminArrOptions(reg::Ref ref, QString integrationId);
extern const reg::AsyncFamily<models::ArrOptions, QString> adminArrOptionsProvider;
QCoro::Task<models::SmtpSettings> loadAdminSmtp(reg::Ref ref);
extern const reg::AsyncProvider<models::SmtpSettings> adminSmtpProvider;
QCoro::Task<AdminEmailLog> loadAdminEmailLog(reg::Ref ref);
extern const reg::AsyncProvider<AdminEmailLog> adminEmailLogProvider;
QCoro::Task<QList<models::RequestProfile>> loadAdminRequestProfiles(reg::Ref ref);
extern const reg::AsyncProvider<QList<models::RequestProfile>> adminRequestProfilesProvider;
QCoro::Task<QList<models::AvatarPack>> loadAdminAvatarPacks(reg::Ref ref);
extern const reg::AsyncProvider<QList<models::AvatarPack>> adminAvatarPacksProvider;
QCoro::Task<Json> loadAdminMetricsPreview(reg::Ref ref);
extern const reg::AsyncProvider<Json> adminMetricsPreviewProvider;
// Usage statistics sent so far; any failure gives an empty history.
QCoro::Task<QList<models::UsageStatsSend>> loadAdminMetricsHistory(reg::Ref ref);
extern const reg::AsyncProvider<QList<models::UsageStatsSend>> adminMetricsHistoryProvider;

} // namespace ombla

Q_DECLARE_METATYPE(ombla::TitleImageKey)
