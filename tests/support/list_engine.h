/*
 * Answers the download engine interface from a plain vector that its user fills and edits
 * directly. Lookups by job id or media file scan that vector, while commands leave it unchanged
 * and the availability queries return fixed values. Listeners are not kept, so a change to the
 * vector is announced to nobody.
 */
#pragma once

// A download engine that holds the jobs it is given and does nothing else:
// the base of the fakes in tests and benchmarks, which override only what
// their case is about.

#include "downloads/download_engine.h"

#include <vector>

namespace ombla::test {

class ListEngine : public DownloadEngine
{
public:
    std::vector<DownloadJob> list;

    void init() override {}
    Listening listenChanges(ChangeFn) override { return {}; }
    std::vector<DownloadJob> jobs() const override { return list; }
    // Returns a copy of the first match, so changing the result does not alter the list.
    std::optional<DownloadJob> jobById(const QString& id) const override
    {
        for (const auto& j : list)
            if (j.id == id)
                return j;
        return std::nullopt;
    }
    std::optional<DownloadJob> jobForMediaFile(qint64 id) const override
    {
        for (const auto& j : list)
            if (j.file.mediaFileId == id)
                return j;
        return std::nullopt;
    }
    std::vector<Json> reports() const override { return {}; }
    // Hands back a default-constructed job that is neither built from the snapshot nor added to
    // the list, so a later lookup does not find it.
    DownloadJob enqueue(const FileSnapshot&, bool) override { return {}; }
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
    // Stays 3 whatever setMaxConcurrent is given.
    int maxConcurrent() const override { return 3; }
    void setMaxConcurrent(int) override {}
    void attach(const QString&) override {}
    void detach(const QString&) override {}
    bool isAttached(const QString&) const override { return false; }
    void focus(const QString&, qint64) override {}
    void setIndexRanges(const QString&, std::vector<std::pair<qint64, qint64>>) override {}
    qint64 availableFrom(const QString&, qint64) const override { return 0; }
    qint64 availableContiguousBytes(const QString&) const override { return 0; }
    bool isTailAvailable(const QString&) const override { return false; }
    std::optional<QString> readablePath(const QString&) const override { return std::nullopt; }
    // Finishes without suspending although the availability answers above stay at 0, so a fake for
    // a caller that loops until bytes arrive has to override both.
    QCoro::Task<void> waitForData(QString) override { co_return; }
    QCoro::Task<void> dispose() override { co_return; }
};

} // namespace ombla::test
