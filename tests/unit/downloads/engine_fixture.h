/*
 * Lets tests drive a real HttpDownloadEngine without any network. make() builds the engine around
 * the shared loop; the engine hands a run to the loop, whose coroutine reports it as downloading
 * and sleeps until finish() or a cancel request wakes it. Nothing moves by itself: a test advances
 * `clock` to let timers and wind-downs pass. Events and change notices are recorded in the
 * fixture, and the loop's public maps stand for what would be on disk.
 */
#pragma once

// The download engine over a scripted run loop, on the virtual clock, with
// its job list in a temporary folder.

#include "core/scheduler.h"
#include "downloads/http_download_engine.h"
#include "support/async_test.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace ombla::test {

// Each run reports `downloading` at once and then waits: for the test to
// finish it with a status, or for a stop, after which it winds down for
// `windDownMs` of virtual time (as a real transfer takes to let go of its
// connections) and tries one more status change, which the engine must
// ignore.
class ScriptedRunLoop final : public DownloadRunLoop
{
public:
    qint64 windDownMs = 300;
    std::vector<QString> started;
    std::map<QString, qint64> recorded;
    std::vector<QString> deleted;
    // What the jobs' chunk-state files record, and which partial files exist.
    std::map<QString, ChunkBitmap> bitmaps;
    std::set<QString> partials;

    QCoro::Task<void> run(HttpDownloadEngine& engine, std::shared_ptr<DownloadRun> run) override
    {
        return drive(this, &engine, std::move(run));
    }
    qint64 recordedBytes(const DownloadJob& job) override
    {
        const auto it = recorded.find(job.id);
        return it == recorded.end() ? 0 : it->second;
    }
    // Takes the id out of `partials`, so hasPartial() turns false, but leaves `bitmaps` alone: a
    // test that wants the recorded chunks gone erases them itself.
    void deletePartial(const DownloadJob& job) override
    {
        deleted.push_back(job.id);
        partials.erase(job.id);
    }
    std::optional<ChunkBitmap> recordedBitmap(const DownloadJob& job) override
    {
        const auto it = bitmaps.find(job.id);
        return it == bitmaps.end() ? std::nullopt : std::optional<ChunkBitmap>(it->second);
    }
    bool hasPartial(const DownloadJob& job) override { return partials.contains(job.id); }

    // Ends the job's run as the run loop would after its last attempt.
    void finish(const QString& jobId, DownloadStatus status,
                std::optional<QString> error = std::nullopt,
                std::optional<QString> code = std::nullopt)
    {
        auto& live = m_live.at(jobId);
        // Has to be stored before the cancel, since drive() decides by it, as soon as it wakes,
        // whether the run was finished or stopped.
        live.outcome = Outcome{status, std::move(error), std::move(code)};
        // A copy: the run ends inside cancel() and takes its entry along.
        CancelToken wake = live.wake;
        wake.cancel();
    }
    // Stays true during the wind-down too, as drive() drops the entry only in its last step.
    bool running(const QString& jobId) const { return m_live.contains(jobId); }
    std::shared_ptr<DownloadRun> runOf(const QString& jobId) const { return m_live.at(jobId).run; }

private:
    struct Outcome
    {
        DownloadStatus status;
        std::optional<QString> error, code;
    };
    // Copies of `wake` share one cancellation, so cancelling the copy in finish() ends the sleep
    // that drive() started with its own.
    struct Live
    {
        std::shared_ptr<DownloadRun> run;
        CancelToken wake;
        std::optional<Outcome> outcome;
    };
    std::map<QString, Live> m_live;

    static QCoro::Task<void> drive(ScriptedRunLoop* self, HttpDownloadEngine* engine,
                                   std::shared_ptr<DownloadRun> run)
    {
        const QString id = run->job->id;
        self->started.push_back(id);
        CancelToken wake;
        self->m_live[id] = Live{run, wake, std::nullopt};
        // Passes a stop requested on the run on to the sleep below; without it a paused job would
        // sleep on.
        run->requestCancel.onCancel([wake]() mutable { wake.cancel(); });
        engine->_setStatus(*run, DownloadStatus::downloading);
        try {
            // A day of virtual time. A test that advances further ends the sleep without an
            // outcome, and the run then winds down as if it had been stopped.
            auto waiting = sleep(24LL * 3600 * 1000, wake);
            co_await std::move(waiting);
        } catch (const CancelledError&) {
        }
        const auto outcome = self->m_live[id].outcome;
        if (outcome) {
            engine->_setStatus(*run, outcome->status, outcome->error, outcome->code);
        } else {
            // Takes no token, so a second cancel can't shorten it.
            auto windDown = sleep(self->windDownMs);
            co_await std::move(windDown);
            engine->_setStatus(*run, DownloadStatus::waiting, QStringLiteral("too late"));
        }
        self->m_live.erase(id);
    }
};

// The fields are filled by position, so they must follow the order in EngineConfig. The first two
// are 16 MiB and 4 MiB. The last is a function that ignores both its arguments and returns 1000
// ms, which gives tests a fixed time to advance by.
inline EngineConfig testEngineConfig(int maxConcurrent = 3)
{
    return EngineConfig{
        16 << 20,
        4 << 20,
        6,
        maxConcurrent,
        qint64(1) << 30,
        std::chrono::milliseconds(45'000),
        std::chrono::milliseconds(500),
        [](int, std::function<double()>) { return std::chrono::milliseconds(1000); }};
}

struct Event
{
    QString name;
    Json fields;
};

struct EngineFixture
{
    ScopedVirtualScheduler clock;
    QTemporaryDir dir;
    std::shared_ptr<ScriptedRunLoop> loop = std::make_shared<ScriptedRunLoop>();
    std::vector<Event> events;
    std::vector<bool> notices;
    QString origin;
    PathRules rules{PathRules::Style::posix};
    // The download folder; the temporary folder's "dl" unless a test sets one.
    QString rootOverride;
    std::unique_ptr<HttpDownloadEngine> engine;
    DownloadEngine::Listening listening;

    QString stateDir() const { return dir.filePath(QStringLiteral("state")); }
    QString listFile() const { return stateDir() + QStringLiteral("/downloads.json"); }
    QString root() const
    {
        return rootOverride.isEmpty() ? dir.filePath(QStringLiteral("dl")) : rootOverride;
    }

    HttpDownloadEngine& make(int maxConcurrent = 3, bool initNow = true)
    {
        engine = std::make_unique<HttpDownloadEngine>(
            testEngineConfig(maxConcurrent), nullptr, nullptr, [this]() { return root(); }, nullptr,
            [this](const QString& name, const Json& fields) {
                events.push_back({name, fields});
            },
            stateDir(), [this]() { return origin; }, loop, rules);
        // Listens before init(), so notices sent during init() are recorded too.
        listening =
            engine->listenChanges([this](bool structural) { notices.push_back(structural); });
        if (initNow) {
            engine->init();
            clock->runDue();
        }
        return *engine;
    }

    // Does nothing before make(). The clock has to be moved while the engine's dispose() is
    // pending, or the runs would never finish their wind-down. `engine` stays set, so the
    // destructor disposes again after a test that did so itself.
    void dispose()
    {
        if (!engine)
            return;
        Pending<bool> done([](HttpDownloadEngine* e) -> QCoro::Task<bool> {
            auto d = e->dispose();
            co_await std::move(d);
            co_return true;
        }(engine.get()));
        clock->advance(loop->windDownMs + 1);
        ASSERT_TRUE(done.done) << "dispose waits only for the runs to wind down";
    }

    // Stops listening first, so the shutdown adds no notices, then moves the clock once more while
    // the engine and the loop still exist.
    ~EngineFixture()
    {
        listening.reset();
        dispose();
        clock->advance(1);
    }

    // Ids keep films apart, names don't: film(3) has titleId 30, but without a title it is
    // "Film.mkv" like the others.
    static FileSnapshot film(qint64 id, const char* title = "Film")
    {
        FileSnapshot f;
        f.mediaFileId = id;
        f.titleId = id * 10;
        f.fileName = QString::fromLatin1(title) + QStringLiteral(".mkv");
        f.titleName = QString::fromLatin1(title);
        f.size = 1000;
        return f;
    }

    std::vector<QString> names() const
    {
        std::vector<QString> out;
        for (const Event& e : events)
            out.push_back(e.name);
        return out;
    }
    DownloadStatus status(const QString& id) const { return engine->jobById(id)->status; }
    std::vector<qint64> order() const
    {
        std::vector<qint64> out;
        for (const auto& j : engine->jobs())
            out.push_back(j.file.mediaFileId);
        return out;
    }
    void writeList(const QByteArray& bytes, const QString& path = {}) const
    {
        QDir().mkpath(stateDir());
        QFile f(path.isEmpty() ? listFile() : path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
};

} // namespace ombla::test
