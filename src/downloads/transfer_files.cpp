/*
 * Carries out the file steps of a transfer with the platform's own calls: descriptor I/O for the
 * data file, std::filesystem and the atomicfile helpers for whole files and names. The data file
 * is created at full length, then opened, written at offsets, synced and closed; the caller keeps
 * that order and owns the handle. Failed writes, syncs and replaces throw, while lookups and
 * removal answer through their return value. writeState is built from the virtual steps, so
 * another implementation gets it too.
 */
#include "downloads/transfer_files.h"

#include "core/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string_view>
#include <system_error>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>
#include <winioctl.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ombla {

namespace {

// Reads errno as it stands, so a caller that cleans up first has to save and restore it.
[[noreturn]] void _throwErrno(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

std::filesystem::path _nativePath(const QString& path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// With create an existing file is emptied; without it a missing file is an error. Binary mode on
// Windows prevents newline translation, which would shift offsets.
int _openRw(const QString& path, bool create)
{
#ifdef Q_OS_WIN
    int fd = -1;
    const int flags = _O_RDWR | _O_BINARY | (create ? (_O_CREAT | _O_TRUNC) : 0);
    if (_wsopen_s(&fd, reinterpret_cast<const wchar_t*>(path.utf16()), flags, _SH_DENYNO,
                  _S_IREAD | _S_IWRITE) != 0)
        _throwErrno("open");
    return fd;
#else
    const int flags = O_RDWR | O_CLOEXEC | (create ? (O_CREAT | O_TRUNC) : 0);
    const int fd = ::open(QFile::encodeName(path).constData(), flags, 0644);
    if (fd < 0)
        _throwErrno("open");
    return fd;
#endif
}

class RealTransferFiles final : public TransferFiles
{
public:
    void create(const QString& path, qint64 size) override
    {
        std::error_code ec;
        std::filesystem::create_directories(_nativePath(QFileInfo(path).absolutePath()), ec);
        if (ec)
            throw std::system_error(ec, "create folder");
        const int fd = _openRw(path, true);
#ifdef Q_OS_WIN
        // Sparse first: otherwise a write near the end of a file of that
        // length zero-fills everything before it inside the write call.
        DWORD returned = 0;
        // The result is ignored: where sparse files are not supported, the file still works and is
        // only slower to fill.
        DeviceIoControl(HANDLE(_get_osfhandle(fd)), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0,
                        &returned, nullptr);
        const int rc = _chsize_s(fd, size);
        if (rc != 0) {
            // _chsize_s returns its error code, which is put into errno for _throwErrno and saved
            // because _close may change it.
            errno = rc;
            const int saved = errno;
            _close(fd);
            errno = saved;
            _throwErrno("set length");
        }
        _close(fd);
#else
        // Extends the file without writing its bytes; the new range reads as zeros.
        if (::ftruncate(fd, off_t(size)) != 0) {
            const int saved = errno;
            ::close(fd);
            errno = saved;
            _throwErrno("set length");
        }
        ::close(fd);
#endif
    }

    Handle open(const QString& path) override
    {
        return _openRw(path, false);
    }

    void writeAt(Handle handle, qint64 offset, const char* data, qint64 length) override
    {
        // One call may write less than asked, so the loop moves on by what was taken until nothing
        // is left.
        while (length > 0) {
#ifdef Q_OS_WIN
            // Seek and write share the handle's file position, so calls on one handle must not
            // overlap here. pwrite in the other branch takes the offset itself.
            if (_lseeki64(int(handle), offset, SEEK_SET) < 0)
                _throwErrno("seek");
            // _write takes an unsigned count but returns an int, hence the cap at 1 GiB a round: 3
            // GiB need at least three.
            const int n = _write(int(handle), data, unsigned(std::min<qint64>(length, 1 << 30)));
#else
            const ssize_t n = ::pwrite(int(handle), data, size_t(length), off_t(offset));
#endif
            if (n < 0) {
                // Interrupted before anything was written, so the same range is tried again.
                if (errno == EINTR)
                    continue;
                _throwErrno("write");
            }
            // Without this a write that takes nothing would repeat forever; it is reported as a
            // full disk.
            if (n == 0)
                throw std::system_error(ENOSPC, std::generic_category(), "write");
            data += n;
            offset += n;
            length -= n;
        }
    }

    void dataSync(Handle handle) override
    {
#ifdef Q_OS_WIN
        // _commit is FlushFileBuffers on the file's handle.
        if (_commit(int(handle)) != 0)
            _throwErrno("sync");
#else
        while (::fdatasync(int(handle)) != 0) {
            if (errno != EINTR)
                _throwErrno("sync");
        }
#endif
    }

    void close(Handle handle) override
    {
#ifdef Q_OS_WIN
        _close(int(handle));
#else
        ::close(int(handle));
#endif
    }

    void writeWhole(const QString& path, const QByteArray& bytes) override
    {
        const auto native = _nativePath(path);
        std::error_code ec;
        std::filesystem::create_directories(native.parent_path(), ec);
        if (ec)
            throw std::system_error(ec, "create folder");
        atomicfile::writeWhole(native, std::string_view(bytes.constData(), bytes.size()), false);
    }

    void syncFile(const QString& path) override
    {
        // Opened for writing although nothing is written, because flushing a handle on Windows
        // needs write access.
        const int fd = _openRw(path, false);
        try {
            dataSync(fd);
        } catch (...) {
            close(fd);
            throw;
        }
        close(fd);
    }

    void replace(const QString& from, const QString& to) override
    {
        // The one replace that is atomic on Windows too (std::filesystem's
        // rename may copy there), and the folder entry is made durable.
        atomicfile::replaceFile(_nativePath(from), _nativePath(to), true);
    }

    // A hard link cannot be made over an existing name, so it is made under a spare name and
    // renamed onto the target.
    bool linkOver(const QString& from, const QString& to) override
    {
        const QString aside = to + QStringLiteral(".omblalink");
        std::error_code ec;
        // A spare name left by an interrupted call would make the link fail.
        std::filesystem::remove(_nativePath(aside), ec);
        std::filesystem::create_hard_link(_nativePath(from), _nativePath(aside), ec);
        if (ec)
            return false;
        try {
            replace(aside, to);
        } catch (...) {
            std::filesystem::remove(_nativePath(aside), ec);
            throw;
        }
        // A rename onto another name of the same file leaves both names.
        std::filesystem::remove(_nativePath(aside), ec);
        return true;
    }

    bool sameFile(const QString& a, const QString& b) override
    {
        std::error_code ec;
        // A missing file or a failed lookup counts as not the same.
        return std::filesystem::equivalent(_nativePath(a), _nativePath(b), ec) && !ec;
    }

    bool remove(const QString& path) override
    {
        std::error_code ec;
        std::filesystem::remove(_nativePath(path), ec);
        return !ec && !QFileInfo::exists(path);
    }

    qint64 sizeOf(const QString& path) override
    {
        const QFileInfo info(path);
        // A folder gives -1 too.
        return info.isFile() ? info.size() : -1;
    }

    std::optional<QByteArray> read(const QString& path) override
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        // An empty file gives an empty array, which differs from the nothing returned when opening
        // fails.
        return f.readAll();
    }
};

} // namespace

void TransferFiles::writeState(const QString& path, const QByteArray& bytes)
{
    const QString twin = path + QStringLiteral(".tmp");
    writeWhole(twin, bytes);
    // Synced before the rename, or after a power cut the path could name a file whose bytes never
    // reached the disk.
    syncFile(twin);
    replace(twin, path);
}

std::shared_ptr<TransferFiles> TransferFiles::real()
{
    // Built once on first use; sharing it works because the class has no fields.
    static const auto files = std::make_shared<RealTransferFiles>();
    return files;
}

} // namespace ombla
