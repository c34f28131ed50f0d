/*
 * Finds candidate videos below given files and folders, and identifies a file's content by its
 * length and the hashes of its two ends. The blocking functions do the disk work; the coroutines
 * run them on the thread pool and rethrow a caught failure to whoever awaits them.
 * FingerprintStream instead gives a whole list to one worker, whose results come back through a
 * future watcher as signals. Its destructor cancels that worker and then waits until the work and
 * its captures are destroyed.
 */
#include "downloads/import_scan.h"

#include "downloads/download_names.h"
#include "downloads/import_file_ops.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>

#include <qcoro/qcorofuture.h>

namespace ombla {

namespace {

constexpr qint64 kReadPiece = 1048576;

// Gathers files for one scan. Keying them by normalised absolute path makes overlapping arguments,
// such as a folder and a file inside it, yield one entry.
class Scan
{
public:
    explicit Scan(qint64 minSize) : m_minSize(minSize) {}

    // A file named directly meets the same name and size tests as one met in a walk. A path that
    // is neither file nor folder adds nothing.
    void given(const QString& path)
    {
        const QFileInfo info(path); // follows a link
        if (info.isDir())
            walk(path);
        else if (info.isFile())
            consider(path);
    }

    QList<ScannedFile> sorted() const
    {
        // The map is ordered by normalised key, which can differ from the path as found, so the
        // values need a sort of their own.
        QList<ScannedFile> out = m_found.values();
        std::sort(out.begin(), out.end(),
                  [](const ScannedFile& a, const ScannedFile& b) { return a.path < b.path; });
        return out;
    }

private:
    void walk(const QString& folder)
    {
        std::error_code ec;
        std::filesystem::directory_iterator it(fsPathOf(folder), ec), end;
        // The error-code forms keep an unreadable folder from throwing: the error ends this
        // folder's loop, and the rest of the scan goes on.
        for (; !ec && it != end; it.increment(ec)) {
            std::error_code statEc;
            const auto status = it->symlink_status(statEc);
            // Skipping links also keeps the recursion finite, since a link to a parent folder
            // would lead back here.
            if (statEc || std::filesystem::is_symlink(status))
                continue;
            const QString path = qPathOf(it->path());
            if (std::filesystem::is_regular_file(status)) {
                consider(path);
            } else if (std::filesystem::is_directory(status)) {
                const QString name = qPathOf(it->path().filename());
                if (!name.startsWith(u'.') && name != QLatin1String("$RECYCLE.BIN"))
                    walk(path);
            }
        }
    }

    void consider(const QString& path)
    {
        // Lower-casing lets "Film.MKV" pass the extension list. The ".omblapart." test looks at
        // the whole path, so a folder such as "a.omblapart.b" rules out what lies in it too.
        const QString lower = path.toLower();
        if (lower.endsWith(QLatin1String(".omblapart")) ||
            lower.contains(QLatin1String(".omblapart.")))
            return;
        const QString name = m_rules.baseName(lower);
        const qsizetype dot = name.lastIndexOf(u'.');
        if (dot < 0 || !importVideoExtensions().contains(name.mid(dot)))
            return;
        // On macOS, "._film.mkv" holds metadata beside "film.mkv" and carries its extension
        // without being a video.
        if (name.startsWith(QLatin1String("._")))
            return;
        std::error_code ec;
        const auto size = std::filesystem::file_size(fsPathOf(path), ec);
        // The error has to be tested before the size is used. A file of exactly minSize passes.
        if (ec || qint64(size) < m_minSize)
            return;
        // A second find under the same key replaces the first, so the path met last is the one
        // reported.
        m_found.insert(m_rules.normalize(QFileInfo(path).absoluteFilePath()),
                       ScannedFile{path, qint64(size)});
    }

    qint64 m_minSize;
    PathRules m_rules = PathRules::native();
    QMap<QString, ScannedFile> m_found;
};

// Runs on a pool thread; failures travel back as a value because
// QtConcurrent would wrap a plain exception into QUnhandledException.
struct ScanOutcome
{
    QList<ScannedFile> files;
    std::exception_ptr failure;
};

ScanOutcome _scanOnPool(QStringList paths, qint64 minSize)
{
    try {
        return {scanForVideosBlocking(paths, minSize), nullptr};
    } catch (...) {
        return {{}, std::current_exception()};
    }
}

struct HashOutcome
{
    Fingerprint fingerprint;
    std::exception_ptr failure;
};

HashOutcome _hashOnPool(QString path, qint64 window)
{
    try {
        return {fingerprintFileBlocking(path, window), nullptr};
    } catch (...) {
        return {{}, std::current_exception()};
    }
}

// Hashes up to count bytes from offset. A count of 0 gives the digest of no data, so an empty file
// still gets a fingerprint.
QString _hashRange(QFile& file, qint64 offset, qint64 count, const QString& path)
{
    QCryptographicHash digest(QCryptographicHash::Sha256);
    if (!file.seek(offset))
        throw FileOpError(file.errorString(), path);
    // A count of 4194304 gives a buffer of 1048576 bytes and at least four reads, so memory stays
    // bounded whatever the window.
    QByteArray buffer(std::min(kReadPiece, std::max<qint64>(1, count)), Qt::Uninitialized);
    qint64 remaining = count;
    while (remaining > 0) {
        const qint64 got = file.read(buffer.data(), std::min<qint64>(buffer.size(), remaining));
        if (got < 0)
            throw FileOpError(file.errorString(), path);
        // Zero means the file ended before count bytes came, as when it shrank after its size was
        // read. Without the break the loop would not end.
        if (got == 0)
            break;
        digest.addData(QByteArrayView(buffer.constData(), got));
        remaining -= got;
    }
    return QString::fromLatin1(digest.result().toHex());
}

// Adds one result per path, in order, until cancelled. The check lies between files, so a file
// already being hashed is finished first.
void _hashAll(QPromise<FingerprintResult>& promise, QStringList paths, qint64 window,
              FingerprintStream::Hasher hasher)
{
    for (const QString& path : paths) {
        if (promise.isCanceled())
            return;
        FingerprintResult item{path, std::nullopt};
        try {
            item.fingerprint = hasher(path, window);
        } catch (...) {
            // Unreadable or gone since the scan: the caller marks the file.
        }
        promise.addResult(std::move(item));
    }
}

// Lives in the work's captures: its end is the end of everything the
// work holds.
struct WorkGone
{
    std::promise<void> gone;
    ~WorkGone() { gone.set_value(); }
};

} // namespace

const QStringList& importVideoExtensions()
{
    static const QStringList extensions = {QStringLiteral(".mkv"), QStringLiteral(".mp4"),
                                           QStringLiteral(".m4v"), QStringLiteral(".avi"),
                                           QStringLiteral(".mov"), QStringLiteral(".ts"),
                                           QStringLiteral(".webm")};
    return extensions;
}

QString ScannedFile::toString() const
{
    return QStringLiteral("ScannedFile(%1, %2)").arg(path).arg(size);
}

QString Fingerprint::toString() const
{
    return QStringLiteral("Fingerprint(%1, %2, %3)").arg(size).arg(head, tail);
}

// One Scan serves all the paths, which is what removes duplicates across them.
QList<ScannedFile> scanForVideosBlocking(const QStringList& paths, qint64 minSize)
{
    Scan scan(minSize);
    for (const QString& path : paths)
        scan.given(path);
    return scan.sorted();
}

QCoro::Task<QList<ScannedFile>> scanForVideos(QStringList paths, qint64 minSize)
{
    QFuture<ScanOutcome> job = QtConcurrent::run(_scanOnPool, std::move(paths), minSize);
    ScanOutcome outcome = co_await job;
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    co_return std::move(outcome.files);
}

// With a length of 10 and a window of 4, head covers bytes 0 to 3 and tail 6 to 9. With a length
// of 6 the two overlap at bytes 2 and 3; with a length of 3 both hash the whole file and are
// equal.
Fingerprint fingerprintFileBlocking(const QString& path, qint64 window)
{
    QFile file(longPath(path));
    if (!file.open(QIODevice::ReadOnly))
        throw FileOpError(file.errorString(), path);
    const qint64 length = file.size();
    const qint64 n = std::min(window, length);
    Fingerprint out;
    out.size = length;
    out.head = _hashRange(file, 0, n, path);
    out.tail = _hashRange(file, length - n, n, path);
    return out;
}

QCoro::Task<Fingerprint> fingerprintFile(QString path, qint64 window)
{
    QFuture<HashOutcome> job = QtConcurrent::run(_hashOnPool, std::move(path), window);
    HashOutcome outcome = co_await job;
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    co_return outcome.fingerprint;
}

FingerprintStream::FingerprintStream(QStringList paths, qint64 window, Hasher hasher,
                                     Starter starter, QObject* parent)
    : QObject(parent)
{
    // The watcher is connected before it gets its future, so that no result or finish can slip by.
    connect(&m_watcher, &QFutureWatcherBase::resultsReadyAt, this, [this](int begin, int end) {
        for (int i = begin; i < end && !m_ended; ++i)
            emit result(m_watcher.resultAt(i));
    });
    connect(&m_watcher, &QFutureWatcherBase::finished, this, &FingerprintStream::end);
    // The app's objects go before the pool's threads: a worker still
    // hashing when the app quits stops at its next file.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &FingerprintStream::cancel);
    // Shared because Work is a std::function, which needs copyable captures, while a promise can
    // only be moved. The future becomes ready when the last copy of the work is gone.
    auto token = std::make_shared<WorkGone>();
    m_workGone = token->gone.get_future();
    try {
        Work work = [paths = std::move(paths), window, hasher = std::move(hasher),
                     token = std::move(token)](QPromise<FingerprintResult>& promise) {
            (void)token; // held, not used: see WorkGone
            _hashAll(promise, paths, window, hasher);
        };
        m_future = starter(std::move(work));
        m_watcher.setFuture(m_future);
    } catch (const std::exception& e) {
        const QString why = QString::fromUtf8(e.what());
        // Queued, so that a caller can connect to failed and ended after the constructor returns.
        QMetaObject::invokeMethod(
            this,
            [this, why]() {
                emit failed(why);
                end();
            },
            Qt::QueuedConnection);
    }
}

// The order matters: first silence the signals, then cancel, then wait. The wait can block for the
// rest of the file being hashed, but afterwards nothing the hasher captured is in use by the
// worker.
FingerprintStream::~FingerprintStream()
{
    m_ended = true;
    m_watcher.disconnect(this);
    if (m_future.isValid())
        m_future.cancel();
    if (m_workGone.valid())
        m_workGone.wait();
}

// Returns without waiting and emits nothing itself; ended follows from the watcher's finished
// signal. The future is invalid when the starter threw.
void FingerprintStream::cancel()
{
    if (m_future.isValid())
        m_future.cancel();
}

void FingerprintStream::end()
{
    if (m_ended)
        return;
    // Set before the signal, so that a slot sees isEnded() as true and a repeated call emits
    // nothing.
    m_ended = true;
    emit ended();
}

FingerprintStream::Hasher FingerprintStream::realHasher()
{
    return fingerprintFileBlocking;
}

FingerprintStream::Starter FingerprintStream::poolStarter()
{
    // QtConcurrent passes the promise to a callable that takes one as its first parameter;
    // cancelling the returned future is what _hashAll sees through it.
    return [](Work work) {
        return QtConcurrent::run(
            [work = std::move(work)](QPromise<FingerprintResult>& promise) { work(promise); });
    };
}

std::unique_ptr<FingerprintStream> fingerprintAll(QStringList paths)
{
    return std::make_unique<FingerprintStream>(std::move(paths), kFingerprintBytes,
                                               FingerprintStream::realHasher(),
                                               FingerprintStream::poolStarter());
}

} // namespace ombla

#include "moc_import_scan.cpp"
