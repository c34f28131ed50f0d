#pragma once

#include "core/json.h"
#include "core/theme.h"

#include <QString>
#include <QVariantMap>

#include <array>
#include <optional>
#include <span>

namespace ombla {

enum class AppTheme { Classic, Midnight, Velvet, Noir };
enum class AppAccent { Amber, Coral, Rose, Lilac, Sky };
enum class AppIconChoice { Classic, Midnight, Velvet, Matinee };

// Each enumeration is read from its value name, exactly (case matters); a
// missing or unknown name gives the first value.
namespace appTheme {
struct Info
{
    AppTheme value;
    const char* name;
    const char* label;
    const char* blurb;
    // background, surface, surfaceHigh, surfaceHigher, card, cardLine, divider
    std::array<QRgb, 7> shades;
};
std::span<const Info> all();
const Info& info(AppTheme value);
AppTheme parse(const std::optional<QString>& text);
} // namespace appTheme

namespace appAccent {
struct Info
{
    AppAccent value;
    const char* name;
    const char* label;
    // slot 7 (the accent), 8 (hover), 9 (light), 10 (middle), 11 (deep)
    std::array<QRgb, 5> shades;
};
std::span<const Info> all();
const Info& info(AppAccent value);
AppAccent parse(const std::optional<QString>& text);
} // namespace appAccent

namespace appIcon {
struct Info
{
    AppIconChoice value;
    const char* name;
    const char* label;
};
std::span<const Info> all();
const Info& info(AppIconChoice value);
AppIconChoice parse(const std::optional<QString>& text);
// The window and taskbar icon, and the preview picture.
QString ico(AppIconChoice value);
QString png(AppIconChoice value);
} // namespace appIcon

// The user's choice of theme, accent and app icon.
struct AppLook
{
    Q_GADGET
    Q_PROPERTY(QString theme READ themeName)
    Q_PROPERTY(QString accent READ accentName)
    Q_PROPERTY(QString icon READ iconName)
    Q_PROPERTY(bool isDefault READ isDefault)
public:
    AppTheme theme = AppTheme::Classic;
    AppAccent accent = AppAccent::Amber;
    AppIconChoice icon = AppIconChoice::Classic;

    // Anything but an object gives the default look; each key falls back
    // on its own.
    static AppLook fromJson(const Json& value);
    // All three keys, always.
    Json toJson() const;
    AppLook copyWith(std::optional<AppTheme> theme = {}, std::optional<AppAccent> accent = {},
                     std::optional<AppIconChoice> icon = {}) const;
    LookPalette palette() const;
    bool isDefault() const { return *this == AppLook{}; }

    QString themeName() const;
    QString accentName() const;
    QString iconName() const;
    bool operator==(const AppLook&) const = default;
};

size_t qHash(const AppLook& look, size_t seed = 0);

} // namespace ombla

Q_DECLARE_METATYPE(ombla::AppLook)
