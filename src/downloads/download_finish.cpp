#include "api/http_client.h"
#include "core/app_log.h"
#include "core/json.h"
#include "core/json_file.h"
#include "core/scheduler.h"
#include "downloads/download_failures.h"
#include "downloads/download_names.h"
#include "downloads/transfer_attempt.h"

#include <QFile>
#include <QUrl>
#include <QUrlQuery>

#include <cmath>

namespace ombla::transfer {

namespace {

const QString kFinishLog = QStringLiteral("downloads");

// The subtitle's address as a path of the run's own client, or none when it
// lies on another origin (its token must not go there) or is not http(s).
std::optional<QString> _ownPath(const Attempt& a, const QString& url)
{
    if (url.isEmpty())
        return std::nullopt;
    if (!http::hasOwnOrigin(url)) {
        // Relative to the server: the run's client puts its own base in front.
        const QUrl own = QUrl(QStringLiteral("http://own") + a.filePath()).resolved(QUrl(url));
        QString path = own.path(QUrl::FullyEncoded);
        if (own.hasQuery())
            path += QLatin1Char('?') + own.query(QUrl::FullyEncoded);
        return path;
    }
    QUrl base = a.probeUrl;
    if (!base.isValid() || base.isEmpty()) {
        // Finishing without a probe: the server the job was queued for.
        base = QUrl(a.job().serverOrigin.value_or(QString()) + a.filePath());
    }
    const QUrl resolved = base.resolved(QUrl(url));
    const QString scheme = resolved.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    if (http::originOf(resolved) != http::originOf(base))
        return std::nullopt;
    // The client joins its own base to the path: take off the base's own
    // prefix (the part of the probe's path before "/files/<id>").
    QString prefix = base.path();
    if (prefix.endsWith(a.filePath()))
        prefix.chop(a.filePath().size());
    QString path = resolved.path(QUrl::FullyEncoded);
    if (!prefix.isEmpty()) {
        if (!path.startsWith(prefix + QLatin1Char('/')))
            return std::nullopt;
        path = path.mid(prefix.size());
    }
    if (resolved.hasQuery())
        path += QLatin1Char('?') + resolved.query(QUrl::FullyEncoded);
    return path;
}

QString _withoutQuery(const QString& url)
{
    QUrl u(url);
    u.setQuery(QString());
    u.setFragment(QString());
    u.setUserInfo(QString());
    return u.toString();
}

QCoro::Task<void> _fetchSubtitle(std::shared_ptr<Attempt> a, SubtitleSnapshot subtitle)
{
    const auto path = _ownPath(*a, subtitle.url);
    if (!path) {
        appLog().info(kFinishLog, QStringLiteral("subtitle skipped: not on the server's origin"),
                      Json{{"url", json::str(_withoutQuery(subtitle.url))}});
        co_return;
    }
    http::Request r;
    // Split off the query: the client encodes its own.
    const qsizetype q = path->indexOf(QLatin1Char('?'));
    r.path = q < 0 ? *path : path->left(q);
    if (q >= 0) {
        const QUrl withQuery(QStringLiteral("x:/?") + path->mid(q + 1));
        for (const auto& [k, v] :
             QUrlQuery(withQuery.query(QUrl::FullyEncoded)).queryItems(QUrl::FullyDecoded))
            r.query.append({k, v});
    }
    r.cancel = a->run->requestCancel;
    r.responseType = http::ResponseType::Stream;
    r.receiveTimeoutMs = ChunkedRunLoop::kSubtitleReceiveMs;
    QByteArray body;
    try {
        auto sending = a->client(0)->send(std::move(r));
        const http::Response resp = co_await std::move(sending);
        auto reading = http::readCapped(resp.stream, ChunkedRunLoop::kSubtitleCapBytes);
        std::optional<QByteArray> whole = co_await std::move(reading);
        if (!whole) {
            appLog().info(kFinishLog, QStringLiteral("subtitle skipped: too large"));
            co_return;
        }
        body = std::move(*whole);
    } catch (const std::exception&) {
        co_return;
    }
    if (body.isEmpty() || !a->alive)
        co_return;
    const QString target = subtitlePathFor(a->job().destPath, subtitle, a->engine->pathRules());
    QFile f(target);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        f.write(body);
        f.flush();
    }
}

} // namespace

bool isPlacedButUnsaved(const Attempt& a)
{
    const DownloadJob& job = a.job();
    if (job.file.size <= 0 || a.files->sizeOf(job.destPath) != job.file.size)
        return false;
    // The partial file is gone, or only the name kept for readers is left.
    if (a.files->sizeOf(job.partPath()) >= 0 && !a.files->sameFile(job.partPath(), job.destPath))
        return false;
    std::optional<Json> state;
    for (const QString& path : {job.statePath(), job.statePath() + QStringLiteral(".tmp")}) {
        if (const auto bytes = a.files->read(path)) {
            state = json::parse(*bytes);
            if (state)
                break;
        }
    }
    if (!state || !state->is_object())
        return false;
    const auto size = json::toInt(json::member(*state, "size"));
    const auto chunk = json::toInt(json::member(*state, "chunk_size"));
    if (!size || !chunk || *size != job.file.size || *chunk <= 0)
        return false;
    return ChunkBitmap::decode(*size, *chunk,
                               json::toString(json::member(*state, "done")).value_or(QString()))
        .complete();
}

QCoro::Task<void> finalize(std::shared_ptr<Attempt> a)
{
    DownloadJob& job = a->job();
    if (a->files->sizeOf(job.partPath()) != job.file.size)
        throw RestartError(QStringLiteral("size_mismatch"));
    if (a->over())
        throw StoppedError();
    a->run->finalizing = true;
    for (int tries = 1;; ++tries) {
        bool placed = false;
        try {
            // One rename that replaces whatever lies there, so there is
            // never a moment without a file at the destination. A reader
            // may have been handed the partial file's name an instant ago
            // and not opened it yet: while readers are attached that name
            // stays, as a second name of the finished file, until the last
            // one lets go.
            const bool readers = a->engine->attachCount(job.id) > 0;
            if (!readers || !a->files->linkOver(job.partPath(), job.destPath))
                a->files->replace(job.partPath(), job.destPath);
            placed = true;
        } catch (const std::system_error&) {
            if (tries >= ChunkedRunLoop::kPlaceTries)
                throw TransientError(sentence::kCantFinish);
        }
        if (placed)
            break;
        auto waiting = sleep(ChunkedRunLoop::kFileRetryMs);
        co_await std::move(waiting);
        if (!a->alive)
            throw StoppedError();
    }
    if (a->loop->afterPlaced)
        a->loop->afterPlaced(job);
    auto finishing = finishPlaced(a);
    co_await std::move(finishing);
}

QCoro::Task<void> finishPlaced(std::shared_ptr<Attempt> a)
{
    a->run->finalizing = true;
    const std::vector<SubtitleSnapshot> subtitles = a->job().file.subtitles;
    for (const SubtitleSnapshot& s : subtitles) {
        if (a->over())
            break;
        auto fetching = _fetchSubtitle(a, s);
        co_await std::move(fetching);
    }
    if (!a->alive)
        throw StoppedError();

    DownloadJob& job = a->job();
    Json meta = Json::object();
    meta["version"] = 1;
    meta["download_id"] = json::str(job.id);
    meta["completed_at"] = json::str(utcTimeText(utcNow()));
    const Json file = job.file.toJson();
    for (auto it = file.begin(); it != file.end(); ++it)
        meta[it.key()] = it.value();
    try {
        auto writing = JsonFile::write(metaPathFor(job.destPath, a->engine->pathRules()), meta);
        co_await std::move(writing);
    } catch (const std::exception& e) {
        appLog().warn(kFinishLog, QStringLiteral("could not write the metadata file"),
                      Json{{"error", e.what()}});
    }
    if (a->over())
        throw StoppedError();

    job.completedAt = utcNow();
    job.bytesDone = job.file.size;
    job.errorCode.reset();
    job.lastError.reset();
    job.speed = 0;
    a->engine->_setStatus(*a->run, DownloadStatus::completed);
    if (job.status != DownloadStatus::completed)
        throw StoppedError();
    // Only now: until `completed` is saved the state file is what tells a
    // later start that the file in place is whole.
    a->files->remove(job.statePath());
    a->files->remove(job.statePath() + QStringLiteral(".tmp"));
    if (a->engine->attachCount(job.id) == 0)
        a->files->remove(job.partPath());

    a->engine->_event(
        QStringLiteral("download_completed"), job,
        completionFields(job.startedAt, *job.completedAt, job.file.size, job.retries));
    if (a->engine->onCompleted())
        a->engine->onCompleted()(job);
}

} // namespace ombla::transfer

namespace ombla {

Json completionFields(std::optional<UtcTime> startedAt, UtcTime completedAt, qint64 size,
                      int retries)
{
    Json seconds;
    Json avg;
    if (startedAt) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(completedAt - *startedAt).count();
        const double s = double(ms) / 1000.0;
        seconds = s;
        if (s > 0)
            avg = qint64(std::llround(double(size) / s));
    }
    return Json{{"seconds", seconds}, {"avg_bps", avg}, {"retries", retries}};
}

} // namespace ombla
