/*
 * Downloads one file over HTTP into a partial file beside the target and renames it into place
 * once it is whole. resumableDownload runs the retry loop, and each pass awaits runAttempt, which
 * sends at most one request and either finishes, asks for a restart or throws. What carries over
 * between attempts lies on disk: the partial file's length is the resume offset, and the validator
 * file says which version those bytes belong to. An attempt therefore starts by reading both, and
 * they are dropped together. The loop sorts failures into final, cancelled and retryable ones.
 */
#include "downloads/resumable_download.h"

#include "api/api_exception.h"
#include "core/app_log.h"
#include "core/atomic_file.h"
#include "core/json_file.h"
#include "core/scheduler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>

namespace ombla {

namespace resumable {

// The lower clamp keeps the shift from going negative, the upper one from overflowing. Four
// failures give 4000 << 3 = 32000 ms; five give 64000, which is cut to 60000.
qint64 retryWaitMs(int failures)
{
    const int n = std::clamp(failures, 1, 16);
    return std::min<qint64>(4'000LL << (n - 1), 60'000);
}

QString partPath(const QString& target)
{
    return target + QStringLiteral(".part");
}

QString validatorPath(const QString& target)
{
    return target + QStringLiteral(".part.json");
}

} // namespace resumable

namespace {

const QString kResumableDownloadLog = QStringLiteral("download");
// Bytes of an unwanted answer read before the connection is simply dropped.
constexpr qint64 kDiscardBytes = 64 * 1024;

// A failure inside an attempt that the next attempt may cure: an answer of
// the server (5xx, 408, 429) or a short description of what went wrong.
class RetryFailure : public std::exception
{
public:
    explicit RetryFailure(ApiException answer) : m_answer(std::move(answer)) {}
    explicit RetryFailure(QString text) : m_text(std::move(text)) {}
    const std::optional<ApiException>& answer() const { return m_answer; }
    const QString& text() const { return m_text; }
    const char* what() const noexcept override { return "retryable download failure"; }

private:
    std::optional<ApiException> m_answer;
    QString m_text;
};

// Both ways a cancel is noticed, through the handle or through the client's error, end in this one
// failure, which carries no HTTP status.
ApiException cancelledFailure()
{
    return ApiException(std::nullopt, QStringLiteral("cancelled"), QStringLiteral("Cancelled"));
}

struct Job
{
    std::shared_ptr<http::HttpClient> client;
    QString address;
    QString target;
    QString part;
    QString validator;
    CancelToken cancel;
    // 0 means unknown; resumableDownload maps negative sizes to 0 as well.
    qint64 expected = 0;
    DownloadProgress progress;
};

// What one attempt left behind when it failed.
struct AttemptState
{
    // Set once a block has reached the partial file. The retry loop reads it after a failure to
    // decide whether the count of failures starts again.
    bool wrote = false;
};

// Restart means the partial file was dropped and the next attempt should begin at byte 0, without
// a wait and without counting a failure.
enum class AttemptEnd { Finished, Restart };

std::filesystem::path fsPath(const QString& path)
{
#ifdef _WIN32
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// A missing file counts as 0 bytes, so the caller treats it like an empty one.
qint64 lengthOf(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

void removeIfExists(const QString& path)
{
    if (QFileInfo::exists(path))
        QFile::remove(path);
}

// A validator must not outlive its bytes, or it would vouch for others. If the program stops
// between the two removals, the leftover validator is not read, because runAttempt looks at it
// only when the partial file has a length.
void dropPartial(const Job& job)
{
    removeIfExists(job.part);
    removeIfExists(job.validator);
}

void report(const Job& job, qint64 onDisk, qint64 total)
{
    if (job.progress)
        job.progress(onDisk, total);
}

void finish(const Job& job)
{
    // One step that replaces any earlier target, so no reader ever sees a
    // target that is not whole.
    atomicfile::replaceFile(fsPath(job.part), fsPath(job.target), true);
    // Removed after the rename: stopping in between leaves only a stray validator, while the other
    // order could leave complete bytes with nothing to vouch for them.
    removeIfExists(job.validator);
}

// The stored validator to send as If-Range: a strong tag, else the date.
// A weak tag cannot vouch for byte ranges.
std::optional<QByteArray> readValidator(const QString& path)
{
    const auto stored = JsonFile::readSync(path);
    if (!stored || !stored->is_object())
        return std::nullopt;
    // A weak or empty tag falls through to the date. With neither, the caller gets nothing and
    // starts at byte 0.
    if (auto tag = json::toString(json::member(*stored, "etag"));
        tag && !tag->isEmpty() && !tag->startsWith(QLatin1String("W/")))
        return tag->toUtf8();
    if (auto date = json::toString(json::member(*stored, "last_modified"));
        date && !date->isEmpty())
        return date->toUtf8();
    return std::nullopt;
}

void writeValidator(const QString& path, const http::Response& response)
{
    auto headerOrNull = [&](const QByteArray& name) {
        const QByteArray v = response.header(name);
        return v.isEmpty() ? Json(nullptr) : Json(v.toStdString());
    };
    Json stored = Json::object();
    stored["etag"] = headerOrNull("etag");
    stored["last_modified"] = headerOrNull("last-modified");
    try {
        JsonFile::writeSync(path, stored);
    } catch (const std::exception&) {
        // Without it the next resume starts from byte 0, which is safe.
    }
}

struct ContentRange
{
    qint64 start = 0;
    std::optional<qint64> total;
};

std::optional<ContentRange> parseContentRange(const QByteArray& value)
{
    static const QRegularExpression rx(QStringLiteral("^bytes\\s+(\\d+)-(\\d+)/(\\d+|\\*)$"));
    const auto m = rx.match(QString::fromLatin1(value.trimmed()));
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    ContentRange out;
    out.start = m.captured(1).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    if (m.captured(3) != QLatin1String("*")) {
        out.total = m.captured(3).toLongLong(&ok);
        if (!ok)
            return std::nullopt;
    }
    return out;
}

// The size after the last "/" of a Content-Range value ("bytes */N" too).
std::optional<qint64> rangeTotal(const QByteArray& value)
{
    const QByteArray v = value.trimmed();
    const qsizetype slash = v.lastIndexOf('/');
    if (slash < 0)
        return std::nullopt;
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    const QString tail = QString::fromLatin1(v.mid(slash + 1));
    if (!digits.match(tail).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 n = tail.toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

std::optional<qint64> contentLength(const http::Response& response)
{
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    const QString v = QString::fromLatin1(response.header("content-length").trimmed());
    if (!digits.match(v).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// Reads a little of an answer that is not wanted, then lets the
// connection go rather than fetch a whole file only to throw it away.
QCoro::Task<void> discard(std::shared_ptr<http::ByteStream> stream)
{
    if (!stream)
        co_return;
    qint64 read = 0;
    try {
        while (read < kDiscardBytes) {
            auto next = stream->next();
            std::optional<QByteArray> chunk = co_await std::move(next);
            // The body ended within the limit, so there is nothing left to cancel.
            if (!chunk)
                co_return;
            read += chunk->size();
        }
    } catch (const std::exception&) {
        // The caller already knows why the answer is unwanted; a failure while draining it must
        // not take the place of that reason.
        co_return;
    }
    stream->cancel();
}

// Unbuffered, so the file's length follows each write; the next attempt takes that length as its
// offset. A short write counts as a failure.
class PartFile
{
public:
    PartFile(const QString& path, bool append) : m_file(path)
    {
        const auto mode = QIODevice::WriteOnly | QIODevice::Unbuffered |
                          (append ? QIODevice::Append : QIODevice::Truncate);
        if (!m_file.open(mode))
            throw std::runtime_error(
                ("cannot open " + path + ": " + m_file.errorString()).toStdString());
    }
    void write(const QByteArray& bytes)
    {
        if (m_file.write(bytes) != bytes.size())
            throw std::runtime_error(
                ("cannot write " + m_file.fileName() + ": " + m_file.errorString()).toStdString());
    }
    void close() { m_file.close(); }

private:
    QFile m_file;
};

// Takes the job by value, so the coroutine keeps its own copy across suspensions. The state is
// only pointed to and must outlive the attempt; the retry loop holds it until the await returns.
QCoro::Task<AttemptEnd> runAttempt(Job job, AttemptState* state)
{
    qint64 offset = lengthOf(job.part);
    // More bytes than the whole file should have cannot be a beginning of it.
    if (job.expected > 0 && offset > job.expected) {
        dropPartial(job);
        offset = 0;
    }
    // All bytes were written earlier but the rename did not happen, so no request is needed.
    if (job.expected > 0 && offset == job.expected) {
        finish(job);
        co_return AttemptEnd::Finished;
    }
    std::optional<QByteArray> validator;
    if (offset > 0) {
        validator = readValidator(job.validator);
        // Without a validator a range could splice bytes of two versions
        // of the file: start over instead.
        if (!validator) {
            dropPartial(job);
            offset = 0;
        }
    }

    auto request = http::Request::get(job.address);
    request.cancel = job.cancel;
    request.receiveTimeoutMs = resumable::kReceiveTimeoutMs;
    request.responseType = http::ResponseType::Stream;
    request.acceptAnyStatus = true;
    // Offsets and lengths must count the bytes of the file itself, not those of a compressed form.
    request.headers = {{"accept-encoding", "identity"}};
    // An offset above 0 implies a validator here, since the step above resets the offset without
    // one. If-Range makes the server send the rest only if the file is unchanged, and otherwise
    // the whole file with status 200.
    if (offset > 0) {
        request.headers.append({"range", "bytes=" + QByteArray::number(offset) + '-'});
        request.headers.append({"if-range", *validator});
    }
    auto sending = job.client->send(std::move(request));
    http::Response response = co_await std::move(sending);
    const int status = response.status;

    // The range starts at or past the end of the server's file: either the partial file is already
    // complete or it belongs to something else.
    if (status == 416 && offset > 0) {
        auto drained = discard(response.stream);
        co_await std::move(drained);
        // Only the server's own word that the file is exactly this long
        // makes the partial file the finished one.
        const bool whole = rangeTotal(response.header("content-range")) == offset;
        if (whole && (job.expected <= 0 || offset == job.expected)) {
            finish(job);
            co_return AttemptEnd::Finished;
        }
        // This does not go round forever: with the partial file gone the offset is 0, so a second
        // 416 falls through to the status check below and is thrown as final.
        dropPartial(job);
        co_return AttemptEnd::Restart;
    }
    if (status != 200 && status != 206) {
        auto drained = discard(response.stream);
        co_await std::move(drained);
        ApiException failure(status, QStringLiteral("http_%1").arg(status),
                             QStringLiteral("Download failed (HTTP %1)").arg(status));
        // Server errors, timeouts and rate limits may pass, so they are retried. Other statuses,
        // such as 404, leave as a plain ApiException, which ends the download.
        if (status >= 500 || status == 408 || status == 429)
            throw RetryFailure(failure);
        throw failure;
    }
    if (!response.stream)
        throw RetryFailure(QStringLiteral("empty body"));
    auto stream = response.stream;
    // The server sent the whole file, either ignoring the range or because the validator no longer
    // matched. The old bytes are truncated away below.
    if (status == 200)
        offset = 0;
    if (status == 206) {
        const auto range = parseContentRange(response.header("content-range"));
        // Appending is right only if the part begins exactly where the file ends. Asked from byte
        // 1000, a part starting at 0 would repeat the beginning.
        if (!range || range->start != offset) {
            auto drained = discard(stream);
            co_await std::move(drained);
            dropPartial(job);
            throw RetryFailure(QStringLiteral("unexpected content-range"));
        }
    }

    // The caller's size wins, then the total in Content-Range, then Content-Length. The last
    // counts only this body, so the offset is added: 500 more bytes after 1000 make 1500. It stays
    // 0 when nothing tells.
    qint64 total = 0;
    if (job.expected > 0) {
        total = job.expected;
    } else if (auto t = rangeTotal(response.header("content-range"))) {
        total = *t;
    } else if (auto length = contentLength(response)) {
        total = *length + offset;
    }
    // After a resumed 206 the stored validator still describes the bytes and is kept.
    if (status == 200 || !validator)
        writeValidator(job.validator, response);

    PartFile file(job.part, status == 206);
    qint64 onDisk = offset;
    QByteArray buffer;
    // The spare 256 KiB lets the chunk that crosses the block size fit without a new allocation,
    // as long as it is no larger than that.
    buffer.reserve(resumable::kBlockBytes + 256 * 1024);
    auto flush = [&]() {
        if (buffer.isEmpty())
            return;
        file.write(buffer);
        // Counted only after the write succeeded, so progress does not run ahead of the file.
        // Bytes still in the buffer when an attempt fails are fetched again.
        onDisk += buffer.size();
        state->wrote = true;
        // Unlike clear(), this keeps the reserved memory for the next block.
        buffer.resize(0);
        report(job, onDisk, total);
    };
    for (;;) {
        auto next = stream->next();
        std::optional<QByteArray> chunk = co_await std::move(next);
        if (!chunk)
            break;
        buffer.append(*chunk);
        if (buffer.size() >= resumable::kBlockBytes)
            flush();
    }
    flush();
    // Closed before it is renamed or removed, which Windows refuses while the file is held open
    // like this.
    file.close();

    // The partial file stays, so the next attempt resumes from here. With an unknown total the end
    // of the stream is taken as the end of the file.
    if (total > 0 && onDisk < total)
        throw RetryFailure(QStringLiteral("connection closed early"));
    if (job.expected > 0 && onDisk > job.expected) {
        dropPartial(job);
        // The bytes are gone again: this was no progress.
        state->wrote = false;
        throw RetryFailure(QStringLiteral("file is larger than expected"));
    }
    finish(job);
    co_return AttemptEnd::Finished;
}

QString describe(const std::optional<ApiException>& answer, const QString& text)
{
    return answer ? answer->toString() : text;
}

} // namespace

QCoro::Task<void> resumableDownload(std::shared_ptr<http::HttpClient> client, QString address,
                                    QString target, CancelToken cancel, qint64 expectedSize,
                                    DownloadProgress onProgress)
{
    // The target is copied, not moved, because the next two initialisers still read it.
    Job job{std::move(client),
            std::move(address),
            target,
            resumable::partPath(target),
            resumable::validatorPath(target),
            std::move(cancel),
            expectedSize > 0 ? expectedSize : 0,
            std::move(onProgress)};

    const QFileInfo done(job.target);
    // With an unknown size any existing target counts as done. With a known one, a target of
    // another length is downloaded anew and replaced at the end.
    if (done.exists() && (job.expected <= 0 || done.size() == job.expected)) {
        report(job, done.size(), done.size());
        co_return;
    }
    QDir().mkpath(done.absolutePath());

    int failures = 0;
    for (;;) {
        if (job.cancel.isCancelled())
            throw cancelledFailure();
        AttemptState state;
        // The failure is carried out of the handler because co_await is not allowed inside a catch
        // block, and the retry has to wait.
        std::exception_ptr failure;
        AttemptEnd end = AttemptEnd::Finished;
        try {
            auto attempt = runAttempt(job, &state);
            end = co_await std::move(attempt);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            if (end == AttemptEnd::Finished)
                co_return;
            continue; // the partial file was dropped: start over at once
        }

        std::optional<ApiException> answer;
        QString text;
        bool clientCancelled = false;
        // Rethrown only to sort it by type. RetryFailure is itself a std::exception, so the
        // general handlers must come last.
        try {
            std::rethrow_exception(failure);
        } catch (const RetryFailure& retry) {
            answer = retry.answer();
            text = retry.text();
        } catch (const ApiException&) {
            throw; // an answer that another attempt would not change
        } catch (const CancelledError&) {
            clientCancelled = true;
        } catch (const http::HttpError& e) {
            clientCancelled = e.kind() == http::FailureKind::Cancelled;
            text = QString::fromUtf8(e.what());
        } catch (const std::exception& e) {
            text = QString::fromUtf8(e.what());
        } catch (...) {
            text = QStringLiteral("unknown failure");
        }
        // A cancel can surface as some other error, so the handle is asked too. The partial file
        // is left for a later call to resume.
        if (job.cancel.isCancelled() || clientCancelled)
            throw cancelledFailure();

        // An attempt that wrote data counts as the first failure of a new row. Without data, five
        // failures are followed by waits of 4, 8, 16, 32 and 60 s, and the sixth gives up.
        failures = state.wrote ? 1 : failures + 1;
        if (failures > resumable::kMaxAttempts) {
            if (answer)
                throw *answer;
            throw ApiException(std::nullopt, QStringLiteral("download_failed"),
                               QStringLiteral("Couldn't download the update: ") + text);
        }
        const qint64 waitMs = resumable::retryWaitMs(failures);
        appLog().info(kResumableDownloadLog, QStringLiteral("waiting to retry"),
                      Json{{"attempt", failures},
                           {"wait_ms", waitMs},
                           {"reason", describe(answer, text).toStdString()}});
        // Not cut short by a cancel: the next attempt looks at the handle first.
        auto wait = sleep(waitMs);
        co_await std::move(wait);
    }
}

} // namespace ombla
