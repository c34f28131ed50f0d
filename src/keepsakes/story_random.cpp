#include "keepsakes/story_random.h"

namespace ombla::recap {

std::uint64_t StoryRandom::seedOf(const QString& text)
{
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const char c : text.toUtf8()) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    return h;
}

double StoryRandom::next()
{
    // splitmix64: every seed, 0 included, starts a full-quality sequence.
    std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    // The top 53 bits as a fraction: exactly representable, never 1.
    return static_cast<double>(z >> 11) * 0x1.0p-53;
}

} // namespace ombla::recap
