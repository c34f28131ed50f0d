#pragma once

// A download engine the test scripts byte by byte, and the stream proxy
// over it: how much of each job's file is on disk, where it can be read,
// and every read position the proxy reports.

#include "core/async.h"
#include "core/scheduler.h"
#include "downloads/download_engine.h"
#include "streaming/stream_proxy.h"
#include "support/async_test.h"
#include "support/http_probe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace ombla::test {

class ScriptedEngine final : public DownloadEngine
{
public:
    struct Entry
    {
        DownloadJob job;
        // Bytes on disk from the start of the file.
        qint64 have = 0;
        std::optional<QString> path;
        int attached = 0;
    };
    std::map<QString, Entry> entries;
    std::vector<qint64> focused;
    int waits = 0;
    // How long a wait for data lasts unless woken, and how many bytes
    // arrive at each job's end of data when it ends (a steady download).
    qint64 waitMs = 1000;
    qint64 growPerWait = 0;

    Entry& add(const QString& id, const QString& fileName, qint64 size, std::optional<QString> path,
               qint64 have, DownloadStatus status = DownloadStatus::downloading)
    {
        DownloadJob job;
        job.id = id;
        job.file.fileName = fileName;
        job.file.size = size;
        job.status = status;
        job.destPath = path.value_or(QString());
        auto& e = entries[id];
        e.job = job;
        e.have = have;
        e.path = std::move(path);
        return e;
    }
    // More bytes are on disk: every waiting reader wakes.
    void wake()
    {
        auto woken = std::exchange(m_wakes, {});
        for (auto& t : woken)
            t.cancel();
    }

    void init() override {}
    Listening listenChanges(ChangeFn) override { return {}; }
    std::vector<DownloadJob> jobs() const override
    {
        std::vector<DownloadJob> out;
        for (const auto& [id, e] : entries)
            out.push_back(e.job);
        return out;
    }
    std::optional<DownloadJob> jobById(const QString& id) const override
    {
        const auto it = entries.find(id);
        return it == entries.end() ? std::nullopt : std::optional<DownloadJob>(it->second.job);
    }
    std::optional<DownloadJob> jobForMediaFile(qint64) const override { return std::nullopt; }
    std::vector<Json> reports() const override { return {}; }
    DownloadJob enqueue(const FileSnapshot&, bool) override { throw std::logic_error("unused"); }
    void pause(const QString&) override {}
    void resume(const QString&) override {}
    QCoro::Task<void> cancel(QString) override { co_return; }
    void reorder(const QString&, int) override {}
    void pauseAll() override {}
    void resumeAll() override {}
    void resumeAuthPaused() override {}
    std::optional<DownloadJob> adoptCompleted(const FileSnapshot&, const QString&,
                                              std::optional<UtcTime>) override
    {
        return std::nullopt;
    }
    QCoro::Task<void> deleteCompleted(QString) override { co_return; }
    int maxConcurrent() const override { return 3; }
    void setMaxConcurrent(int) override {}

    void attach(const QString& id) override { ++entries[id].attached; }
    void detach(const QString& id) override
    {
        auto it = entries.find(id);
        if (it != entries.end() && it->second.attached > 0)
            --it->second.attached;
    }
    bool isAttached(const QString& id) const override
    {
        const auto it = entries.find(id);
        return it != entries.end() && it->second.attached > 0;
    }
    void focus(const QString&, qint64 offset) override { focused.push_back(offset); }
    void setIndexRanges(const QString&, std::vector<std::pair<qint64, qint64>>) override {}
    qint64 availableFrom(const QString& id, qint64 offset) const override
    {
        const auto it = entries.find(id);
        if (it == entries.end() || offset < 0 || offset >= it->second.have)
            return 0;
        return it->second.have - offset;
    }
    qint64 availableContiguousBytes(const QString& id) const override
    {
        return availableFrom(id, 0);
    }
    bool isTailAvailable(const QString&) const override { return false; }
    std::optional<QString> readablePath(const QString& id) const override
    {
        const auto it = entries.find(id);
        return it == entries.end() ? std::nullopt : it->second.path;
    }
    // waitMs on the scheduler, or until wake().
    QCoro::Task<void> waitForData(QString) override
    {
        ++waits;
        CancelToken token;
        m_wakes.push_back(token);
        try {
            co_await ombla::sleep(waitMs, token);
        } catch (const CancelledError&) {
        }
        if (growPerWait > 0)
            for (auto& [id, e] : entries)
                e.have = std::min(e.job.file.size, e.have + growPerWait);
    }
    QCoro::Task<void> dispose() override { co_return; }

private:
    std::vector<CancelToken> m_wakes;
};

// The bytes 0, 1, ... 255, 0, 1, ... of a test file.
inline QByteArray pattern(qint64 size, int seed = 0)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        b[i] = static_cast<char>((i + seed) & 0xFF);
    return b;
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// How many descriptors of this process are open on the file.
inline int openCount(const QString& path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    int n = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files)) {
        const QString link = QFile::symLinkTarget(fds.filePath(fd));
        n += !target.isEmpty() && (link == target || link == target + QStringLiteral(" (deleted)"));
    }
    return n;
}

// The proxy over a scripted engine, with a folder for the files.
struct ProxyRig
{
    QTemporaryDir dir;
    std::shared_ptr<ScriptedEngine> engine = std::make_shared<ScriptedEngine>();
    std::shared_ptr<StreamProxy> proxy = std::make_shared<StreamProxy>(engine);

    // Answers still under way hold the proxy; they end at their next step
    // once it is closed, and must not outlive the test.
    ~ProxyRig()
    {
        run(proxy->close());
        EXPECT_TRUE(pollUntil([this] { return proxy.use_count() == 1; }, 5000));
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    // A job whose whole file is on disk.
    ScriptedEngine::Entry& complete(const QString& id, const QString& name, const QByteArray& bytes)
    {
        writeFile(path(name), bytes);
        return engine->add(id, name, bytes.size(), path(name), bytes.size(),
                           DownloadStatus::completed);
    }
    QString urlFor(const QString& id) { return run(proxy->urlFor(engine->entries.at(id).job)); }
    // The address with its path replaced.
    QString withPath(const QString& address, const QString& path) const
    {
        QUrl u(address);
        u.setPath(path);
        return u.toString();
    }
};

} // namespace ombla::test
