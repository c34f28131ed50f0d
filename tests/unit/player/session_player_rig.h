/*
 * Builds the world a session player test runs in and gives it short calls to drive it. The rig
 * overrides the registry's providers with fakes that share one virtual clock, so a test applies a
 * snapshot or a live event, the due work runs at once, and the results can be read from the
 * recorded API calls, players, sync events and toasts. Downloads and the session have to be in
 * place before open(), since the screen decides while it starts whether it joins. A screen must be
 * destroyed before its rig, whose registry and clock it uses.
 */
#pragma once

// A player screen as a session's local player on the virtual clock: the
// scripted player of the player tests, the scripted together API of the
// session tests (which also answers the watch-state pushes and the title
// page), a live channel the test feeds, and a router that records where the
// screen went.

#include "services/together/packs_entries.h"
#include "services/together/together_controller.h"
#include "services/together/together_inputs.h"
#include "support/wait_until.h"
#include "together/sound_output.h"
#include "ui/player/player_together.h"
#include "unit/player/player_rig.h"
#include "unit/together/chat_rig.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>

namespace ombla::test {

// It sends chat and typing as the chat tests do.
class SessionApi final : public ChatApi
{
public:
    // While this is unset, title() fails as if offline, so the lookup of the next episode has to
    // make do with the downloads on disk.
    std::optional<Json> titleBody;
    int pushes = 0;
    QCoro::Task<models::WatchState> putWatchState(qint64 id, bool completed, double durationS,
                                                  double positionS) override
    {
        ++pushes;
        models::WatchState s;
        s.mediaFileId = id;
        s.positionS = positionS;
        s.durationS = durationS;
        s.completed = completed;
        co_return s;
    }
    QCoro::Task<void> postWatchHistory(Json) override { co_return; }
    QCoro::Task<Json> packs(std::optional<qint64>) override
    {
        return body(next("packs", Json::object()));
    }
    QCoro::Task<models::Reaction> postReaction(QString emoji, std::optional<qint64>,
                                               std::optional<QString> sessionId, qint64 titleId,
                                               double positionS) override
    {
        // The arguments are stored under the server's field names, so that a test can check them
        // later through calls. A missing session id is recorded as an empty string.
        return reaction(next("reaction", Json{{"emoji", emoji.toStdString()},
                                              {"session_id", sessionId.value_or("").toStdString()},
                                              {"title_id", titleId},
                                              {"position_s", positionS}}));
    }
    // The helper is a static coroutine that takes the answer by value: its frame owns the answer
    // across the wait. The plain method above calls next() before any coroutine exists, so the
    // call is on record as soon as it is made.
    static QCoro::Task<models::Reaction> reaction(TogetherAnswer s)
    {
        co_return models::Reaction::fromJson(co_await body(std::move(s)));
    }
    QCoro::Task<Json> reactions(qint64 titleId, std::optional<qint64> episodeId,
                                std::optional<QString> from) override
    {
        // Absent optionals are flattened: no episode is recorded as 0 and no start as an empty
        // string, so the recorded call can't tell them from those values.
        return body(next("reactions", Json{{"title_id", titleId},
                                           {"episode_id", episodeId.value_or(0)},
                                           {"from", from.value_or("").toStdString()}}));
    }
    QCoro::Task<Json> reactionSummary(std::optional<qint64> titleId) override
    {
        return body(next("summary", Json{{"title_id", titleId.value_or(0)}}));
    }
    QCoro::Task<qint64> clearMyReactions(std::optional<qint64> titleId) override
    {
        return deleted(next("clear", Json{{"title_id", titleId.value_or(0)}}));
    }
    QCoro::Task<void> setReactionsHidden(qint64 titleId, bool hidden) override
    {
        return none(next("hide", Json{{"title_id", titleId}, {"hide", hidden}}));
    }
    static QCoro::Task<qint64> deleted(TogetherAnswer s)
    {
        // An answer without "deleted" counts as 0 rather than failing.
        co_return (co_await body(std::move(s))).value("deleted", qint64(0));
    }
    QCoro::Task<Json> title(qint64) override { return titleOf(titleBody); }
    static QCoro::Task<Json> titleOf(std::optional<Json> body)
    {
        // The exception is thrown inside the coroutine, so it reaches the caller when the task is
        // awaited and not from the call to title().
        if (!body)
            throw ApiException(std::nullopt, QStringLiteral("network"), QStringLiteral("offline"));
        co_return *body;
    }
    QCoro::Task<models::TogetherSession> togetherNext(QString id, qint64 episodeId,
                                                      qint64 fromEpisodeId) override
    {
        return session(next("next", Json{{"id", id.toStdString()},
                                         {"episode_id", episodeId},
                                         {"from_episode_id", fromEpisodeId}}));
    }
    QCoro::Task<models::TogetherSession> togetherIntermission(QString id, qint64 minutes) override
    {
        return session(next("intermission", Json{{"id", id.toStdString()}, {"minutes", minutes}}));
    }
    QCoro::Task<Json> togetherBigReaction(QString id, QString kind) override
    {
        return body(
            next("big_reaction", Json{{"id", id.toStdString()}, {"kind", kind.toStdString()}}));
    }
};

// No clips are played here.
class SilentOutput final : public SoundOutput
{
public:
    QCoro::Task<std::shared_ptr<PreparedSound>> prepare(models::PackItem) override
    {
        // The task is finished at once and holds a null pointer, so there is no prepared sound to
        // play.
        co_return std::shared_ptr<PreparedSound>();
    }
};

// The router's calls, as the screen makes them; defined by the test.
class RecordingRouter;

struct SessionPlayerRig
{
    // Declared first and therefore destroyed last, because the members below keep pointers to it.
    // The start value is the one the tests call kT0, and they give the session's at_ms relative to
    // it.
    ScopedVirtualScheduler clock{1'767'225'600'000};
    MonoClock mono{&*clock};
    QTemporaryDir dir;
    std::shared_ptr<FixedEngine> engine = std::make_shared<FixedEngine>();
    std::shared_ptr<SessionApi> api = std::make_shared<SessionApi>();
    std::shared_ptr<LiveChannel> channel = std::make_shared<LiveChannel>(noStream);
    std::shared_ptr<EventQueue> queue;
    std::shared_ptr<ClockSync> clockSync;
    int clockSyncs = 0;
    // Non-owning pointers in the order the factory made the players; the rig never deletes them.
    QList<ScriptedPlayer*> made;
    // Held as a plain QObject because RecordingRouter is incomplete here. The test fills it before
    // open(), which passes it to the screen; left empty, the screen gets a null router.
    std::unique_ptr<QObject> routerObject;
    QStringList* routerCalls = nullptr;
    std::unique_ptr<reg::Registry> registry;
    std::vector<std::pair<QString, Json>> syncEvents;
    SyncLogSink savedSink;

    explicit SessionPlayerRig(std::vector<reg::Override> extra = {})
    {
        // The outbox file lives in the temporary directory, and its sender finishes without
        // sending anything, so queued events go nowhere.
        queue =
            std::make_shared<EventQueue>(dir.filePath("events-outbox.json"),
                                         [](std::vector<Json>) -> QCoro::Task<void> { co_return; });
        PlaybackFactory factory = [this](const QString& source, const QList<TrackOption>&,
                                         double) -> PlaybackController* {
            auto* p = new ScriptedPlayer;
            p->source = source;
            made << p;
            return p;
        };
        // The lambdas below copy plain pointers to the scheduler and the counter. Both are members
        // of this rig, so the callbacks must not be run after it is gone.
        VirtualScheduler* vs = &*clock;
        int* n = &clockSyncs;
        clockSync = std::make_shared<ClockSync>([vs, n]() { return serverTimeOf(vs, n); }, &mono);
        std::vector<reg::Override> o{
            reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
            reg::overrideValue(engineProvider, std::shared_ptr<DownloadEngine>(engine)),
            reg::overrideValue(apiProvider, std::shared_ptr<OmblaApi>(api)),
            reg::overrideValue(serviceApiProvider, std::shared_ptr<OmblaApi>(api)),
            reg::overrideValue(windowControlProvider,
                               std::shared_ptr<WindowControl>(std::make_shared<RecordingWindow>())),
            reg::overrideValue(eventQueueProvider, queue),
            reg::overrideValue(playbackFactoryProvider, factory),
            reg::overrideValue(togetherUserIdProvider, std::optional<qint64>(kMe)),
            reg::overrideValue(notificationsProvider, std::shared_ptr<AppNotifications>(
                                                          std::make_shared<TogetherNotes>())),
            reg::overrideValue(liveChannelProvider, channel),
            reg::overrideValue(packsCircleProvider, std::optional<qint64>()),
            reg::overrideValue(soundOutputProvider,
                               std::shared_ptr<SoundOutput>(std::make_shared<SilentOutput>())),
            reg::overrideValue(clockSyncProvider, clockSync),
            reg::overrideValue(togetherServerNowProvider,
                               std::function<qint64()>([vs]() { return vs->wallMs(); })),
        };
        // The whole override list goes to the registry at once, so a test's extras have to come in
        // through the constructor. They are placed after the rig's own.
        for (auto& e : extra)
            o.push_back(std::move(e));
        registry = std::make_unique<reg::Registry>(std::move(o));
        // The sink is global to the process: the old one is kept for the destructor, and the new
        // one captures this rig.
        savedSink = syncLogSink();
        syncLogSink() = [this](const QString& e, const Json& f) { syncEvents.emplace_back(e, f); };
    }
    ~SessionPlayerRig()
    {
        // The sink goes back first, so that nothing logged during the teardown reaches this rig.
        // The registry goes next, and the work this leaves due is run while the clock and the
        // other members still exist.
        syncLogSink() = savedSink;
        registry.reset();
        clock->runDue();
    }

    // Leaves an empty file at destPath, so the job points at something that exists although its
    // size says 120000. The 120 s agree with the 120000 ms that open() reports from the player.
    DownloadJob film(qint64 mediaFileId, qint64 titleId)
    {
        DownloadJob j;
        j.id = QStringLiteral("job-%1").arg(mediaFileId);
        j.file.mediaFileId = mediaFileId;
        j.file.titleId = titleId;
        j.file.titleName = QStringLiteral("Heat");
        j.file.size = 120000;
        j.file.durationS = 120;
        j.destPath = dir.filePath(QStringLiteral("F%1.mkv").arg(mediaFileId));
        j.status = DownloadStatus::completed;
        QFile f(j.destPath);
        f.open(QIODevice::WriteOnly);
        engine->list.push_back(j);
        return j;
    }
    DownloadJob episode(qint64 mediaFileId, qint64 titleId, qint64 episodeId, int season,
                        int number)
    {
        DownloadJob j = film(mediaFileId, titleId);
        // The list holds copies, so the film entry is removed and the edited job added in its
        // place. For example, episode(11, 1, 104, 1, 4) ends as one entry: file 11, episode id
        // 104, season 1, episode 4.
        engine->list.pop_back();
        j.file.kind = QStringLiteral("show");
        j.file.titleName = QStringLiteral("Lost");
        j.file.episodeId = episodeId;
        j.file.seasonNumber = season;
        j.file.episodeNumber = number;
        engine->list.push_back(j);
        return j;
    }

    // Puts the session into the controller as a snapshot from the server.
    void session(const Json& s)
    {
        // Goes straight into the controller, not through the live channel. Due work runs before
        // this returns, so a test can check the outcome on its next line.
        registry->holder(togetherProvider).applySession(models::TogetherSession::fromJson(s));
        clock->runDue();
    }
    void live(const char* type, Json data)
    {
        channel->events().add(LiveEvent{QString::fromLatin1(type), std::move(data)});
        clock->runDue();
    }

    // The caller owns the screen. Passing together = false opens the same file without asking to
    // join the session.
    std::unique_ptr<PlayerScreenState> open(qint64 id, bool together = true)
    {
        reg::Registry::setCurrent(registry.get());
        auto s = std::make_unique<PlayerScreenState>();
        s->setMediaFileId(id);
        s->setTogether(together);
        s->setRouter(routerObject.get());
        s->initState();
        reg::Registry::setCurrent(nullptr);
        clock->runDue();
        // Without a player there is nothing to report a duration to. With one, the 120 s arrive
        // after the first round of due work, and the second round lets the screen react.
        if (player())
            player()->change({.duration = Millis{120000}});
        clock->runDue();
        return s;
    }
    ScriptedPlayer* player() { return made.isEmpty() ? nullptr : made.back(); }
    // The catalogue reads its disk cache on a worker: the real event loop
    // brings the answer back, within a bounded wait.
    bool settle(const std::function<bool()>& done)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            // Measured in real time, since runDue() does not move the virtual clock forward. After
            // 5 s the wait gives up with false; a condition that already holds returns true
            // without waiting.
            if (t.elapsed() > 5000)
                return false;
            ombla::test::waitForEvents(10);
            clock->runDue();
        }
        return true;
    }
    int events(const char* name) const
    {
        int n = 0;
        // Each comparison adds 0 or 1, so the sum is the number of events with this name.
        for (const auto& [e, f] : syncEvents)
            n += e == QLatin1String(name);
        return n;
    }
    QStringList toasts(PlayerTogether& t)
    {
        QStringList out;
        // The current one, then those that wait.
        for (const TogetherToast& x : t.toasts().current())
            out << x.text;
        // Each turn moves the virtual clock by one showing time to bring up the next toast, so
        // other timers may fire too. With nothing queued the clock stays put. The limit of 12
        // keeps toasts that add new ones from looping forever.
        for (int i = 0; i < 12 && t.toasts().queued() > 0; ++i) {
            clock->advance(TogetherToastController::kShowMs);
            for (const TogetherToast& x : t.toasts().current())
                out << x.text;
        }
        return out;
    }
};

// A session of the film (title 1) or of an episode, playing from 10 s at
// the given server time; Ana (2) hosts, I am 7, Ben (3) is invited.
inline Json filmSession(qint64 seq, qint64 atMs, std::optional<qint64> episodeId = std::nullopt)
{
    // With atMs one second before now, the session stands at 11 s. Ben is entry 2 of the
    // participants, and tests replace him by that index.
    Json s{{"id", "s1"},
           {"seq", seq},
           {"status", "playing"},
           {"playing", true},
           {"position_s", 10},
           {"at_ms", atMs},
           {"title_id", 1},
           {"title", Json{{"id", 1}, {"name", "Heat"}, {"kind", "movie"}}},
           {"host", Json{{"id", 2}, {"display_name", "Ana"}}},
           {"participants", Json::array({participantJson(2, "joined", false, "Ana"),
                                         participantJson(kMe, "joined", false, "Me"),
                                         participantJson(3, "invited", false, "Ben")})}};
    // The key is left out for a film. With an episode the nested title still describes the film,
    // so tests that need episode details add them.
    if (episodeId)
        s["episode_id"] = *episodeId;
    return s;
}

} // namespace ombla::test
