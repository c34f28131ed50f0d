#pragma once

#include "downloads/download_job.h"
#include "downloads/downloads_state.h"
#include "registry/registry.h"

#include <QString>

#include <cmath>
#include <optional>

namespace ombla {

// Whether one file can be watched while it downloads, and how soon.
struct TitleStream
{
    enum class Verdict { no, now, shortWait };
    bool canStreamNow = false;
    Verdict verdict = Verdict::no;
    // Seconds of head start before playback should begin.
    double headStartS = 0;
    double neededBps = 0;
    bool operator==(const TitleStream&) const = default;
};

// The key of a file's title stream: its size in bytes and duration in
// seconds.
struct StreamKey
{
    qint64 sizeBytes = 0;
    double durationS = 0;
    QString familyKey() const
    {
        return QString::number(sizeBytes) + QLatin1Char(':') + QString::number(durationS, 'g', 12);
    }
    bool operator==(const StreamKey&) const = default;
};

// Nothing streams until the connection tests and the streaming gate exist:
// every file answers "cannot stream now".
inline const reg::ValueFamily<TitleStream, StreamKey>
    titleStreamProvider("titleStreamProvider", [](reg::Ref&, StreamKey) { return TitleStream{}; });

// "Stream", or "Stream · starts in ~N min" for a short wait.
inline QString streamLabel(const TitleStream& stream)
{
    if (stream.verdict == TitleStream::Verdict::shortWait) {
        const int minutes = std::max(1, static_cast<int>(std::ceil(stream.headStartS / 60.0)));
        return QStringLiteral("Stream · starts in ~%1 min").arg(minutes);
    }
    return QStringLiteral("Stream");
}

enum class PrimaryKind { play, downloading, stream, download };

struct PrimaryAction
{
    PrimaryKind kind = PrimaryKind::download;
    std::optional<DownloadJob> job;
    TitleStream stream;
};

// The main action for a title from this device's downloads: play the
// completed download of the given file (else of the next-up file, else the
// title's first completed one), follow the title's unfinished job, or
// download. Streaming joins these once it can say a file streams now.
PrimaryAction primaryActionFor(const DownloadsState& downloads, qint64 titleId,
                               std::optional<qint64> fileId = std::nullopt,
                               std::optional<qint64> nextUpFileId = std::nullopt);

} // namespace ombla
