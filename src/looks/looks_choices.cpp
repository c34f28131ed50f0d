/*
 * Flattens the look model's themes, accents and app icons into lists of maps that the views can
 * read by key. Accents and icons come straight from the model, while themes are joined with a
 * local table of miniature colours. Nothing is cached: each call builds its list anew.
 */
#include "looks/looks_choices.h"

#include "looks/app_look.h"

#include <QColor>
#include <QVariantMap>

namespace ombla {

namespace {

struct Miniature
{
    AppTheme theme;
    QRgb background;
    QRgb bar;
    QRgb lowerBar;
};

// Colours are 0xAARRGGBB. A theme of the model needs a row here to be offered at all: without one,
// themes() leaves it out, and with two it would be listed twice.
constexpr Miniature kMiniatures[] = {
    {AppTheme::Classic, 0xFF0B0809, 0xFF221A1C, 0xFF2E2427},
    {AppTheme::Midnight, 0xFF070A12, 0xFF18202F, 0xFF222B3D},
    {AppTheme::Velvet, 0xFF12060A, 0xFF2A111B, 0xFF381826},
    {AppTheme::Noir, 0xFF000000, 0xFF1A1A1A, 0xFF262626},
};

} // namespace

QVariantList LooksChoices::themes() const
{
    QVariantList out;
    // The outer loop runs over the model, so its order decides the list's order and the rows of
    // the table may stand in any order.
    for (const appTheme::Info& t : appTheme::all()) {
        for (const Miniature& m : kMiniatures) {
            if (m.theme != t.value)
                continue;
            out << QVariantMap{{QStringLiteral("name"), QString::fromLatin1(t.name)},
                               {QStringLiteral("label"), QString::fromUtf8(t.label)},
                               {QStringLiteral("background"), QColor::fromRgba(m.background)},
                               {QStringLiteral("bar"), QColor::fromRgba(m.bar)},
                               {QStringLiteral("lowerBar"), QColor::fromRgba(m.lowerBar)}};
        }
    }
    return out;
}

QVariantList LooksChoices::accents() const
{
    QVariantList out;
    // The keys count shades from 1 and the array from 0, so color1, color3 and color5 are
    // shades[0], shades[2] and shades[4].
    for (const appAccent::Info& a : appAccent::all())
        out << QVariantMap{{QStringLiteral("name"), QString::fromLatin1(a.name)},
                           {QStringLiteral("label"), QString::fromUtf8(a.label)},
                           {QStringLiteral("color1"), QColor::fromRgba(a.shades[0])},
                           {QStringLiteral("color3"), QColor::fromRgba(a.shades[2])},
                           {QStringLiteral("color5"), QColor::fromRgba(a.shades[4])}};
    return out;
}

QVariantList LooksChoices::icons() const
{
    QVariantList out;
    // Only the classic icon gets an inset; the picture path gains the qrc:/ prefix so that a view
    // can load it as a URL.
    for (const appIcon::Info& i : appIcon::all())
        out << QVariantMap{
            {QStringLiteral("name"), QString::fromLatin1(i.name)},
            {QStringLiteral("label"), QString::fromUtf8(i.label)},
            {QStringLiteral("picture"), QStringLiteral("qrc:/") + appIcon::png(i.value)},
            {QStringLiteral("inset"), i.value == AppIconChoice::Classic ? 6.3 : 0.0}};
    return out;
}

} // namespace ombla
