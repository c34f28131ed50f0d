/*
 * Drives the TV title page: free functions work out the facts line, main button, menu and seasons
 * from plain data, and TvTitleState holds the results for QML. A new title leads to _follow(),
 * which clears the old state, listens to the detail, the downloads and the watch store, and calls
 * _read(); each change there calls _read() again, which rebuilds the page and emits changed().
 * Playing opens the player at once or gets a download going and notes the file in m_pendingFileId,
 * which later rebuilds check until it can play. Outside _follow() the registry is reached through
 * _registry(), and the coroutines check page and registry again after waiting.
 */
#include "ui/tv/tv_title_screen.h"

#include "account/auth_controller.h"
#include "api/api_exception.h"
#include "core/app_log.h"
#include "core/async.h"
#include "core/format.h"
#include "core/next_frame.h"
#include "downloads/download_actions.h"
#include "downloads/download_engine.h"
#include "nav/router.h"
#include "nav/router_provider.h"
#include "services/catalog_entries.h"
#include "services/download_actions_entry.h"
#include "services/together/together_controller.h"
#include "services/watch_store.h"
#include "services/watchlist.h"
#include "streaming/primary_action.h"
#include "tv/tv_dialogs.h"
#include "tv/tv_rows.h"
#include "ui/catalog/card_actions.h"
#include "ui/together/watch_together.h"

#include <cmath>

namespace ombla {

namespace {

const QString kTitleLog = QStringLiteral("tv");

// Undefined, null and text that isn't a number all give nullopt, so a route with a malformed
// argument behaves like one without it: "42" gives 42, "abc" gives nothing.
std::optional<qint64> _idArg(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    bool ok = false;
    const qint64 id = v.toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

// The result points into storage, which the caller supplies because allEpisodes() returns a list
// that would otherwise die with this call. Use the pointer only while storage lives unchanged.
const models::Episode* _episodeById(const models::TitleDetail& detail, qint64 id,
                                    QList<models::Episode>& storage)
{
    storage = detail.allEpisodes();
    for (const models::Episode& e : storage) {
        if (e.id == id)
            return &e;
    }
    return nullptr;
}

} // namespace

// 135 minutes split into 2 and 15 and read "2h 15m"; 120 reads "2h", 45 reads "45m" and 0 reads
// "0m".
QString formatRuntime(qint64 minutes)
{
    const qint64 hours = minutes / 60;
    const qint64 rest = minutes % 60;
    if (hours == 0)
        return QStringLiteral("%1m").arg(rest);
    if (rest == 0)
        return QStringLiteral("%1h").arg(hours);
    return QStringLiteral("%1h %2m").arg(hours).arg(rest);
}

// Each fact is added only when it is there, so the join never leaves a stray separator. At most
// two genres are named, and a rating of 0 counts as no rating.
QString tvTitleFacts(const models::TitleDetail& detail)
{
    const models::TitleCard& card = detail.card;
    QStringList parts;
    if (card.year)
        parts << QString::number(*card.year);
    if (card.contentRating && !card.contentRating->isEmpty())
        parts << *card.contentRating;
    // The season count takes the place of the runtime. A show without a count falls through and
    // gives its runtime, if it has one.
    if (card.isShow() && card.seasonCount) {
        parts << QStringLiteral("%1 season%2")
                     .arg(*card.seasonCount)
                     .arg(*card.seasonCount == 1 ? QString() : QStringLiteral("s"));
    } else if (card.runtimeMin) {
        parts << formatRuntime(*card.runtimeMin);
    }
    if (!card.genres.isEmpty())
        parts << card.genres.mid(0, 2).join(QStringLiteral(", "));
    if (card.rating && *card.rating > 0)
        parts << QString::number(*card.rating, 'f', 1) + QStringLiteral("/10");
    return parts.join(QStringLiteral("  ·  "));
}

// An order of precedence, not a merge: the first state that exists wins, even if a later one is
// further along. The watch store's state comes first, then the episode's, then the title's.
std::optional<models::WatchState> tvWatchStateOf(const std::optional<models::WatchState>& local,
                                                 const std::optional<models::Episode>& episode,
                                                 const models::TitleDetail& detail)
{
    if (local)
        return local;
    if (episode && episode->watch)
        return episode->watch;
    return detail.watch;
}

// Looks for the episode first, so that a file listed under the title still comes back with the
// episode it belongs to. The title's own entry is preferred; the episode's copy serves when the id
// is found nowhere else. An unknown id gives nullopt, and _startUp() then plays nothing.
std::optional<TitleMainFile> tvTitlePlayTarget(const models::TitleDetail& detail, qint64 fileId)
{
    const QList<models::Episode> episodes = detail.allEpisodes();
    std::optional<models::Episode> episode;
    for (const models::Episode& e : episodes) {
        if (e.file && e.file->id == fileId) {
            episode = e;
            break;
        }
    }
    for (const models::MediaFile& f : detail.files) {
        if (f.id == fileId)
            return TitleMainFile{f, episode};
    }
    if (episode)
        return TitleMainFile{*episode->file, episode};
    return std::nullopt;
}

// The cases are ranked: waiting hides a resume position, and a resume position hides the episode
// code.
TvMainButton tvMainButton(const TitleMainFile& main, bool waiting,
                          const std::optional<DownloadJob>& job,
                          const std::optional<models::WatchState>& watch)
{
    if (waiting) {
        if (job && job->status == DownloadStatus::waiting)
            return {QStringLiteral("Waiting for connection…"), QStringLiteral("downloading")};
        // Rounding down keeps the label from claiming 100% early: a progress of 0.999 shows 99.
        // With no job yet it shows 0.
        const int percent = job ? int(std::floor(job->progress() * 100)) : 0;
        return {QStringLiteral("Getting it ready · %1%").arg(percent),
                QStringLiteral("downloading")};
    }
    const QString play = QStringLiteral("play_arrow");
    if (watch && watch->resumable())
        return {QStringLiteral("Resume from ") + formatSeconds(watch->positionS), play};
    if (main.episode)
        return {QStringLiteral("Play ") + main.episode->code(), play};
    return {QStringLiteral("Play"), play};
}

// The first half of each pair is the key that _more() compares the choice with, so a key changed
// here must change there too. There is one download entry and one list entry in each menu; "Start
// over" comes on top only when there is something to resume.
QList<std::pair<QString, QString>>
tvTitleMoreEntries(bool resumable, const std::optional<DownloadJob>& job, bool onList)
{
    QList<std::pair<QString, QString>> entries;
    if (resumable)
        entries.push_back({QStringLiteral("start"), QStringLiteral("Start over")});
    const auto status = job ? std::optional<DownloadStatus>(job->status) : std::nullopt;
    // A canceled job counts as none and offers a fresh download. The last branch takes the
    // statuses not named here, so a job still waiting for a connection can be paused.
    if (!status || *status == DownloadStatus::canceled) {
        entries.push_back({QStringLiteral("download"), QStringLiteral("Download")});
    } else if (*status == DownloadStatus::completed) {
        entries.push_back({QStringLiteral("remove"), QStringLiteral("Remove download")});
    } else if (*status == DownloadStatus::paused || *status == DownloadStatus::failed) {
        entries.push_back({QStringLiteral("resume"), QStringLiteral("Resume download")});
    } else {
        entries.push_back({QStringLiteral("pause"), QStringLiteral("Pause download")});
    }
    if (onList)
        entries.push_back({QStringLiteral("unlist"), QStringLiteral("Remove from Our List")});
    else
        entries.push_back({QStringLiteral("list"), QStringLiteral("Add to Our List")});
    return entries;
}

QString tvSeasonLabel(qint64 number)
{
    return number == 0 ? QStringLiteral("Specials") : QStringLiteral("Season %1").arg(number);
}

// Drops seasons without episodes. The index from tvCurrentSeason() refers to this shortened list,
// so don't use it on detail.seasons.
QList<models::Season> tvShownSeasons(const models::TitleDetail& detail)
{
    QList<models::Season> shown;
    for (const models::Season& s : detail.seasons) {
        if (!s.episodes.isEmpty())
            shown.push_back(s);
    }
    return shown;
}

// Returns an index into shown, not a season number, and -1 only for an empty list. The user's
// choice beats the main episode's season, which beats the first one shown. A number that isn't in
// the list falls back to index 0: with seasons 1 and 2 shown and 5 chosen, the answer is 0.
int tvCurrentSeason(const QList<models::Season>& shown, std::optional<qint64> chosen,
                    const std::optional<models::Episode>& mainEpisode)
{
    if (shown.isEmpty())
        return -1;
    const qint64 number =
        chosen ? *chosen : (mainEpisode ? mainEpisode->seasonNumber : shown.first().seasonNumber);
    for (int i = 0; i < shown.size(); ++i) {
        if (shown[i].seasonNumber == number)
            return i;
    }
    return 0;
}

// ---- the page ---------------------------------------------------------------------

TvTitleState::TvTitleState(QObject* parent) : QObject(parent) {}

TvTitleState::~TvTitleState() = default;

// Until this point setTitleId() only stores the id, so the first start-up happens here, with the
// initial bindings in place.
void TvTitleState::componentComplete()
{
    m_complete = true;
    _follow();
}

void TvTitleState::setTitleId(qint64 id)
{
    if (id == m_titleId)
        return;
    m_titleId = id;
    Q_EMIT inputsChanged();
    // One queued run is enough for several changes, because it reads m_titleId when it runs: id 5
    // followed by id 8 in the same turn leads to one start-up, for 8.
    if (!m_complete || m_followQueued)
        return;
    // A page made before its route arrives gets the title, the file and the
    // episode one binding at a time: the start-up waits until all are in.
    m_followQueued = true;
    // Passing this as the context object makes Qt drop the queued call if the page is destroyed
    // first.
    QMetaObject::invokeMethod(
        this,
        [this]() {
            // Cleared before _follow(), so that an id set while it runs can queue another
            // start-up.
            m_followQueued = false;
            _follow();
        },
        Qt::QueuedConnection);
}

reg::Registry* TvTitleState::_registry() const
{
    // A page outliving its registry (a test's, or the app's at exit) must
    // not act on the one that came after it.
    reg::Registry* current = reg::Registry::current();
    return current == m_registry ? current : nullptr;
}

void TvTitleState::_follow()
{
    m_registry = reg::Registry::current();
    auto* registry = m_registry;
    if (!registry || m_titleId == 0)
        return;
    // The old detail has to go because _read() keeps the last one through a failed load, and would
    // show the former title under the new id. Clearing m_started lets _startUp() run again for
    // this title.
    m_detail.reset();
    m_started = false;
    m_pendingFileId.reset();
    m_selectedSeason.reset();
    m_streamWatch = {};
    m_streamKey.clear();
    // The values handed to the listener are ignored: _read() fetches its sources itself, so one
    // callback serves them all.
    const auto reread = [this](const auto&, const auto&) { _read(); };
    m_detailWatch = registry->listen(titleDetailProvider(m_titleId), reread);
    m_downloadsWatch = registry->listen(downloadsProvider, reread);
    m_watchStoreWatch = registry->listen(watchStoreProvider, reread);
    _read();
}

// An invalid variant reaches QML as undefined. This and the getters below give such an empty
// answer while their data is missing, so bindings must allow for it.
QVariant TvTitleState::detail() const
{
    return m_detail ? QVariant::fromValue(*m_detail) : QVariant();
}

QString TvTitleState::name() const
{
    return m_detail ? m_detail->card.name : QString();
}

QString TvTitleState::logo() const
{
    return m_detail ? m_detail->card.logo.value_or(QString()) : QString();
}

QString TvTitleState::backdrop() const
{
    return m_detail ? m_detail->card.backdrop.value_or(QString()) : QString();
}

QString TvTitleState::facts() const
{
    return m_detail ? tvTitleFacts(*m_detail) : QString();
}

QString TvTitleState::overview() const
{
    return m_detail ? m_detail->card.overview : QString();
}

QVariant TvTitleState::mainFile() const
{
    return m_main ? QVariant::fromValue(m_main->file) : QVariant();
}

QVariant TvTitleState::mainEpisode() const
{
    return m_main && m_main->episode ? QVariant::fromValue(*m_main->episode) : QVariant();
}

QVariant TvTitleState::pendingFileId() const
{
    return m_pendingFileId ? QVariant::fromValue(*m_pendingFileId) : QVariant();
}

// Judges by the m_downloads snapshot, so _read() and _play() refresh that before they ask. The
// saved position goes along, or 0 when the store has none for this file.
bool TvTitleState::_playable(qint64 fileId) const
{
    auto* registry = _registry();
    if (!registry)
        return false;
    const auto local = registry->read(watchStoreProvider).get(fileId);
    return canPlayFileNow(registry, m_downloads, fileId, local ? local->positionS : 0.0);
}

// Rebuilds the page from the providers plus the choices kept in members, m_selectedSeason and
// m_pendingFileId. It may run at any change, so nothing worked out here may be expected to last
// until the next call; what must last belongs in one of those members.
void TvTitleState::_read()
{
    auto* registry = _registry();
    if (!registry)
        return;
    const auto value = registry->read(titleDetailProvider(m_titleId));
    m_downloads = registry->read(downloadsProvider);
    if (value.hasValue()) {
        // A failed reload keeps the page it showed.
        m_detail = value.value;
        m_message.clear();
        m_messageIcon.clear();
    } else if (value.hasError()) {
        m_messageIcon = QStringLiteral("cloud_off");
        m_message = QStringLiteral("This title isn't available right now.");
        // The type of a stored exception shows only when it is rethrown. An ApiException without a
        // status is taken as the server not being reached; other errors keep the general message.
        // The empty catch-all is needed, or they would escape from a listener callback.
        try {
            std::rethrow_exception(value.error);
        } catch (const ApiException& e) {
            if (!e.status())
                m_message = QStringLiteral("Can't reach the Ombla server.");
        } catch (...) {
        }
    } else {
        m_messageIcon.clear();
        m_message = QStringLiteral("Loading…");
    }
    // Without a detail there is only the message to show. After a failed reload m_detail is still
    // set, so the code goes on and rebuilds the page from it.
    if (!m_detail) {
        Q_EMIT changed();
        return;
    }
    const models::TitleDetail& detail = *m_detail;
    // Once, when the title is first shown: the season and file the address
    // asks for.
    if (!m_started) {
        m_started = true;
        // Has to come before the seasons are built below, since it may set m_selectedSeason.
        _startUp();
    }
    const WatchMap& local = registry->read(watchStoreProvider);
    const auto watchOf = [&](const models::MediaFile& file,
                             const std::optional<models::Episode>& episode) {
        return tvWatchStateOf(local.get(file.id), episode, detail);
    };

    m_main = titleMainFile(detail, m_downloads);
    m_streamShown = false;
    m_streamText.clear();
    if (m_main) {
        const auto job = m_downloads.forFile(m_main->file.id);
        // Waiting ends as soon as the file can play, even though m_pendingFileId stays set until
        // _waitForPending() clears it. An empty optional never equals an id, so without a pending
        // file this is false.
        const bool waiting = m_pendingFileId == m_main->file.id && !_playable(m_main->file.id);
        m_button = tvMainButton(*m_main, waiting, job, watchOf(m_main->file, m_main->episode));
        // Streaming is offered only while the file isn't fully downloaded; once it is, the stream
        // listener is dropped as well.
        if (!job || job->status != DownloadStatus::completed) {
            const FileSnapshot snap = snapshotFor(detail, m_main->file, m_main->episode);
            const StreamKey key{snap.size, snap.durationS};
            // This listener calls _read() itself, so it is set up again only when the key, made of
            // size and duration, has changed. The stream's state is still read each time.
            if (key.familyKey() != m_streamKey) {
                m_streamKey = key.familyKey();
                m_streamWatch = registry->listen(titleStreamProvider(key),
                                                 [this](const auto&, const auto&) { _read(); });
            }
            const TitleStream stream = registry->read(titleStreamProvider(key));
            m_streamShown = stream.canStream;
            m_streamText = streamLabel(stream);
        } else {
            m_streamWatch = {};
            m_streamKey.clear();
        }
    } else {
        m_button = {};
        m_streamWatch = {};
        m_streamKey.clear();
    }

    m_seasons.clear();
    m_episodes.clear();
    m_season = -1;
    const QList<models::Season> shown = tvShownSeasons(detail);
    // Without a main file there is no episode to go by, so the chosen season or else the first one
    // shown is used.
    const int current =
        tvCurrentSeason(shown, m_selectedSeason, m_main ? m_main->episode : std::nullopt);
    if (current >= 0) {
        m_season = shown[current].seasonNumber;
        // A single season needs no picker: m_seasons stays empty while its episodes are still
        // listed.
        if (shown.size() >= 2) {
            for (const models::Season& s : shown) {
                m_seasons << QVariantMap{{QStringLiteral("number"), s.seasonNumber},
                                         {QStringLiteral("label"), tvSeasonLabel(s.seasonNumber)},
                                         {QStringLiteral("current"), s.seasonNumber == m_season}};
            }
        }
        for (const models::Episode& e : shown[current].episodes) {
            QString subtitle;
            double progress = 0;
            // An episode without a file stays in the list, dimmed and with this note, and gets no
            // progress.
            if (!e.file) {
                subtitle = QStringLiteral("Not in the library yet");
            } else {
                const auto job = m_downloads.forFile(e.file->id);
                if (job && job->status == DownloadStatus::completed)
                    subtitle = QStringLiteral("On this device");
                // Progress is a fraction: 600 of 2400 seconds gives 0.25. A completed episode
                // shows a full bar whatever its position, an unknown duration of 0 is never
                // divided by, and the clamp holds a position past the end at 1.
                if (const auto watch = watchOf(*e.file, e)) {
                    if (watch->completed)
                        progress = 1;
                    else if (watch->durationS > 0)
                        progress = std::clamp(watch->positionS / watch->durationS, 0.0, 1.0);
                }
            }
            // Without a still of its own the episode shows the title's backdrop, or an empty
            // string if that is missing too.
            m_episodes << QVariantMap{
                {QStringLiteral("id"), e.id},
                {QStringLiteral("image"),
                 e.still.value_or(detail.card.backdrop.value_or(QString()))},
                {QStringLiteral("title"),
                 QStringLiteral("%1. %2").arg(e.episodeNumber).arg(e.name)},
                {QStringLiteral("subtitle"), subtitle},
                {QStringLiteral("progress"), progress},
                {QStringLiteral("dimmed"), !e.file.has_value()},
            };
        }
    }
    m_similar.clear();
    for (const models::TitleCard& card : detail.similar)
        m_similar << QVariant::fromValue(card);

    // Emitted once the lists and the button are complete, so bindings don't see a half-built page.
    // The pending file is checked only after that.
    Q_EMIT changed();
    _waitForPending();
}

// Needs m_detail. The episode argument only picks a season, while the play argument also starts a
// file; it is handled second, so its season wins when both are given.
void TvTitleState::_startUp()
{
    const models::TitleDetail& detail = *m_detail;
    if (const auto episodeId = _idArg(m_episodeArg)) {
        QList<models::Episode> all;
        if (const models::Episode* e = _episodeById(detail, *episodeId, all))
            m_selectedSeason = e->seasonNumber;
    }
    const auto playId = _idArg(m_playArg);
    if (!playId)
        return;
    const auto target = tvTitlePlayTarget(detail, *playId);
    if (!target)
        return;
    if (target->episode)
        m_selectedSeason = target->episode->seasonNumber;
    // The page is on screen first.
    QPointer<TvTitleState> self(this);
    // Copied because target is a local and the callback runs after this method has returned. The
    // QPointer covers a page closed before the next frame.
    const TitleMainFile play = *target;
    afterNextFrame([self, play]() {
        if (self)
            self->_play(play.file, play.episode, false);
    });
}

// Opens the player if the file can play now. Otherwise it gets the download moving and leaves the
// rest to _waitForPending(). A job that is already waiting or running is left as it is.
void TvTitleState::_play(const models::MediaFile& file,
                         const std::optional<models::Episode>& episode, bool fromStart)
{
    auto* registry = _registry();
    if (!registry || !m_detail)
        return;
    m_downloads = registry->read(downloadsProvider);
    const auto job = m_downloads.forFile(file.id);
    if (_playable(file.id)) {
        // Playing something now gives up an earlier wait; otherwise that other file would open its
        // own player once it was ready.
        m_pendingFileId.reset();
        // File 12 gives "/play/12", or "/play/12?start=0" when it is to start over.
        _openPlayer(QStringLiteral("/play/%1%2")
                        .arg(file.id)
                        .arg(fromStart ? QStringLiteral("?start=0") : QString()));
        return;
    }
    // A failed job is queued afresh here, whereas "Resume download" in the menu hands it to the
    // engine's resume().
    if (!job || job->status == DownloadStatus::canceled || job->status == DownloadStatus::failed) {
        if (const auto actions = registry->read(downloadActionsProvider)) {
            try {
                actions->download(*m_detail, file, episode);
            } catch (const std::exception& e) {
                appLog().warn(kTitleLog, QStringLiteral("queueing a download failed"),
                              Json{{"error", e.what()}});
            }
        }
    } else if (job->status == DownloadStatus::paused) {
        if (const auto engine = registry->read(engineProvider))
            engine->resume(job->id);
    }
    // Set before _read(), which then shows the button as waiting and ends by checking whether the
    // file can play after all.
    m_pendingFileId = file.id;
    _read();
}

void TvTitleState::_waitForPending()
{
    if (!m_pendingFileId || !_playable(*m_pendingFileId))
        return;
    // Two redraws in one frame queue two of these: the one that finds the
    // page still waiting for the same file opens the player, the other
    // finds nothing to do.
    QPointer<TvTitleState> self(this);
    const qint64 fileId = *m_pendingFileId;
    afterNextFrame([self, fileId]() {
        // An emptied m_pendingFileId also differs from fileId, so this one test covers both a wait
        // that is over and a wait for some other file.
        if (!self || self->m_pendingFileId != fileId)
            return;
        self->m_pendingFileId.reset();
        // No start mark: the player applies its own resume rule.
        self->_openPlayer(QStringLiteral("/play/%1").arg(fileId));
        self->_read();
    });
}

void TvTitleState::_openPlayer(const QString& location)
{
    auto* registry = _registry();
    if (!registry)
        return;
    if (Router* router = registry->read(routerProvider))
        router->push(location);
}

void TvTitleState::playMain()
{
    if (m_main)
        _play(m_main->file, m_main->episode, false);
}

// An unknown episode, or one without a file, is ignored. The list must stay in scope here because
// e points into it.
void TvTitleState::playEpisode(qint64 episodeId)
{
    if (!m_detail)
        return;
    QList<models::Episode> all;
    const models::Episode* e = _episodeById(*m_detail, episodeId, all);
    if (e && e->file)
        _play(*e->file, *e, false);
}

// The choice outlasts later rebuilds and is dropped when _follow() starts another title. The
// number isn't checked here; tvCurrentSeason() falls back to the first season if it isn't shown.
void TvTitleState::selectSeason(qint64 number)
{
    m_selectedSeason = number;
    _read();
}

// The index comes from QML, whose list may be older than the current detail, so it is checked
// against the list as it is now.
void TvTitleState::openSimilar(int index)
{
    auto* registry = _registry();
    if (!registry || !m_detail || index < 0 || index >= m_detail->similar.size())
        return;
    pushTvTitle(registry, m_detail->similar[index].id);
}

void TvTitleState::more()
{
    if (m_main)
        detach(_more(*m_main), kTitleLog);
}

// Takes main by value and copies the detail, because a rebuild while the menu is open may replace
// both members. What the user picks then applies to the title and file the menu was opened for.
QCoro::Task<void> TvTitleState::_more(TitleMainFile main)
{
    QPointer<TvTitleState> self(this);
    auto* registry = _registry();
    if (!registry || !m_detail)
        co_return;
    const models::TitleDetail detail = *m_detail;
    const auto job = m_downloads.forFile(main.file.id);
    const auto watch =
        tvWatchStateOf(registry->read(watchStoreProvider).get(main.file.id), main.episode, detail);
    std::optional<bool> onList = registry->read(onMyListProvider(detail.card.id));
    // Without an answer from the provider, the detail's own watchlist decides. With nobody signed
    // in me is 0, which is made to match no user.
    if (!onList) {
        const AuthState auth = registry->read(authProvider);
        const qint64 me = auth.user ? auth.user->id : 0;
        onList = std::any_of(detail.watchlist.begin(), detail.watchlist.end(),
                             [me](const models::User& u) { return me != 0 && u.id == me; });
    }
    auto asking = tvChoose(registry, tvTitleMoreEntries(watch && watch->resumable(), job, *onList),
                           detail.card.name);
    const std::optional<QString> chosen = co_await std::move(asking);
    // The page may have been closed while the menu was open, so self is tested before any member
    // is touched. No choice means nothing to do.
    if (!self || !chosen)
        co_return;
    registry = _registry();
    if (!registry)
        co_return;
    if (*chosen == u"start") {
        self->_play(main.file, main.episode, true);
        co_return;
    }
    // Both keys lead to the same toggle(); only the label told them apart.
    if (*chosen == u"list" || *chosen == u"unlist") {
        detach(registry->holder(watchlistProvider).toggle(detail.card), kTitleLog);
        co_return;
    }
    if (*chosen == u"download") {
        if (const auto actions = registry->read(downloadActionsProvider))
            actions->download(detail, main.file, main.episode);
        co_return;
    }
    // The job as it is now: the list may have moved while the menu was open.
    const auto now = registry->read(downloadsProvider).forFile(main.file.id);
    const auto engine = registry->read(engineProvider);
    // The job may have gone in the meantime, which leaves nothing to act on. The three actions
    // below go by the job's id, not the file's.
    if (!now || !engine)
        co_return;
    if (*chosen == u"remove")
        co_await engine->deleteCompleted(now->id);
    else if (*chosen == u"pause")
        engine->pause(now->id);
    else if (*chosen == u"resume")
        engine->resume(now->id);
}

// Starts the main file's download ahead of watching together. Unlike _play() it sets no
// m_pendingFileId, so the player doesn't open by itself when the file is ready. Any job that isn't
// canceled is left alone.
void TvTitleState::prepareTogether()
{
    auto* registry = _registry();
    if (!registry || !m_detail || !m_main)
        return;
    const auto job = registry->read(downloadsProvider).forFile(m_main->file.id);
    if (job && job->status != DownloadStatus::canceled)
        return;
    if (const auto actions = registry->read(downloadActionsProvider)) {
        try {
            actions->download(*m_detail, m_main->file, m_main->episode);
        } catch (const std::exception& e) {
            appLog().warn(kTitleLog, QStringLiteral("queueing a download failed"),
                          Json{{"error", e.what()}});
        }
    }
}

void TvTitleState::startTogether(const QVariant& audience)
{
    // The picker answers null when it was closed without a choice.
    if (!m_detail || audience.isNull() || !audience.canConvert<TogetherAudience>())
        return;
    const auto picked = audience.value<TogetherAudience>();
    detach(_together(picked.circleId, picked.userIds), kTitleLog);
}

// The title and episode ids are read before the first co_await, since the page may have moved on
// or closed by the time the answer comes.
QCoro::Task<void> TvTitleState::_together(std::optional<qint64> circleId, QList<qint64> userIds)
{
    QPointer<TvTitleState> self(this);
    auto* registry = _registry();
    if (!registry || !m_detail)
        co_return;
    const qint64 titleId = m_detail->card.id;
    const std::optional<qint64> episodeId =
        m_main && m_main->episode ? std::optional<qint64>(m_main->episode->id) : std::nullopt;
    // C++ allows no co_await inside a catch handler, so the text is carried out of it and the
    // dialog shown below. Only an ApiException gets a dialog; any other exception leaves through
    // the task.
    std::optional<QString> failure;
    try {
        auto creating =
            registry->holder(togetherProvider).create(titleId, circleId, episodeId, userIds);
        const auto made = co_await std::move(creating);
        // An empty result ends it quietly, with neither a page change nor a message. On success
        // the return further down keeps the failure dialog from being reached.
        if (!self || !made)
            co_return;
        registry = _registry();
        if (Router* router = registry ? registry->read(routerProvider) : nullptr)
            router->push(QStringLiteral("/together"));
        co_return;
    } catch (const ApiException& e) {
        failure = watchTogetherFailureText(e);
    }
    // Reached only after a failure. The wait may have outlived the page or its registry, and the
    // dialog needs both.
    if (!self || !failure || !self->_registry())
        co_return;
    // Both buttons only close it.
    co_await tvConfirm(_registry(), *failure, QStringLiteral("OK"), std::nullopt,
                       QStringLiteral("Close"));
}

} // namespace ombla

#include "moc_tv_title_screen.cpp"
