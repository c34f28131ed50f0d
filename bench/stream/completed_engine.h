#pragma once

// A download engine that holds finished files only, for the stream proxy to
// serve in the benchmark: every byte is on disk and the path never changes,
// so the figures are those of the proxy's own reading and sending.

#include "support/list_engine.h"

#include <QFileInfo>
#include <QUuid>

#include <map>
#include <stdexcept>

namespace ombla::bench {

class CompletedEngine final : public test::ListEngine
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
    DownloadJob enqueue(const FileSnapshot&, bool) override
    {
        throw std::logic_error("not in the benchmark");
    }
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

private:
    std::map<QString, DownloadJob> m_jobs;
};

} // namespace ombla::bench
