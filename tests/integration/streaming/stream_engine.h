/*
 * Answers download engine calls from the job list inherited from ListEngine and from values a test
 * sets. Enqueuing adds a job or reuses the one for the same file, and byte counts come from
 * `onDisk`, looked up by job id. Real bytes are separate: a path is handed out once a file exists
 * there, so a test whose index is to be read writes that file and sets `onDisk` too.
 */
#pragma once

// A download engine that holds its jobs in memory: the test says how many
// bytes of each file are on disk, and every reader call is counted.
#include "core/scheduler.h"
#include "support/list_engine.h"

#include <QDir>

#include <map>
#include <stdexcept>
#include <vector>

namespace ombla::test {

class StreamEngine final : public ListEngine
{
public:
    explicit StreamEngine(QString dir) : m_dir(std::move(dir)) {}

    // Attaches minus detaches per job: 0 after a balanced pair.
    std::map<QString, int> attached;
    // Contiguous bytes on disk from offset 0, per job.
    std::map<QString, qint64> onDisk;
    std::vector<std::pair<QString, std::vector<std::pair<qint64, qint64>>>> indexRanges;
    int enqueues = 0;
    bool failEnqueue = false;

    // The file the job reads from: written by the test.
    QString pathOf(qint64 mediaFileId) const
    {
        return QDir(m_dir).filePath(QStringLiteral("file-%1.bin").arg(mediaFileId));
    }
    DownloadJob* find(const QString& id)
    {
        for (auto& j : list)
            if (j.id == id)
                return &j;
        return nullptr;
    }

    DownloadJob enqueue(const FileSnapshot& file, bool progressive) override
    {
        ++enqueues;
        // Thrown after the call is counted but before the list changes, so a failed call leaves no
        // job behind.
        if (failEnqueue)
            throw std::runtime_error("no room for the download");
        // A known file keeps its job, size and speed; the progressive flag alone takes the new
        // value.
        for (auto& j : list) {
            if (j.file.mediaFileId == file.mediaFileId) {
                j.progressive = progressive;
                return j;
            }
        }
        DownloadJob j;
        j.id = QStringLiteral("job-%1").arg(file.mediaFileId);
        j.file = file;
        j.destPath = pathOf(file.mediaFileId);
        j.status = DownloadStatus::downloading;
        j.progressive = progressive;
        // Bytes a second: heartbeats report it as 125'000 × 8 = 1'000'000 bit/s.
        j.speed = 125000;
        list.push_back(j);
        return j;
    }
    void attach(const QString& id) override { ++attached[id]; }
    void detach(const QString& id) override { --attached[id]; }
    bool isAttached(const QString& id) const override
    {
        const auto it = attached.find(id);
        return it != attached.end() && it->second > 0;
    }
    void setIndexRanges(const QString& id, std::vector<std::pair<qint64, qint64>> ranges) override
    {
        indexRanges.emplace_back(id, std::move(ranges));
    }
    qint64 availableFrom(const QString& id, qint64 offset) const override
    {
        const auto job = jobById(id);
        const auto it = onDisk.find(id);
        if (!job || it == onDisk.end() || offset < 0 || offset >= job->file.size)
            return 0;
        // With 95'000 of 100'000 bytes on disk, offset 90'000 gives 5'000 and offset 96'000 gives
        // 0, not -1'000.
        return std::max<qint64>(0, std::min(it->second, job->file.size) - offset);
    }
    qint64 availableContiguousBytes(const QString& id) const override
    {
        return availableFrom(id, 0);
    }
    std::optional<QString> readablePath(const QString& id) const override
    {
        const auto job = jobById(id);
        if (!job || !QFile::exists(job->destPath))
            return std::nullopt;
        return job->destPath;
    }
    // Ends after its sleep whether or not bytes have come, so the caller has to ask for them
    // again.
    QCoro::Task<void> waitForData(QString) override { co_await sleep(1000); }

private:
    QString m_dir;
};

} // namespace ombla::test
