/*
 * Lets a test run a real PlayerScreenState against fakes and read back what it did. PlayerRig puts
 * the fakes into a registry as overrides, film() adds a job to the engine, and open() builds a
 * screen that finds them there. The screen gets its ScriptedPlayer through the factory, and the
 * rig keeps a pointer to it. From then on a test moves the player or the clock and looks at the
 * recorded calls. Jobs, saved positions and preferences that should affect opening must be in
 * place before open().
 */
#pragma once

// A player screen on the virtual clock: a scripted player in place of
// libmpv, an engine that holds a fixed job list, and an API that records
// the watch-state pushes and history posts.
#include "account/api_entries.h"
#include "api/ombla_api.h"
#include "core/scheduler.h"
#include "playback/playback_factory.h"
#include "services/watch_store.h"
#include "state/paths_entries.h"
#include "state/window_control_entry.h"
#include "support/list_engine.h"
#include "telemetry/event_queue.h"
#include "telemetry/telemetry_entries.h"
#include "ui/player/player_screen_state.h"

#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <vector>

namespace ombla::test {

// A player that does what it is told at once and lets the test move it.
class ScriptedPlayer final : public PlaybackController
{
public:
    QString source;
    QList<TrackOption> externals;
    double startVolume = 0;
    QList<Millis> seeks;
    // play() and pause() have their own counts. playOrPause() adds to toggles only, even though it
    // changes the same playing flag.
    int plays = 0, pauses = 0, toggles = 0;
    bool disposed = false;
    QList<TrackOption> audioPicks, subtitlePicks;
    QList<Chapter> chapterList;

    // Replaces just the named fields and notifies the listeners, so the screen reacts before this
    // returns. Use quietPosition when a timer, not a notice, should pick up the new position.
    void change(PlaybackState::Changes c) { set(state().copyWith(c)); }
    // Moves the position the way libmpv's reports do (without a notice).
    void quietPosition(Millis p) { store(state().copyWith({.position = p})); }

    QQuickItem* buildVideo(const SubtitleStyle&, QQuickItem*) override { return nullptr; }
    // QCoro tasks start running when called, so the seek is recorded and the position moved even
    // if the caller never awaits it.
    QCoro::Task<void> seek(Millis p) override
    {
        seeks << p;
        change({.position = p});
        co_return;
    }
    QCoro::Task<void> play() override
    {
        ++plays;
        change({.playing = true});
        co_return;
    }
    QCoro::Task<void> pause() override
    {
        ++pauses;
        change({.playing = false});
        co_return;
    }
    QCoro::Task<void> playOrPause() override
    {
        ++toggles;
        change({.playing = !state().playing});
        co_return;
    }
    QCoro::Task<void> selectAudio(TrackOption t) override
    {
        audioPicks << t;
        change({.audioId = t.id});
        co_return;
    }
    QCoro::Task<void> selectSubtitle(TrackOption t) override
    {
        subtitlePicks << t;
        change({.subtitleId = t.id});
        co_return;
    }
    QCoro::Task<QList<Chapter>> chapters() override { co_return chapterList; }
    QCoro::Task<void> setVolume(double v) override
    {
        change({.volume = v});
        co_return;
    }
    QCoro::Task<void> toggleMute() override
    {
        change({.muted = !state().muted});
        co_return;
    }
    // This and setRate do nothing and leave no record.
    QCoro::Task<void> addExternalSubtitle(TrackOption) override { co_return; }
    QCoro::Task<void> setRate(double) override { co_return; }
    // Dropping the listeners cuts the screen off from later changes. The object does not delete
    // itself, so a test can still read the flag.
    void dispose() override
    {
        disposed = true;
        dropListeners();
    }
};

// Jobs by media file; partial bytes by job id.
class FixedEngine final : public ListEngine
{
public:
    // Bytes available from the start of the file. A job without an entry has none.
    std::map<QString, qint64> contiguous;
    bool tail = true;

    qint64 availableContiguousBytes(const QString& id) const override
    {
        const auto j = jobById(id);
        // A completed job reports its full size whatever the map says.
        if (j && j->status == DownloadStatus::completed)
            return j->file.size;
        auto it = contiguous.find(id);
        return it == contiguous.end() ? 0 : it->second;
    }
    bool isTailAvailable(const QString&) const override { return tail; }
};

// Keeps the two calls below in memory instead of sending them, so the base class can be built with
// a null pointer.
class RecordingApi final : public HttpOmblaApi
{
public:
    RecordingApi() : HttpOmblaApi(nullptr) {}
    struct Push
    {
        // atMs is the scheduler's monotonic time at the call, not wall time.
        qint64 id;
        double positionS;
        qint64 atMs;
    };
    std::vector<Push> pushes;
    std::vector<Json> history;
    // Answers with the values it was given, like a server that accepts the state unchanged.
    QCoro::Task<models::WatchState> putWatchState(qint64 id, bool completed, double durationS,
                                                  double positionS) override
    {
        pushes.push_back({id, positionS, Scheduler::instance().monotonicMs()});
        models::WatchState s;
        s.mediaFileId = id;
        s.positionS = positionS;
        s.durationS = durationS;
        s.completed = completed;
        co_return s;
    }
    QCoro::Task<void> postWatchHistory(Json entry) override
    {
        history.push_back(std::move(entry));
        co_return;
    }
};

class RecordingWindow final : public WindowControl
{
public:
    std::vector<bool> calls;
    QCoro::Task<void> setFullScreen(bool on) override
    {
        calls.push_back(on);
        co_return;
    }
    // The last request counts as the current state, and before the first one the window is not
    // full screen.
    QCoro::Task<bool> isFullScreen() override { co_return calls.empty() ? false : calls.back(); }
};

// Members are destroyed in reverse order, so the registry goes before the fakes it refers to, and
// the clock goes last.
struct PlayerRig
{
    ScopedVirtualScheduler clock{1'767'225'600'000};
    QTemporaryDir dir;
    std::shared_ptr<FixedEngine> engine = std::make_shared<FixedEngine>();
    std::shared_ptr<RecordingApi> api = std::make_shared<RecordingApi>();
    std::shared_ptr<RecordingWindow> window = std::make_shared<RecordingWindow>();
    std::vector<std::pair<QString, Json>> events;
    std::shared_ptr<EventQueue> queue;
    // Pointers in order of creation, not owned by the rig.
    QList<ScriptedPlayer*> made;
    std::unique_ptr<reg::Registry> registry;

    PlayerRig()
    {
        queue =
            std::make_shared<EventQueue>(dir.filePath("events-outbox.json"),
                                         [](std::vector<Json>) -> QCoro::Task<void> { co_return; });
        // The factory captures the rig's address, so the rig must stay where it was built.
        PlaybackFactory factory = [this](const QString& source, const QList<TrackOption>& ext,
                                         double volume) -> PlaybackController* {
            auto* p = new ScriptedPlayer;
            p->source = source;
            p->externals = ext;
            p->startVolume = volume;
            made << p;
            return p;
        };
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
            reg::overrideValue(engineProvider, std::shared_ptr<DownloadEngine>(engine)),
            reg::overrideValue(apiProvider, std::shared_ptr<OmblaApi>(api)),
            reg::overrideValue(windowControlProvider, std::shared_ptr<WindowControl>(window)),
            reg::overrideValue(eventQueueProvider, queue),
            reg::overrideValue(playbackFactoryProvider, factory),
        });
    }

    // A film of 1000 bytes a second on disk, 120 s long unless said.
    DownloadJob film(qint64 id, bool completed = true, bool fileOnDisk = true,
                     double durationS = 120)
    {
        DownloadJob j;
        j.id = QStringLiteral("job-%1").arg(id);
        j.file.mediaFileId = id;
        j.file.titleName = QStringLiteral("Film %1").arg(id);
        // 120 s gives 120000 bytes, so a byte count divided by 1000 is a position in seconds.
        j.file.size = qint64(durationS * 1000);
        j.file.durationS = durationS;
        j.destPath = dir.filePath(QStringLiteral("Film%1.mkv").arg(id));
        j.status = completed ? DownloadStatus::completed : DownloadStatus::downloading;
        const QString onDisk = completed ? j.destPath : j.destPath + ".omblapart";
        if (fileOnDisk) {
            QFile f(onDisk);
            // Opening for writing creates an empty file. Its presence is what counts, as the size
            // comes from the job.
            f.open(QIODevice::WriteOnly);
        }
        // The engine holds a copy, so changing the returned job later has no effect on it.
        engine->list.push_back(j);
        return j;
    }

    std::unique_ptr<PlayerScreenState> open(qint64 id, QVariant start = {})
    {
        // The registry is current only while the screen is built and initialised, so the screen
        // has to pick it up in this span.
        reg::Registry::setCurrent(registry.get());
        auto s = std::make_unique<PlayerScreenState>();
        s->setMediaFileId(id);
        // An invalid QVariant means no start was given, which differs from an explicit 0.
        s->setStartValue(start);
        s->initState();
        reg::Registry::setCurrent(nullptr);
        // Runs the work that is already due without moving the time.
        clock->advance(0);
        return s;
    }
    WatchStore& watch() { return registry->holder(watchStoreProvider); }
    ScriptedPlayer* player() { return made.isEmpty() ? nullptr : made.back(); }
};

} // namespace ombla::test
