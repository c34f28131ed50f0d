// Rules about `ombla:` links and media-key actions that both the Windows
// host and `app` apply, kept in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace ombla::host {

// `COPYDATASTRUCT.dwData` of the link hand-off: "OMBL", first letter in the
// most significant byte.
constexpr std::uint32_t kHandoffTag = 0x4F4D424C;

// A handed-over link is accepted only below this many bytes.
constexpr std::size_t kMaxLinkBytes = 4096;

// True for an argument that is longer than 5 bytes and starts with "ombla:"
// in any ASCII case ("ombla:" alone is a link, "ombla" is not).
bool isOmblaLink(std::string_view argument);

// True when the bytes are well-formed UTF-8 (no overlong forms, no encoded
// surrogates, nothing above U+10FFFF, no truncated sequence).
bool isValidUtf8(std::span<const std::uint8_t> bytes);
bool isValidUtf8(std::string_view text);

// What a receiving window accepts from a hand-off: 1 to 4095 bytes of valid
// UTF-8. Anything else is dropped.
bool isAcceptableHandoff(std::span<const std::uint8_t> bytes);

// The media-key actions the host sends with `key` on `ombla/media_keys`.
enum class MediaKeyAction {
    Back,
    Home,
    Next,
    Previous,
    Stop,
    Toggle,
    Play,
    Pause,
    Forward,
    Rewind
};

std::string_view mediaKeyActionName(MediaKeyAction action);
std::optional<MediaKeyAction> parseMediaKeyAction(std::string_view name);

} // namespace ombla::host
