/*
 * Stands in for everything a TelemetryService talks to, so that a test can script the answers and
 * read back the calls. The test sets public fields, make() builds the service from deps(), and the
 * service's calls land in vectors and counters on the fixture, the API double and the engine
 * double. The callbacks in deps() read those fields each time they run, so a change between two
 * heartbeats shows in the second. They capture the fixture's address, so it must stay where it is
 * once make() has run.
 */
#pragma once

// The telemetry service with every neighbour replaced by a double the test
// controls, on the virtual clock.

#include "api/ombla_api.h"
#include "core/scheduler.h"
#include "downloads/download_engine.h"
#include "services/telemetry_service.h"

#include <QTemporaryDir>

#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace ombla::test {

// The four operations the service calls; each waits `waitMs` on the
// virtual clock and fails when its flag says so.
class FakeApi final : public HttpOmblaApi
{
public:
    FakeApi() : HttpOmblaApi(nullptr) {}

    // How long a ping takes. At 0 it finishes without suspending, so a test can complete a whole
    // heartbeat without moving the clock.
    qint64 waitMs = 0;
    bool pingFails = false;
    bool reportFails = false;
    qint64 latency = 12;
    // Given to each heartbeat until the test replaces it, so an item left here is delivered again
    // on the next beat.
    models::HeartbeatResponse answer;
    std::vector<Json> heartbeats;
    std::vector<QList<qint64>> acks;
    std::vector<std::vector<Json>> reports;
    int pings = 0;

    QCoro::Task<qint64> ping() override { return doPing(this); }
    QCoro::Task<models::HeartbeatResponse> heartbeat(Json status) override
    {
        heartbeats.push_back(status);
        return doHeartbeat(this);
    }
    QCoro::Task<void> ackPush(QList<qint64> ids) override
    {
        acks.push_back(ids);
        return done();
    }
    QCoro::Task<void> putDownloads(std::vector<Json> rows) override
    {
        // Recorded before doReport() looks at reportFails, so a failed attempt still counts in
        // reports.
        reports.push_back(rows);
        return doReport(this);
    }
    // The sign-in's user refresh, which start-up runs: no server here.
    QCoro::Task<Json> me() override { return offline(); }
    std::vector<std::vector<Json>> eventBatches;
    QCoro::Task<void> postEvents(std::vector<Json> events) override
    {
        eventBatches.push_back(events);
        return done();
    }

private:
    // Completes at once for 0 or less, without touching the scheduler.
    static QCoro::Task<void> pause(qint64 ms)
    {
        if (ms > 0) {
            auto wait = sleep(ms);
            co_await std::move(wait);
        }
    }
    // The count goes up at the start, so failed pings are included. The flag and the latency are
    // read after the wait, so a test can still change them while a ping is in flight.
    static QCoro::Task<qint64> doPing(FakeApi* self)
    {
        ++self->pings;
        auto wait = pause(self->waitMs);
        co_await std::move(wait);
        if (self->pingFails)
            throw ApiException(std::nullopt, QStringLiteral("network"), QStringLiteral("offline"));
        co_return self->latency;
    }
    static QCoro::Task<models::HeartbeatResponse> doHeartbeat(FakeApi* self)
    {
        // A copy: co_return may move from what it is given.
        models::HeartbeatResponse copy = self->answer;
        co_return copy;
    }
    static QCoro::Task<void> doReport(FakeApi* self)
    {
        if (self->reportFails)
            throw ApiException(503, QStringLiteral("http_503"), QStringLiteral("busy"));
        co_return;
    }
    static QCoro::Task<void> done() { co_return; }
    static QCoro::Task<Json> offline()
    {
        throw ApiException(std::nullopt, QStringLiteral("network"), QStringLiteral("offline"));
        // Never reached, but its presence makes this function a coroutine. Without it the
        // exception would leave me() itself instead of being stored in the task for whoever awaits
        // it.
        co_return Json();
    }
};

// The download engine's interface with jobs the test sets.
class FakeEngine final : public DownloadEngine
{
public:
    std::vector<DownloadJob> list;
    // One row by default, so a report has something to compare. It is independent of list:
    // changing the jobs does not change the rows.
    std::vector<Json> rows{Json{{"id", "j1"}}};
    int resumed = 0;
    std::map<int, ChangeFn> listeners;
    int next = 0;

    // Ids only grow, so an old handle cannot remove a listener added later. The handle's callback
    // uses this engine, which must still exist when it runs.
    Listening listenChanges(ChangeFn fn) override
    {
        const int id = next++;
        listeners[id] = std::move(fn);
        return Listening([this, id]() { listeners.erase(id); });
    }
    std::vector<DownloadJob> jobs() const override { return list; }
    // A completed job wins over an earlier one in another state; otherwise the first match in list
    // order is returned. For one file, failed then completed gives the completed job, while failed
    // then paused gives the failed one.
    std::optional<DownloadJob> jobForMediaFile(qint64 id) const override
    {
        std::optional<DownloadJob> first;
        for (const auto& j : list) {
            if (j.file.mediaFileId != id)
                continue;
            if (j.status == DownloadStatus::completed)
                return j;
            if (!first)
                first = j;
        }
        return first;
    }
    std::vector<Json> reports() const override { return rows; }
    void resumeAuthPaused() override { ++resumed; }
    QCoro::Task<void> dispose() override { co_return; }

    // The queue operations telemetry never calls.
    void init() override {}
    std::optional<DownloadJob> jobById(const QString&) const override { return std::nullopt; }
    // The new job is returned but not added to list, so jobs() stays exactly what the test put
    // there.
    DownloadJob enqueue(const FileSnapshot& file, bool) override
    {
        DownloadJob j;
        j.file = file;
        return j;
    }
    void pause(const QString&) override {}
    void resume(const QString&) override {}
    QCoro::Task<void> cancel(QString) override { co_return; }
    void reorder(const QString&, int) override {}
    void pauseAll() override {}
    void resumeAll() override {}
    std::optional<DownloadJob> adoptCompleted(const FileSnapshot&, const QString&,
                                              std::optional<UtcTime>) override
    {
        return std::nullopt;
    }
    QCoro::Task<void> deleteCompleted(QString) override { co_return; }
    void attach(const QString&) override {}
    void detach(const QString&) override {}
    bool isAttached(const QString&) const override { return false; }
    void focus(const QString&, qint64) override {}
    void setIndexRanges(const QString&, std::vector<std::pair<qint64, qint64>>) override {}
    qint64 availableFrom(const QString&, qint64) const override { return 0; }
    qint64 availableContiguousBytes(const QString&) const override { return 0; }
    bool isTailAvailable(const QString&) const override { return false; }
    std::optional<QString> readablePath(const QString&) const override { return std::nullopt; }
    QCoro::Task<void> waitForData(QString) override { co_return; }
    int maxConcurrent() const override { return 1; }
    void setMaxConcurrent(int) override {}

    // Plays the part of an engine change. It walks a copy because a callback may drop its own
    // listener, and erasing the entry being visited would invalidate the loop's iterator. A
    // listener dropped during the round is still called from the copy.
    void notice(bool statusChanged)
    {
        auto copy = listeners;
        for (auto& [id, fn] : copy)
            fn(statusChanged);
    }
    static DownloadJob job(qint64 mediaFileId, DownloadStatus status, double speed = 0)
    {
        DownloadJob j;
        j.file.mediaFileId = mediaFileId;
        j.status = status;
        j.speed = speed;
        return j;
    }
};

// Members are destroyed in reverse order: service goes first, while the doubles and fields its
// callbacks point to are still alive, and clock goes last. Keep service at the end and clock at
// the top when adding members.
struct TelemetryFixture
{
    ScopedVirtualScheduler clock;
    QTemporaryDir dir;
    std::shared_ptr<FakeApi> api = std::make_shared<FakeApi>();
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    bool signedIn = true;
    std::vector<bool> online;
    AppPrefs prefs;
    // Free bytes first, then the total. With nullopt the heartbeat sends null for both.
    std::optional<DiskSpace> space = DiskSpace{50'000'000'000, 100'000'000'000};
    std::optional<NowPlaying> playing;
    bool tv = false;
    bool companion = false;
    std::vector<std::pair<QString, Json>> events;
    std::vector<std::pair<QString, QString>> notices;
    std::vector<qint64> queued;     // downloadFileId calls
    std::set<qint64> queueFails;    // media files whose queueing fails
    std::vector<std::string> steps; // housekeeping calls, in order
    std::vector<std::vector<Json>> passes;

    // A new one is made for each d.notifications() call, so it keeps no state and writes to the
    // fixture's list instead.
    struct Notices final : AppNotifications
    {
        TelemetryFixture* f;
        explicit Notices(TelemetryFixture* f) : f(f) {}
        QCoro::Task<void> show(QString title, QString body) override
        {
            f->notices.emplace_back(title, body);
            co_return;
        }
    };

    static QCoro::Task<void> step(TelemetryFixture* f, std::string name)
    {
        f->steps.push_back(std::move(name));
        co_return;
    }
    // Records the id before it may throw, so queued lists attempts rather than successes. The
    // returned job does not enter engine->list, so a later beat finds no job for it unless the
    // test adds one.
    static QCoro::Task<DownloadJob> queue(TelemetryFixture* f, qint64 id)
    {
        f->queued.push_back(id);
        if (f->queueFails.count(id))
            throw std::runtime_error("lookup failed");
        co_return FakeEngine::job(id, DownloadStatus::queued);
    }
    static QCoro::Task<std::optional<DiskSpace>> disk(TelemetryFixture* f) { co_return f->space; }

    // Lies in this fixture's own temporary directory, so no queue state passes from one test to
    // the next.
    QString autoQueueFile() const { return dir.filePath(QStringLiteral("auto-queue.json")); }

    TelemetryDeps deps()
    {
        TelemetryDeps d;
        d.signedIn = [this]() { return signedIn; };
        d.api = [this]() -> std::shared_ptr<OmblaApi> { return api; };
        d.setOnline = [this](bool v) { online.push_back(v); };
        d.refreshMe = [this]() { return step(this, "refreshMe"); };
        d.device = []() {
            DeviceInfo i;
            i.name = QStringLiteral("den");
            i.platform = QStringLiteral("linux");
            i.osVersion = QStringLiteral("Debian 12");
            i.appVersion = QStringLiteral("1.4.0");
            return i;
        };
        d.prefs = [this]() { return prefs; };
        // Hands over the current prefs and stores what comes back, so tests read the saved ids
        // straight from prefs.
        d.updatePrefs = [this](std::function<AppPrefs(const AppPrefs&)> fn) { prefs = fn(prefs); };
        d.notifications = [this]() { return std::make_shared<Notices>(this); };
        d.engine = [this]() -> std::shared_ptr<DownloadEngine> { return engine; };
        d.downloadFileId = [this](qint64 id) { return queue(this, id); };
        d.adoptExisting = [this]() { return step(this, "adoptExisting"); };
        d.cleanupWatched = [this]() { return step(this, "cleanupWatched"); };
        d.diskSpace = [this](QString) { return disk(this); };
        d.syncWatchStore = [this]() { return step(this, "sync"); };
        d.nowPlaying = [this]() { return playing; };
        d.tvMode = [this]() { return tv; };
        d.companionSupported = [this]() { return companion; };
        d.tripPassTaker = [this]() {
            return std::function<void(std::vector<Json>)>(
                [this](std::vector<Json> p) { passes.push_back(std::move(p)); });
        };
        d.addEvent = [this](QString type, Json payload) {
            events.emplace_back(type, std::move(payload));
        };
        d.autoQueueFile = autoQueueFile();
        return d;
    }

    std::unique_ptr<TelemetryService> service;
    // Leaves start() to the test: without it, the beats a test asks for are not mixed with timed
    // ones. Seed files and prefs before calling start().
    TelemetryService& make()
    {
        prefs.downloadDir = QStringLiteral("/media/videos");
        service = std::make_unique<TelemetryService>(deps());
        return *service;
    }
    int eventsOf(const char* type) const
    {
        // Each comparison yields a bool, which adds 1 for a match and 0 otherwise.
        int n = 0;
        for (const auto& e : events)
            n += e.first == QLatin1String(type);
        return n;
    }
};

} // namespace ombla::test
