#pragma once

// The words, colours and motion of the session's seats: the participant
// strip's state words and rings, the app version tag, the lobby seat's
// state chip, which cinema seats the player's row shows, and the poses of
// a cinema seat and a lobby seat at a moment of their animations. Views
// read these and keep no rules of their own.

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace ombla {

// What the strip says under a person: "Ready", "Joined", "Downloading",
// "Invited", "Left", "Not now".
struct StripWord
{
    QString text;
    QRgb color = 0;
    bool operator==(const StripWord&) const = default;
};
StripWord stripWord(const QString& state, bool ready, bool hasFile);
// Mint for a joined, ready person with the file, else white at 24 %.
QRgb stripRing(const QString& state, bool ready, bool hasFile);

// "Needs to update" (red) wins over "Older version" (grey); empty text
// when neither is set.
StripWord appVersionTag(bool olderApp, bool updateNeeded);

// A big seat's chip: text, icon name and colour. `phrase` is the seat's
// download phrase, or empty.
struct SeatChip
{
    QString text;
    QString icon;
    QRgb color = 0;
    bool operator==(const SeatChip&) const = default;
};
SeatChip lobbyChip(const QString& state, bool ready, bool hasFile, const QString& phrase);

// The player's row: the first `most` seats and how many more there are.
struct RowSplit
{
    int shown = 0;
    int hidden = 0;
    bool operator==(const RowSplit&) const = default;
};
RowSplit cinemaVisible(int seats, int most = 8);
// 34 for fewer than five shown seats, else 0.82 of it.
double cinemaSeatSize(int shown, double size = 34);

// A cinema seat's avatar at act progress a (0 to 1) of a react: how far it
// hops up (negative), for a seat of size s.
double seatHop(double a, double s);
// The lean of a chat, in radians, at act progress a.
double seatLean(double a);
// The react emoji's scale, opacity and top at act progress a.
struct EmojiPop
{
    double scale = 1;
    double opacity = 1;
    double top = 0;
};
EmojiPop seatEmojiPop(double a, double s);
// A gone seat's avatar t (0 to 1) of the way through its 900 ms fade.
struct GoneFade
{
    double opacity = 1;
    double scale = 1;
    double sink = 0;
};
GoneFade seatGoneFade(double t, double s);
// The popcorn's top at popcorn progress m: three small hops.
double popcornTop(double m, double s);
// Letter i (0 to 2) of the sleeping "z"s at phase p.
struct ZzzLetter
{
    double size = 0;
    double opacity = 0;
    double left = 0;
    double bottom = 0;
};
ZzzLetter zzzLetter(int i, double phase);
// A lobby seat's turn in degrees at flip progress f: edge-on at 0, a
// little past facing on the way, facing at 1.
double lobbySeatTurn(double f);

// The cinema row's colours for a theme id (empty or unknown: no theme):
// the room's wall at 75 % for the box's gradient, the theme's light at
// 16 % for its glow, the seats' rim and the "+N" pill's rim at 80 %.
struct RowLook
{
    bool themed = false;
    QRgb wall = 0;
    QRgb light = 0;
    QRgb rim = 0;
    QRgb pill = 0;
    bool operator==(const RowLook&) const = default;
};
RowLook cinemaRowLook(const QString& themeId);

class SeatViews : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // {text, color}
    Q_INVOKABLE QVariantMap stripWord(const QString& state, bool ready, bool hasFile) const;
    Q_INVOKABLE QColor stripRing(const QString& state, bool ready, bool hasFile) const;
    // {text, color}; text empty when no tag applies.
    Q_INVOKABLE QVariantMap versionTag(bool olderApp, bool updateNeeded) const;
    // {text, icon, color}
    Q_INVOKABLE QVariantMap chip(const QString& state, bool ready, bool hasFile,
                                 const QString& phrase) const;
    // {shown, hidden}
    Q_INVOKABLE QVariantMap rowSplit(int seats, int most) const;
    Q_INVOKABLE double rowSeatSize(int shown, double size = 34) const
    {
        return cinemaSeatSize(shown, size);
    }
    Q_INVOKABLE double hop(double a, double s) const { return seatHop(a, s); }
    Q_INVOKABLE double lean(double a) const { return seatLean(a); }
    // {scale, opacity, top}
    Q_INVOKABLE QVariantMap emojiPop(double a, double s) const;
    // {opacity, scale, sink}
    Q_INVOKABLE QVariantMap goneFade(double t, double s) const;
    Q_INVOKABLE double popcorn(double m, double s) const { return popcornTop(m, s); }
    // {size, opacity, left, bottom}
    Q_INVOKABLE QVariantMap zzz(int i, double phase) const;
    Q_INVOKABLE double seatTurn(double f) const { return lobbySeatTurn(f); }
    // {themed, wall, light, rim, pill}
    Q_INVOKABLE QVariantMap rowLook(const QString& themeId) const;
};

} // namespace ombla
