#pragma once

#include <QColor>
#include <QObject>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <array>

class QPainter;

namespace ombla {

// The twelve colours of the look in force: 0 to 6 the neutral shades of the
// theme, 7 to 11 the accent shades (7 is the main accent). There is one
// process-wide current palette; it is replaced as a whole, never slot by
// slot, so every reader sees one look at a time.
struct LookPalette
{
    static constexpr int kSlots = 12;
    std::array<QRgb, kSlots> colours{};

    QColor color(int slot) const;
    bool operator==(const LookPalette&) const = default;

    // The classic theme with the amber accent: the palette before any look
    // is applied.
    static LookPalette initial();
    static const LookPalette& current();
    static void setCurrent(const LookPalette& palette);
    // Bumped on every replacement, so views can re-read their colours.
    static int generation();
};

// A colour bound to a palette slot, read from the current palette at each
// use. Slots outside 0 to 10 read slot 11.
class LookColor
{
public:
    constexpr explicit LookColor(int slot) : m_slot(slot) {}
    int slot() const { return m_slot; }
    int a() const { return _c().alpha(); }
    int r() const { return _c().red(); }
    int g() const { return _c().green(); }
    int b() const { return _c().blue(); }
    QColor::Spec colorSpace() const { return _c().spec(); }
    QColor color() const { return _c(); }
    operator QColor() const { return _c(); }

private:
    QColor _c() const;
    int m_slot;
};

// The app's one dark theme: colour roles and the fixed settings of the
// standard controls. Slot colours are read when the theme is built.
struct ThemeData
{
    Q_GADGET
    Q_PROPERTY(QColor primary MEMBER primary)
    Q_PROPERTY(QColor onPrimary MEMBER onPrimary)
    Q_PROPERTY(QColor secondary MEMBER secondary)
    Q_PROPERTY(QColor onSecondary MEMBER onSecondary)
    Q_PROPERTY(QColor tertiary MEMBER tertiary)
    Q_PROPERTY(QColor error MEMBER error)
    Q_PROPERTY(QColor onError MEMBER onError)
    Q_PROPERTY(QColor surface MEMBER surface)
    Q_PROPERTY(QColor onSurface MEMBER onSurface)
    Q_PROPERTY(QColor background MEMBER background)
    Q_PROPERTY(QColor onBackground MEMBER onBackground)
    Q_PROPERTY(QColor page MEMBER page)
    Q_PROPERTY(QColor text MEMBER text)
    Q_PROPERTY(QColor divider MEMBER divider)
    Q_PROPERTY(QColor dialog MEMBER dialog)
    Q_PROPERTY(QColor snackBar MEMBER snackBar)
    Q_PROPERTY(QColor tooltip MEMBER tooltip)
    Q_PROPERTY(int tooltipRadius MEMBER tooltipRadius)
    Q_PROPERTY(int tooltipFontSize MEMBER tooltipFontSize)
    Q_PROPERTY(int tooltipDelayMs MEMBER tooltipDelayMs)
    Q_PROPERTY(QColor menu MEMBER menu)
    Q_PROPERTY(QColor menuBorder MEMBER menuBorder)
    Q_PROPERTY(int menuRadius MEMBER menuRadius)
    Q_PROPERTY(int menuFontSize MEMBER menuFontSize)
    Q_PROPERTY(QColor fieldFill MEMBER fieldFill)
    Q_PROPERTY(int fieldPadding MEMBER fieldPadding)
    Q_PROPERTY(int fieldRadius MEMBER fieldRadius)
    Q_PROPERTY(QColor fieldFocusBorder MEMBER fieldFocusBorder)
    Q_PROPERTY(QColor fieldLabel MEMBER fieldLabel)
    Q_PROPERTY(QColor fieldHint MEMBER fieldHint)
    Q_PROPERTY(QColor progress MEMBER progress)
    Q_PROPERTY(QColor progressTrack MEMBER progressTrack)
    Q_PROPERTY(QColor sliderActive MEMBER sliderActive)
    Q_PROPERTY(QColor sliderInactive MEMBER sliderInactive)
    Q_PROPERTY(QColor switchThumbOn MEMBER switchThumbOn)
    Q_PROPERTY(QColor switchThumbOff MEMBER switchThumbOff)
    Q_PROPERTY(QColor switchTrackOn MEMBER switchTrackOn)
    Q_PROPERTY(QColor switchTrackOff MEMBER switchTrackOff)
    Q_PROPERTY(int scrollBarThickness MEMBER scrollBarThickness)
    Q_PROPERTY(QColor scrollBarThumb MEMBER scrollBarThumb)
    Q_PROPERTY(QString fontFamily MEMBER fontFamily)
    Q_PROPERTY(QStringList fallbackFonts MEMBER fallbackFonts)
public:
    QColor primary, onPrimary, secondary, onSecondary, tertiary, error, onError;
    QColor surface, onSurface, background, onBackground;
    QColor page, text, divider, dialog, snackBar;
    QColor tooltip;
    int tooltipRadius = 0, tooltipFontSize = 0, tooltipDelayMs = 0;
    QColor menu, menuBorder;
    int menuRadius = 0, menuFontSize = 0;
    QColor fieldFill;
    int fieldPadding = 0, fieldRadius = 0;
    QColor fieldFocusBorder, fieldLabel, fieldHint;
    QColor progress, progressTrack, sliderActive, sliderInactive;
    QColor switchThumbOn, switchThumbOff, switchTrackOn, switchTrackOff;
    int scrollBarThickness = 0;
    QColor scrollBarThumb;
    QString fontFamily;
    QStringList fallbackFonts;
    bool operator==(const ThemeData&) const = default;
};

// A fresh theme from the current palette.
ThemeData buildTheme();

// Makes the theme's font family, with its emoji fallbacks, the app's font.
void applyThemeFont();

// The horizontal page margin for a window of the given width.
double pageGutter(double width);

// Draws the product mark filling a box whose width is 44/28 of its height.
// The mark's colours are fixed; they do not follow the look.
void paintMark(QPainter& painter, const QSizeF& box);

// The theme for views: the palette slots and the theme values, re-read
// after every palette replacement.
class ThemeBridge : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
    Q_PROPERTY(ombla::ThemeData data READ data NOTIFY paletteChanged)
    Q_PROPERTY(QColor background READ background NOTIFY paletteChanged)
    Q_PROPERTY(QColor surface READ surface NOTIFY paletteChanged)
    Q_PROPERTY(QColor surfaceHigh READ surfaceHigh NOTIFY paletteChanged)
    Q_PROPERTY(QColor surfaceHigher READ surfaceHigher NOTIFY paletteChanged)
    Q_PROPERTY(QColor card READ card NOTIFY paletteChanged)
    Q_PROPERTY(QColor cardLine READ cardLine NOTIFY paletteChanged)
    Q_PROPERTY(QColor divider READ divider NOTIFY paletteChanged)
    Q_PROPERTY(QColor accent READ accent NOTIFY paletteChanged)
public:
    explicit ThemeBridge(QObject* parent = nullptr);
    ThemeData data() const { return buildTheme(); }
    QColor background() const { return LookColor(0); }
    QColor surface() const { return LookColor(1); }
    QColor surfaceHigh() const { return LookColor(2); }
    QColor surfaceHigher() const { return LookColor(3); }
    QColor card() const { return LookColor(4); }
    QColor cardLine() const { return LookColor(5); }
    QColor divider() const { return LookColor(6); }
    QColor accent() const { return LookColor(7); }
    Q_INVOKABLE QColor slot(int slot) const { return LookColor(slot); }
    Q_INVOKABLE double pageGutter(double width) const { return ombla::pageGutter(width); }

    // Every bridge hears every palette replacement.
    static void announcePaletteChange();

Q_SIGNALS:
    void paletteChanged();
};

// The mark as a view item; the mark control of the kit sizes it.
class MarkPainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
public:
    explicit MarkPainter(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
};

} // namespace ombla
