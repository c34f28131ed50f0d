#pragma once

#include "api/models/title_models.h"
#include "downloads/download_job.h"
#include "downloads/downloads_state.h"
#include "registry/registry.h"
#include "streaming/start_planning.h"
#include "streaming/streaming_rules.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>

namespace ombla {

enum class StreamVerdict { readyNow, shortWait, downloadInstead, notChecked };

// Whether one file can be watched while it downloads on this network.
struct TitleStream
{
    bool canStream = false;
    StreamVerdict verdict = StreamVerdict::notChecked;
    std::optional<HeadStart> head;
    double neededBps = 0;
    bool onHomeNetwork = false;
    // For views: canStream, verdict (its name), label, neededBps, onHomeNetwork.
    QVariant toVariant() const;
    bool operator==(const TitleStream&) const = default;
};
inline const TitleStream kNotChecked{};

TitleStream titleStreamFor(std::optional<double> durationS, const StreamingGate& gate,
                           qint64 sizeBytes, const std::optional<StreamingStatus>& status,
                           const std::optional<NetworkVerdict>& verdict);

// "Stream", or "Stream · starts in ~N min" for a short wait.
QString streamLabel(const TitleStream& stream);

// The key of a file's title stream: its size in bytes and duration in
// seconds, when known.
struct StreamKey
{
    qint64 sizeBytes = 0;
    std::optional<double> durationS;
    QString familyKey() const
    {
        return QString::number(sizeBytes) + QLatin1Char(':') +
               (durationS ? QString::number(*durationS, 'g', 12) : QStringLiteral("-"));
    }
    bool operator==(const StreamKey&) const = default;
};

TitleStream buildTitleStream(reg::Ref& ref, StreamKey key);
extern const reg::ValueFamily<TitleStream, StreamKey> titleStreamProvider;

enum class PrimaryKind { play, downloading, stream, download };

struct PrimaryAction
{
    PrimaryKind kind = PrimaryKind::download;
    std::optional<DownloadJob> job;
    std::optional<models::TitleDetail> titleDetail;
    std::optional<models::MediaFile> file;
    std::optional<models::Episode> episode;
    TitleStream titleStream;
    QString streamText() const { return streamLabel(titleStream); }
};

// The file a title's main action is about: the given one, else the next-up
// episode of a show, else a downloaded or the primary file of a film.
std::optional<std::pair<models::MediaFile, std::optional<models::Episode>>>
mainFileOf(const models::TitleDetail& detail, const QList<qint64>& downloadedFileIds,
           std::optional<qint64> fileId);

// What the main action reads besides the title: the downloads, the gate,
// the title's detail when the caller has none, and the stream of a file.
struct PrimaryInputs
{
    DownloadsState downloads;
    StreamingGate gate;
    std::function<std::optional<models::TitleDetail>()> detailOf;
    std::function<TitleStream(const FileSnapshot&)> streamOf;
};

// Play a completed download, follow an unfinished one (with a stream
// beside it when one is offered), stream, or download.
PrimaryAction primaryActionFor(const PrimaryInputs& inputs, qint64 titleId,
                               const std::optional<models::TitleDetail>& detail = std::nullopt,
                               std::optional<qint64> fileId = std::nullopt);
// The same from the registry, watching what it reads.
PrimaryAction primaryActionFor(reg::Ref& ref, qint64 titleId,
                               const std::optional<models::TitleDetail>& detail = std::nullopt,
                               std::optional<qint64> fileId = std::nullopt);
// From the current registry, reading once (QML rules re-evaluate on their
// own bindings).
PrimaryAction primaryActionNow(const DownloadsState& downloads, qint64 titleId,
                               const std::optional<models::TitleDetail>& detail,
                               std::optional<qint64> fileId);

} // namespace ombla
