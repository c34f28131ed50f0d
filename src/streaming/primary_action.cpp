/*
 * Decides what a title's main action is: play, follow a download, stream or download.
 * titleStreamFor says whether the network can keep up with one file, mainFileOf picks that file,
 * and primaryActionFor joins both with the download jobs. That core function works on plain inputs
 * and gets details and streams through callbacks, so neither is fetched when a finished download
 * already settles the matter. Two outer entry points fill the inputs from the registry, one
 * watching what it reads and one reading once.
 */
#include "streaming/primary_action.h"

#include "downloads/download_actions.h"
#include "services/catalog_entries.h"
#include "streaming/streaming_controller.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace ombla {

// Compares the file's average bit rate plus 30 percent with the rate at hand. A file of
// 5,400,000,000 bytes and 7,200 s averages 6 Mbps, so it needs 7.8 Mbps. An unknown or
// non-positive size or duration gives kNotChecked, not a refusal.
TitleStream titleStreamFor(std::optional<double> durationS, const StreamingGate& gate,
                           qint64 sizeBytes, const std::optional<StreamingStatus>& status,
                           const std::optional<NetworkVerdict>& verdict)
{
    if (!gate.streamWhenPossible || !verdict)
        return kNotChecked;
    if (!durationS || !(*durationS > 0) || sizeBytes <= 0)
        return kNotChecked;
    const double needed = static_cast<double>(sizeBytes) * 8.0 / *durationS * 1.3;
    if (!std::isfinite(needed))
        return kNotChecked;
    if (verdict->lan)
        return {true, StreamVerdict::readyNow, kNoHeadStart, needed, true};
    // The tested rate can be older than the status, so it is capped by what the server has
    // available.
    double rate = verdict->rateBps;
    if (status && status->availableBps)
        rate = std::min(rate, *status->availableBps);
    // A negative maxStreams never counts as full, while 0 does even with no stream running.
    const bool full = status && !status->lan && status->maxStreams >= 0 &&
                      status->activeStreams >= status->maxStreams;
    if (needed <= rate && !full) {
        const ByteCurve curve = ByteCurve::linear(sizeBytes, *durationS);
        const HeadStart head = headStart(curve, rate);
        const StartPlan plan = planStart(curve, rate);
        // A wait of more than 900 s keeps this value, so the file is refused although its rate
        // fits. Exactly 30 s is already a short wait.
        StreamVerdict v = StreamVerdict::downloadInstead;
        if (plan.preferDownload)
            v = StreamVerdict::downloadInstead;
        else if (head.seconds < 30)
            v = StreamVerdict::readyNow;
        else if (head.seconds <= 900)
            v = StreamVerdict::shortWait;
        return {v != StreamVerdict::downloadInstead, v, head, needed, false};
    }
    return {false, StreamVerdict::downloadInstead, std::nullopt, needed, false};
}

QString streamLabel(const TitleStream& stream)
{
    if (stream.verdict != StreamVerdict::shortWait)
        return QStringLiteral("Stream");
    int minutes = 0;
    // Rounds up: 95 s is 1.58 minutes and shows as 2.
    if (stream.head)
        minutes = std::max(1, static_cast<int>(std::ceil(stream.head->seconds / 60.0)));
    return QStringLiteral("Stream · starts in ~%1 min").arg(minutes);
}

QVariant TitleStream::toVariant() const
{
    // Indexed by the enum's value, so the names must keep the order of StreamVerdict and grow with
    // it.
    static const char* const names[] = {"readyNow", "shortWait", "downloadInstead", "notChecked"};
    return QVariantMap{{"canStream", canStream},
                       {"verdict", QString::fromLatin1(names[static_cast<int>(verdict)])},
                       {"label", streamLabel(*this)},
                       {"neededBps", neededBps},
                       {"onHomeNetwork", onHomeNetwork}};
}

// The key holds only size and duration, so two files equal in both share one result; the gate,
// status and verdict come from the watched providers.
TitleStream buildTitleStream(reg::Ref& ref, StreamKey key)
{
    const StreamingState& state = ref.watch(streamingProvider);
    const StreamingGate gate = ref.watch(streamingGateProvider);
    return titleStreamFor(key.durationS, gate, key.sizeBytes, state.status, state.current());
}

std::optional<std::pair<models::MediaFile, std::optional<models::Episode>>>
mainFileOf(const models::TitleDetail& detail, const QList<qint64>& downloadedFileIds,
           std::optional<qint64> fileId)
{
    // An id that matches no file does not end the search; it falls through to the default choice
    // below.
    if (fileId) {
        for (const models::MediaFile& f : detail.files) {
            if (f.id == *fileId)
                return std::make_pair(f, std::optional<models::Episode>());
        }
        for (const models::Season& s : detail.seasons) {
            for (const models::Episode& e : s.episodes) {
                if (e.file && e.file->id == *fileId)
                    return std::make_pair(*e.file, std::optional<models::Episode>(e));
            }
        }
    }
    if (detail.isShow()) {
        for (const models::Season& s : detail.seasons) {
            for (const models::Episode& e : s.episodes) {
                if (!e.file)
                    continue;
                // With a next-up episode set, only its file will do, and if no season holds it the
                // show yields nothing rather than another episode. Without one, the first episode
                // that has a file is taken.
                if (detail.nextUp && e.file->id != detail.nextUp->mediaFileId)
                    continue;
                return std::make_pair(*e.file, std::optional<models::Episode>(e));
            }
        }
        return std::nullopt;
    }
    for (const models::MediaFile& f : detail.files) {
        if (downloadedFileIds.contains(f.id))
            return std::make_pair(f, std::optional<models::Episode>());
    }
    if (const auto primary = detail.primaryFile())
        return std::make_pair(*primary, std::optional<models::Episode>());
    return std::nullopt;
}

PrimaryAction primaryActionFor(const PrimaryInputs& inputs, qint64 titleId,
                               const std::optional<models::TitleDetail>& detail,
                               std::optional<qint64> fileId)
{
    std::vector<DownloadJob> jobs;
    for (const DownloadJob& j : inputs.downloads.jobs) {
        if (j.file.titleId == titleId)
            jobs.push_back(j);
    }
    auto completedOf = [&](qint64 id) -> std::optional<DownloadJob> {
        for (const DownloadJob& j : jobs) {
            if (j.file.mediaFileId == id && j.status == DownloadStatus::completed)
                return j;
        }
        return std::nullopt;
    };
    std::optional<DownloadJob> finished;
    // A given file counts only through its own job. Otherwise the next-up file comes first, then
    // the first completed job of the title.
    if (fileId) {
        const auto job = inputs.downloads.forFile(*fileId);
        if (job && job->status == DownloadStatus::completed)
            finished = job;
    } else {
        if (detail && detail->nextUp)
            finished = completedOf(detail->nextUp->mediaFileId);
        if (!finished) {
            for (const DownloadJob& j : jobs) {
                if (j.status == DownloadStatus::completed) {
                    finished = j;
                    break;
                }
            }
        }
    }
    PrimaryAction action;
    if (finished) {
        action.kind = PrimaryKind::play;
        action.job = finished;
        return action;
    }
    std::optional<DownloadJob> active;
    // Any status other than completed or canceled counts as unfinished here.
    for (const DownloadJob& j : jobs) {
        if (j.status != DownloadStatus::completed && j.status != DownloadStatus::canceled) {
            active = j;
            break;
        }
    }
    if (inputs.gate.streamWhenPossible) {
        std::optional<models::TitleDetail> d = detail;
        // A detail with neither files nor seasons offers no episode or listed file to choose, so
        // the callback is asked; its answer replaces the detail even when it is empty.
        if ((!d || (d->files.isEmpty() && d->seasons.isEmpty())) && inputs.detailOf)
            d = inputs.detailOf();
        if (d) {
            QList<qint64> downloaded;
            for (const DownloadJob& j : inputs.downloads.jobs) {
                if (j.status == DownloadStatus::completed)
                    downloaded.append(j.file.mediaFileId);
            }
            const auto chosen = mainFileOf(*d, downloaded, fileId);
            // mainFileOf can fall back to a downloaded file when it does not find fileId, and a
            // completed file needs no stream.
            if (chosen && !downloaded.contains(chosen->first.id) && inputs.streamOf) {
                const TitleStream stream =
                    inputs.streamOf(snapshotFor(*d, chosen->first, chosen->second));
                if (stream.canStream) {
                    action.titleDetail = d;
                    action.file = chosen->first;
                    action.episode = chosen->second;
                    action.titleStream = stream;
                }
            }
        }
    }
    // An unfinished download sets the kind, but the stream fields filled above stay, so a view can
    // offer both. Without one, a set file is the sign that a stream was found.
    if (active) {
        action.kind = PrimaryKind::downloading;
        action.job = active;
    } else {
        action.kind = action.file ? PrimaryKind::stream : PrimaryKind::download;
    }
    return action;
}

namespace {

template <typename R, typename P> auto _get(R& r, const P& p)
{
    if constexpr (std::is_same_v<R, reg::Ref>)
        return r.watch(p);
    else
        return r.read(p);
}

// The callbacks hold r by reference, so the inputs must not outlive it; both callers use them up
// within one call.
template <typename R> PrimaryInputs _inputs(R& r, DownloadsState downloads, qint64 titleId)
{
    PrimaryInputs in;
    in.downloads = std::move(downloads);
    in.gate = _get(r, streamingGateProvider);
    in.detailOf = [&r, titleId]() -> std::optional<models::TitleDetail> {
        if constexpr (!std::is_same_v<R, reg::Ref>) {
            // A view asking in passing does not start loading every card's page.
            if (!r.contains(titleDetailProvider(titleId)))
                return std::nullopt;
        }
        const auto value = _get(r, titleDetailProvider(titleId));
        if (value.value)
            return *value.value;
        return std::nullopt;
    };
    in.streamOf = [&r](const FileSnapshot& snap) {
        return _get(r, titleStreamProvider(StreamKey{snap.size, snap.durationS}));
    };
    return in;
}

} // namespace

PrimaryAction primaryActionFor(reg::Ref& ref, qint64 titleId,
                               const std::optional<models::TitleDetail>& detail,
                               std::optional<qint64> fileId)
{
    return primaryActionFor(_inputs(ref, ref.watch(downloadsProvider), titleId), titleId, detail,
                            fileId);
}

PrimaryAction primaryActionNow(const DownloadsState& downloads, qint64 titleId,
                               const std::optional<models::TitleDetail>& detail,
                               std::optional<qint64> fileId)
{
    reg::Registry* registry = reg::Registry::current();
    // Without a registry the callbacks stay empty, so no stream can be offered and the jobs alone
    // decide.
    if (!registry)
        return primaryActionFor(PrimaryInputs{downloads, {}, {}, {}}, titleId, detail, fileId);
    return primaryActionFor(_inputs(*registry, downloads, titleId), titleId, detail, fileId);
}

} // namespace ombla

namespace ombla {

const reg::ValueFamily<TitleStream, StreamKey> titleStreamProvider("titleStreamProvider",
                                                                   buildTitleStream);

} // namespace ombla
