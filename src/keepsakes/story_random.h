#pragma once

// A small seeded generator for the recap story's scattered pieces (poster
// tilts, floating emojis): the same seed gives the same numbers on every
// platform and build, unlike the standard library's distributions.

#include <QString>

#include <cstdint>

namespace ombla::recap {

class StoryRandom
{
public:
    explicit StoryRandom(std::uint64_t seed) : m_state(seed) {}
    // A seed from a text (FNV-1a over its UTF-8 bytes).
    static std::uint64_t seedOf(const QString& text);

    // The next uniform number in [0, 1).
    double next();

private:
    std::uint64_t m_state;
};

} // namespace ombla::recap
