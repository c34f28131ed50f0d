#include "ui/tonight/tonight_reel_painters.h"

#include "ui/colored_mesh_node.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGDynamicTexture>
#include <QSGGeometryNode>
#include <QSGSimpleTextureNode>

#include <algorithm>
#include <cmath>

namespace ombla {

namespace {

bool running(qreal t)
{
    return t > 0.0 && t < 1.0;
}

QPainterPath heart(qreal size)
{
    const qreal x = 1.3 * size / 2.0;
    QPainterPath path(QPointF(0, 0.9 * x));
    path.cubicTo(QPointF(-1.4 * x, -0.1 * x), QPointF(-0.6 * x, -1.2 * x), QPointF(0, -0.45 * x));
    path.cubicTo(QPointF(0.6 * x, -1.2 * x), QPointF(1.4 * x, -0.1 * x), QPointF(0, 0.9 * x));
    path.closeSubpath();
    return path;
}

} // namespace

bool ReelBurst::operator==(const ReelBurst& other) const
{
    if (particles.size() != other.particles.size())
        return false;
    for (size_t i = 0; i < particles.size(); ++i) {
        const ReelParticle& a = particles[i];
        const ReelParticle& b = other.particles[i];
        if (a.angle != b.angle || a.speed != b.speed || a.spin != b.spin || a.size != b.size ||
            a.colour != b.colour || a.heart != b.heart || a.delay != b.delay)
            return false;
    }
    return true;
}

// ---- the pointer -------------------------------------------------------------------------

TonightReelPointer::TonightReelPointer(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitWidth(kWidth + 2 * kMargin);
    setImplicitHeight(kHeight + 2 * kMargin);
}

void TonightReelPointer::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
    Q_EMIT colorChanged();
}

void TonightReelPointer::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    // The triangle's top edge lies at the item's top margin, centred.
    const qreal left = (width() - kWidth) / 2.0;
    const qreal top = kMargin;
    const auto triangle = [&](qreal dx, qreal dy, qreal grow) {
        QPainterPath path;
        path.moveTo(left - grow + dx, top - grow + dy);
        path.lineTo(left + kWidth + grow + dx, top - grow + dy);
        path.lineTo(left + kWidth / 2.0 + dx, top + kHeight + grow + dy);
        path.closeSubpath();
        return path;
    };
    // A shadow of a small elevation: a few faint, wider layers below.
    for (int i = 3; i >= 1; --i) {
        painter->setBrush(QColor(0, 0, 0, 40));
        painter->drawPath(triangle(0, 2.0 + i * 0.6, i * 1.2));
    }
    painter->setBrush(m_color);
    painter->drawPath(triangle(0, 0, 0));
    // paint() runs on the render thread where the scene graph has one: a
    // signal sent from here would be handed to QML on the wrong thread and
    // delivered later, perhaps to a deleted item. The count goes to the
    // item's own thread by an event that is dropped with the item.
    QMetaObject::invokeMethod(
        this,
        [this, paints = ++m_painting] {
            m_paints = paints;
            Q_EMIT painted();
        },
        Qt::QueuedConnection);
}

// ---- the confetti ------------------------------------------------------------------------

ConfettiOutline confettiOutline(const ReelParticle& p)
{
    QPainterPath path;
    if (p.heart)
        path = heart(p.size);
    else
        path.addRoundedRect(QRectF(-p.size / 2.0, -0.225 * p.size, p.size, 0.45 * p.size), 1.5,
                            1.5);
    const QPolygonF flat = path.toFillPolygon();
    ConfettiOutline out;
    for (const QPointF& at : flat)
        if (out.points.empty() || QLineF(out.points.back(), at).length() > 1e-3)
            out.points.push_back(at);
    while (out.points.size() > 1 && QLineF(out.points.back(), out.points.front()).length() <= 1e-3)
        out.points.pop_back();
    // Clockwise on the screen (y runs down): a positive shoelace sum, and
    // each edge's outward normal is (dy, -dx).
    double area = 0;
    for (size_t i = 0; i < out.points.size(); ++i) {
        const QPointF& a = out.points[i];
        const QPointF& b = out.points[(i + 1) % out.points.size()];
        area += a.x() * b.y() - b.x() * a.y();
    }
    if (area < 0)
        std::reverse(out.points.begin(), out.points.end());
    // Each point's normal halves the turn between its two edges' normals.
    const size_t n = out.points.size();
    out.normals.resize(n);
    const auto edgeNormal = [&](size_t from) {
        const QPointF d = out.points[(from + 1) % n] - out.points[from];
        const double length = std::hypot(d.x(), d.y());
        return length > 0 ? QPointF(d.y() / length, -d.x() / length) : QPointF();
    };
    for (size_t i = 0; i < n; ++i) {
        const QPointF both = edgeNormal((i + n - 1) % n) + edgeNormal(i);
        const double length = std::hypot(both.x(), both.y());
        out.normals[i] = length > 1e-6 ? both / length : edgeNormal(i);
    }
    return out;
}

ConfettiColours confettiColours(const QColor& accent)
{
    return {accent, QColor(0xFF, 0xB3, 0xC1), QColor(0xF5, 0xC5, 0x18), QColor(Qt::white),
            QColor(0xFF, 0x6F, 0x91)};
}

void buildConfettiMesh(ConfettiMesh& out, const std::vector<ReelParticle>& particles,
                       const std::vector<ConfettiOutline>& outlines, double t, double posterHeight,
                       QPointF centre, const ConfettiColours& colours, double rim)
{
    out.vertices.clear();
    out.indices.clear();
    out.pieces = 0;
    const size_t count = std::min(particles.size(), outlines.size());
    for (size_t k = 0; k < count; ++k) {
        const ReelParticle& p = particles[k];
        const ConfettiOutline& outline = outlines[k];
        const ReelParticlePlace at = reelParticlePlace(p, t, posterHeight);
        const size_t n = outline.points.size();
        if (!at.shown || at.alpha <= 0.0 || n < 3)
            continue;
        // Indices are 16 bits wide.
        if (out.vertices.size() + 1 + 2 * n > 0xFFFF)
            break;
        ++out.pieces;
        const QColor c = colours[size_t(std::clamp(p.colour, 0, 4))];
        const double a = c.alphaF() * at.alpha;
        const auto channel = [a](double v) { return uchar(std::lround(255.0 * v * a)); };
        const uchar r = channel(c.redF()), g = channel(c.greenF()), b = channel(c.blueF()),
                    alpha = uchar(std::lround(255.0 * a));
        const double cosT = std::cos(at.turn), sinT = std::sin(at.turn);
        const QPointF middle = centre + QPointF(at.x, at.y);
        const auto place = [&](QPointF local) {
            return middle + QPointF(local.x() * cosT - local.y() * sinT,
                                    local.x() * sinT + local.y() * cosT);
        };
        const auto push = [&out](QPointF v, uchar red, uchar green, uchar blue, uchar opacity) {
            QSGGeometry::ColoredPoint2D point;
            point.set(float(v.x()), float(v.y()), red, green, blue, opacity);
            out.vertices.push_back(point);
        };
        const auto base = quint16(out.vertices.size());
        push(middle, r, g, b, alpha);
        for (size_t i = 0; i < n; ++i)
            push(place(outline.points[i] - outline.normals[i] * (rim / 2)), r, g, b, alpha);
        for (size_t i = 0; i < n; ++i)
            push(place(outline.points[i] + outline.normals[i] * (rim / 2)), 0, 0, 0, 0);
        for (size_t i = 0; i < n; ++i) {
            const auto in = quint16(base + 1 + i), inNext = quint16(base + 1 + (i + 1) % n);
            const auto rimOut = quint16(in + n), rimNext = quint16(inNext + n);
            out.indices.insert(out.indices.end(),
                               {base, in, inNext, in, rimOut, inNext, inNext, rimOut, rimNext});
        }
    }
}

TonightReelConfetti::TonightReelConfetti(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void TonightReelConfetti::setProgress(qreal progress)
{
    if (progress == m_progress)
        return;
    const bool was = running(m_progress);
    m_progress = progress;
    // Once more when the burst ends, to clear it; never while it rests.
    if (was || running(progress))
        update();
    Q_EMIT progressChanged();
}

void TonightReelConfetti::setBurst(const QVariant& burst)
{
    ReelBurst next = burst.canConvert<ReelBurst>() ? burst.value<ReelBurst>() : ReelBurst{};
    if (next == m_burst)
        return;
    m_burst = std::move(next);
    // Each piece's outline is made once per landing, not per frame.
    m_outlines.clear();
    m_outlines.reserve(m_burst.particles.size());
    for (const ReelParticle& p : m_burst.particles)
        m_outlines.push_back(confettiOutline(p));
    update();
    Q_EMIT burstChanged();
}

void TonightReelConfetti::setPosterHeight(qreal h)
{
    if (h == m_posterHeight)
        return;
    m_posterHeight = h;
    if (running(m_progress))
        update();
    Q_EMIT changed();
}

void TonightReelConfetti::setAccent(const QColor& c)
{
    if (c == m_accent)
        return;
    m_accent = c;
    if (running(m_progress))
        update();
    Q_EMIT changed();
}

QSGNode* TonightReelConfetti::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    // On the render thread, while the item's thread waits: the item's
    // fields hold still, but nothing here may reach QML directly.
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    if (running(m_progress))
        buildConfettiMesh(m_mesh, m_burst.particles, m_outlines, m_progress, m_posterHeight,
                          QPointF(width() / 2.0, height() / 2.0), confettiColours(m_accent),
                          1.0 / ratio);
    else
        m_mesh = {};
    QSGGeometryNode* node = coloredMeshNode(old, m_mesh.vertices, m_mesh.indices);
    // The counts reach QML on the item's own thread, by an event that
    // goes with the item if it is deleted first.
    QMetaObject::invokeMethod(
        this,
        [this, paints = ++m_laidOut, drawn = m_mesh.pieces] {
            m_paints = paints;
            m_drawn = drawn;
            Q_EMIT painted();
        },
        Qt::QueuedConnection);
    return node;
}

// ---- a face drawn once, shown in a slot -----------------------------------------------------

namespace {

// A texture node that brings a texture drawn off screen (a layer) up to
// date before each frame, as the scene graph's own consumers of one do.
class FaceNode : public QSGSimpleTextureNode
{
public:
    FaceNode() { setFlag(QSGNode::UsePreprocess); }
    void preprocess() override
    {
        if (auto* dynamic = qobject_cast<QSGDynamicTexture*>(texture()))
            dynamic->updateTexture();
    }
};

} // namespace

TonightReelFaceView::TonightReelFaceView(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void TonightReelFaceView::setSource(QQuickItem* source)
{
    if (source == m_source)
        return;
    m_source = source;
    update();
    Q_EMIT sourceChanged();
}

QSGNode* TonightReelFaceView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    // On the render thread, while the item's thread waits.
    QSGTextureProvider* provider =
        m_source && m_source->isTextureProvider() ? m_source->textureProvider() : nullptr;
    if (provider != m_provider) {
        if (m_provider)
            QObject::disconnect(m_provider, nullptr, this, nullptr);
        m_provider = provider;
        // A texture made anew (the face resized) is picked up on the
        // item's thread's next frame.
        if (provider)
            QObject::connect(
                provider, &QSGTextureProvider::textureChanged, this,
                [this] {
                    QMetaObject::invokeMethod(this, &QQuickItem::update, Qt::QueuedConnection);
                },
                Qt::DirectConnection);
    }
    QSGTexture* texture = provider ? provider->texture() : nullptr;
    auto* node = static_cast<FaceNode*>(old);
    if (!texture || width() <= 0 || height() <= 0) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = new FaceNode;
        node->setFiltering(QSGTexture::Linear);
    }
    if (node->texture() != texture)
        node->setTexture(texture);
    node->setRect(boundingRect());
    return node;
}

} // namespace ombla

#include "moc_tonight_reel_painters.cpp"
