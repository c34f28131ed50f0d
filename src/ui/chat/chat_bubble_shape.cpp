#include "ui/chat/chat_bubble_shape.h"

#include "ui/colored_mesh_node.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace ombla {

namespace {

constexpr double kRadius = 18;
constexpr double kTailRadius = 5;
constexpr double kShadowDrop = 3;
constexpr double kBorder = 1;

struct Rgba
{
    float r, g, b, a;
};

constexpr Rgba rgba(quint32 argb)
{
    return {float((argb >> 16) & 0xFF) / 255.f, float((argb >> 8) & 0xFF) / 255.f,
            float(argb & 0xFF) / 255.f, float(argb >> 24) / 255.f};
}

constexpr Rgba kShadow = rgba(0x59000000);
constexpr Rgba kDark = rgba(0xEB1D1618);
constexpr Rgba kLine = rgba(0x1FFFFFFF);
constexpr Rgba kWarmFrom = rgba(0xF2C2452B);
constexpr Rgba kWarmTo = rgba(0xF2B8285F);

// A point of the outline with its outward normal.
struct Edge
{
    double x, y, nx, ny;
};

// Clockwise from the top left corner, each corner's arc in steps of at
// most about 3 px.
std::vector<Edge> outline(double w, double h, const BubbleLook& look)
{
    const double most = std::max(0.0, std::min(w, h) / 2);
    const double tail = look.pointed ? kTailRadius : kRadius;
    const double radii[4] = {std::min(kRadius, most), std::min(kRadius, most),
                             std::min(look.tailRight ? tail : kRadius, most),
                             std::min(look.tailRight ? kRadius : tail, most)};
    const double cx[4] = {radii[0], w - radii[1], w - radii[2], radii[3]};
    const double cy[4] = {radii[0], radii[1], h - radii[2], h - radii[3]};
    std::vector<Edge> out;
    for (int c = 0; c < 4; ++c) {
        const double start = std::numbers::pi * (1.0 + 0.5 * c);
        const int steps = std::clamp(int(std::ceil(radii[c] * std::numbers::pi / 2 / 3)), 1, 16);
        for (int i = 0; i <= steps; ++i) {
            const double a = start + std::numbers::pi / 2 * i / steps;
            const double nx = std::cos(a), ny = std::sin(a);
            out.push_back({cx[c] + radii[c] * nx, cy[c] + radii[c] * ny, nx, ny});
        }
    }
    return out;
}

class MeshWriter
{
public:
    MeshWriter(BubbleMesh& mesh, const std::vector<Edge>& edges) : m_mesh(mesh), m_edges(edges) {}

    // One ring of the outline moved `inset` inwards (and `dy` down), each
    // point coloured by `colour`, scaled by `strength` (0 for the outer
    // side of an antialiased edge); its first vertex.
    template <typename Colour>
    quint16 ring(double inset, double dy, float strength, Colour&& colour)
    {
        const auto first = quint16(m_mesh.vertices.size());
        for (const Edge& e : m_edges)
            vertex(e.x - inset * e.nx, e.y - inset * e.ny + dy, strength, colour);
        return first;
    }
    // Triangles between two rings of the same outline.
    void band(quint16 outer, quint16 inner)
    {
        const auto n = quint16(m_edges.size());
        for (quint16 k = 0; k < n; ++k) {
            const auto k1 = quint16((k + 1) % n);
            m_mesh.indices.insert(m_mesh.indices.end(),
                                  {quint16(outer + k), quint16(inner + k), quint16(outer + k1),
                                   quint16(outer + k1), quint16(inner + k), quint16(inner + k1)});
        }
    }
    // The inside of a ring, as a fan from the box's middle (the shape is
    // convex).
    template <typename Colour> void fill(quint16 ring, double x, double y, Colour&& colour)
    {
        const auto middle = quint16(m_mesh.vertices.size());
        vertex(x, y, 1, colour);
        const auto n = quint16(m_edges.size());
        for (quint16 k = 0; k < n; ++k)
            m_mesh.indices.insert(m_mesh.indices.end(),
                                  {middle, quint16(ring + k), quint16(ring + (k + 1) % n)});
    }

private:
    template <typename Colour> void vertex(double x, double y, float strength, Colour&& colour)
    {
        const Rgba c = colour(x, y);
        // Premultiplied, as the vertex colour material takes them.
        const float a = c.a * strength;
        QSGGeometry::ColoredPoint2D v;
        v.set(float(x), float(y), uchar(std::lround(c.r * a * 255)),
              uchar(std::lround(c.g * a * 255)), uchar(std::lround(c.b * a * 255)),
              uchar(std::lround(a * 255)));
        m_mesh.vertices.push_back(v);
    }

    BubbleMesh& m_mesh;
    const std::vector<Edge>& m_edges;
};

} // namespace

void buildBubbleMesh(BubbleMesh& mesh, double width, double height, const BubbleLook& look,
                     double pixel)
{
    mesh.vertices.clear();
    mesh.indices.clear();
    if (width <= 0 || height <= 0)
        return;
    const std::vector<Edge> edges = outline(width, height, look);
    MeshWriter out(mesh, edges);
    const double half = pixel / 2;
    const auto plain = [](Rgba c) { return [c](double, double) { return c; }; };

    // The shadow: the same shape, lower, under the fill.
    const quint16 shadowEdge = out.ring(-half, kShadowDrop, 0, plain(kShadow));
    const quint16 shadow = out.ring(half, kShadowDrop, 1, plain(kShadow));
    out.band(shadowEdge, shadow);
    out.fill(shadow, width / 2, height / 2 + kShadowDrop, plain(kShadow));

    if (look.mine) {
        // From the top left corner to the bottom right one, along the
        // diagonal.
        const double length2 = width * width + height * height;
        const auto warm = [=](double x, double y) {
            const float t = float(std::clamp((x * width + y * height) / length2, 0.0, 1.0));
            return Rgba{kWarmFrom.r + (kWarmTo.r - kWarmFrom.r) * t,
                        kWarmFrom.g + (kWarmTo.g - kWarmFrom.g) * t,
                        kWarmFrom.b + (kWarmTo.b - kWarmFrom.b) * t, kWarmFrom.a};
        };
        const quint16 edge = out.ring(-half, 0, 0, warm);
        const quint16 inside = out.ring(half, 0, 1, warm);
        out.band(edge, inside);
        out.fill(inside, width / 2, height / 2, warm);
        return;
    }
    // The border runs along the inside of the edge; the fill starts where
    // it ends.
    const quint16 edge = out.ring(-half, 0, 0, plain(kLine));
    const quint16 line = out.ring(half, 0, 1, plain(kLine));
    out.band(edge, line);
    const quint16 inside = out.ring(kBorder + half, 0, 1, plain(kDark));
    out.band(line, inside);
    out.fill(inside, width / 2, height / 2, plain(kDark));
}

namespace {

// One corner's piece of a rounded box: the box [x0, x1] x [y0, y1] with
// its corner (0 top left, clockwise) rounded at `radius`.
QPainterPath cornerPiece(double x0, double y0, double x1, double y1, int corner, double radius)
{
    const double d = 2 * radius;
    QPainterPath out;
    switch (corner) {
    case 0:
        out.moveTo(x0, y0 + radius);
        out.arcTo(QRectF(x0, y0, d, d), 180, -90);
        out.lineTo(x1, y0);
        out.lineTo(x1, y1);
        out.lineTo(x0, y1);
        break;
    case 1:
        out.moveTo(x0, y0);
        out.lineTo(x1 - radius, y0);
        out.arcTo(QRectF(x1 - d, y0, d, d), 90, -90);
        out.lineTo(x1, y1);
        out.lineTo(x0, y1);
        break;
    case 2:
        out.moveTo(x0, y0);
        out.lineTo(x1, y0);
        out.lineTo(x1, y1 - radius);
        out.arcTo(QRectF(x1 - d, y1 - d, d, d), 0, -90);
        out.lineTo(x0, y1);
        break;
    default:
        out.moveTo(x0, y0);
        out.lineTo(x1, y0);
        out.lineTo(x1, y1);
        out.lineTo(x0 + radius, y1);
        out.arcTo(QRectF(x0, y1 - d, d, d), 270, -90);
        break;
    }
    out.closeSubpath();
    return out;
}

// The box [x0, x1] x [y0, y1] with its corners rounded at `radii` (from
// the top left, clockwise), filled as the middle and the two strips of
// its rounded corners, each strip a plain middle and two corner pieces;
// the pieces meet on pixel edges, so no seam shows. Small pieces: the
// raster engine spreads a fill of more than about a hundred spans (an
// antialiased bubble's outline is several a line) over the GUI thread
// pool and waits for it, which for a shape this small costs several times
// the fill, and a busy machine wakes the pool's threads late.
// A corner piece in one colour, drawn once for each size, radius and
// colour the bubbles use (a few) and then copied: filling the outline of
// a corner costs many times copying its pixels.
QImage cornerImage(int corner, double radius, int width, int height, QRgb colour, double ratio)
{
    struct Key
    {
        int corner, width, height;
        double radius, ratio;
        QRgb colour;
        bool operator==(const Key&) const = default;
    };
    static std::vector<std::pair<Key, QImage>> made;
    const Key key{corner, width, height, radius, ratio, colour};
    for (const auto& [k, image] : made)
        if (k == key)
            return image;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(ratio);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(cornerPiece(0, 0, width / ratio, height / ratio, corner, radius),
                   QColor::fromRgba(colour));
    }
    // Odd bubbles (a few pixels wide or high) make odd corners; a thread
    // uses few, so the oldest go first.
    if (made.size() >= 64)
        made.erase(made.begin());
    made.emplace_back(key, image);
    return image;
}

void fillRounded(QPainter& painter, double x0, double y0, double x1, double y1,
                 const std::array<double, 4>& radii, const QBrush& brush, double ratio)
{
    const auto snap = [ratio](double v) { return std::round(v * ratio) / ratio; };
    const double top = std::max(radii[0], radii[1]);
    const double bottom = std::max(radii[2], radii[3]);
    const double topEnd = std::min(snap(y0 + top), y1);
    const double bottomStart = std::max(snap(y1 - bottom), topEnd);
    if (bottomStart > topEnd)
        painter.fillRect(QRectF(x0, topEnd, x1 - x0, bottomStart - topEnd), brush);
    const auto strip = [&](double ya, double yb, double size, int left, int right) {
        if (yb <= ya)
            return;
        const double xl = std::min(snap(x0 + size), x1);
        const double xr = std::max(snap(x1 - size), xl);
        if (xr > xl)
            painter.fillRect(QRectF(xl, ya, xr - xl, yb - ya), brush);
        const auto corner = [&](double xa, double xb, int which) {
            const int w = int(std::lround((xb - xa) * ratio));
            const int h = int(std::lround((yb - ya) * ratio));
            if (w <= 0 || h <= 0)
                return;
            if (brush.style() == Qt::SolidPattern)
                painter.drawImage(QPointF(xa, ya), cornerImage(which, radii[which], w, h,
                                                               brush.color().rgba(), ratio));
            else
                painter.fillPath(cornerPiece(xa, ya, xb, yb, which, radii[which]), brush);
        };
        corner(x0, xl, left);
        corner(xr, x1, right);
    };
    strip(y0, topEnd, top, 0, 1);
    strip(bottomStart, y1, bottom, 3, 2);
}

} // namespace

namespace {

// Where a painted bubble's layers stand: its box on device pixel edges,
// so each corner piece is the same picture wherever the bubble stands.
struct PaintedBubble
{
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double drop = 0, border = 0;
    std::array<double, 4> radii{};
};

PaintedBubble paintedBubble(const QRectF& box, const BubbleLook& look, double ratio)
{
    PaintedBubble b;
    const double width = box.width(), height = box.height();
    // The radii the mesh rounds its corners at.
    const double most = std::max(0.0, std::min(width, height) / 2);
    const double tail = look.pointed ? kTailRadius : kRadius;
    b.radii = {std::min(kRadius, most), std::min(kRadius, most),
               std::min(look.tailRight ? tail : kRadius, most),
               std::min(look.tailRight ? kRadius : tail, most)};
    const auto snap = [ratio](double v) { return std::round(v * ratio) / ratio; };
    b.x0 = snap(box.x());
    b.y0 = snap(box.y());
    b.x1 = snap(box.right());
    b.y1 = snap(box.bottom());
    b.drop = snap(kShadowDrop);
    b.border = std::max(1 / ratio, snap(kBorder));
    return b;
}

QBrush colourOf(Rgba c)
{
    return QBrush(QColor::fromRgbF(c.r, c.g, c.b, c.a));
}

// The layers of one colour each: the shadow, and under the others' the
// border with the dark fill over all of it but its width. The user's own
// warm fill changes along the bubble and is drawn over them.
void paintPlainLayers(QPainter& painter, const PaintedBubble& b, bool mine, double ratio)
{
    fillRounded(painter, b.x0, b.y0 + b.drop, b.x1, b.y1 + b.drop, b.radii, colourOf(kShadow),
                ratio);
    if (mine)
        return;
    fillRounded(painter, b.x0, b.y0, b.x1, b.y1, b.radii, colourOf(kLine), ratio);
    std::array<double, 4> inner{};
    for (int i = 0; i < 4; ++i)
        inner[i] = std::max(0.0, b.radii[i] - kBorder);
    fillRounded(painter, b.x0 + b.border, b.y0 + b.border, b.x1 - b.border, b.y1 - b.border, inner,
                colourOf(kDark), ratio);
}

// From the top left corner to the bottom right one, along the diagonal.
void paintWarm(QPainter& painter, const QRectF& box, const PaintedBubble& b, double ratio)
{
    QLinearGradient warm(box.topLeft(), box.bottomRight());
    warm.setColorAt(0, QColor::fromRgbF(kWarmFrom.r, kWarmFrom.g, kWarmFrom.b, kWarmFrom.a));
    warm.setColorAt(1, QColor::fromRgbF(kWarmTo.r, kWarmTo.g, kWarmTo.b, kWarmTo.a));
    fillRounded(painter, b.x0, b.y0, b.x1, b.y1, b.radii, QBrush(warm), ratio);
}

// The plain layers composed once for bubbles of one height, look and
// pixel ratio, as wide as the widest bubble a thread lays out: between
// its rounded ends every column of a bubble is the same, so a bubble of
// any narrower width is this picture's left part up to its own right end
// and then the picture's right end.
constexpr double kComposedWidth = 280;

QImage composedLayers(int pixelHeight, const BubbleLook& look, double ratio,
                      const PaintedBubble& shape)
{
    struct Key
    {
        int height;
        bool mine, tailRight, pointed;
        double ratio;
        // A bubble lower than its corners are rounded rounds them less.
        std::array<double, 4> radii;
        bool operator==(const Key&) const = default;
    };
    static std::vector<std::pair<Key, QImage>> made;
    const Key key{pixelHeight, look.mine, look.tailRight, look.pointed, ratio, shape.radii};
    for (const auto& [k, image] : made)
        if (k == key)
            return image;
    const int wide = int(std::ceil(kComposedWidth * ratio));
    QImage image(wide, pixelHeight + int(std::ceil(shape.drop * ratio)) + 1,
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(ratio);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        PaintedBubble b = shape;
        b.x0 = 0;
        b.y0 = 0;
        b.x1 = wide / ratio;
        b.y1 = pixelHeight / ratio;
        paintPlainLayers(p, b, look.mine, ratio);
    }
    // A thread's bubbles take a few heights (a line, two, three...); the
    // oldest go first.
    if (made.size() >= 32)
        made.erase(made.begin());
    made.emplace_back(key, image);
    return image;
}

} // namespace

void paintBubble(QPainter& painter, const QRectF& box, const BubbleLook& look)
{
    if (box.width() <= 0 || box.height() <= 0)
        return;
    const double ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    const PaintedBubble b = paintedBubble(box, look, ratio);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintPlainLayers(painter, b, look.mine, ratio);
    if (look.mine)
        paintWarm(painter, box, b, ratio);
    painter.restore();
}

void paintBubbleOnClear(QPainter& painter, const QRectF& box, const BubbleLook& look)
{
    if (box.width() <= 0 || box.height() <= 0)
        return;
    const double ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    const PaintedBubble b = paintedBubble(box, look, ratio);
    const int wide = int(std::lround((b.x1 - b.x0) * ratio));
    const int high = int(std::lround((b.y1 - b.y0) * ratio));
    // The columns of each rounded end, with a pixel to spare for where
    // the layers' pieces meet.
    const double rounded = *std::max_element(b.radii.begin(), b.radii.end());
    const int end = int(std::ceil(rounded * ratio)) + 1;
    const int composedWide = int(std::ceil(kComposedWidth * ratio));
    // Rounded as the composed picture is: a bubble narrower than its
    // corners are high rounds them less.
    const bool sameRadii =
        paintedBubble(QRectF(0, 0, composedWide / ratio, box.height()), look, ratio).radii ==
        b.radii;
    if (wide < 2 * end || wide > composedWide || !sameRadii) {
        paintBubble(painter, box, look);
        return;
    }
    const QImage composed = composedLayers(high, look, ratio, b);
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(b.x0, b.y0), composed,
                      QRectF(0, 0, wide - end, composed.height()));
    painter.drawImage(QPointF(b.x1 - end / ratio, b.y0), composed,
                      QRectF(composedWide - end, 0, end, composed.height()));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (look.mine) {
        painter.setRenderHint(QPainter::Antialiasing);
        paintWarm(painter, box, b, ratio);
    }
    painter.restore();
}

ChatBubbleShape::ChatBubbleShape(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void ChatBubbleShape::setLook(bool BubbleLook::*field, bool on)
{
    if (m_look.*field == on)
        return;
    m_look.*field = on;
    update();
    Q_EMIT lookChanged();
}

void ChatBubbleShape::setMine(bool on)
{
    setLook(&BubbleLook::mine, on);
}

void ChatBubbleShape::setTailRight(bool on)
{
    setLook(&BubbleLook::tailRight, on);
}

void ChatBubbleShape::setPointed(bool on)
{
    setLook(&BubbleLook::pointed, on);
}

void ChatBubbleShape::geometryChange(const QRectF& now, const QRectF& before)
{
    QQuickItem::geometryChange(now, before);
    if (now.size() != before.size())
        update();
}

QSGNode* ChatBubbleShape::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    buildBubbleMesh(m_mesh, width(), height(), m_look, 1.0 / ratio);
    return coloredMeshNode(old, m_mesh.vertices, m_mesh.indices);
}

} // namespace ombla

#include "moc_chat_bubble_shape.cpp"
