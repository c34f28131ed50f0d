// The long-path form of Windows paths (src/downloads/native_file_calls.h).
//
// The same table is checked by the Linux unit test (native_file_calls_test.cpp,
// the portable rules) and by tests/host/win/file_calls_cases.cpp (mingw under
// wine, where the system's GetFullPathNameW does the normalising), so both
// builds are held to one answer. Qt-free.
#pragma once

#include <string>
#include <vector>

namespace ombla::native::cases {

struct LongPathCase
{
    std::string name;
    std::u16string input;
    std::u16string expected;
};

// A path of exactly `length` UTF-16 units: the prefix, then "a" up to it.
inline std::u16string padded(std::u16string prefix, size_t length)
{
    prefix.resize(length, u'a');
    return prefix;
}

inline std::vector<LongPathCase> longPathCases()
{
    const std::u16string at239 = padded(u"C:\\Videos\\", 239);
    const std::u16string at240 = padded(u"C:\\Videos\\", 240);
    const std::u16string share = padded(u"\\\\nas\\media\\", 300);
    const std::u16string prefixed = padded(u"\\\\?\\C:\\Videos\\", 300);
    const std::u16string slashes = padded(u"C:/Videos/Films/", 260);
    std::u16string slashesDone = slashes;
    for (char16_t& c : slashesDone)
        if (c == u'/')
            c = u'\\';
    const std::u16string dots = padded(u"C:\\Videos\\old\\..\\.\\Films\\", 270);
    const std::u16string dotsDone =
        u"C:\\Videos\\Films\\" +
        dots.substr(std::u16string(u"C:\\Videos\\old\\..\\.\\Films\\").size());
    return {
        {"239 units stay", at239, at239},
        {"240 units get the prefix", at240, u"\\\\?\\" + at240},
        {"a share gets the UNC prefix", share, u"\\\\?\\UNC\\" + share.substr(2)},
        {"an already prefixed path stays", prefixed, prefixed},
        {"a short prefixed path stays", u"\\\\?\\C:\\a.mkv", u"\\\\?\\C:\\a.mkv"},
        {"forward slashes become backslashes", slashes, u"\\\\?\\" + slashesDone},
        {"dot segments are resolved", dots, u"\\\\?\\" + dotsDone},
    };
}

} // namespace ombla::native::cases
