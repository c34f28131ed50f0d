/*
 * Covers the path and rename helpers that sit directly on the operating system. The Windows path
 * rules and error tables are plain functions of their arguments, so they are checked here without
 * Windows; the renames run on real files in a temporary folder. The error checks take the system
 * as an argument because the same number means different things on each.
 */
#include "downloads/native_file_calls.h"
#include "unit/downloads/long_path_cases.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/test_files.h"

#include <cerrno>

using namespace ombla;
using ombla::test::putFile;
using namespace ombla::native;

// Each file of this folder shares one unity batch: its own namespace.
namespace native_file_calls_test {

namespace {

// Comparing as QString lets a failed check work with readable text instead of a list of UTF-16
// units.
QString q(const std::u16string& s)
{
    return QString::fromStdU16String(s);
}

// The file's bytes, or "<missing>" when it can't be read.
QByteArray fileOrMissing(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(NativeFileCalls, LongPathForm)
{
    for (const auto& c : cases::longPathCases())
        EXPECT_EQ(q(windowsLongPath(c.input)), q(c.expected)) << c.name;
}

TEST(NativeFileCalls, WindowsNormalisingKeepsTheRoot)
{
    // ".." never climbs above a root: in C:\a\..\..\b the first one removes a and the second has
    // nothing left to remove, giving C:\b. For a share the root is \\srv\share, both parts. A
    // relative path has no root, so its surplus ".." stays. Doubled separators collapse, and a
    // trailing one is kept.
    struct Case
    {
        std::u16string input, expected;
    } cases[] = {
        {u"C:\\a\\..\\..\\b", u"C:\\b"},
        {u"\\\\srv\\share\\..\\x", u"\\\\srv\\share\\x"},
        {u"C:/a//b/./c/", u"C:\\a\\b\\c\\"},
        {u"a\\..\\..\\b", u"..\\b"},
        {u"\\a\\b\\..", u"\\a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(q(normalizeWindowsPath(c.input)), q(c.expected)) << q(c.input).toStdString();
}

TEST(NativeFileCalls, ErrorTablesKeepTheSystemsApart)
{
    struct Case
    {
        int code;
        System system;
        bool otherVolume, full, there;
    } cases[] = {
        {17, System::windows, true, false, false},  // ERROR_NOT_SAME_DEVICE
        {18, System::posix, true, false, false},    // EXDEV
        {17, System::posix, false, false, true},    // EEXIST: never "copy instead"
        {18, System::windows, false, false, false}, // ERROR_NO_MORE_FILES
        {112, System::windows, false, true, false},  {39, System::windows, false, true, false},
        {ENOSPC, System::posix, false, true, false}, {183, System::windows, false, false, true},
        {80, System::windows, false, false, true},   {5, System::windows, false, false, false},
    };
    // All three questions are asked of each code, so a code that belongs to one class is also
    // shown not to fall into the others. Windows code 5 belongs to none.
    for (const auto& c : cases) {
        const char* sys = c.system == System::windows ? "windows" : "posix";
        EXPECT_EQ(isOtherVolume(c.code, c.system), c.otherVolume) << sys << " " << c.code;
        EXPECT_EQ(isDiskFull(c.code, c.system), c.full) << sys << " " << c.code;
        EXPECT_EQ(isAlreadyThere(c.code, c.system), c.there) << sys << " " << c.code;
    }
}

TEST(NativeFileCalls, RenameWithoutReplaceKeepsBothFilesWhenTheTargetExists)
{
    QTemporaryDir dir;
    const QString from = dir.filePath("new.mkv"), to = dir.filePath("there.mkv");
    putFile(from, "new");
    putFile(to, "old");
    // The error number is the return value itself, with 0 for success. encodeName's temporary byte
    // arrays live until the end of the full expression, so the pointers stay valid during the
    // call.
    EXPECT_EQ(
        renameNoReplace(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()),
        EEXIST);
    EXPECT_EQ(fileOrMissing(from), "new");
    EXPECT_EQ(fileOrMissing(to), "old");

    const QString free = dir.filePath("free.mkv");
    EXPECT_EQ(
        renameNoReplace(QFile::encodeName(from).constData(), QFile::encodeName(free).constData()),
        0);
    EXPECT_FALSE(QFile::exists(from));
    EXPECT_EQ(fileOrMissing(free), "new");

    // The replacing variant takes over the same occupied name that the first call refused.
    EXPECT_EQ(renameReplace(QFile::encodeName(free).constData(), QFile::encodeName(to).constData()),
              0);
    EXPECT_EQ(fileOrMissing(to), "new");
}

} // namespace native_file_calls_test
