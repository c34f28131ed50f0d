#pragma once

#include "core/json.h"

#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// The one way small JSON state files are read and written. Every write
// goes to a temporary file beside the target and replaces the target in
// one step, so an interrupted write never leaves a half-written file as
// the only copy; reading falls back to `<path>.tmp`, the synchronous
// writer's temporary, when the real file is missing or broken.
class JsonFile
{
public:
    // The decoded file, else the decoded `<path>.tmp`, else nothing.
    // Any JSON value is returned as it is; callers check its shape.
    static std::optional<Json> readSync(const QString& path);

    // Writes `<path>.tmp` (flushed to disk unless flush is off) and
    // replaces the target with it. Throws std::system_error; the old file
    // is then still in place and `<path>.tmp` stays behind.
    static void writeSync(const QString& path, const Json& value, bool flush = true);

    // Like writeSync, off the event loop and always flushed, through a
    // temporary of its own (`<path>.<micros>.tmp`) so overlapping writes of
    // one path never share one; that temporary is removed when it fails.
    static QCoro::Task<void> write(QString path, Json value);
    // The same for a document others may still be reading: it is only read,
    // on the writer's thread.
    static QCoro::Task<void> write(QString path, std::shared_ptr<const Json> value);

    // Any bytes the same way as writeSync (a saved log bundle, a cached
    // crash report), for files that are not JSON state.
    static void writeBytesSync(const QString& path, const QByteArray& bytes, bool flush = true);
};

} // namespace ombla
