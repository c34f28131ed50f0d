#include "downloads/import_file_ops.h"

#include "downloads/native_file_calls.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>

#include <qcoro/qcorofuture.h>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace ombla {

namespace {

// The buffer a copy moves its bytes through.
constexpr qint64 kCopyBuffer = 262144;

QString _systemMessage(int code)
{
    return QString::fromStdString(std::generic_category().message(code));
}

void _makeFolderOf(const QString& path)
{
    std::error_code ec;
    std::filesystem::create_directories(fsPathOf(QFileInfo(path).absolutePath()), ec);
    if (ec)
        throw FileOpError(QString::fromStdString(ec.message()), path, ec.value());
}

// Carries the progress of a pool thread's copy back to the event loop. The
// awaiting side clears `alive` when it ends, also when its task is dropped
// before the copy finished, so a late report reaches nobody.
struct ProgressLink
{
    ImportFileOps::Progress onProgress;
    bool alive = true; // read and written on the event loop only
};

void _post(const std::shared_ptr<ProgressLink>& link, qint64 done, qint64 total)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [link, done, total]() {
            if (link->alive && link->onProgress)
                link->onProgress(done, total);
        },
        Qt::QueuedConnection);
}

struct AliveGuard
{
    std::shared_ptr<ProgressLink> link;
    ~AliveGuard() { link->alive = false; }
};

QByteArray _readAt(QFile& file, qint64 offset, qint64 count)
{
    if (!file.seek(offset))
        return {};
    return file.read(count);
}

// Whether the temporary file of an earlier copy holds the start of this
// source: its last bytes (up to one window) must equal the source's bytes
// at the same offsets. A copy from another file to the same destination
// left there would otherwise have the rest of this one appended to it.
bool _sameStart(QFile& source, const QString& temp, qint64 length)
{
    QFile old(temp);
    if (!old.open(QIODevice::ReadOnly))
        return false;
    const qint64 window = std::min<qint64>(RealImportFileOps::kChunkBytes, length);
    const QByteArray mine = _readAt(old, length - window, window);
    const QByteArray theirs = _readAt(source, length - window, window);
    return mine.size() == window && mine == theirs;
}

void _syncAndClose(QFile& file, const QString& path)
{
    if (!file.flush())
        throw FileOpError(file.errorString(), path);
        // On the disk before the rename makes it the destination: the caller
        // may delete the source as soon as the copy is checked.
#ifdef Q_OS_WIN
    const int rc = _commit(file.handle());
#else
    const int rc = ::fsync(file.handle());
#endif
    if (rc != 0) {
        const int code = errno;
        throw FileOpError(_systemMessage(code), path, code);
    }
    file.close();
}

// The whole copy, on a pool thread. Failures travel back as a value because
// QtConcurrent would wrap a plain exception into QUnhandledException.
std::exception_ptr _copyBlocking(QString from, QString to, qint64 chunkBytes,
                                 std::shared_ptr<ProgressLink> link,
                                 RealImportFileOps::PieceHook pieceHook)
{
    try {
        _makeFolderOf(longPath(to));
        QFile source(longPath(from));
        if (!source.open(QIODevice::ReadOnly))
            throw FileOpError(source.errorString(), from);
        const qint64 total = source.size();

        const QString temp = longPath(RealImportFileOps::tempFor(to));
        qint64 start = QFileInfo(temp).isFile() ? QFileInfo(temp).size() : 0;
        if (start > total || (start > 0 && !_sameStart(source, temp, start)))
            start = 0;

        QFile out(temp);
        if (!out.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
            throw FileOpError(out.errorString(), to);
        if (!out.resize(start) || !out.seek(start) || !source.seek(start))
            throw FileOpError(out.errorString(), to);
        _post(link, start, total);

        // A piece (4 MiB) is reported as one step but moves through a
        // buffer that stays in the processor's cache: one as large as the
        // piece measured at half of cp's speed between two tmpfs volumes.
        const qint64 piece = std::max<qint64>(1, chunkBytes);
        QByteArray buffer(std::min<qint64>(piece, kCopyBuffer), Qt::Uninitialized);
        qint64 done = start;
        bool ended = false;
        while (done < total && !ended) {
            const qint64 pieceEnd = std::min(total, done + piece);
            while (done < pieceEnd) {
                const qint64 got =
                    source.read(buffer.data(), std::min<qint64>(buffer.size(), pieceEnd - done));
                if (got < 0)
                    throw FileOpError(source.errorString(), from);
                if (got == 0) {
                    ended = true;
                    break;
                }
                if (out.write(buffer.constData(), got) != got)
                    throw FileOpError(out.errorString(), to);
                done += got;
            }
            _post(link, done, total);
            if (pieceHook)
                pieceHook(done);
        }
        _syncAndClose(out, temp);

        if (done != total)
            throw FileOpError(QStringLiteral("Copy ended early"), from);
        // One atomic step that replaces an older file at the destination:
        // there is never a moment with neither.
        const int rc =
            native::renameReplace(fsPathOf(temp).c_str(), fsPathOf(longPath(to)).c_str());
        if (rc != 0)
            throw FileOpError(_systemMessage(rc), to, rc);
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
}

} // namespace

FileOpError::FileOpError(const QString& message, const QString& path, int code)
    : std::runtime_error(message.toStdString()), m_path(path), m_code(code)
{}

QString longPath(const QString& path)
{
#ifdef Q_OS_WIN
    return QString::fromStdU16String(native::windowsLongPath(path.toStdU16String()));
#else
    return path;
#endif
}

std::filesystem::path fsPathOf(const QString& path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QString qPathOf(const std::filesystem::path& path)
{
#ifdef Q_OS_WIN
    return QString::fromStdWString(path.wstring());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
#endif
}

bool entryExists(const QString& path)
{
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(fsPathOf(path), ec);
    return !ec && std::filesystem::exists(status);
}

void renameWithoutReplacing(const QString& from, const QString& to)
{
    const int rc =
        native::renameNoReplace(fsPathOf(longPath(from)).c_str(), fsPathOf(longPath(to)).c_str());
    if (rc != 0)
        throw FileOpError(_systemMessage(rc), from, rc);
}

QString RealImportFileOps::tempFor(const QString& path)
{
    return path + QStringLiteral(".omblaimport");
}

QCoro::Task<bool> RealImportFileOps::tryRename(QString from, QString to)
{
    _makeFolderOf(longPath(to));
    try {
        renameWithoutReplacing(from, to);
        co_return true;
    } catch (const FileOpError& e) {
        if (native::isOtherVolume(e.code(), native::thisSystem()))
            co_return false;
        // Nothing happened (a source folder that may not be changed, say):
        // a copy can still do it. A file at the target is never given up.
        if (entryExists(longPath(from)) && !entryExists(longPath(to)))
            co_return false;
        throw;
    }
}

QCoro::Task<void> RealImportFileOps::copy(QString from, QString to, Progress onProgress)
{
    AliveGuard guard{std::make_shared<ProgressLink>()};
    guard.link->onProgress = std::move(onProgress);
    QFuture<std::exception_ptr> job =
        QtConcurrent::run(_copyBlocking, from, to, m_chunkBytes, guard.link, m_pieceHook);
    const std::exception_ptr failure = co_await job;
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> RealImportFileOps::deleteFile(QString path)
{
    const QString target = longPath(path);
    if (!entryExists(target))
        co_return;
    std::error_code ec;
    std::filesystem::remove(fsPathOf(target), ec);
    if (ec)
        throw FileOpError(QString::fromStdString(ec.message()), path, ec.value());
}

} // namespace ombla
