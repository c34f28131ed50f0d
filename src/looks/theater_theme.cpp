/*
 * Holds the theme table and the default seat colours, and looks themes up by id. Everything is
 * constexpr data with static storage, so the spans, references and pointers handed out stay valid
 * for the whole run and nobody has to free them. A session's theme goes through the same lookup as
 * a plain id, and both report no match as a null pointer, leaving the fallback to the caller.
 */
#include "looks/theater_theme.h"

namespace ombla {

namespace {

// clang-format off
constexpr std::array<TheaterTheme, 5> kTheaterThemes{{
    {0xFFA3163A, "velvet", "Velvet", "🎭", "Red velvet and gold, the classic picture palace.",
     {0xFFC2182A, 0xFF6A0612, 0xFF8E0A18, 0xFF3F040A, 0x40000000, 0xFFFFC46B, 0xFF3A0710},
     0xFFFFC46B, 0xFF3A0610, 0xFFA10E22, 0xFF3D0209, 0xFFD9AE4F,
     {0xFFD9AE4F, 0xFFFFE3A3, 0xFFD9AE4F}, 0xAAFFC46B, false, false},
    {0xFF14877D, "drive_in", "Drive-in", "🚗", "Neon lights, a night sky and teal bench seats.",
     {0xFF2EC4C0, 0xFF0F6E73, 0xFF1B9A98, 0xFF0B4B50, 0x33002326, 0xFFFF4FA3, 0xFF0B2F3A},
     0xFFFF4FA3, 0xFF16204A, 0xFF1B2657, 0xFF080C24, 0xFFFF4FA3,
     {0xFFFF4FA3, 0xFF3DE7F2, 0xFFFF4FA3}, 0xAA3DE7F2, true, true},
    {0xFFB08A1E, "art_deco", "Art deco", "🏛️", "Black lacquer, emerald drapes and gold lines.",
     {0xFF45454E, 0xFF1E1E23, 0xFF2E2E35, 0xFF8A7038, 0x80E6C36A, 0xFFE6C36A, 0xFF16161A},
     0xFFF3D9A4, 0xFF0B2A23, 0xFF12594A, 0xFF041F19, 0xFFE6C36A,
     {0xFFE6C36A, 0xFFFFF1CC, 0xFFE6C36A}, 0xAAE6C36A, false, false},
    {0xFF3F4FC8, "starlight", "Starlight", "🌌", "Midnight blue under a ceiling of stars.",
     {0xFF3050B8, 0xFF14205A, 0xFF1E2E7A, 0xFF0C1440, 0x40000000, 0xFFB9CCFF, 0xFF111A48},
     0xFFB9CCFF, 0xFF0E1440, 0xFF232A78, 0xFF080A2A, 0xFFD8E2FF,
     {0xFF8FA9FF, 0xFFF2F5FF, 0xFF8FA9FF}, 0xAAB9CCFF, true, false},
    {0xFFC0620A, "cozy", "Cozy", "🛋️", "Soft caramel seats and warm lamplight.",
     {0xFFD08A4E, 0xFF7E4221, 0xFFB36A36, 0xFF5B2C14, 0x33401A08, 0xFFFFB36B, 0xFF3B1E10},
     0xFFFFB36B, 0xFF3A1D0E, 0xFFA5552C, 0xFF45200D, 0xFFF2E3C6,
     {0xFFFFB36B, 0xFFFFE6C2, 0xFFFFB36B}, 0xAAFFB36B, false, false},
}};
// clang-format on

constexpr SeatPalette kDefaultSeatPalette{0xFFB3121F, 0xFF6E0710, 0xFF8E0A15, 0xFF4A050B,
                                    0x33000000, 0xFFFF6F91, 0xFF2A0A0D};

} // namespace

// A view of the table itself, not a copy, so its elements have the same addresses that
// theaterTheme returns.
std::span<const TheaterTheme> theaterThemes()
{
    return kTheaterThemes;
}

const SeatPalette& defaultSeatPalette()
{
    return kDefaultSeatPalette;
}

// Scans the table in order and returns the row's address: "cozy" is found at the fifth comparison.
// Ids are decoded as UTF-8.
const TheaterTheme* theaterTheme(const std::optional<QString>& id)
{
    if (!id)
        return nullptr;
    for (const TheaterTheme& t : kTheaterThemes)
        if (*id == QString::fromUtf8(t.id))
            return &t;
    return nullptr;
}

// A null session is allowed and gives null, just like a session whose theme matches no row.
const TheaterTheme* sessionTheme(const models::TogetherSession* session)
{
    return session ? theaterTheme(session->theme()) : nullptr;
}

} // namespace ombla
