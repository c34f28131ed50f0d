/*
 * Takes video files the user already has into the download folder as completed downloads. addPaths
 * scans the paths, fingerprints the new files and asks the server in batches what they are, then
 * leaves the rows for review; importAll takes the accepted rows one at a time through importOne,
 * place and finish. Rows are found by their path, and a change publishes a new state, whose phase
 * keeps a second run from starting. The controller can be destroyed during a wait, so the
 * coroutines hold a weak reference to m_living and test it before they go back to its members.
 */
#include "services/import_controller.h"

#include "account/api_entries.h"
#include "api/api_exception.h"
#include "api/http_client.h"
#include "api/ombla_api.h"
#include "core/app_log.h"
#include "core/async.h"
#include "core/json_file.h"
#include "downloads/download_actions.h"
#include "downloads/download_engine.h"
#include "downloads/download_names.h"
#include "services/catalog_entries.h"
#include "state/disk_usage_entry.h"
#include "state/prefs_entries.h"
#include "telemetry/telemetry_entries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <qcoro/qcorosignal.h>

#include <stdexcept>

namespace ombla {

namespace {

const QString kLog = QStringLiteral("import");
// The side-car subtitles of an import follow the same limits as those of
// a download's finishing.
constexpr qint64 kSubtitleCapBytes = 16 * 1024 * 1024;
constexpr qint64 kSubtitleReceiveMs = 30000;
constexpr qint64 kArtworkWaitMs = 30000;

// Gives different spellings of one path the same text: separators become "/", relative parts are
// resolved and, on Windows, letter case is dropped. It serves comparison alone; the rows keep the
// path as it was scanned. Symbolic links are not followed, so a link and its target count as two
// files.
QString normalised(const QString& path)
{
    QString p = QDir::cleanPath(QFileInfo(QDir::fromNativeSeparators(path)).absoluteFilePath());
#ifdef Q_OS_WIN
    p = p.toLower();
#endif
    return p;
}

bool samePath(const QString& a, const QString& b)
{
    return normalised(a) == normalised(b);
}

// Cuts at the last dot, unless that dot opens the name: "film.part1.mkv" gives "film.part1", while
// ".hidden" and a name without a dot stay whole.
QString stemOf(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot > 0 ? fileName.left(dot) : fileName;
}

} // namespace

// Lays the facts of the local file over the server's record, going through JSON so that the other
// fields come along unnamed. An exact file keeps the server's file name. A linked one keeps the
// server's stem but takes the extension found on disk, in lower case: "Film.mkv" on the server and
// "x.MP4" here give "Film.mp4", and a local file without an extension gives "Film".
FileSnapshot importedSnapshot(const FileSnapshot& server, const QString& localPath,
                              qint64 localSize, bool exact)
{
    Json j = server.toJson();
    j["imported"] = true;
    j["local_version"] = !exact;
    j["size"] = localSize;
    if (!exact) {
        const QString ext = QFileInfo(localPath).suffix().toLower();
        const QString stem = stemOf(server.fileName);
        j["file_name"] = json::str(ext.isEmpty() ? stem : stem + u'.' + ext);
    }
    auto out = FileSnapshot::fromJson(j);
    // importOne catches this and marks the row as failed.
    if (!out)
        throw std::runtime_error("the imported file's record could not be made");
    return *out;
}

ImportController::~ImportController() = default;

// The state is not derived from anything watched, so a rebuild hands back the present rows and
// phase; the first build starts empty.
ImportState ImportController::build(reg::Ref&)
{
    return hasState() ? state() : ImportState{};
}

// In these three phases a coroutine is at work on the rows, and addPaths, importAll and reset
// return without doing anything.
bool ImportController::busy() const
{
    const ImportPhase p = state().phase;
    return p == ImportPhase::scanning || p == ImportPhase::matching || p == ImportPhase::importing;
}

void ImportController::publish(const ImportState::Change& change)
{
    setState(state().copyWith(change));
}

// Edits a copy of the rows and publishes it whole. A path that no row has changes no row, but the
// state is published all the same.
void ImportController::update(const QString& path, const ImportRow::Change& change)
{
    QList<ImportRow> rows = state().rows;
    for (ImportRow& row : rows)
        if (row.path == path)
            row = row.copyWith(change);
    publish({.rows = std::move(rows)});
}

// The pointer leads into the current state's list, so it must not be kept across a publish or a
// wait.
const ImportRow* ImportController::rowAt(const QString& path) const
{
    for (const ImportRow& row : state().rows)
        if (row.path == path)
            return &row;
    return nullptr;
}

void ImportController::setLink(const QString& path, bool link)
{
    update(path, {.link = link});
}

void ImportController::setMove(bool move)
{
    publish({.move = move});
}

void ImportController::reset()
{
    if (busy())
        return;
    ImportState next;
    // The choice between moving and copying outlives the list; rows, error and counters start
    // afresh.
    next.move = state().move;
    setState(next);
}

void ImportController::reportError()
{
    publish({.error = import_text::kPickerFailed});
}

// Counts completed jobs only. An unfinished one is left for importOne to cancel, and without an id
// or an engine the answer is false.
bool ImportController::alreadyDownloaded(std::optional<qint64> mediaFileId)
{
    if (!mediaFileId)
        return false;
    auto engine = ref().read(engineProvider);
    if (!engine)
        return false;
    const auto job = engine->jobForMediaFile(*mediaFileId);
    return job && job->status == DownloadStatus::completed;
}

// -- adding -------------------------------------------------------------------

QCoro::Task<void> ImportController::addPaths(QStringList paths)
{
    if (busy())
        co_return;
    // After a finished import new files start a new list; during a review they join the rows
    // already there.
    if (state().phase == ImportPhase::done)
        reset();
    // Published before the first wait, so a second call made meanwhile finds the controller busy
    // and returns.
    publish({.phase = ImportPhase::scanning, .clearError = true});
    const std::weak_ptr<bool> alive = m_living;
    bool failed = false;
    try {
        auto running = scanAndMatch(std::move(paths));
        co_await std::move(running);
    } catch (const std::exception& e) {
        appLog().warn(kLog, QStringLiteral("adding files failed"), Json{{"error", e.what()}});
        failed = true;
    }
    // Going back to review ends the busy phase, and rows gathered before the failure stay.
    if (failed && alive.lock())
        publish({.phase = ImportPhase::review, .error = import_text::kScanFailed});
}

QCoro::Task<void> ImportController::scanAndMatch(QStringList paths)
{
    const std::weak_ptr<bool> alive = m_living;
    auto scanning = scanForVideos(std::move(paths), ref().read(importConfigProvider).minSizeBytes);
    const QList<ScannedFile> found = co_await std::move(scanning);
    if (!alive.lock())
        co_return;

    // Holds the normalised paths of the rows and grows with the loop. A file that was added
    // earlier, or that is found twice in one scan, for instance by itself and through its folder,
    // makes one row.
    QSet<QString> known;
    for (const ImportRow& row : state().rows)
        known.insert(normalised(row.path));
    QList<ImportRow> rows = state().rows;
    QStringList newPaths;
    for (const ScannedFile& f : found) {
        const QString key = normalised(f.path);
        if (known.contains(key))
            continue;
        known.insert(key);
        ImportRow row;
        row.path = f.path;
        row.size = f.size;
        rows.append(row);
        newPaths.append(f.path);
    }
    publish({.phase = ImportPhase::matching, .rows = std::move(rows), .fingerprinted = 0});
    // The return skips matchRows, which would otherwise end the matching phase, so that has to
    // happen here.
    if (newPaths.isEmpty()) {
        publish({.phase = ImportPhase::review});
        co_return;
    }

    auto hashing = fingerprintNew(std::move(newPaths));
    if (!co_await std::move(hashing) || !alive.lock())
        co_return;
    auto matching = matchRows();
    co_await std::move(matching);
}

QCoro::Task<bool> ImportController::fingerprintNew(QStringList paths)
{
    const std::weak_ptr<bool> alive = m_living;
    // Declared before the stream, so they outlive it.
    int received = 0;
    bool workerFailed = false;
    // Small files are hashed faster than the loop turns: the results of one
    // turn make one new row list, so a folder of a few hundred files costs
    // a few hundred row copies rather than a few hundred per file.
    QList<FingerprintResult> pending;
    QTimer flushing;
    flushing.setSingleShot(true);
    flushing.setInterval(0);
    // Applies the collected results in one publish, finding rows through an index by path instead
    // of searching the list for each result. A result whose row is gone is passed over but still
    // counts as received.
    const auto flush = [this, &pending, &received] {
        if (pending.isEmpty())
            return;
        QHash<QString, qsizetype> indexOf;
        QList<ImportRow> rows = state().rows;
        for (qsizetype i = 0; i < rows.size(); ++i)
            indexOf.insert(rows[i].path, i);
        for (const FingerprintResult& item : std::as_const(pending)) {
            const auto at = indexOf.constFind(item.path);
            if (at == indexOf.constEnd())
                continue;
            ImportRow& row = rows[*at];
            // A file that could not be read gets the kind none along with its failed status, so
            // matchRows does not send it.
            row = row.copyWith(item.fingerprint
                                   ? ImportRow::Change{.fingerprint = *item.fingerprint}
                                   : ImportRow::Change{.kind = ImportKind::none,
                                                       .message = import_text::kUnreadable,
                                                       .status = ImportRowStatus::failed});
        }
        received += int(pending.size());
        pending.clear();
        publish({.rows = std::move(rows), .fingerprinted = received});
    };
    connect(&flushing, &QTimer::timeout, this, flush);
    std::unique_ptr<FingerprintStream> stream = fingerprintAll(std::move(paths));
    // The stream delivers on the event loop; the connections die with it or
    // with this controller, whichever goes first.
    connect(stream.get(), &FingerprintStream::result, this,
            [&pending, &flushing](const FingerprintResult& item) {
                pending.append(item);
                if (!flushing.isActive())
                    flushing.start();
            });
    connect(stream.get(), &FingerprintStream::failed, this,
            [&workerFailed](const QString&) { workerFailed = true; });
    // If the stream has ended by now its signal is already past, and waiting for it would hold the
    // controller in the matching phase.
    if (!stream->isEnded()) {
        auto ending = qCoro(stream.get(), &FingerprintStream::ended);
        co_await std::move(ending);
    }
    if (!alive.lock())
        co_return false;
    // Results that came after the timer's last turn are still pending. They are applied by hand,
    // so that matchRows, which runs next, finds their fingerprints in the rows.
    flushing.stop();
    flush();
    // Thrown after the flush, so fingerprints that did arrive are kept; addPaths turns the
    // exception into the scan error.
    if (workerFailed)
        throw std::runtime_error("the fingerprint worker could not start");
    co_return true;
}

QCoro::Task<void> ImportController::matchRows()
{
    const std::weak_ptr<bool> alive = m_living;
    // Chosen by what a row lacks and not by what was just added: rows that an earlier failed
    // request left without a kind are asked about again together with the new ones.
    QStringList pending;
    for (const ImportRow& row : state().rows)
        if (row.fingerprint && !row.kind)
            pending.append(row.path);
    // At least 1, since a step of 0 would keep the loop on the same batch. With a batch size of
    // 50, 120 files go out as 50, 50 and 20.
    const int batchSize = std::max(1, ref().read(importConfigProvider).matchBatchSize);

    for (qsizetype start = 0; start < pending.size(); start += batchSize) {
        const QStringList batch = pending.mid(start, batchSize);
        QList<models::MatchFile> files;
        for (const QString& path : batch) {
            const ImportRow* row = rowAt(path);
            if (!row || !row->fingerprint)
                continue;
            // The path doubles as the key by which the answers find their rows again.
            files.append({.key = row->path,
                          .name = row->name(),
                          .size = row->size,
                          .head = row->fingerprint->head,
                          .tail = row->fingerprint->tail});
        }
        auto api = ref().read(apiProvider);
        std::optional<QString> failure;
        QList<models::MatchResult> results;
        try {
            auto asking = api->mediaMatch(std::move(files));
            results = co_await std::move(asking);
        } catch (const ApiException& e) {
            // With a status the server did answer but refused; without one it was not reached.
            failure = e.status() ? import_text::kMatchFailed : import_text::kNoServer;
        }
        if (!alive.lock())
            co_return;
        // One failed batch ends the matching. Rows of earlier batches keep their results, and the
        // others stay without a kind until matchRows runs again.
        if (failure) {
            publish({.phase = ImportPhase::review, .error = *failure});
            co_return;
        }
        QHash<QString, models::MatchResult> byKey;
        for (const models::MatchResult& r : results)
            byKey.insert(r.key, r);
        // One new row list for the whole batch.
        const QSet<QString> inBatch(batch.begin(), batch.end());
        QList<ImportRow> rows = state().rows;
        for (ImportRow& row : rows) {
            if (!inBatch.contains(row.path))
                continue;
            // A file that the answer leaves out counts as not recognised, so its row gets the kind
            // none and does not stay undecided.
            const auto it = byKey.constFind(row.path);
            row = applyMatch(row, it == byKey.constEnd() ? std::nullopt
                                                         : std::optional<models::MatchResult>(*it));
        }
        publish({.rows = std::move(rows)});
    }
    publish({.phase = ImportPhase::review});
}

// Exact goes before guess when a result offers both. The media file id is asked of the new copy,
// because the match is set there and not in row. A title that is already downloaded is settled
// before the test for a missing link target, and its status keeps importAll from taking the row.
ImportRow ImportController::applyMatch(const ImportRow& row,
                                       const std::optional<models::MatchResult>& result)
{
    ImportKind kind = ImportKind::none;
    if (result && result->exact)
        kind = ImportKind::exact;
    else if (result && result->guess)
        kind = ImportKind::guess;
    ImportRow::Change change{.kind = kind};
    if (result)
        change.match = *result;
    ImportRow out = row.copyWith(change);
    if (alreadyDownloaded(out.mediaFileId()))
        return out.copyWith({.message = import_text::kAlready, .status = ImportRowStatus::already});
    if (kind == ImportKind::guess && !out.mediaFileId())
        return out.copyWith({.message = import_text::kNothingToLink});
    return out;
}

// -- importing ----------------------------------------------------------------

QCoro::Task<void> ImportController::importAll()
{
    if (busy())
        co_return;
    // The phase changes before the first wait, which locks out a second import as well as adding
    // and reset.
    publish({.phase = ImportPhase::importing, .clearError = true});
    const std::weak_ptr<bool> alive = m_living;
    // Every row that will not be imported is skipped in one step, before
    // the first file moves.
    QList<ImportRow> rows = state().rows;
    bool skipping = false;
    for (ImportRow& row : rows) {
        if (row.status == ImportRowStatus::pending && !row.willImport()) {
            row = row.copyWith({.status = ImportRowStatus::skipped});
            skipping = true;
        }
    }
    if (skipping)
        publish({.rows = rows});
    // Goes through the copy made before the first import. What importOne does to a row shows in
    // the published state and not here, so the statuses tested are those from the start of the
    // run.
    for (const ImportRow& row : std::as_const(rows)) {
        if (row.status != ImportRowStatus::pending)
            continue;
        auto importing = importOne(row);
        co_await std::move(importing);
        if (!alive.lock())
            co_return;
    }
    // Reached even when some rows failed; the outcome of each is in its own status and message.
    publish({.phase = ImportPhase::done});
}

QCoro::Task<void> ImportController::importOne(ImportRow row)
{
    const std::weak_ptr<bool> alive = m_living;
    const bool exact = row.kind == ImportKind::exact;
    const qint64 mediaFileId = row.mediaFileId().value_or(0);
    update(row.path, {.progress = 0.0, .status = ImportRowStatus::working});
    std::optional<QString> failure;
    try {
        // Asked again although applyMatch did so: two rows can belong to the same media file, in
        // which case importing the first settles the second, and a download may have finished
        // since the match.
        if (alreadyDownloaded(mediaFileId)) {
            update(row.path,
                   {.message = import_text::kAlready, .status = ImportRowStatus::already});
            co_return;
        }
        auto catalog = ref().read(catalogProvider);
        auto fetching = catalog->mediaWithTitle(mediaFileId);
        const auto [file, detail] = co_await std::move(fetching);
        if (!alive.lock())
            co_return;
        auto engine = ref().read(engineProvider);
        if (!engine)
            throw std::logic_error("downloads are not available");
        // Asked after the lookup, so a job that was started during that wait is seen too.
        if (const auto job = engine->jobForMediaFile(mediaFileId);
            job && job->status != DownloadStatus::completed) {
            // Its partial files go with it, so nothing of the old job is
            // left beside the imported file.
            auto cancelling = engine->cancel(job->id);
            co_await std::move(cancelling);
            if (!alive.lock())
                co_return;
        }
        const FileSnapshot snapshot =
            importedSnapshot(snapshotFor(detail, file), row.path, row.size, exact);
        const QString root = effectiveDownloadDir(ref().read(prefsProvider).downloadDir);
        const QString destination = buildDestinationPath(root, snapshot);
        // A file that already lies at its destination goes straight to finish. Without this test
        // the check for an existing entry would find the file itself and report it as already
        // there.
        if (!samePath(destination, row.path)) {
            // Whatever else lies at the destination is left as it is, and the source stays where
            // it was.
            if (entryExists(longPath(destination))) {
                update(row.path,
                       {.message = import_text::kAlready, .status = ImportRowStatus::already});
                co_return;
            }
            auto placing = place(row, destination);
            co_await std::move(placing);
            if (!alive.lock())
                co_return;
        }
        // Comes after the file is in place, because finish registers the destination with the
        // engine as completed.
        auto finishing = finish(snapshot, destination, exact);
        co_await std::move(finishing);
        if (!alive.lock())
            co_return;
        update(row.path, {.message = exact ? import_text::kImported : import_text::kLinked,
                          .progress = 1.0,
                          .status = exact ? ImportRowStatus::imported : ImportRowStatus::linked});
        co_return;
    } catch (const ApiException& e) {
        failure = import_text::kTitleUnreachable;
        appLog().warn(kLog, QStringLiteral("title lookup failed"), Json{{"error", e.what()}});
    } catch (const std::exception& e) {
        failure = import_text::kPlaceFailed;
        appLog().warn(kLog, QStringLiteral("file not imported"), Json{{"error", e.what()}});
    }
    // Both handlers just note their reason; it is published here, after the one test that the
    // controller still lives.
    if (alive.lock())
        update(row.path, {.message = *failure, .status = ImportRowStatus::failed});
}

QCoro::Task<void> ImportController::place(ImportRow row, QString destination)
{
    const std::weak_ptr<bool> alive = m_living;
    const std::shared_ptr<ImportFileOps> ops = ref().read(importFileOpsProvider);
    // The copy has to be hashed over the same window as its source, or equal files would compare
    // as different.
    const qint64 window = ref().read(importConfigProvider).fingerprintBytes;
    // Read once, so switching the choice during a long copy does not change what happens to this
    // source.
    const bool move = state().move;
    const QString target = longPath(destination);
    // A rename leaves the bytes as they are, so it needs neither the comparison nor the deletion
    // below. When it reports false, as can happen between two drives, the move becomes a copy
    // followed by deleting the source.
    if (move) {
        auto renaming = ops->tryRename(longPath(row.path), target);
        if (co_await std::move(renaming))
            co_return;
    }
    const QString path = row.path;
    // Can be called after the controller is gone, hence the test before this is used. With 300 of
    // 1,200 bytes done the progress is 0.25; a total of 0 gives 0.0 and avoids the division.
    const auto progress = [this, alive, path](qint64 done, qint64 total) {
        if (alive.lock())
            update(path, {.progress = total > 0 ? double(done) / double(total) : 0.0});
    };
    auto copying = ops->copy(longPath(row.path), target, progress);
    co_await std::move(copying);
    if (row.fingerprint) {
        // Every copy is checked, the second one too: a move deletes its
        // source only once a good copy is in place.
        for (int attempt = 0;; ++attempt) {
            auto hashing = fingerprintFile(target, window);
            const Fingerprint copied = co_await std::move(hashing);
            // At most two copies are made. If the first differs, it is deleted and made again; if
            // the second differs too, it is deleted and the exception leaves before the source is
            // touched.
            if (copied == *row.fingerprint)
                break;
            appLog().warn(kLog, QStringLiteral("copy differs from its source"),
                          Json{{"attempt", attempt + 1}});
            // Removed even when no further try follows: a bad copy left at the destination would
            // make a later import of this file report it as already there. The temporary file goes
            // too, so the second copy starts from nothing.
            auto dropping = ops->deleteFile(target);
            co_await std::move(dropping);
            auto droppingTemp = ops->deleteFile(RealImportFileOps::tempFor(target));
            co_await std::move(droppingTemp);
            if (attempt > 0)
                throw FileOpError(QStringLiteral("the copy differs from its source"), destination);
            if (!alive.lock())
                co_return;
            auto again = ops->copy(longPath(row.path), target, progress);
            co_await std::move(again);
        }
    }
    if (move) {
        auto deleting = ops->deleteFile(longPath(row.path));
        co_await std::move(deleting);
    }
}

QCoro::Task<void> ImportController::finish(FileSnapshot snapshot, QString destination, bool exact)
{
    const std::weak_ptr<bool> alive = m_living;
    // Subtitles are extras: fetchSubtitle logs a failed request itself, so the import goes on with
    // the next one.
    for (const SubtitleSnapshot& s : snapshot.subtitles) {
        auto fetching = fetchSubtitle(s, longPath(subtitlePathFor(destination, s)));
        co_await std::move(fetching);
        if (!alive.lock())
            co_return;
    }
    const QString downloadId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const UtcTime completedAt = utcNow();
    Json meta = Json::object();
    meta["version"] = 1;
    meta["download_id"] = json::str(downloadId);
    meta["completed_at"] = json::str(utcTimeText(completedAt));
    const Json file = snapshot.toJson();
    // The snapshot's fields are laid over the three set above, and the two marks below come last,
    // so they hold whatever the snapshot says.
    for (auto it = file.begin(); it != file.end(); ++it)
        meta[it.key()] = it.value();
    meta["imported"] = true;
    meta["local_version"] = !exact;
    // A metadata file that cannot be written is logged and does not fail the import, since the
    // engine is given the same snapshot directly.
    try {
        auto writing = JsonFile::write(longPath(metaPathFor(destination)), meta);
        co_await std::move(writing);
    } catch (const std::exception& e) {
        appLog().warn(kLog, QStringLiteral("could not write the metadata file"),
                      Json{{"error", e.what()}});
    }
    if (!alive.lock())
        co_return;

    // Asked for anew because the waits since importOne read it leave time for it to change or go.
    auto engine = ref().read(engineProvider);
    if (!engine)
        throw std::logic_error("downloads are not available");
    const auto job = engine->adoptCompleted(snapshot, destination, completedAt);
    Json payload = Json::object();
    payload["media_file_id"] = snapshot.mediaFileId;
    // The id of the engine's job goes first; the one made above serves when no job came back.
    payload["download_id"] = json::str(job ? job->id : downloadId);
    payload["name"] = json::str(snapshot.displayName());
    // Both counts are the local file's size, which importedSnapshot put into the snapshot, so the
    // event describes a transfer that is complete.
    payload["bytes_done"] = snapshot.size;
    payload["bytes_total"] = snapshot.size;
    payload["imported"] = true;
    // Sent only for a linked file, whereas the metadata file states the mark either way.
    if (!exact)
        payload["local_version"] = true;
    if (auto queue = ref().read(eventQueueProvider))
        queue->add(QStringLiteral("download_completed"), std::move(payload));

    // Without a saver the import ends here. With one, the row stays in work for up to 30 seconds,
    // but the file has been adopted and its event queued by then.
    if (const OfflineArtworkSaver saver = ref().read(importArtworkSaverProvider)) {
        auto waiting = waitAtMost(saver(snapshot), kArtworkWaitMs);
        co_await std::move(waiting);
    }
}

QCoro::Task<void> ImportController::fetchSubtitle(SubtitleSnapshot subtitle, QString target)
{
    const std::weak_ptr<bool> alive = m_living;
    // Only the server's own subtitles: an address elsewhere would carry the
    // sign-in to a host the user never chose.
    QString path = subtitle.url;
    if (path.isEmpty())
        co_return;
    // An address without an origin is already a path on the server. One with an origin has to
    // match the server address in the preferences, and then its path alone goes on, to be
    // requested through the account's own client.
    if (http::hasOwnOrigin(path)) {
        const QUrl url(path);
        const QString own = ref().read(prefsProvider).serverUrl;
        if (own.isEmpty() || http::originOf(url) != http::originOf(QUrl(own))) {
            appLog().info(kLog, QStringLiteral("subtitle skipped: not on the server's origin"));
            co_return;
        }
        // The escapes stay encoded, a space as %20 for example, because the path goes into another
        // request and not onto the disk.
        path = url.path(QUrl::FullyEncoded);
    }
    QByteArray body;
    try {
        auto api = ref().read(apiProvider);
        // The HTTP client can stream, so an oversized body is given up while it is read. Any other
        // implementation hands over the whole body, which is measured afterwards. The cap is 16 ×
        // 1,024 × 1,024 = 16,777,216 bytes, and in that second branch a body of exactly this size
        // is still kept.
        if (auto* real = dynamic_cast<HttpOmblaApi*>(api.get())) {
            http::Request r = http::Request::get(path);
            r.responseType = http::ResponseType::Stream;
            r.receiveTimeoutMs = kSubtitleReceiveMs;
            auto client = real->client();
            auto sending = client->send(std::move(r));
            const http::Response resp = co_await std::move(sending);
            auto reading = http::readCapped(resp.stream, kSubtitleCapBytes);
            std::optional<QByteArray> whole = co_await std::move(reading);
            if (!whole) {
                appLog().info(kLog, QStringLiteral("subtitle skipped: too large"));
                co_return;
            }
            body = std::move(*whole);
        } else {
            auto fetching = api->bytes(path);
            body = co_await std::move(fetching);
            if (body.size() > kSubtitleCapBytes)
                co_return;
        }
    } catch (const std::exception& e) {
        // The error stops here, as a missing subtitle must not fail the import of the video.
        appLog().info(kLog, QStringLiteral("subtitle skipped"), Json{{"error", e.what()}});
        co_return;
    }
    // The target is opened only when the whole body is in memory, so an empty answer or a broken
    // transfer creates no file.
    if (body.isEmpty() || !alive.lock())
        co_return;
    QFile f(target);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        f.write(body);
        f.flush();
    }
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<ImportConfig> importConfigProvider("importConfigProvider", [](reg::Ref&) {
    return ImportConfig{};
});

const reg::ValueProvider<std::shared_ptr<ImportFileOps>>
    importFileOpsProvider("importFileOpsProvider", [](reg::Ref&) -> std::shared_ptr<ImportFileOps> {
        return std::make_shared<RealImportFileOps>(RealImportFileOps::kChunkBytes);
    });

const reg::ValueProvider<OfflineArtworkSaver>
    importArtworkSaverProvider("importArtworkSaverProvider",
                               [](reg::Ref&) { return OfflineArtworkSaver{}; });

const reg::StateProvider<ImportController> importProvider("importProvider");

} // namespace ombla

#include "moc_import_controller.cpp"
