#pragma once

// The five theater themes a host can dress a watch-together session in,
// and the seat colours of each. Constant data: a theme is compared by
// identity, so "another theme" means another object of the table.

#include "api/models/together_models.h"

#include <QColor>
#include <QString>

#include <array>
#include <optional>
#include <span>

namespace ombla {

struct SeatPalette
{
    QRgb backTop;
    QRgb backBottom;
    QRgb cushion;
    QRgb arm;
    QRgb stitch;
    QRgb glow;
    QRgb plate;
};

struct TheaterTheme
{
    QRgb color;
    const char* id;
    const char* name;
    const char* emoji;
    const char* blurb;
    SeatPalette seats;
    QRgb glow;
    QRgb tint;
    QRgb drapeLight;
    QRgb drapeDark;
    QRgb trim;
    std::array<QRgb, 3> ring;
    QRgb ringGlow;
    bool stars;
    bool bulbs;
};

// Velvet, Drive-in, Art deco, Starlight, Cozy, in this order.
std::span<const TheaterTheme> theaterThemes();
// The seats of a session without a theme.
const SeatPalette& defaultSeatPalette();

// The theme whose id is exactly this one (case matters); none for a
// missing or unknown id.
const TheaterTheme* theaterTheme(const std::optional<QString>& id);
// The theme of a session's raw "theme" text; none without a session.
const TheaterTheme* sessionTheme(const models::TogetherSession* session);

} // namespace ombla
