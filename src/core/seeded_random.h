#pragma once

#include <cstdint>

namespace ombla {

// The app's one portable seeded generator (SplitMix64): the same seed gives
// the same sequence on every platform and compiler, so a drawing made from
// it looks the same on every repaint and every machine.
class SeededRandom
{
public:
    explicit SeededRandom(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t nextU64()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // A number in [0, 1) from the top 53 bits.
    double nextDouble() { return double(nextU64() >> 11) * (1.0 / 9007199254740992.0); }

private:
    std::uint64_t m_state;
};

} // namespace ombla
