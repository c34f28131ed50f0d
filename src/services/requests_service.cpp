/*
 * Turns changes in the request list into notifications and, for requests set to download by
 * themselves, a heartbeat. start attaches a listener and a timer; the timer only invalidates the
 * list entry, so polled lists reach _onList by the same listener as any other. _onList drops
 * answers fetched for another account and passes the rest to handle, which diffs and records them
 * before showing anything. RequestActions works apart from this, on demand, and the badge follows
 * the notice state.
 */
#include "services/requests_service.h"

#include "account/auth_controller.h"
#include "core/async.h"
#include "downloads/download_engine.h"
#include "services/catalog_entries.h"
#include "services/download_actions_entry.h"
#include "services/requests_entry.h"
#include "services/telemetry_start.h"
#include "state/notifications_entry.h"
#include "state/paths_entries.h"

namespace ombla {

namespace {
const QString kRequestsLog = QStringLiteral("requests");
} // namespace

void RequestsService::start()
{
    if (m_started)
        return;
    m_started = true;
    m_listener = m_registry->listen(
        requestsProvider,
        [this](const std::optional<reg::AsyncValue<QList<models::MediaRequest>>>&,
               const reg::AsyncValue<QList<models::MediaRequest>>& next) { _onList(next); },
        true);
    m_poll = Timer::periodic(kPollMs, [this]() { refresh(); });
}

void RequestsService::_onList(const reg::AsyncValue<QList<models::MediaRequest>>& value)
{
    const std::optional<QString> account = m_registry->read(activeAccountKeyProvider);
    if (value.isLoading()) {
        // While it refetches the entry still shows the list it had, which
        // may be another account's: only the fetched answer counts.
        m_fetchAccount = account;
        return;
    }
    // The outer optional tells whether a fetch was noted, the inner one whether an account was
    // active then. A fetch begun under account A and answered under B is dropped; a list with no
    // noted fetch is accepted.
    const bool forOtherAccount = m_fetchAccount && *m_fetchAccount != account;
    // Cleared before the early return, so a failed or dropped fetch leaves no account behind to
    // judge the next value by.
    m_fetchAccount.reset();
    if (value.hasError() || !value.value || forOtherAccount)
        return;
    handle(*value.value);
}

void RequestsService::refresh()
{
    if (m_registry->read(authProvider).token)
        m_registry->invalidate(requestsProvider);
}

QList<RequestNotice> RequestsService::handle(const QList<models::MediaRequest>& requests)
{
    // apply records the list before anything is shown, so handling the same list again raises no
    // second notice.
    const QList<RequestNotice> notices = m_registry->holder(requestNoticesProvider).apply(requests);
    if (notices.isEmpty())
        return {};
    const auto notifications = m_registry->read(notificationsProvider);
    bool beat = false;
    for (const RequestNotice& notice : notices) {
        if (notifications)
            detach(notifications->show(notice.title(), notice.body()), kRequestsLog);
        // One flag for the whole list: several such notices still ask for a single beat.
        if (notice.kind != RequestNoticeKind::declined && notice.request.autoDownload)
            beat = true;
    }
    // The heartbeat's answer names the files this computer should fetch,
    // so the download starts now instead of at the next regular beat.
    if (beat)
        detach(telemetryBeat(*m_registry), kRequestsLog);
    return notices;
}

void RequestsService::dispose()
{
    // m_started stays set, so start does nothing after this.
    m_poll.cancel();
    m_listener = {};
}

QCoro::Task<int> RequestActions::download(models::MediaRequest request)
{
    if (!request.titleId)
        co_return 0;
    // Copied to a local so that nothing after the co_await uses this object.
    reg::Registry* registry = m_registry;
    auto catalog = registry->read(catalogProvider);
    auto reading = catalog->title(*request.titleId);
    const models::TitleDetail title = co_await std::move(reading);
    auto actions = registry->read(downloadActionsProvider);
    if (title.isShow()) {
        int queued = 0;
        for (const models::Season& season : title.seasons) {
            if (season.seasonNumber == 0)
                continue;
            // Without a season list every regular season is wanted. With seasons 1 and 3
            // requested, a title holding 0 to 3 queues just those two.
            if (request.seasons && !request.seasons->contains(season.seasonNumber))
                continue;
            queued += actions->downloadSeason(title, season);
        }
        co_return queued;
    }
    const auto file = title.primaryFile();
    if (!file)
        co_return 0;
    auto engine = registry->read(engineProvider);
    // Without an engine there is no job to find, and the film is queued. A failed job doesn't
    // block a new attempt either.
    const auto job = engine ? engine->jobForMediaFile(file->id) : std::nullopt;
    if (job && job->status != DownloadStatus::failed)
        co_return 0;
    actions->download(title, *file);
    co_return 1;
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<std::shared_ptr<RequestsService>>
    requestsServiceProvider("requestsServiceProvider", [](reg::Ref& ref) {
        auto service = std::make_shared<RequestsService>(&ref.registry());
        // The hook holds its own shared pointer, so the service still exists when it is disposed.
        ref.onDispose([service]() { service->dispose(); });
        return service;
    });

const reg::ValueProvider<int> requestsBadgeProvider("requestsBadgeProvider", [](reg::Ref& ref) {
    return ref.watch(requestNoticesProvider,
                     [](const RequestNoticeState& s) { return int(s.unseenReady.size()); });
});

const reg::ValueProvider<std::shared_ptr<RequestActions>>
    requestActionsProvider("requestActionsProvider", [](reg::Ref& ref) {
        return std::make_shared<RequestActions>(&ref.registry());
    });

} // namespace ombla
