/*
 * One process-wide palette feeds the theme values and the views. A replacement stores the palette,
 * bumps the counter and then signals the live bridges, whose getters read the new colours through
 * LookColor. ThemeData holds plain colours copied when it is built, so an instance kept across a
 * replacement still shows the old look until buildTheme runs again.
 */
#include "core/theme.h"

#include <QFont>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <vector>

namespace ombla {

namespace {

LookPalette& _current()
{
    static LookPalette palette = LookPalette::initial();
    return palette;
}

int& _generation()
{
    static int generation = 0;
    return generation;
}

// The entries turn null when a bridge is destroyed, so bridges need not unregister.
std::vector<QPointer<ThemeBridge>>& _bridges()
{
    static std::vector<QPointer<ThemeBridge>> bridges;
    return bridges;
}

// fromRgba keeps the alpha byte; the QColor constructor taking a QRgb would make every colour
// opaque.
QColor _argb(QRgb value)
{
    return QColor::fromRgba(value);
}

} // namespace

// Out-of-range slots go to the nearest end: -1 reads slot 0 and 20 reads slot 11.
QColor LookPalette::color(int slot) const
{
    return _argb(colours[static_cast<std::size_t>(std::clamp(slot, 0, kSlots - 1))]);
}

LookPalette LookPalette::initial()
{
    return LookPalette{{0xFF0B0809, 0xFF161012, 0xFF221A1C, 0xFF2E2427, 0xFF1C1618, 0xFF262022,
                        0xFF42383A, 0xFFFFB53D, 0xFFE89A1F, 0xFFFFD08A, 0xFFFF8A3A, 0xFFFF5A36}};
}

// The reference is to the stored palette itself and shows later replacements; copy it to keep a
// look.
const LookPalette& LookPalette::current()
{
    return _current();
}

// Store and counter come before the signal, so handlers already see the new state. An equal
// palette is announced too.
void LookPalette::setCurrent(const LookPalette& palette)
{
    _current() = palette;
    ++_generation();
    ThemeBridge::announcePaletteChange();
}

int LookPalette::generation()
{
    return _generation();
}

QColor LookColor::_c() const
{
    // Unlike LookPalette::color, a negative slot lands on 11 here, not on 0.
    const int slot = (m_slot >= 0 && m_slot <= 10) ? m_slot : 11;
    return LookPalette::current().color(slot);
}

ThemeData buildTheme()
{
    ThemeData t;
    const QColor white = Qt::white;
    t.primary = LookColor(7);
    t.onPrimary = _argb(0xFF0B0809);
    t.secondary = _argb(0xFFFF5A36);
    t.onSecondary = _argb(0xFF0B0809);
    t.tertiary = _argb(0xFFFF4F9A);
    t.error = _argb(0xFFFF5A5F);
    t.onError = _argb(0xFF0B0809);
    t.surface = LookColor(1);
    t.onSurface = white;
    t.background = _argb(0xFF121212);
    t.onBackground = white;
    t.page = LookColor(0);
    t.text = white;
    t.divider = LookColor(6);
    t.dialog = LookColor(1);
    t.snackBar = LookColor(3);
    t.tooltip = _argb(0xEE2E2427);
    t.tooltipRadius = 4;
    t.tooltipFontSize = 12;
    t.tooltipDelayMs = 500;
    t.menu = _argb(0xF0161012);
    // The top byte is alpha: 0x33 is 51 of 255, a 20 percent white.
    t.menuBorder = _argb(0x33FFFFFF);
    t.menuRadius = 4;
    t.menuFontSize = 14;
    t.fieldFill = _argb(0xFF2A2124);
    t.fieldPadding = 16;
    t.fieldRadius = 4;
    t.fieldFocusBorder = LookColor(7);
    t.fieldLabel = _argb(0xFFB8AFAA);
    t.fieldHint = _argb(0xFF857B77);
    t.progress = LookColor(7);
    t.progressTrack = _argb(0x55FFFFFF);
    t.sliderActive = LookColor(7);
    t.sliderInactive = _argb(0x55FFFFFF);
    t.switchThumbOn = _argb(0xFF0B0809);
    t.switchThumbOff = _argb(0xFF9E9E9E);
    t.switchTrackOn = LookColor(7);
    t.switchTrackOff = _argb(0xFF3A3033);
    t.scrollBarThickness = 6;
    t.scrollBarThumb = _argb(0x66FFFFFF);
    t.fontFamily = QStringLiteral("Roboto");
    t.fallbackFonts = {QStringLiteral("Segoe UI Emoji"), QStringLiteral("Apple Color Emoji"),
                       QStringLiteral("Noto Color Emoji")};
    return t;
}

void applyThemeFont()
{
    const ThemeData theme = buildTheme();
    // Starting from the current font keeps its size and weight; just the families change.
    QFont font = QGuiApplication::font();
    font.setFamilies(QStringList{theme.fontFamily} + theme.fallbackFonts);
    QGuiApplication::setFont(font);
}

double pageGutter(double width)
{
    if (width < 600)
        return 16;
    // Four percent of the width within limits: 600 gives 24, 1000 gives 40, and 1600 or more gives
    // 64.
    return std::clamp(width * 0.04, 24.0, 64.0);
}

void paintMark(QPainter& painter, const QSizeF& box)
{
    if (box.height() <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The design is 28 units high, so a box 56 high draws at scale 2 and 88 wide. The box's own
    // width is not read.
    const double s = box.height() / 28.0;
    painter.scale(s, s);
    // The design's area from (10, 18) to (54, 46) fills the box.
    painter.translate(-10, -18);
    painter.setPen(Qt::NoPen);

    QPainterPath left;
    left.addEllipse(QPointF(24, 32), 14, 14);
    QPainterPath right;
    right.addEllipse(QPointF(40, 32), 14, 14);

    QLinearGradient warm(QPointF(10, 18), QPointF(38, 46));
    warm.setColorAt(0, _argb(0xFFFFB53D));
    warm.setColorAt(1, _argb(0xFFFF5A36));
    painter.fillPath(left, warm);

    QLinearGradient hot(QPointF(26, 18), QPointF(54, 46));
    hot.setColorAt(0, _argb(0xFFFF5A36));
    hot.setColorAt(1, _argb(0xFFFF4F9A));
    painter.fillPath(right, hot);

    // The circles overlap between x 26 and 38; this fill must follow both of them to cover the
    // second one's colour there.
    painter.fillPath(left.intersected(right), _argb(0xFFFFF3E8));

    QPainterPath play;
    play.moveTo(29.6, 27.2);
    play.lineTo(29.6, 36.8);
    play.lineTo(37.55, 32);
    play.closeSubpath();
    const QColor red = _argb(0xFFFF5A36);
    painter.fillPath(play, red);
    // The rounded stroke softens the triangle's corners.
    QPen pen(red, 1.2);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.strokePath(play, pen);
    painter.restore();
}

ThemeBridge::ThemeBridge(QObject* parent) : QObject(parent)
{
    auto& bridges = _bridges();
    // Dropping dead entries on each construction keeps the list from growing as bridges come and
    // go.
    std::erase_if(bridges, [](const QPointer<ThemeBridge>& b) { return b.isNull(); });
    bridges.emplace_back(this);
}

void ThemeBridge::announcePaletteChange()
{
    // Iterates over a copy, because a handler that creates a bridge changes the shared list. The
    // copied pointers still turn null if a handler deletes a bridge, hence the check for each one.
    const auto bridges = _bridges();
    for (const auto& b : bridges) {
        if (b)
            Q_EMIT b->paletteChanged();
    }
}

MarkPainter::MarkPainter(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void MarkPainter::paint(QPainter* painter)
{
    paintMark(*painter, size());
}

} // namespace ombla

#include "moc_theme.cpp"
