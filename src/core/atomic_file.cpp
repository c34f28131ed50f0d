#include "core/atomic_file.h"

#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace ombla::atomicfile {

namespace {

#ifdef _WIN32

[[noreturn]] void _throwLast(const char* what, const std::filesystem::path& p)
{
    const DWORD code = GetLastError();
    throw std::system_error(static_cast<int>(code), std::system_category(),
                            std::string(what) + " " + p.string());
}

#else

[[noreturn]] void _throwErrno(const char* what, const std::filesystem::path& p)
{
    const int code = errno;
    throw std::system_error(code, std::generic_category(), std::string(what) + " " + p.string());
}

// Makes a rename durable. Best effort: by now the new file is in place, and
// a folder that cannot be synced (some file systems refuse) must not turn
// a finished replace into a reported failure.
void _syncFolder(const std::filesystem::path& folder)
{
    const std::string name = folder.empty() ? std::string(".") : folder.string();
    const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

#endif

} // namespace

#ifdef _WIN32

namespace {

void _write(const std::filesystem::path& file, std::string_view bytes, bool flush, DWORD create)
{
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, create, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE)
        _throwLast("cannot create", file);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t chunk = bytes.size() - done;
        const DWORD want = chunk > 0x40000000u ? 0x40000000u : static_cast<DWORD>(chunk);
        DWORD wrote = 0;
        if (!WriteFile(h, bytes.data() + done, want, &wrote, nullptr)) {
            const DWORD code = GetLastError();
            CloseHandle(h);
            SetLastError(code);
            _throwLast("cannot write", file);
        }
        done += wrote;
    }
    if (flush && !FlushFileBuffers(h)) {
        const DWORD code = GetLastError();
        CloseHandle(h);
        SetLastError(code);
        _throwLast("cannot flush", file);
    }
    if (!CloseHandle(h))
        _throwLast("cannot close", file);
}

} // namespace

void writeWhole(const std::filesystem::path& file, std::string_view bytes, bool flush)
{
    _write(file, bytes, flush, CREATE_ALWAYS);
}

void writeNew(const std::filesystem::path& file, std::string_view bytes, bool flush)
{
    _write(file, bytes, flush, CREATE_NEW);
}

void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to,
                 bool syncFolder)
{
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | (syncFolder ? MOVEFILE_WRITE_THROUGH : 0);
    if (MoveFileExW(from.c_str(), to.c_str(), flags))
        return;
    // A scanner or indexer holding the target open without delete sharing
    // makes the replace fail for a moment; one later attempt rides it out.
    const DWORD code = GetLastError();
    if (code != ERROR_SHARING_VIOLATION && code != ERROR_ACCESS_DENIED)
        _throwLast("cannot replace", to);
    Sleep(50);
    if (!MoveFileExW(from.c_str(), to.c_str(), flags))
        _throwLast("cannot replace", to);
}

#else

namespace {

void _write(const std::filesystem::path& file, std::string_view bytes, bool flush, int create)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC | create, 0666);
    if (fd < 0)
        _throwErrno("cannot create", file);
    auto fail = [&](const char* what) {
        const int code = errno;
        ::close(fd);
        errno = code;
        _throwErrno(what, file);
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("cannot write");
        }
        done += static_cast<std::size_t>(n);
    }
    if (flush && ::fsync(fd) != 0)
        fail("cannot flush");
    if (::close(fd) != 0)
        _throwErrno("cannot close", file);
}

} // namespace

void writeWhole(const std::filesystem::path& file, std::string_view bytes, bool flush)
{
    _write(file, bytes, flush, O_CREAT | O_TRUNC);
}

void writeNew(const std::filesystem::path& file, std::string_view bytes, bool flush)
{
    _write(file, bytes, flush, O_CREAT | O_EXCL);
}

void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to,
                 bool syncFolder)
{
    // rename(2) swaps the directory entry atomically; there is nothing to
    // retry on Linux, and deleting the target first would open a window
    // with no file at all.
    if (::rename(from.c_str(), to.c_str()) != 0)
        _throwErrno("cannot replace", to);
    if (syncFolder)
        _syncFolder(to.parent_path());
}

#endif

} // namespace ombla::atomicfile
