/*
 * Holds the checks for `ombla:` links and handed-over bytes, and the mapping between media-key
 * actions and their names. The functions keep no state. The hand-off check combines the size limit
 * with the UTF-8 check, and both name lookups read one table, so the two directions cannot
 * disagree.
 */
#include "host/common/links.h"

#include <array>
#include <utility>

namespace ombla::host {

namespace {

// An action added to the enum needs a row here and a larger array size; without the row it has no
// name and cannot be parsed.
constexpr std::array<std::pair<MediaKeyAction, std::string_view>, 10> kActionNames{{
    {MediaKeyAction::Back, "back"},
    {MediaKeyAction::Home, "home"},
    {MediaKeyAction::Next, "next"},
    {MediaKeyAction::Previous, "previous"},
    {MediaKeyAction::Stop, "stop"},
    {MediaKeyAction::Toggle, "toggle"},
    {MediaKeyAction::Play, "play"},
    {MediaKeyAction::Pause, "pause"},
    {MediaKeyAction::Forward, "forward"},
    {MediaKeyAction::Rewind, "rewind"},
}};

} // namespace

bool isOmblaLink(std::string_view argument)
{
    constexpr std::string_view scheme = "ombla:";
    if (argument.size() < scheme.size())
        return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        char c = argument[i];
        // Folds ASCII letters by hand, so the result does not depend on the locale.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != scheme[i])
            return false;
    }
    return true;
}

bool isValidUtf8(std::span<const std::uint8_t> bytes)
{
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        std::uint8_t b = bytes[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        // Only the second byte ever has a narrower range. For ED A0 80, hi is 0x9F, so A0 is
        // refused as a surrogate; E2 82 AC passes with the default range.
        std::uint8_t lo = 0x80, hi = 0xBF; // allowed range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            if (b == 0xE0)
                lo = 0xA0; // overlong
            if (b == 0xED)
                hi = 0x9F; // UTF-16 surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            if (b == 0xF0)
                lo = 0x90; // overlong
            if (b == 0xF4)
                hi = 0x8F; // above U+10FFFF
        } else {
            return false; // continuation byte, overlong C0/C1, or F5..FF
        }
        // Must come before the reads of the following bytes: E2 82 at the end leaves 2 bytes where
        // 3 are needed.
        if (n - i < len)
            return false;
        if (bytes[i + 1] < lo || bytes[i + 1] > hi)
            return false;
        for (std::size_t k = 2; k < len; ++k)
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
        i += len;
    }
    return true;
}

bool isValidUtf8(std::string_view text)
{
    return isValidUtf8(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

bool isAcceptableHandoff(std::span<const std::uint8_t> bytes)
{
    return !bytes.empty() && bytes.size() < kMaxLinkBytes && isValidUtf8(bytes);
}

std::string_view mediaKeyActionName(MediaKeyAction action)
{
    for (const auto& [a, name] : kActionNames)
        if (a == action)
            return name;
    // An action without a row gives an empty name.
    return {};
}

std::optional<MediaKeyAction> parseMediaKeyAction(std::string_view name)
{
    for (const auto& [a, n] : kActionNames)
        if (n == name)
            return a;
    return std::nullopt;
}

} // namespace ombla::host
