#include "downloads/native_file_calls.h"

#include <cerrno>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ombla::native {

namespace {

constexpr char16_t kSep = u'\\';

bool _isSep(char16_t c)
{
    return c == u'\\' || c == u'/';
}

bool _isLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

constexpr std::u16string_view kLongPrefix = u"\\\\?\\";

} // namespace

std::u16string normalizeWindowsPath(std::u16string_view input)
{
    std::u16string path(input);
    for (char16_t& c : path)
        if (c == u'/')
            c = kSep;

    // The root: what ".." never takes away.
    std::u16string root;
    size_t pos = 0;
    if (path.size() >= 2 && path[0] == kSep && path[1] == kSep) {
        // \\server\share\ : the two names belong to the root.
        root = u"\\\\";
        pos = 2;
        for (int part = 0; part < 2; ++part) {
            while (pos < path.size() && path[pos] == kSep)
                ++pos;
            const size_t end = path.find(kSep, pos);
            root +=
                path.substr(pos, end == std::u16string::npos ? std::u16string::npos : end - pos);
            pos = end == std::u16string::npos ? path.size() : end;
            if (part == 0 || pos < path.size())
                root += kSep;
        }
    } else if (path.size() >= 2 && _isLetter(path[0]) && path[1] == u':') {
        root = path.substr(0, 2);
        pos = 2;
        if (pos < path.size() && path[pos] == kSep) {
            root += kSep;
            ++pos;
        }
    } else if (!path.empty() && path[0] == kSep) {
        root = u"\\";
        pos = 1;
    }

    std::vector<std::u16string> parts;
    while (pos < path.size()) {
        while (pos < path.size() && path[pos] == kSep)
            ++pos;
        if (pos >= path.size())
            break;
        size_t end = path.find(kSep, pos);
        if (end == std::u16string::npos)
            end = path.size();
        std::u16string part = path.substr(pos, end - pos);
        pos = end;
        if (part == u".")
            continue;
        if (part == u"..") {
            if (!parts.empty() && parts.back() != u"..")
                parts.pop_back();
            else if (root.empty())
                parts.push_back(part); // a relative path keeps what it cannot resolve
            continue;
        }
        parts.push_back(std::move(part));
    }

    std::u16string out = root;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += kSep;
        out += parts[i];
    }
    const bool trailing = !input.empty() && _isSep(input.back());
    if (trailing && !parts.empty())
        out += kSep;
    return out;
}

std::u16string windowsLongPath(std::u16string_view path)
{
    if (path.size() < 240 || path.substr(0, kLongPrefix.size()) == kLongPrefix)
        return std::u16string(path);
    std::u16string full;
#ifdef _WIN32
    // The system's own rules, which also make a relative path absolute.
    const std::wstring wide(path.begin(), path.end());
    const DWORD need = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (need > 0) {
        std::wstring buffer(need, L'\0');
        const DWORD got = GetFullPathNameW(wide.c_str(), need, buffer.data(), nullptr);
        if (got > 0 && got < need)
            full.assign(buffer.begin(), buffer.begin() + got);
    }
#endif
    if (full.empty())
        full = normalizeWindowsPath(path);
    if (full.size() >= 2 && full[0] == kSep && full[1] == kSep)
        return std::u16string(kLongPrefix) + u"UNC\\" + full.substr(2);
    return std::u16string(kLongPrefix) + full;
}

bool isOtherVolume(int code, System system)
{
    return system == System::windows ? code == 17 : code == 18;
}

bool isDiskFull(int code, System system)
{
    // ENOSPC and EDQUOT as Linux numbers them; the build's own values
    // where it is a POSIX build.
#ifdef _WIN32
    constexpr int enospc = 28, edquot = 122;
#else
    constexpr int enospc = ENOSPC, edquot = EDQUOT;
#endif
    return system == System::windows ? (code == 39 || code == 112)
                                     : (code == enospc || code == edquot);
}

bool isAlreadyThere(int code, System system)
{
    // ERROR_FILE_EXISTS and ERROR_ALREADY_EXISTS; EEXIST and ENOTEMPTY
    // (a folder at the target).
#ifdef _WIN32
    constexpr int eexist = 17, enotempty = 39;
#else
    constexpr int eexist = EEXIST, enotempty = ENOTEMPTY;
#endif
    return system == System::windows ? (code == 80 || code == 183)
                                     : (code == eexist || code == enotempty);
}

#ifdef _WIN32

int renameNoReplace(const PathChar* from, const PathChar* to)
{
    // Without MOVEFILE_COPY_ALLOWED another volume fails with
    // ERROR_NOT_SAME_DEVICE instead of a copy on this thread; without
    // MOVEFILE_REPLACE_EXISTING a file at the target fails the call.
    if (MoveFileExW(from, to, MOVEFILE_WRITE_THROUGH))
        return 0;
    return int(GetLastError());
}

int renameReplace(const PathChar* from, const PathChar* to)
{
    if (MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    return int(GetLastError());
}

#else

int renameNoReplace(const PathChar* from, const PathChar* to)
{
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    const int refused = errno;
    if (refused != EINVAL && refused != ENOSYS && refused != ENOTSUP)
        return refused;
    // The file system has no no-replace rename: a second name fails when
    // the target exists, and the first name is dropped only once the
    // second one stands.
    if (::link(from, to) == 0) {
        if (::unlink(from) == 0)
            return 0;
        const int stuck = errno;
        ::unlink(to);
        return stuck;
    }
    const int noLink = errno;
    if (noLink != EPERM && noLink != ENOTSUP && noLink != ENOSYS)
        return noLink;
    // Neither (FAT drives): the check and the rename are two steps here,
    // the best such a file system allows.
    struct stat st;
    if (::lstat(to, &st) == 0)
        return EEXIST;
    return ::rename(from, to) == 0 ? 0 : errno;
}

int renameReplace(const PathChar* from, const PathChar* to)
{
    return ::rename(from, to) == 0 ? 0 : errno;
}

#endif

} // namespace ombla::native
