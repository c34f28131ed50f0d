/*
 * Draws the curtain, the star field and the seat, each as a painted item over a static paint
 * function that can target any painter. The setters follow one pattern: skip an unchanged value,
 * store it, emit changed and ask for a redraw, which later reaches the static function with the
 * stored members. The curtain is layered back to front, two drapes first and then the valance over
 * their tops, and starry drapes borrow the star field's painter. Theme and palette pointers point
 * into constant tables and are never null, so the paint methods use them unchecked.
 */
#include "looks/theater_painters.h"

#include "core/seeded_random.h"
#include "core/soft_layer.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace ombla {

namespace {

// Scales the colour's own alpha instead of replacing it, so a half-transparent colour at 0.5 ends
// at a quarter. The clamp keeps the product in the range setAlphaF accepts.
QColor _alpha(QRgb rgb, qreal alpha)
{
    // fromRgba keeps the alpha byte; building a QColor straight from the QRgb would make it
    // opaque.
    QColor c = QColor::fromRgba(rgb);
    c.setAlphaF(std::clamp(c.alphaF() * alpha, 0.0, 1.0));
    return c;
}

// Moves each channel the given share of its distance to 255 and leaves alpha alone. With 0.12 a
// channel of 161 becomes 161 + 94 * 0.12, rounded to 172.
QColor _towardsWhite(QRgb rgb, qreal amount)
{
    const QColor c = QColor::fromRgba(rgb);
    auto mix = [amount](int v) { return int(std::lround(v + (255 - v) * amount)); };
    return QColor(mix(c.red()), mix(c.green()), mix(c.blue()), c.alpha());
}

// The drape's inner edge, from the top to the hem: two quadratic curves
// that pull in towards the tie-back as tie grows.
void _innerEdge(QPainterPath& path, qreal x, qreal h, qreal t)
{
    // The path must already stand at (x, 0). With t = 0 every factor is 1 and the edge is a
    // straight vertical; with t = 1 the waist sits at 0.55 * x, 62 % down, and the hem is back at
    // x.
    path.quadTo((1 - 0.1 * t) * x, 0.35 * h, (1 - 0.45 * t) * x, 0.62 * h);
    path.quadTo((1 - 0.05 * t) * x, 0.82 * h, x, h);
}

// Paints one drape, x wide at the top and the hem, in the coordinates of the left side. The layers
// go from cloth to shading, stars, edge shadow, tie-back and hem band, so the order matters.
void _drape(QPainter& p, QSizeF size, const TheaterTheme& theme, bool left, qreal x, qreal t)
{
    const qreal W = size.width(), H = size.height();
    p.save();
    // Mirrors the painter for the right drape: a point at u lands at W - u, and everything below
    // needs no second set of coordinates.
    if (!left) {
        p.translate(W, 0);
        p.scale(-1, 1);
    }
    QPainterPath outline;
    outline.moveTo(0, 0);
    outline.lineTo(x, 0);
    _innerEdge(outline, x, H, t);
    outline.lineTo(0, H);
    outline.closeSubpath();

    // Folds: a gradient across that repeats every v pixels.
    const qreal v = std::max(0.028 * W, 26.0);
    // The first and last stops are the same dark colour, so the repeats join without a seam. A
    // fold is 28 wide at W = 1000 and stays at 26 below about W = 929.
    QLinearGradient folds(0, 0, v, 0);
    folds.setSpread(QGradient::RepeatSpread);
    folds.setColorAt(0, QColor::fromRgba(theme.drapeDark));
    folds.setColorAt(0.3, QColor::fromRgba(theme.drapeLight));
    folds.setColorAt(0.5, _towardsWhite(theme.drapeLight, 0.12));
    folds.setColorAt(0.7, QColor::fromRgba(theme.drapeLight));
    folds.setColorAt(1, QColor::fromRgba(theme.drapeDark));
    p.fillPath(outline, folds);

    // Black over the whole drape, darkest at the hem, fading to nothing halfway down and returning
    // more weakly at the top.
    QLinearGradient shade(0, 0, 0, H);
    shade.setColorAt(0, QColor(0, 0, 0, 64));
    shade.setColorAt(0.5, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor(0, 0, 0, 115));
    p.fillPath(outline, shade);

    if (theme.stars) {
        // The clip keeps the stars on the cloth and has to be undone before the edge shadow, which
        // spills past the outline. Different seeds keep the right drape from being a mirror image
        // of the left.
        p.save();
        p.setClipPath(outline);
        StarsPainter::paint(p, size, left ? 3 : 5, 0.5);
        p.restore();
    }

    QPainterPath edge;
    edge.moveTo(x, 0);
    _innerEdge(edge, x, H, t);
    // The stroke is 14 wide, so it reaches 7 to each side of the edge; the area is widened by the
    // same 7.
    paintBlurred(p, edge.boundingRect().adjusted(-7, -7, 7, 7), 10,
                 [&edge](QPainter& q) { q.strokePath(edge, QPen(QColor(0, 0, 0, 89), 14)); });

    if (CurtainPainter::hasTieBack(x, t)) {
        // d and e repeat the waist point of _innerEdge and must change together with it. For x =
        // 400 and t = 1 the band ends at 220. The trim's alpha follows t, so the band fades in as
        // the drape is tied.
        const qreal d = (1 - 0.45 * t) * x, e = 0.62 * H;
        const QColor trim = _alpha(theme.trim, t);
        p.setPen(Qt::NoPen);
        p.setBrush(trim);
        p.drawRoundedRect(QRectF(0, e - 5, d, 10), 5, 5);
        p.drawEllipse(QPointF(d - 4, e), 9, 9);
    }

    p.fillRect(QRectF(0, H - 8, x, 8), _alpha(theme.trim, 0.8));
    p.restore();
}

// Appends n arcs from right to left, so the path must already stand at (w, 0.7 * h). The control
// points lie at 1.3 * h, but a quadratic curve only gets halfway there: each arc's lowest point is
// at exactly h.
void _scallops(QPainterPath& path, qreal w, qreal h, int n)
{
    const qreal g = w / n;
    for (int k = n - 1; k >= 0; --k)
        path.quadTo(k * g + g / 2, 1.3 * h, k * g, 0.7 * h);
}

// Paints the valance across the full width, moved up by shift. Outline and trim edge both use
// _scallops with the same n, which keeps the trim on the cloth's border.
void _valance(QPainter& p, QSizeF size, const TheaterTheme& theme, qreal h, qreal shift)
{
    const qreal W = size.width();
    const int n = CurtainPainter::scallopCount(W);
    p.save();
    p.translate(0, -shift);

    QPainterPath outline;
    outline.moveTo(0, 0);
    outline.lineTo(W, 0);
    outline.lineTo(W, 0.7 * h);
    _scallops(outline, W, h, n);
    outline.closeSubpath();

    // The shadow of an opaque valance lifted 8 above the drapes.
    paintBlurred(p, outline.boundingRect().translated(0, 4), 4, [&outline](QPainter& q) {
        q.fillPath(outline.translated(0, 4), QColor(0, 0, 0, 130));
    });

    // The gradient runs on to 1.3 * h while the cloth ends at h, so the lowest points reach about
    // 77 % of the way to the light colour.
    QLinearGradient fill(0, 0, 0, 1.3 * h);
    fill.setColorAt(0, QColor::fromRgba(theme.drapeDark));
    fill.setColorAt(1, QColor::fromRgba(theme.drapeLight));
    p.fillPath(outline, fill);

    QPainterPath edge;
    edge.moveTo(W, 0.7 * h);
    _scallops(edge, W, h, n);
    p.strokePath(edge, QPen(QColor::fromRgba(theme.trim), 4));

    p.fillRect(QRectF(0, 0.18 * h, W, 3), _alpha(theme.trim, 0.7));

    if (theme.bulbs) {
        const int m = CurtainPainter::bulbCount(W);
        // Centres each bulb in its own share of the width: W = 460 gives 10 bulbs, from 23 to 437.
        // With m = 0 neither loop calls this, so nothing is divided by zero.
        auto at = [&](int i) { return QPointF((i + 0.5) * W / m, 0.42 * h); };
        if (m > 0) {
            paintBlurred(p, QRectF(0, 0.42 * h - 9, W, 18), 6, [&](QPainter& q) {
                q.setPen(Qt::NoPen);
                q.setBrush(_alpha(theme.trim, 0.35));
                for (int i = 0; i < m; ++i)
                    q.drawEllipse(at(i), 9, 9);
            });
        }
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(0xFFFFF4E0));
        for (int i = 0; i < m; ++i)
            p.drawEllipse(at(i), 4, 4);
    }
    p.restore();
}

// Allows different radii for the top and bottom corners, each corner a quadratic curve with the
// rectangle's corner as control point. The two radii along a side must fit its length; the seat's
// back is 0.68 * W wide and its top corners take 0.56 * W.
QPainterPath _roundedRect(QRectF r, qreal top, qreal bottom)
{
    QPainterPath path;
    path.moveTo(r.left() + top, r.top());
    path.lineTo(r.right() - top, r.top());
    path.quadTo(r.right(), r.top(), r.right(), r.top() + top);
    path.lineTo(r.right(), r.bottom() - bottom);
    path.quadTo(r.right(), r.bottom(), r.right() - bottom, r.bottom());
    path.lineTo(r.left() + bottom, r.bottom());
    path.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - bottom);
    path.lineTo(r.left(), r.top() + top);
    path.quadTo(r.left(), r.top(), r.left() + top, r.top());
    path.closeSubpath();
    return path;
}

// Takes four edges, where QRectF's own four numbers would be a position and a size.
QRectF _ltrb(qreal l, qreal t, qreal r, qreal b)
{
    return QRectF(QPointF(l, t), QPointF(r, b));
}

} // namespace

// ---- curtain -----------------------------------------------------------------

CurtainPainter::CurtainPainter(QQuickItem* parent)
    : QQuickPaintedItem(parent), m_theme(&theaterThemes().front())
{
    setAntialiasing(true);
}

// About one scallop per 140 pixels: 1920 gives 14. The minimum of 6 also keeps _scallops from
// dividing by zero.
int CurtainPainter::scallopCount(qreal width)
{
    return std::max(6, int(std::lround(width / 140)));
}

// One bulb per full 46 pixels, so 1920 gives 41 and anything narrower than 46 gives none.
int CurtainPainter::bulbCount(qreal width)
{
    return std::max(0, int(std::floor(width / 46)));
}

void CurtainPainter::paint(QPainter& p, QSizeF size, const TheaterTheme& theme, qreal closed,
                           qreal lift, qreal tie)
{
    const qreal W = size.width(), H = size.height();
    p.setRenderHint(QPainter::Antialiasing);
    // Width of one drape: at closed = 1 both reach the middle and meet. At half a pixel or less
    // they are skipped.
    const qreal x = W / 2 * closed;
    if (x > 0.5) {
        _drape(p, size, theme, true, x, tie);
        _drape(p, size, theme, false, x, tie);
    }
    // Drawn last to cover the drapes' top edge. The scallops hang down to 0.1 * H, so a lift of 1
    // raises their lowest point to 0.02 * H above the item.
    _valance(p, size, theme, 0.1 * H, 0.12 * H * lift);
}

void CurtainPainter::paint(QPainter* painter)
{
    paint(*painter, size(), *m_theme, m_closed, m_lift, m_tie);
}

void CurtainPainter::setThemeId(const QString& id)
{
    if (id == m_themeId)
        return;
    m_themeId = id;
    const TheaterTheme* theme = theaterTheme(id);
    // The id is stored as given even when it is unknown; only the pointer falls back, so paint
    // always has a theme.
    m_theme = theme ? theme : &theaterThemes().front();
    Q_EMIT changed();
    update();
}

void CurtainPainter::setClosed(qreal v)
{
    if (!drawingInputDiffers(v, m_closed))
        return;
    m_closed = v;
    Q_EMIT changed();
    update();
}

void CurtainPainter::setLift(qreal v)
{
    if (!drawingInputDiffers(v, m_lift))
        return;
    m_lift = v;
    Q_EMIT changed();
    update();
}

void CurtainPainter::setTie(qreal v)
{
    if (!drawingInputDiffers(v, m_tie))
        return;
    m_tie = v;
    Q_EMIT changed();
    update();
}

// ---- stars -------------------------------------------------------------------

StarsPainter::StarsPainter(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

int StarsPainter::starCount(QSizeF size, qreal density)
{
    const qreal n = size.width() * size.height() / 9000 * density;
    // Written as a negated test so that NaN is caught along with zero and negative sizes or
    // densities. An area of 900 by 500 at density 1 gives 50 stars.
    if (!(n > 0))
        return 0;
    // The cap is applied before the cast, because converting a value too large for int is
    // undefined.
    return int(std::min<qreal>(n, kMaxStars));
}

// The same seed, size and density always give the same picture, since the generator starts afresh
// on each call.
void StarsPainter::paint(QPainter& p, QSizeF size, int seed, qreal density)
{
    // Widened through the signed type, so a negative seed is sign-extended: -1 becomes the largest
    // 64-bit value.
    SeededRandom random{static_cast<std::uint64_t>(static_cast<std::int64_t>(seed))};
    const int count = starCount(size, density);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        // Every star takes four draws in this order, each in its own statement. Moving, merging or
        // skipping one changes all the stars after it.
        const qreal x = random.nextDouble() * size.width();
        const qreal y = random.nextDouble() * size.height();
        const qreal star = random.nextDouble();
        const qreal alpha = random.nextDouble();
        // Opacity goes from 0.25 for a draw of 0 to 0.75 for a draw of 1.
        p.setBrush(QColor::fromRgbF(1, 1, 1, 0.25 + 0.5 * alpha));
        const qreal r = star < 0.08 ? 1.6 : 0.8;
        p.drawEllipse(QPointF(x, y), r, r);
    }
    p.restore();
}

void StarsPainter::paint(QPainter* painter)
{
    paint(*painter, size(), m_seed, m_density);
}

void StarsPainter::setSeed(int seed)
{
    if (seed == m_seed)
        return;
    m_seed = seed;
    Q_EMIT changed();
    update();
}

void StarsPainter::setDensity(qreal density)
{
    if (!drawingInputDiffers(density, m_density))
        return;
    m_density = density;
    Q_EMIT changed();
    update();
}

// ---- plush seat --------------------------------------------------------------

PlushSeatPainter::PlushSeatPainter(QQuickItem* parent)
    : QQuickPaintedItem(parent), m_palette(&defaultSeatPalette())
{
    setAntialiasing(true);
}

// Paints from back to front: glow, backrest, stitching, cushion, arms. Measures are shares of W
// and H, so the seat stretches with its item.
void PlushSeatPainter::paint(QPainter& p, QSizeF size, const SeatPalette& palette, qreal glow)
{
    const qreal W = size.width(), H = size.height();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    if (glow > 0) {
        const QRectF area = _ltrb(0.1 * W, 0.05 * H, 0.9 * W, H);
        paintBlurred(p, area, 12, [&](QPainter& q) {
            q.setPen(Qt::NoPen);
            q.setBrush(_alpha(palette.glow, glow * 0.35));
            q.drawRoundedRect(area, 0.2 * W, 0.2 * W);
        });
    }
    const QRectF back = _ltrb(0.16 * W, 0.08 * H, 0.84 * W, 0.78 * H);
    QLinearGradient fill(back.topLeft(), back.bottomLeft());
    fill.setColorAt(0, QColor::fromRgba(palette.backTop));
    fill.setColorAt(1, QColor::fromRgba(palette.backBottom));
    p.fillPath(_roundedRect(back, 0.28 * W, 0.06 * W), fill);

    // The pen is on for the two seams only; left on, it would outline the cushion and the arms.
    // The seams end at 0.72 * H, under the cushion that starts at 0.7 * H.
    p.setPen(QPen(QColor::fromRgba(palette.stitch), 1.2));
    p.drawLine(QPointF(0.38 * W, 0.2 * H), QPointF(0.38 * W, 0.72 * H));
    p.drawLine(QPointF(0.62 * W, 0.2 * H), QPointF(0.62 * W, 0.72 * H));
    p.setPen(Qt::NoPen);

    p.setBrush(QColor::fromRgba(palette.cushion));
    p.drawRoundedRect(_ltrb(0.12 * W, 0.7 * H, 0.88 * W, 0.92 * H), 0.08 * W, 0.08 * W);
    p.setBrush(QColor::fromRgba(palette.arm));
    p.drawRoundedRect(_ltrb(0, 0.55 * H, 0.16 * W, H), 0.06 * W, 0.06 * W);
    p.drawRoundedRect(_ltrb(0.84 * W, 0.55 * H, W, H), 0.06 * W, 0.06 * W);
    p.restore();
}

void PlushSeatPainter::paint(QPainter* painter)
{
    paint(*painter, size(), *m_palette, m_glow);
}

void PlushSeatPainter::setGlow(qreal glow)
{
    if (!drawingInputDiffers(glow, m_glow))
        return;
    m_glow = glow;
    Q_EMIT changed();
    update();
}

void PlushSeatPainter::setThemeId(const QString& id)
{
    if (id == m_themeId)
        return;
    m_themeId = id;
    const TheaterTheme* theme = theaterTheme(id);
    m_palette = theme ? &theme->seats : &defaultSeatPalette();
    Q_EMIT changed();
    update();
}

} // namespace ombla

#include "moc_theater_painters.cpp"
