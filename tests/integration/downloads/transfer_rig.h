/*
 * Runs a real download engine against the test server and records what it reports. A test sets the
 * public fields, calls make(), enqueues a job and waits on its status, then looks at the events,
 * the server's counts and the files on disk. The engine, its run loop and the rig share the file
 * steps, the temporary folder and the event list, so fields changed after make() do not alter the
 * config of the engine already built. stop() disposes of the engine before it is destroyed, and
 * the destructor calls it too.
 */
#pragma once

// The download engine with the chunked run loop against the test server:
// small chunks so a file of a few MiB has many, a settable read time-out, short
// back-offs, its list and download folder in a temporary folder.

#include "core/json_file.h"
#include "downloads/chunked_transfer.h"
#include "downloads/http_download_engine.h"
#include "integration/api/server_client_kit.h"
#include "integration/downloads/download_world.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace ombla::test {

// 1048576 bytes. A file of 7340037 bytes has seven full chunks and a last one of 5 bytes, eight in
// all.
inline constexpr qint64 kRigChunk = 1 << 20;

struct RigEvent
{
    QString name;
    Json fields;
};

inline QByteArray sha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The real file steps; a test's stand-in overrides the ones it watches.
class ForwardingFiles : public TransferFiles
{
public:
    // An override can call the base method to have the step still done on disk.
    std::shared_ptr<TransferFiles> real = TransferFiles::real();

    void create(const QString& p, qint64 s) override { real->create(p, s); }
    Handle open(const QString& p) override { return real->open(p); }
    void writeAt(Handle h, qint64 o, const char* d, qint64 n) override
    {
        real->writeAt(h, o, d, n);
    }
    void dataSync(Handle h) override { real->dataSync(h); }
    void close(Handle h) override { real->close(h); }
    void writeWhole(const QString& p, const QByteArray& b) override { real->writeWhole(p, b); }
    void syncFile(const QString& p) override { real->syncFile(p); }
    void replace(const QString& f, const QString& t) override { real->replace(f, t); }
    bool linkOver(const QString& f, const QString& t) override { return real->linkOver(f, t); }
    bool sameFile(const QString& a, const QString& b) override { return real->sameFile(a, b); }
    bool remove(const QString& p) override { return real->remove(p); }
    qint64 sizeOf(const QString& p) override { return real->sizeOf(p); }
    std::optional<QByteArray> read(const QString& p) override { return real->read(p); }
};

// Holds a reference to the world, which has to outlive it. The engine's callbacks capture the
// rig's address, so the rig must stay where it is while an engine exists.
class TransferRig
{
public:
    // The default state folder lies inside `dir`, which is declared before m_stateDir and so
    // already exists here. Passing a folder lets a test choose where the state is kept.
    explicit TransferRig(DownloadWorld& world, QString stateDir = {})
        : world(world), kit(*world.server),
          m_stateDir(stateDir.isEmpty() ? dir.filePath(QStringLiteral("state")) : stateDir)
    {}
    // The event list is declared after the engine and would be destroyed before it; stopping here
    // ends the engine while its callbacks still have somewhere to write.
    ~TransferRig() { stop(); }

    // Call stop() before making a second engine, since the assignment below destroys the former
    // one without disposing of it. Events and completed ids are kept from one engine to the next.
    HttpDownloadEngine& make()
    {
        // Filled by position: the two chunk sizes have the same type, so swapping them would still
        // compile.
        EngineConfig config{kRigChunk,
                            progressiveChunk,
                            connections,
                            3,
                            reserve,
                            readTimeout,
                            std::chrono::milliseconds(100),
                            backoff};
        // The rig keeps its own pointer to the loop, so tests can set its hooks and read a job's
        // bitmap.
        loop = std::make_shared<ChunkedRunLoop>(files);
        engine = std::make_unique<HttpDownloadEngine>(
            config, kit.client, diskSpace, [this]() { return root(); },
            [this](const DownloadJob& job) { completed.push_back(job.id); },
            [this](const QString& name, const Json& fields) {
                events.push_back({name, fields});
            },
            m_stateDir, [this]() { return kit.base; }, loop, PathRules(PathRules::Style::posix));
        engine->init();
        return *engine;
    }

    // Disposes of the engine. Under a virtual clock, `step` moves it on
    // while the engine lets go.
    void stop(const std::function<void()>& step = {})
    {
        if (!engine)
            return;
        bool done = false;
        detach(disposeThen(engine.get(), &done), QStringLiteral("test"));
        EXPECT_TRUE(waitUntil(
            [&]() {
                // Moved on before each look at `done`, because a virtual clock stands still by
                // itself and the engine may be waiting on it.
                if (step)
                    step();
                return done;
            },
            10000));
        engine.reset();
    }

    QString root() const { return dir.filePath(QStringLiteral("dl")); }

    // Leaves the etag empty; a test that needs one sets it. The title gives the file name, and so
    // the place in the download folder.
    FileSnapshot snapshot(const SyntheticFile& f, const char* title = "Film") const
    {
        FileSnapshot s;
        s.mediaFileId = f.id;
        s.titleId = f.id * 10;
        s.fileName = QString::fromLatin1(title) + QStringLiteral(".mkv");
        s.titleName = QString::fromLatin1(title);
        s.size = f.size;
        return s;
    }

    // The id must be one the engine knows, as the result is dereferenced unchecked; settled()
    // accepts an unknown id and returns false.
    DownloadJob job(const QString& id) const { return *engine->jobById(id); }
    bool settled(const QString& id, DownloadStatus s) const
    {
        const auto j = engine->jobById(id);
        return j && j->status == s;
    }
    bool waitFor(const QString& id, DownloadStatus s, int timeoutMs = 20000)
    {
        return waitUntil([&]() { return settled(id, s); }, timeoutMs);
    }
    std::vector<QString> names() const
    {
        std::vector<QString> out;
        for (const auto& e : events)
            out.push_back(e.name);
        return out;
    }
    int count(const QString& name) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e.name == name;
        return n;
    }
    Json fileStats(const SyntheticFile& f)
    {
        // Asked afresh at each call, so the counts are those of the moment. The server keys them
        // by the file's id as text.
        return world.server->control("GET", QStringLiteral("files"))[std::to_string(f.id)];
    }

    DownloadWorld& world;
    ServerClientKit kit;
    QTemporaryDir dir;
    std::shared_ptr<TransferFiles> files = TransferFiles::real();
    // Attempt 0 waits 20 ms and attempt 2 waits 60 ms. The random source is ignored, so the waits
    // are the same in every run.
    BackoffFn backoff = [](int attempt, std::function<double()>) {
        return std::chrono::milliseconds(20 * (attempt + 1));
    };
    std::shared_ptr<DiskSpaceProvider> diskSpace;
    qint64 reserve = 0;
    // Chunks of a job that may be played while it downloads.
    qint64 progressiveChunk = kRigChunk / 4;
    // Workers a run starts.
    int connections = 6;
    // Long enough that a loaded machine's pauses never count as a stall;
    // the test of a stall itself sets 1 s.
    std::chrono::milliseconds readTimeout{10'000};
    std::shared_ptr<ChunkedRunLoop> loop;
    std::unique_ptr<HttpDownloadEngine> engine;
    std::vector<RigEvent> events;
    std::vector<QString> completed;

private:
    // A static function rather than a capturing lambda: its arguments are copied into the
    // coroutine's frame and stay valid across the wait.
    static QCoro::Task<void> disposeThen(HttpDownloadEngine* e, bool* done)
    {
        auto d = e->dispose();
        co_await std::move(d);
        *done = true;
    }
    QString m_stateDir;
};

} // namespace ombla::test
