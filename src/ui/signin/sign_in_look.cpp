/*
 * Computes the sign-in page's decoration from plain numbers and a saved home page, without drawing
 * or keeping anything. The functions in the signin namespace do the arithmetic and return C++
 * values. SignInLook wraps them for QML, turning tiles and gradient stops into lists of maps.
 */
#include "ui/signin/sign_in_look.h"

#include "core/theme.h"
#include "ui/signin/sign_in_page.h"

#include <QtMath>

#include <cmath>

namespace ombla::signin {

namespace {

constexpr int kCollageColumns = 8;

} // namespace

QStringList backdropArtwork(const std::optional<models::HomeData>& home)
{
    QStringList out;
    if (!home)
        return out;
    // Ignores missing and empty paths, and everything once the list is full. Hero backdrops are
    // added first, so they keep their places when there are more than enough pictures.
    auto add = [&out](const std::optional<QString>& path) {
        if (out.size() < kBackdropArtworkMax && path && !path->isEmpty())
            out << *path;
    };
    for (const auto& hero : home->hero)
        add(hero.card.backdrop);
    for (const auto& row : home->rows) {
        for (const auto& title : row.titles)
            add(title.poster);
    }
    return out;
}

QList<CollageTile> collageTiles(double width, double height, int artworkCount)
{
    QList<CollageTile> out;
    if (artworkCount <= 0 || width <= 0 || height <= 0)
        return out;
    // For 800 x 600, w is 100 and h is 150, which gives 4 rows; the extra one makes 5 rows and 40
    // tiles.
    const double w = width / kCollageColumns;
    const double h = 1.5 * w;
    const int rows = int(std::ceil(height / h));
    const int count = kCollageColumns * (rows + 1);
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Columns come from the remainder and rows from the integer division: with three pictures
        // and the sizes above, tile 10 shows picture 1 at x 200, y 150.
        out << CollageTile{
            i, i % artworkCount, (i % kCollageColumns) * w, (i / kCollageColumns) * h, w, h};
    }
    return out;
}

QPointF glowAlignment(int glow, double t)
{
    // One full turn as t goes from 0 to 1, so both ends give the same position and a repeating
    // drift does not jump. Glow 0 starts at (-0.7, -0.5).
    const double a = 2 * M_PI * t;
    switch (glow) {
    case 0:
        return {0.15 * std::sin(a) - 0.7, 0.1 * std::cos(a) - 0.6};
    case 1:
        return {0.12 * std::cos(a) + 0.8, 0.1 * std::sin(a) + 0.7};
    default:
        return {0.6 * std::sin(a + 1), 0.08 * std::cos(a + 1) - 0.9};
    }
}

ButtonLook glowButtonLook(bool busy, bool hovered)
{
    // Busy is checked along with hover, so a busy button falls through to the resting gradient and
    // then loses its shadow and gains the veil.
    if (hovered && !busy) {
        return {{{0, LookColor(7)}, {0.45, LookColor(10)}, {1, LookColor(11)}}, 0.45, 26, 0};
    }
    ButtonLook look{{{0, LookColor(9)}, {0.35, LookColor(7)}, {1, LookColor(11)}}, 0.25, 16, 0};
    if (busy) {
        look.shadowOpacity = 0;
        look.veilOpacity = 0.4;
    }
    return look;
}

// Runs from 0.18 at v = 0 to 0.48 at v = 1.
double iconGlowOpacity(double v)
{
    return 0.18 + 0.3 * v;
}

// Runs from 18 at v = 0 to 32 at v = 1.
double iconGlowBlur(double v)
{
    return 18 + 14 * v;
}

} // namespace ombla::signin

namespace ombla {

QString SignInLook::serverHost(const QString& address) const
{
    return ombla::serverHost(address);
}

// The keys are what the views read, so renaming one here means changing the QML too.
QVariantList SignInLook::collage(double width, double height, int artworkCount) const
{
    QVariantList out;
    for (const auto& t : signin::collageTiles(width, height, artworkCount)) {
        out << QVariantMap{{QStringLiteral("x"), t.x},
                           {QStringLiteral("y"), t.y},
                           {QStringLiteral("width"), t.width},
                           {QStringLiteral("height"), t.height},
                           {QStringLiteral("artwork"), t.artwork},
                           {QStringLiteral("seed"), t.index}};
    }
    return out;
}

QVariantMap SignInLook::buttonLook(bool busy, bool hovered) const
{
    const auto look = signin::glowButtonLook(busy, hovered);
    QVariantList stops;
    for (const auto& [position, color] : look.stops) {
        stops << QVariantMap{{QStringLiteral("position"), position},
                             {QStringLiteral("color"), color}};
    }
    return {{QStringLiteral("stops"), stops},
            {QStringLiteral("shadowOpacity"), look.shadowOpacity},
            {QStringLiteral("shadowBlur"), look.shadowBlur},
            {QStringLiteral("veilOpacity"), look.veilOpacity}};
}

} // namespace ombla

#include "moc_sign_in_look.cpp"
