#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QHashFunctions>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QStringList>

#include <functional>
#include <future>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// Files shorter than this are never import candidates.
constexpr qint64 kImportMinSizeBytes = 52428800;
// Bytes hashed at the start and at the end of a file.
constexpr qint64 kFingerprintBytes = 4194304;

// The video extensions an import looks at, lower case, with the dot.
const QStringList& importVideoExtensions();

// One video file found by a scan, by the path it was found under.
struct ScannedFile
{
    QString path;
    qint64 size = 0;

    QString toString() const;
    bool operator==(const ScannedFile&) const = default;
};

// What identifies a file's content: its length and the SHA-256 (lower-case
// hex) of its first and last window.
struct Fingerprint
{
    qint64 size = 0;
    QString head;
    QString tail;

    QString toString() const;
    bool operator==(const Fingerprint&) const = default;
};

inline size_t qHash(const Fingerprint& f, size_t seed = 0)
{
    return qHashMulti(seed, f.size, f.head, f.tail);
}

// The candidate videos among the given files and folders, sorted by path
// in UTF-16 code-unit order; each file once, however often it was reached.
// Given links are followed, links met while walking are not; folders whose
// names begin with "." and "$RECYCLE.BIN" are skipped while walking only.
// Runs on a pool thread; a folder that cannot be listed adds what was found
// before the error. Files smaller than minSize are no candidates.
QCoro::Task<QList<ScannedFile>> scanForVideos(QStringList paths,
                                              qint64 minSize = kImportMinSizeBytes);
QList<ScannedFile> scanForVideosBlocking(const QStringList& paths,
                                         qint64 minSize = kImportMinSizeBytes);

// The fingerprint of a file with the given window; throws FileOpError when
// the file cannot be opened or read. A file that ends early is hashed as far
// as it goes.
Fingerprint fingerprintFileBlocking(const QString& path, qint64 window);
// The same on a pool thread, for the event loop to await.
QCoro::Task<Fingerprint> fingerprintFile(QString path, qint64 window = kFingerprintBytes);

struct FingerprintResult
{
    QString path;
    std::optional<Fingerprint> fingerprint; // nothing when the file could not be read
    bool operator==(const FingerprintResult&) const = default;
};

// The fingerprints of a list of files, hashed one after another by one
// worker of its own, delivered on the event loop in the order of the paths
// as each is ready, then `ended`. A worker that cannot be started gives
// `failed` and then `ended`. Cancelling (also by the application quitting,
// or by deleting the stream) stops the worker before its next file.
class FingerprintStream : public QObject
{
    Q_OBJECT
public:
    using Hasher = std::function<Fingerprint(const QString& path, qint64 window)>;
    using Work = std::function<void(QPromise<FingerprintResult>&)>;
    // Starts a worker for the work; throws when it cannot.
    using Starter = std::function<QFuture<FingerprintResult>(Work)>;

    FingerprintStream(QStringList paths, qint64 window, Hasher hasher, Starter starter,
                      QObject* parent = nullptr);
    ~FingerprintStream() override;

    void cancel();
    bool isEnded() const { return m_ended; }

    static Hasher realHasher();
    static Starter poolStarter();

signals:
    void result(const ombla::FingerprintResult& item);
    void failed(const QString& error);
    void ended();

private:
    void end();

    QFutureWatcher<FingerprintResult> m_watcher;
    QFuture<FingerprintResult> m_future;
    // Ready once the pool has let go of the work and all it holds (run,
    // or dropped unrun after a cancel): a cancelled QFuture counts as
    // finished before its worker has returned.
    std::future<void> m_workGone;
    bool m_ended = false;
};

std::unique_ptr<FingerprintStream> fingerprintAll(QStringList paths);

} // namespace ombla
