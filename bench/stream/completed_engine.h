#pragma once

// A download engine that holds finished files only, for the stream proxy to
// serve in the benchmark: every byte is on disk and the path never changes,
// so the figures are those of the proxy's own reading and sending.

#include "downloads/download_engine.h"

#include <QFileInfo>
#include <QUuid>

#include <map>
#include <stdexcept>

namespace ombla::bench {

class CompletedEngine final : public DownloadEngine
{
public:
    // A completed job of the file at path.
    DownloadJob add(const QString& path)
    {
        DownloadJob job;
        job.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        job.file.fileName = QFileInfo(path).fileName();
        job.file.size = QFileInfo(path).size();
        job.destPath = path;
        job.status = DownloadStatus::completed;
        m_jobs[job.id] = job;
        return job;
    }

    void init() override {}
    Listening listenChanges(ChangeFn) override { return {}; }
    std::vector<DownloadJob> jobs() const override
    {
        std::vector<DownloadJob> out;
        for (const auto& [id, job] : m_jobs)
            out.push_back(job);
        return out;
    }
    std::optional<DownloadJob> jobById(const QString& id) const override
    {
        const auto it = m_jobs.find(id);
        return it == m_jobs.end() ? std::nullopt : std::optional<DownloadJob>(it->second);
    }
    std::optional<DownloadJob> jobForMediaFile(qint64) const override { return std::nullopt; }
    std::vector<Json> reports() const override { return {}; }
    DownloadJob enqueue(const FileSnapshot&, bool) override
    {
        throw std::logic_error("not in the benchmark");
    }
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
    void attach(const QString&) override {}
    void detach(const QString&) override {}
    bool isAttached(const QString&) const override { return false; }
    void focus(const QString&, qint64) override {}
    void setIndexRanges(const QString&, std::vector<std::pair<qint64, qint64>>) override {}
    qint64 availableFrom(const QString& id, qint64 offset) const override
    {
        const auto job = jobById(id);
        if (!job || offset < 0 || offset >= job->file.size)
            return 0;
        return job->file.size - offset;
    }
    qint64 availableContiguousBytes(const QString& id) const override
    {
        return availableFrom(id, 0);
    }
    bool isTailAvailable(const QString& id) const override { return m_jobs.contains(id); }
    std::optional<QString> readablePath(const QString& id) const override
    {
        const auto job = jobById(id);
        return job ? std::optional<QString>(job->destPath) : std::nullopt;
    }
    QCoro::Task<void> waitForData(QString) override { co_return; }
    QCoro::Task<void> dispose() override { co_return; }

private:
    std::map<QString, DownloadJob> m_jobs;
};

} // namespace ombla::bench
