#pragma once

#include "api/http_client.h"
#include "core/async.h"

#include <QString>

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

namespace ombla {

// Called with the bytes on disk and the total (0 while the total is unknown).
using DownloadProgress = std::function<void(qint64 onDisk, qint64 total)>;

namespace resumable {
// Bytes gathered before one write to disk (and one progress report).
inline constexpr qint64 kBlockBytes = 1 << 20;
inline constexpr qint64 kReceiveTimeoutMs = 60'000;
// Attempts in a row that may fail without writing anything.
inline constexpr int kMaxAttempts = 5;
// The wait before attempt n + 1 after n failures in a row: 4, 8, 16, 32,
// then 60 s.
qint64 retryWaitMs(int failures);
// Beside the target: the bytes so far, and the validator of those bytes.
QString partPath(const QString& target);
QString validatorPath(const QString& target);
} // namespace resumable

// Fetches one large file into `target` so that an interrupted transfer goes
// on where it stopped, after a restart of the program too. The bytes go to
// `<target>.part`; the answer's ETag and Last-Modified are kept in
// `<target>.part.json` and sent back as If-Range, so a file that changed on
// the server starts over instead of being spliced from two versions. The
// target appears only by renaming a complete partial file. Transient
// failures are retried after growing waits; an attempt that writes data
// starts the count again. An expected size of 0 or less means unknown.
//
// Fails with ApiException: "cancelled"; "http_<status>" for an answer that
// is not the file; "download_failed" once the attempts are used up on a
// failure that is not an answer of the server.
QCoro::Task<void> resumableDownload(std::shared_ptr<http::HttpClient> client, QString address,
                                    QString target, CancelToken cancel, qint64 expectedSize,
                                    DownloadProgress onProgress);

} // namespace ombla
