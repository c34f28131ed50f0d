#pragma once

#include "core/json.h"
#include "downloads/chunk_bitmap.h"
#include "downloads/download_run.h"
#include "downloads/transfer_files.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace ombla {

// The run loop of the engine: repeats transfer attempts of a job until its
// file is finished or a failure needs the user, and sorts every failure
// into a job status, a sentence, events and a back-off.
//
// An attempt fetches the file in fixed-size chunks over several HTTP/1.1
// connections of the run's own (never the app's shared pool), writes each
// chunk at its offset in the partial file, syncs it, and only then records
// it in the chunk-state file beside the partial file, so that a crash or a
// cut power never leaves a chunk marked done whose bytes are not on disk.
class ChunkedRunLoop final : public DownloadRunLoop,
                             public std::enable_shared_from_this<ChunkedRunLoop>
{
public:
    // Requests one transfer client carries at once: Qt pools six
    // connections per host and manager, so a run of eight workers has two.
    static constexpr int kWorkersPerClient = 6;
    static constexpr int kExtraWorkers = 2;
    static constexpr qint64 kSubtitleCapBytes = qint64(16) << 20;
    static constexpr qint64 kSubtitleReceiveMs = 30'000;
    static constexpr int kPlaceTries = 6;
    static constexpr int kDeleteTries = 5;
    static constexpr qint64 kFileRetryMs = 200;

    // random feeds the back-off (values in [0, 1)); empty: the module's own.
    explicit ChunkedRunLoop(std::shared_ptr<TransferFiles> files = TransferFiles::real(),
                            std::function<double()> random = {});

    QCoro::Task<void> run(HttpDownloadEngine& engine, std::shared_ptr<DownloadRun> run) override;
    qint64 recordedBytes(const DownloadJob& job) override;
    void deletePartial(const DownloadJob& job) override;
    void saveList(const QString& path, const QByteArray& document) override;
    std::optional<ChunkBitmap> recordedBitmap(const DownloadJob& job) override
    {
        return readBitmap(job);
    }
    bool hasPartial(const DownloadJob& job) override
    {
        return m_files->sizeOf(job.partPath()) >= 0;
    }

    // The job's chunk state when it is consistent with its partial file,
    // and with the tag and size when they are given.
    std::optional<ChunkBitmap> readBitmap(const DownloadJob& job,
                                          std::optional<QString> expectEtag = std::nullopt,
                                          std::optional<qint64> expectSize = std::nullopt) const;

    const std::shared_ptr<TransferFiles>& files() const { return m_files; }
    const std::function<double()>& random() const { return m_random; }

    // Runs once the finished file has its name and before the job is saved
    // completed: where a crash is the hardest to recover from, so the kill
    // tests stop the process here.
    std::function<void(const DownloadJob&)> afterPlaced;

private:
    std::shared_ptr<TransferFiles> m_files;
    std::function<double()> m_random;
};

// The extra keys of download_completed: seconds from the start to the end
// (whole milliseconds, as a real number), the average bytes per second
// and the retries; null figures for a job that never recorded its start.
Json completionFields(std::optional<UtcTime> startedAt, UtcTime completedAt, qint64 size,
                      int retries);

// A reader's jump goes first. Every worker's bytes reach the file through
// the one event loop, so the first bytes of a chunk fetched for a reader's
// jump (an urgent chunk) would otherwise queue behind the bursts of all the
// other connections. While a worker is receiving an urgent chunk, a worker
// on any chunk that is not urgent takes and writes no more of its bytes
// until the urgent chunk has its first kReaderLeadBytes (or all of it when
// shorter), has had no news for kReaderStallMs (a stalled connection never
// holds up the others for long), or is no longer received. Their bytes
// wait meanwhile in their connections' buffers, and a piece a worker was
// handed as the reader jumped waits unwritten in its hands.
inline constexpr qint64 kReaderLeadBytes = qint64(1) << 20;
inline constexpr qint64 kReaderStallMs = 250;
// How long a worker receiving chunk `own` waits for the urgent chunks
// before it looks again (until the first stall limit); none: it goes on.
std::optional<qint64> readerFirstWaitMs(const DownloadRun& run, qint64 own, qint64 nowMs);

struct ContentRange
{
    qint64 start = 0;
    qint64 end = 0;
    std::optional<qint64> total;
};
// The first "bytes <start>-<end>/<total or *>" in the text.
std::optional<ContentRange> parseContentRange(const QString& text);

} // namespace ombla
