// The entries this header declares, defined once.
#include "tv/tv_couch.h"

#include "core/app_log.h"
#include "core/json.h"
#include "core/scheduler.h"
#include "downloads/downloads_state.h"
#include "services/server_caps.h"
#include "services/together/together_controller.h"
#include "services/watch_store.h"
#include "tv/profiles.h"
#include "tv/tv_api.h"

#include <QDateTime>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace ombla {

namespace {

// Log category for the warnings and for the tasks detached in this file.
const QString kCouchLog = QStringLiteral("tv");
// The server must list this capability before finish() posts a couch session, and kSeatsCap before
// syncSeats() sends seats. The per-profile writes in finish() depend on neither.
const QString kProfilesCap = QStringLiteral("profiles.v1");
const QString kSeatsCap = QStringLiteral("couch_seats.v1");

// Formats wall-clock milliseconds as ISO 8601 in UTC with milliseconds, so 0 becomes
// 1970-01-01T00:00:00.000Z.
std::string _utc(qint64 wallMs)
{
    return QDateTime::fromMSecsSinceEpoch(wallMs, Qt::UTC)
        .toString(Qt::ISODateWithMs)
        .toStdString();
}

// Call it only inside a catch block: it describes the exception being handled there.
Json _error()
{
    return Json{{"error", json::str(reg::describeException(std::current_exception()))}};
}

// Keeps the order it is given, so callers sort first when they compare two lists as sets: 3 and 7
// become "3,7".
QString _joined(const QList<qint64>& ids)
{
    QStringList parts;
    for (const qint64 id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

} // namespace

// Banks the open stretch, then opens a new one or none. Started at 1000 ms and called again at
// 4500 ms, it adds 3.5 s. Repeating the same state is harmless, because the new stretch starts
// where the old one was banked.
void CouchWatch::playing(bool isPlaying)
{
    const qint64 now = Scheduler::instance().monotonicMs();
    if (playingSinceMs)
        watchedS += double(now - *playingSinceMs) / 1000.0;
    playingSinceMs = isPlaying ? std::optional<qint64>(now) : std::nullopt;
}

void TvCouch::start()
{
    m_running = true;
    if (!m_registry)
        return;
    // The subscriptions are members, so a strong pointer in their callbacks would keep the
    // recorder alive through itself. The recorder must already be owned by a shared_ptr, or this
    // pointer is empty and the callbacks do nothing.
    std::weak_ptr<TvCouch> weak = weak_from_this();
    m_nowPlaying.reset();
    m_nowPlaying = m_registry->listen(nowPlayingProvider, [weak](const auto&, const auto& next) {
        if (auto self = weak.lock())
            self->onNowPlaying(next);
    });
    m_session.reset();
    m_session =
        m_registry->listen(togetherProvider, [weak](const std::optional<TogetherState>& prev,
                                                    const TogetherState& next) {
            // Other changes of the together state do not concern the seats; only a different
            // session value starts a sync.
            if (prev && prev->session == next.session)
                return;
            if (auto self = weak.lock())
                detach(self->syncSeats(), kCouchLog);
        });
    m_profiles.reset();
    m_profiles = m_registry->listen(profilesProvider, [weak](const auto&, const auto&) {
        if (auto self = weak.lock())
            detach(self->syncSeats(), kCouchLog);
    });
    // Covers a session and a couch that are already in place when the recorder starts.
    detach(syncSeats(), kCouchLog);
}

// Drops the subscriptions before closing the viewing, so that no later player report can open a
// new one through them.
void TvCouch::stop()
{
    m_running = false;
    m_nowPlaying.reset();
    m_session.reset();
    m_profiles.reset();
    _finishCurrent();
}

void TvCouch::_finishCurrent()
{
    if (!m_current)
        return;
    // The viewing is moved out and the member cleared first: finish() then owns its copy, and the
    // next viewing can begin while the writes are still waiting.
    CouchWatch done = std::move(*m_current);
    m_current.reset();
    detach(finish(std::move(done)), kCouchLog);
}

// Reports for the same file extend the current viewing. A different file closes it and falls
// through to open a new one; no item only closes it.
void TvCouch::onNowPlaying(const std::optional<NowPlaying>& item)
{
    if (!item || (m_current && m_current->mediaFileId != item->mediaFileId))
        _finishCurrent();
    if (!item)
        return;
    if (!m_current) {
        CouchWatch w;
        w.mediaFileId = item->mediaFileId;
        w.startedAtWallMs = Scheduler::instance().wallMs();
        m_current = w;
    }
    // Set but not cleared during a viewing, so finish() still knows of the shared seat after the
    // session has ended.
    if (_seatedTogether())
        m_current->seatedTogether = true;
    // Only the first report sets the start; later positions would move it forward.
    if (m_current->startPositionS < 0)
        m_current->startPositionS = item->positionS;
    m_current->playing(!item->paused);
}

// True when the active profile leads a seat that holds more than one person in the current
// session.
bool TvCouch::_seatedTogether() const
{
    if (!m_registry)
        return false;
    const TogetherState together = m_registry->read(togetherProvider);
    const auto active = m_registry->read(profilesProvider).active();
    if (!together.session || !active)
        return false;
    const qint64 me = active->account().id;
    for (const models::CouchSeat& seat : together.session->couches()) {
        if (seat.leadId == me && seat.people.size() > 1)
            return true;
    }
    return false;
}

QCoro::Task<void> TvCouch::finish(CouchWatch watch)
{
    // Closes the open stretch, so that watchedS is final before it is compared with the minimum.
    watch.playing(false);
    if (!m_registry)
        co_return;
    // Checked after each wait below: once the recorder is gone, neither its members nor the
    // registry may be touched.
    const auto alive = m_life.watch();
    reg::Registry* r = m_registry;
    const ProfilesState profiles = r->read(profilesProvider);
    QList<TvProfile> others;
    // The active profile is left out of these writes. With no active key, everyone watching counts
    // as another profile.
    for (const TvProfile& p : profiles.watching()) {
        if (!profiles.activeKey || p.key != *profiles.activeKey)
            others << p;
    }
    // Ends the couch session report too, not just the per-profile writes. A viewing of exactly the
    // minimum is kept.
    if (others.isEmpty() || watch.watchedS < m_minimumS)
        co_return;
    // Read once before the first wait, so each profile gets the same position even if the store
    // changes meanwhile.
    const std::optional<models::WatchState> local =
        r->read(watchStoreProvider).get(watch.mediaFileId);
    const std::optional<DownloadJob> job = r->read(downloadsProvider).forFile(watch.mediaFileId);
    const qint64 endedAtMs = Scheduler::instance().wallMs();
    const auto api = r->read(tvApiProvider);
    auto& controller = r->holder(profilesProvider);
    const double fromS = std::max(watch.startPositionS, 0.0);
    // Without a local state the end is estimated from the time played: a start at 120 s and 300 s
    // played give 420 s. Seeks do not show in that estimate.
    const double toS = local ? local->positionS : watch.startPositionS + watch.watchedS;
    const Json history{{"media_file_id", watch.mediaFileId},
                       {"started_at", _utc(watch.startedAtWallMs)},
                       {"ended_at", _utc(endedAtMs)},
                       {"from_s", fromS},
                       {"to_s", toS}};
    // Profiles are written one after another. One without a token is skipped, and a failure is
    // logged before the loop goes on with the next.
    for (const TvProfile& profile : others) {
        auto reading = controller.tokenOf(profile.key);
        const auto token = co_await std::move(reading);
        if (!alive)
            co_return;
        if (!token || token->isEmpty())
            continue;
        try {
            // Without a local state there is no position to hand over, so only the history entry
            // is posted.
            if (local) {
                auto putting = api->putWatchStateAs(*token, watch.mediaFileId, local->positionS,
                                                    local->durationS, local->completed);
                co_await std::move(putting);
            }
            auto posting = api->postWatchHistoryAs(*token, history);
            co_await std::move(posting);
        } catch (...) {
            if (!alive)
                co_return;
            appLog().warn(kCouchLog, QStringLiteral("couch progress failed"), _error());
        }
        if (!alive)
            co_return;
    }
    // The job supplies the title and episode ids. A viewing that was seated in a session at some
    // point is not reported as a couch session as well.
    if (!job || watch.seatedTogether || !r->read(serverCapsProvider).contains(kProfilesCap))
        co_return;
    try {
        Json ids = Json::array();
        // Unlike the loop above, this list includes the active profile.
        for (const TvProfile& p : profiles.watching())
            ids.push_back(p.account().id);
        Json report{{"user_ids", ids}, {"title_id", job->file.titleId}};
        if (job->file.episodeId)
            report["episode_id"] = *job->file.episodeId;
        report["started_at"] = _utc(watch.startedAtWallMs);
        report["ended_at"] = _utc(endedAtMs);
        // Whole seconds: 75.6 is sent as 76.
        report["watched_s"] = double(std::round(watch.watchedS));
        report["client_id"] = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        auto posting = api->postCouch(report);
        co_await std::move(posting);
    } catch (...) {
        if (alive)
            appLog().warn(kCouchLog, QStringLiteral("couch session failed"), _error());
    }
}

// Compares the people on the couch with those the session seats under the active profile, and
// sends the couch only when they differ.
QCoro::Task<void> TvCouch::syncSeats()
{
    if (!m_registry)
        co_return;
    reg::Registry* r = m_registry;
    const TogetherState together = r->read(togetherProvider);
    const auto& session = together.session;
    if (!session || session->status == models::SessionStatus::ended)
        co_return;
    if (!r->read(serverCapsProvider).contains(kSeatsCap))
        co_return;
    const ProfilesState profiles = r->read(profilesProvider);
    const auto active = profiles.active();
    if (!active)
        co_return;
    const qint64 me = active->account().id;
    // Only a participant who has joined sets seats; in any other state nothing is sent.
    const auto joined = session->participant(me);
    if (!joined || joined->state != models::ParticipantState::joined)
        co_return;
    // Both lists leave out the active profile, since a seat's people may include its lead.
    QList<qint64> wanted;
    for (const TvProfile& p : profiles.watching()) {
        if (p.key != active->key)
            wanted << p.account().id;
    }
    std::sort(wanted.begin(), wanted.end());
    QList<qint64> present;
    for (const models::CouchSeat& seat : session->couches()) {
        if (seat.leadId != me)
            continue;
        for (const models::UserRef& person : seat.people) {
            if (person.id != me)
                present << person.id;
        }
    }
    std::sort(present.begin(), present.end());
    if (_joined(wanted) == _joined(present))
        co_return;
    // Session id and people together, such as "abc:3,7", so the same people in another session
    // still count as a new request.
    const QString key = session->id + QLatin1Char(':') + _joined(wanted);
    if (m_lastSeats == key)
        co_return;
    // Remembered before the wait, so a second sync that starts meanwhile with the same people
    // stops above instead of sending twice.
    m_lastSeats = key;
    const auto alive = m_life.watch();
    try {
        auto setting = r->read(tvApiProvider)->setCouch(session->id, wanted);
        const models::TogetherSession updated = co_await std::move(setting);
        if (!alive)
            co_return;
        r->holder(togetherProvider).applySession(updated);
    } catch (...) {
        if (!alive)
            co_return;
        // Forgets the failed request, so the next sync may send it again. Nothing retries by
        // itself; it takes a change of session or profiles, or a new start.
        m_lastSeats.reset();
        appLog().warn(kCouchLog, QStringLiteral("couch seats failed"), _error());
    }
}

const reg::ValueProvider<double> tvCouchMinimumProvider("tvCouchMinimumProvider", [](reg::Ref&) {
    return TvCouch::kMinimumWatchedS;
});

const reg::ValueProvider<std::shared_ptr<TvCouch>>
    tvCouchProvider("tvCouchProvider", [](reg::Ref& ref) {
        auto couch = std::make_shared<TvCouch>(&ref.registry(), ref.read(tvCouchMinimumProvider));
        // The captured pointer keeps the recorder alive until the provider is disposed, and stop()
        // then closes a viewing still open.
        ref.onDispose([couch]() { couch->stop(); });
        return couch;
    });

} // namespace ombla
