/*
 * Links paired phone remotes to the TV: commands come in from the live channel, and the TV's state
 * goes out on a timer. start() subscribes and starts the ticks; onEvent() passes commands to
 * handle() and keeps the pairings current. handle() drives the input sink, the router or the open
 * player's bridge. report() posts what currentState() gathers, provided it differs from the last
 * post or playback needs a refresh. stop() undoes start().
 */
#include "tv/tv_remote.h"

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "api/api_exception.h"
#include "api/models/model_reading.h"
#include "api/ombla_api.h"
#include "core/app_log.h"
#include "downloads/download_engine.h"
#include "downloads/download_status.h"
#include "downloads/downloads_state.h"
#include "nav/router_provider.h"
#include "services/live_channel.h"
#include "tv/tv_api.h"
#include "tv/tv_player.h"

namespace ombla {

namespace {

const QString kRemoteLog = QStringLiteral("tv");

// A number member as a real; none when absent or of another type.
std::optional<double> _commandNumber(const Json& command, const char* key)
{
    return json::toDouble(json::member(command, key));
}

// An id member: a number truncated to a whole one; none otherwise (also
// beyond the 64-bit range).
std::optional<qint64> _commandId(const Json& command, const char* key)
{
    return models::reading::numberOnly(json::member(command, key));
}

std::optional<QString> _commandText(const Json& command, const char* key)
{
    return models::reading::text(json::member(command, key));
}

// An unknown or empty name gives none, and the caller then ignores the command. The match is
// case-sensitive.
std::optional<TvAction> _navDirection(const QString& dir)
{
    static const std::pair<const char*, TvAction> kDirections[] = {
        {"up", TvAction::up},       {"down", TvAction::down},     {"left", TvAction::left},
        {"right", TvAction::right}, {"select", TvAction::select}, {"back", TvAction::back},
        {"home", TvAction::home},
    };
    for (const auto& [name, action] : kDirections) {
        if (dir == QLatin1String(name))
            return action;
    }
    return std::nullopt;
}

// Cuts the query: "/tv/title/5?episode=2" becomes "/tv/title/5".
QString _locationPath(const QString& location)
{
    return location.section(QLatin1Char('?'), 0, 0);
}

} // namespace

TvRemote::TvRemote(reg::Registry* registry) : m_registry(registry) {}

TvRemote::~TvRemote()
{
    // The event and timer callbacks capture this, so they have to end before the members go.
    stop();
    m_pairedNames.close();
}

void TvRemote::start(std::function<void(TvAction)> sink, std::function<QQuickWindow*()> window)
{
    m_sink = std::move(sink);
    m_window = std::move(window);
    // Drops the listener of an earlier start, so that a command is not handled twice.
    m_live.reset();
    if (m_registry) {
        if (const auto channel = m_registry->read(liveChannelProvider))
            m_live = channel->events().listen([this](const LiveEvent& e) { onEvent(e); });
        // Held while running: a pairing event fetches the list again, and
        // the ticks meanwhile still see the remotes known before.
        m_pairingsWatch =
            m_registry->listen(remotePairingsProvider, [](const auto&, const auto&) {});
    }
    m_timer = Timer::periodic(kReportMs, [this]() { _tick(); });
}

// Leaves m_pairedNames open, so start() may be called again afterwards; closing it is left to the
// destructor and the provider's disposal.
void TvRemote::stop()
{
    m_live.reset();
    m_pairingsWatch.reset();
    m_timer.cancel();
    m_sink = nullptr;
    m_window = nullptr;
}

void TvRemote::onEvent(const LiveEvent& event)
{
    if (event.type == QLatin1String("remote")) {
        handle(event.data);
        return;
    }
    // Both pairing events make the list stale, but just a new pairing goes on to announce a name
    // and force a report.
    const bool paired = event.type == QLatin1String("remote_paired");
    if (!paired && event.type != QLatin1String("remote_unpaired"))
        return;
    if (m_registry)
        m_registry->invalidate(remotePairingsProvider);
    if (!paired)
        return;
    if (const auto name = _commandText(json::member(event.data, "remote"), "name"))
        m_pairedNames.add(*name);
    // The new remote hears the TV's state on the next tick.
    m_lastKey.reset();
}

void TvRemote::handle(const Json& command)
{
    if (!m_registry || !command.is_object())
        return;
    // A missing action becomes an empty string, which matches no branch below.
    const QString action = _commandText(command, "action").value_or(QString());
    if (action == QLatin1String("nav")) {
        const auto dir = _navDirection(_commandText(command, "dir").value_or(QString()));
        if (dir && m_sink)
            m_sink(*dir);
        return;
    }
    if (action == QLatin1String("text")) {
        const auto value = _commandText(command, "value");
        if (!value)
            return;
        // A registered text target has first claim; the focused field of the window gets the text
        // if the target does not take it.
        if (!m_registry->holder(tvTextTargetProvider).deliver(*value))
            typeIntoFocusedField(m_window ? m_window() : nullptr, *value);
        return;
    }
    if (action == QLatin1String("open")) {
        // A title is required and an episode is optional: title_id 12 with episode_id 3 opens
        // "/tv/title/12?episode=3".
        const auto title = _commandId(command, "title_id");
        Router* router = m_registry->read(routerProvider);
        if (!title || !router)
            return;
        QString to = QStringLiteral("/tv/title/") + QString::number(*title);
        if (const auto episode = _commandId(command, "episode_id"))
            to += QStringLiteral("?episode=") + QString::number(*episode);
        router->go(to);
        return;
    }
    // With a file id this starts that file, whether or not a player is open. Without one it falls
    // through to the bridge and resumes the open player.
    if (action == QLatin1String("play")) {
        if (const auto file = _commandId(command, "media_file_id")) {
            detach(playOnTv(*file), kRemoteLog);
            return;
        }
    }
    // The remaining commands need an open player and are dropped without one. The local pointer
    // keeps the bridge alive during the call, even if the player is closed by it.
    const std::shared_ptr<TvPlayerBridge> bridge = m_registry->read(tvPlayerProvider);
    if (!bridge)
        return;
    if (action == QLatin1String("play")) {
        bridge->play();
    } else if (action == QLatin1String("pause")) {
        bridge->pause();
    } else if (action == QLatin1String("toggle")) {
        bridge->toggle();
    } else if (action == QLatin1String("seek")) {
        // A command may carry both members; the absolute position is then applied last.
        if (const auto delta = _commandNumber(command, "delta_s"))
            bridge->seekBy(*delta);
        if (const auto position = _commandNumber(command, "position_s"))
            bridge->seekTo(*position);
    } else if (action == QLatin1String("track")) {
        const auto kind = _commandText(command, "kind");
        // A null value is passed on for the bridge to interpret, while a number, boolean or object
        // drops the command.
        const Json& value = json::member(command, "value");
        if (!kind || !(value.is_null() || value.is_string()))
            return;
        bridge->track(*kind, _commandText(command, "value"));
    } else if (action == QLatin1String("volume")) {
        bridge->volume(_commandNumber(command, "delta"), _commandNumber(command, "level"));
    }
}

// Plays a file from its download when that is possible, and otherwise opens its title page with
// the file named in the query. The title comes from the download job if there is one, else from
// the server.
QCoro::Task<void> TvRemote::playOnTv(qint64 mediaFileId)
{
    if (!m_registry)
        co_return;
    reg::Registry* registry = m_registry;
    // This object may be destroyed while the request is awaited, so the code after it tests this
    // before going on.
    const auto alive = m_alive.watch();
    const std::optional<DownloadJob> job = registry->read(downloadsProvider).forFile(mediaFileId);
    // A canceled job is not played, but it still supplies the title id further down.
    if (job && job->status != DownloadStatus::canceled) {
        // An unfinished download can also qualify, if the engine finds that it can be played while
        // it is still loading.
        bool playable = job->status == DownloadStatus::completed;
        if (!playable) {
            if (const auto engine = registry->read(engineProvider))
                playable = canPlayWhileDownloading(*engine, *job, 0);
        }
        if (playable) {
            Router* router = registry->read(routerProvider);
            if (!router)
                co_return;
            // The player takes the new file from a page of its own.
            if (registry->read(tvPlayerProvider))
                router->go(QStringLiteral("/tv/home"));
            router->push(QStringLiteral("/play/") + QString::number(mediaFileId));
            co_return;
        }
    }
    qint64 titleId = 0;
    if (job) {
        titleId = job->file.titleId;
    } else {
        try {
            auto asking = registry->read(apiProvider)->media(mediaFileId);
            const Json file = co_await std::move(asking);
            // Checked on both the success and the failure path, before anything else is done with
            // the result.
            if (!alive)
                co_return;
            titleId = models::reading::whole(json::member(file, "title_id")).value_or(0);
        } catch (...) {
            if (!alive)
                co_return;
            appLog().warn(
                kRemoteLog, QStringLiteral("play on TV: no such file"),
                Json{{"error", json::str(reg::describeException(std::current_exception()))}});
            co_return;
        }
    }
    // Title 12 and file 34 open "/tv/title/12?play=34".
    if (Router* router = registry->read(routerProvider)) {
        router->go(QStringLiteral("/tv/title/%1?play=%2").arg(titleId).arg(mediaFileId));
    }
}

// The order of the tests matters: an open player hides whatever page is below it, and "/tv" alone
// has to be told apart from the pages under it. "/tv/title/5" splits into an empty part, "tv",
// "title" and "5", so part 2 gives "title". An empty path ends as "home".
QString TvRemote::screenOf(const QString& path, bool playerOpen)
{
    if (playerOpen)
        return QStringLiteral("player");
    if (path == QLatin1String("/tv"))
        return QStringLiteral("profiles");
    if (path.startsWith(QLatin1String("/tv/")))
        return path.section(QLatin1Char('/'), 2, 2);
    if (path.startsWith(QLatin1String("/together")))
        return QStringLiteral("together");
    return QStringLiteral("home");
}

QString TvRemote::_screen() const
{
    const bool player = m_registry->read(tvPlayerProvider) != nullptr;
    // With a player open the path would not be used, so the router is not read.
    Router* router = player ? nullptr : m_registry->read(routerProvider);
    return screenOf(router ? _locationPath(router->location()) : QString(), player);
}

Json TvRemote::currentState() const
{
    Json out = Json::object();
    // The key is present even when nobody is signed in, with null as its value.
    out["profile"] = nullptr;
    if (!m_registry) {
        out["screen"] = "home";
        return out;
    }
    const AuthState auth = m_registry->read(authProvider);
    if (auth.signedIn() && auth.user)
        out["profile"] = Json{{"id", auth.user->id}, {"name", json::str(auth.user->name())}};
    out["screen"] = json::str(_screen());
    if (const auto bridge = m_registry->read(tvPlayerProvider)) {
        const Json status = bridge->status();
        if (status.is_object()) {
            // The player's members are laid beside profile and screen in one flat object; a member
            // of the same name would replace the earlier one.
            for (auto it = status.begin(); it != status.end(); ++it)
                out[it.key()] = it.value();
        }
    }
    return out;
}

void TvRemote::_tick()
{
    detach(report(), kRemoteLog);
}

QCoro::Task<void> TvRemote::report()
{
    // Ticks go on while a post is under way; this keeps a slow request from being joined by a
    // second one.
    if (m_busy || !m_registry)
        co_return;
    reg::Registry& r = *m_registry;
    if (!r.read(remoteSupportedProvider))
        co_return;
    // With no paired remote there is nobody to report to, so nothing is posted.
    if (remotePairingsOf(r.read(remotePairingsProvider)).remotes.isEmpty())
        co_return;
    const Json state = currentState();
    // The comparison copy has its position blanked, since otherwise playback would make the report
    // differ on nearly every tick. The real position is still sent, from state.
    Json keyed = state;
    if (keyed.contains("position_s"))
        keyed["position_s"] = nullptr;
    std::string key = keyed.dump();
    const qint64 now = Scheduler::instance().wallMs();
    const Json& paused = json::member(state, "paused");
    // Without a player there is no "paused" member, and that must not count as playing.
    const bool playing = paused.is_boolean() && !paused.get<bool>();
    // An unchanged report is skipped while paused or idle. During playback it is sent again once
    // kPlayingRefreshMs has passed, so that the remote's position keeps up.
    if (key == m_lastKey && !(playing && now - m_lastSentMs >= kPlayingRefreshMs))
        co_return;
    const auto alive = m_alive.watch();
    m_busy = true;
    try {
        auto posting = r.read(tvApiProvider)->remoteState(state);
        co_await std::move(posting);
        // Once the object is gone, not even m_busy may be reset.
        if (!alive)
            co_return;
        // Recorded after the post succeeds, so a failed one still counts as unsent. The time is
        // the one taken before the request, so the refresh interval includes the time it took.
        m_lastKey = std::move(key);
        m_lastSentMs = now;
    } catch (...) {
        // Tried again on the next tick while the report still differs.
        if (!alive)
            co_return;
    }
    // Reached after success and failure alike; left set, it would block every later report.
    m_busy = false;
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<std::shared_ptr<TvRemote>>
    tvRemoteProvider("tvRemoteProvider", [](reg::Ref& ref) {
        auto remote = std::make_shared<TvRemote>(&ref.registry());
        // Another holder of the shared pointer could delay the destructor, so the timer and the
        // subscriptions are ended here at disposal. The destructor repeats both calls, so they
        // have to bear being run twice.
        ref.onDispose([remote]() {
            remote->stop();
            remote->pairedNames().close();
        });
        return remote;
    });

} // namespace ombla
