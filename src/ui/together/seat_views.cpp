/*
 * Decides what a seat says, which colour it wears and how it is posed at a given moment. The free
 * functions hold the rules and return small structs or numbers; the SeatViews methods below call
 * them and repack the results as maps and colour strings for QML. Poses depend on nothing but the
 * progress and size passed in, so the view owns the clocks.
 */
#include "seat_views.h"

#include "looks/theater_theme.h"

#include <QEasingCurve>

#include <algorithm>

#include <cmath>
#include <numbers>

namespace ombla {

namespace {

constexpr QRgb kMint = 0xFF6FF0D2;
// The leading byte is alpha: 0x3D is 61 of 255.
constexpr QRgb kFaint = 0x3DFFFFFF; // white at 24 %
constexpr QRgb kGrey = 0xFF857B77;
constexpr QRgb kRed = 0xFFFF5A5F;
constexpr QRgb kYellow = 0xFFF5C518;
constexpr QRgb kMuted = 0xFFB8AFAA;
constexpr QRgb kWhite = 0xFFFFFFFF;

QString colorName(QRgb c)
{
    // HexArgb writes #AARRGGBB; the default format would drop the alpha that kFaint and the row's
    // colours rely on.
    return QColor::fromRgba(c).name(QColor::HexArgb);
}

double clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

} // namespace

// The order matters: the state is looked at first, then the file, then readiness. Someone marked
// ready but without the file still reads "Downloading", and a state not named here is treated like
// joined.
StripWord stripWord(const QString& state, bool ready, bool hasFile)
{
    if (state == QLatin1String("invited"))
        return {QStringLiteral("Invited"), kMuted};
    if (state == QLatin1String("left"))
        return {QStringLiteral("Left"), kGrey};
    if (state == QLatin1String("declined"))
        return {QStringLiteral("Not now"), kGrey};
    if (!hasFile)
        return {QStringLiteral("Downloading"), kYellow};
    return ready ? StripWord{QStringLiteral("Ready"), kMint}
                 : StripWord{QStringLiteral("Joined"), kWhite};
}

QRgb stripRing(const QString& state, bool ready, bool hasFile)
{
    // Asks for "joined" by name, so a state that stripWord lets fall through gets no mint ring.
    return state == QLatin1String("joined") && ready && hasFile ? kMint : kFaint;
}

StripWord appVersionTag(bool olderApp, bool updateNeeded)
{
    if (updateNeeded)
        return {QStringLiteral("Needs to update"), kRed};
    if (olderApp)
        return {QStringLiteral("Older version"), kGrey};
    return {};
}

// Follows stripWord's order, but splits a missing file in two: with a phrase the download is
// described, without one the seat still needs it.
SeatChip lobbyChip(const QString& state, bool ready, bool hasFile, const QString& phrase)
{
    if (state == QLatin1String("invited"))
        return {QStringLiteral("Invited"), QStringLiteral("mark_email_unread"), kMuted};
    if (state == QLatin1String("left"))
        return {QStringLiteral("Left"), QStringLiteral("logout"), kGrey};
    if (state == QLatin1String("declined"))
        return {QStringLiteral("Not now"), QStringLiteral("do_not_disturb_on"), kGrey};
    if (hasFile)
        return ready ? SeatChip{QStringLiteral("Ready"), QStringLiteral("check_circle"), kMint}
                     : SeatChip{QStringLiteral("Joined"), QStringLiteral("waving_hand"), kWhite};
    if (phrase.isEmpty())
        return {QStringLiteral("Needs the download"), QStringLiteral("download"), kYellow};
    // Only the first character changes: "downloading E03 (42%)" becomes "Downloading E03 (42%)".
    return {phrase.left(1).toUpper() + phrase.mid(1), QStringLiteral("download"), kYellow};
}

// Eleven seats with most 8 give 8 shown and 3 hidden; a negative count is treated as 0.
RowSplit cinemaVisible(int seats, int most)
{
    seats = std::max(0, seats);
    if (seats > most)
        return {most, seats - most};
    return {seats, 0};
}

double cinemaSeatSize(int shown, double size)
{
    // From five seats on, 34 shrinks to 27.88.
    return shown < 5 ? size : size * 0.82;
}

// Three half waves: up, down past the resting place, up again, each weaker through the factor 1 -
// a. For s 34 the offset is about -9.9 at a 1/6 and 5.95 at a 0.5, and it is 0 at both ends, so
// the avatar lands where it began.
double seatHop(double a, double s)
{
    a = clamp01(a);
    return -0.35 * s * std::sin(3 * std::numbers::pi * a) * (1 - a);
}

double seatLean(double a)
{
    // Half a sine wave: upright at both ends, 0.28 at the middle.
    return 0.28 * std::sin(std::numbers::pi * clamp01(a));
}

EmojiPop seatEmojiPop(double a, double s)
{
    a = clamp01(a);
    static const QEasingCurve elastic(QEasingCurve::OutElastic);
    // The scale springs from 0.6 to settle at 1.4, swinging past it on the way. Meanwhile the top
    // climbs from -0.2 s to -1.1 s as the emoji fades out.
    return {0.6 + 0.8 * elastic.valueForProgress(a), 1 - a, -0.2 * s - 0.9 * s * a};
}

GoneFade seatGoneFade(double t, double s)
{
    // Cubing holds most of the change back to the end: at t 0.5, e is 0.125, so the avatar is
    // still 87.5 % opaque.
    const double e = std::pow(clamp01(t), 3); // ease-in cubic
    return {1 - e, 1 - 0.2 * e, 0.5 * s * e};
}

double popcornTop(double m, double s)
{
    // The absolute value makes each half wave a hop upwards from the resting top 0.55 s, to 0.43 s
    // at the highest.
    return 0.55 * s - std::abs(std::sin(6 * std::numbers::pi * clamp01(m))) * 0.12 * s;
}

ZzzLetter zzzLetter(int i, double phase)
{
    // The letters run a third of a cycle apart. At phase 0.5 letter 1 has t 0.83: nearly faded and
    // about 21.7 up. It restarts at the bottom once faded out. Keep phase at 0 or above, since
    // fmod keeps the sign.
    const double t = std::fmod(phase + i / 3.0, 1.0);
    return {9.0 + 3 * i, 1 - t, 4.0 + 7 * i + 6 * t, 26 * t};
}

double lobbySeatTurn(double f)
{
    static const QEasingCurve back(QEasingCurve::OutBack);
    // OutBack passes 1 before it settles, which makes the angle negative for a moment: that is the
    // swing past facing.
    return (1 - back.valueForProgress(clamp01(f))) * 90;
}

RowLook cinemaRowLook(const QString& themeId)
{
    const TheaterTheme* theme = themeId.isEmpty() ? nullptr : theaterTheme(themeId);
    const SeatPalette& palette = theme ? theme->seats : defaultSeatPalette();
    // Replaces the colour's own alpha and keeps its red, green and blue; adding 0.5 rounds, so
    // 0.16 gives 41.
    const auto alpha = [](QRgb c, double a) {
        return qRgba(qRed(c), qGreen(c), qBlue(c), int(a * 255 + 0.5));
    };
    // Without a theme the light is 0, fully transparent, so there is no glow, and the pill's rim
    // keeps the plate's colour unthinned.
    if (!theme)
        return {false, 0xB3140305, 0, palette.plate, palette.plate};
    // The table names the room's colours tint (the wall) and glow (the light).
    return {true, alpha(theme->tint, 0.75), alpha(theme->glow, 0.16), palette.plate,
            alpha(palette.plate, 0.8)};
}

QVariantMap SeatViews::stripWord(const QString& state, bool ready, bool hasFile) const
{
    // The qualifier is needed: inside the class the plain name finds this method, which hides the
    // free function.
    const StripWord w = ombla::stripWord(state, ready, hasFile);
    return {{QStringLiteral("text"), w.text}, {QStringLiteral("color"), colorName(w.color)}};
}

QColor SeatViews::stripRing(const QString& state, bool ready, bool hasFile) const
{
    return QColor::fromRgba(ombla::stripRing(state, ready, hasFile));
}

QVariantMap SeatViews::versionTag(bool olderApp, bool updateNeeded) const
{
    // When no tag applies the text is empty and the colour is the transparent #00000000, so views
    // should test the text.
    const StripWord w = appVersionTag(olderApp, updateNeeded);
    return {{QStringLiteral("text"), w.text}, {QStringLiteral("color"), colorName(w.color)}};
}

QVariantMap SeatViews::chip(const QString& state, bool ready, bool hasFile,
                            const QString& phrase) const
{
    const SeatChip c = lobbyChip(state, ready, hasFile, phrase);
    return {{QStringLiteral("text"), c.text},
            {QStringLiteral("icon"), c.icon},
            {QStringLiteral("color"), colorName(c.color)}};
}

QVariantMap SeatViews::rowSplit(int seats, int most) const
{
    const RowSplit r = cinemaVisible(seats, most);
    return {{QStringLiteral("shown"), r.shown}, {QStringLiteral("hidden"), r.hidden}};
}

QVariantMap SeatViews::emojiPop(double a, double s) const
{
    const EmojiPop p = seatEmojiPop(a, s);
    return {{QStringLiteral("scale"), p.scale},
            {QStringLiteral("opacity"), p.opacity},
            {QStringLiteral("top"), p.top}};
}

QVariantMap SeatViews::goneFade(double t, double s) const
{
    const GoneFade g = seatGoneFade(t, s);
    return {{QStringLiteral("opacity"), g.opacity},
            {QStringLiteral("scale"), g.scale},
            {QStringLiteral("sink"), g.sink}};
}

QVariantMap SeatViews::zzz(int i, double phase) const
{
    const ZzzLetter z = zzzLetter(i, phase);
    return {{QStringLiteral("size"), z.size},
            {QStringLiteral("opacity"), z.opacity},
            {QStringLiteral("left"), z.left},
            {QStringLiteral("bottom"), z.bottom}};
}

QVariantMap SeatViews::rowLook(const QString& themeId) const
{
    // Colours leave as strings with alpha; themed tells the view whether a theme was found for the
    // id.
    const RowLook l = cinemaRowLook(themeId);
    return {{QStringLiteral("themed"), l.themed},
            {QStringLiteral("wall"), colorName(l.wall)},
            {QStringLiteral("light"), colorName(l.light)},
            {QStringLiteral("rim"), colorName(l.rim)},
            {QStringLiteral("pill"), colorName(l.pill)}};
}

} // namespace ombla

#include "moc_seat_views.cpp"
