/*
 * Holds the tables of themes, accents and icons and turns a look into JSON, colours and names, and
 * back from JSON. Lookups by value and by name go through two shared templates, _find and _parse,
 * which both fall back to a table's first row. The row's name is the stored form, so fromJson can
 * read what toJson writes. palette() joins the theme's shades and the accent's shades into one run
 * of colours.
 */
#include "looks/app_look.h"

#include <QHash>

namespace ombla {

namespace {

// The table must have at least one row, because a value without a row gives front(). The reference
// points into the constant tables below, so callers may keep it.
template <typename Info, typename E> const Info& _find(std::span<const Info> table, E value)
{
    for (const auto& row : table) {
        if (row.value == value)
            return row;
    }
    return table.front();
}

template <typename Info>
auto _parse(std::span<const Info> table, const std::optional<QString>& text)
{
    if (text) {
        for (const auto& row : table) {
            if (*text == QLatin1String(row.name))
                return row.value;
        }
    }
    // The fallback is the first row, so row order matters: Classic, Amber and Classic must stay
    // first to agree with the defaults in AppLook.
    return table.front().value;
}

// Colours are 0xAARRGGBB. The order of the seven shades is fixed, since palette() copies them by
// position.
constexpr appTheme::Info kThemes[] = {
    {AppTheme::Classic,
     "classic",
     "Ombla",
     "Warm ink",
     {0xFF0B0809, 0xFF161012, 0xFF221A1C, 0xFF2E2427, 0xFF1C1618, 0xFF262022, 0xFF42383A}},
    {AppTheme::Midnight,
     "midnight",
     "Midnight",
     "Deep blue night",
     {0xFF070A12, 0xFF0F1420, 0xFF18202F, 0xFF222B3D, 0xFF131A28, 0xFF1D2536, 0xFF343F55}},
    {AppTheme::Velvet,
     "velvet",
     "Velvet",
     "Red velvet seats",
     {0xFF12060A, 0xFF1C0A11, 0xFF2A111B, 0xFF381826, 0xFF220D16, 0xFF2F1520, 0xFF4E2A3A}},
    {AppTheme::Noir,
     "noir",
     "Noir",
     "True black",
     {0xFF000000, 0xFF0E0E0E, 0xFF1A1A1A, 0xFF262626, 0xFF141414, 0xFF1F1F1F, 0xFF3A3A3A}},
};

constexpr appAccent::Info kAccents[] = {
    {AppAccent::Amber,
     "amber",
     "Amber",
     {0xFFFFB53D, 0xFFE89A1F, 0xFFFFD08A, 0xFFFF8A3A, 0xFFFF5A36}},
    {AppAccent::Coral,
     "coral",
     "Coral",
     {0xFFFF7F5C, 0xFFE8663F, 0xFFFFB8A0, 0xFFFF6A4F, 0xFFE8445A}},
    {AppAccent::Rose, "rose", "Rose", {0xFFFF77AE, 0xFFE85D95, 0xFFFFB8D3, 0xFFF7629F, 0xFFD9468C}},
    {AppAccent::Lilac,
     "lilac",
     "Lilac",
     {0xFFB9A2FF, 0xFF9E84F2, 0xFFDCD0FF, 0xFFA48BFF, 0xFF7C62F5}},
    {AppAccent::Sky, "sky", "Sky", {0xFF66CCFF, 0xFF45B2EA, 0xFFADE5FF, 0xFF52B6FF, 0xFF3F8CFF}},
};

// The name is both the JSON value and the file name used by ico() and png(), so renaming a row
// affects saved looks and assets together.
constexpr appIcon::Info kIcons[] = {
    {AppIconChoice::Classic, "classic", "Ombla"},
    {AppIconChoice::Midnight, "midnight", "Midnight"},
    {AppIconChoice::Velvet, "velvet", "Velvet"},
    {AppIconChoice::Matinee, "matinee", "Matinee"},
};

std::optional<QString> _text(const Json& object, std::string_view key)
{
    return json::toString(json::member(object, key));
}

} // namespace

namespace appTheme {
std::span<const Info> all()
{
    return kThemes;
}
const Info& info(AppTheme value)
{
    return _find(all(), value);
}
AppTheme parse(const std::optional<QString>& text)
{
    return _parse(all(), text);
}
} // namespace appTheme

namespace appAccent {
std::span<const Info> all()
{
    return kAccents;
}
const Info& info(AppAccent value)
{
    return _find(all(), value);
}
AppAccent parse(const std::optional<QString>& text)
{
    return _parse(all(), text);
}
} // namespace appAccent

namespace appIcon {
std::span<const Info> all()
{
    return kIcons;
}
const Info& info(AppIconChoice value)
{
    return _find(all(), value);
}
AppIconChoice parse(const std::optional<QString>& text)
{
    return _parse(all(), text);
}
// The path is relative: Velvet gives assets/app_icons/velvet.ico, which NativeAppIcon joins to the
// program's folder.
QString ico(AppIconChoice value)
{
    return QStringLiteral("assets/app_icons/%1.ico").arg(QLatin1String(info(value).name));
}
QString png(AppIconChoice value)
{
    return QStringLiteral("assets/app_icons/%1.png").arg(QLatin1String(info(value).name));
}
} // namespace appIcon

AppLook AppLook::fromJson(const Json& value)
{
    if (!value.is_object())
        return {};
    AppLook look;
    // With theme "noir", accent "Sky" and no icon, the result is Noir, Amber and Classic: the
    // capital S matches no row.
    look.theme = appTheme::parse(_text(value, "theme"));
    look.accent = appAccent::parse(_text(value, "accent"));
    look.icon = appIcon::parse(_text(value, "icon"));
    return look;
}

Json AppLook::toJson() const
{
    return Json{{"theme", appTheme::info(theme).name},
                {"accent", appAccent::info(accent).name},
                {"icon", appIcon::info(icon).name}};
}

// An empty argument keeps the present value, and this look itself is left unchanged.
AppLook AppLook::copyWith(std::optional<AppTheme> t, std::optional<AppAccent> a,
                          std::optional<AppIconChoice> i) const
{
    AppLook next = *this;
    if (t)
        next.theme = *t;
    if (a)
        next.accent = *a;
    if (i)
        next.icon = *i;
    return next;
}

LookPalette AppLook::palette() const
{
    LookPalette p;
    const auto& shades = appTheme::info(theme).shades;
    const auto& accents = appAccent::info(accent).shades;
    std::copy(shades.begin(), shades.end(), p.colours.begin());
    // The accent shades follow the theme shades: 7 fill slots 0 to 6 and 5 fill slots 7 to 11, so
    // colours must have room for at least 12.
    std::copy(accents.begin(), accents.end(), p.colours.begin() + shades.size());
    return p;
}

QString AppLook::themeName() const
{
    return QLatin1String(appTheme::info(theme).name);
}
QString AppLook::accentName() const
{
    return QLatin1String(appAccent::info(accent).name);
}
QString AppLook::iconName() const
{
    return QLatin1String(appIcon::info(icon).name);
}

// Hashes the same three fields that operator== compares, so equal looks get equal hashes for the
// same seed.
size_t qHash(const AppLook& look, size_t seed)
{
    return qHashMulti(seed, static_cast<int>(look.theme), static_cast<int>(look.accent),
                      static_cast<int>(look.icon));
}

} // namespace ombla

#include "moc_app_look.cpp"
