/*
 * Schedules, shows and draws full-area reactions: confetti, hearts and a spotlight. The controller
 * drops repeats and late arrivals, waits for a reaction's time, makes it current and hides it
 * again by timer, emitting changed() when the current one changes. sendBigReaction posts one to
 * the server and feeds the accepted answer to the same controller. The drawings are computed
 * afresh from size and progress with fixed random seeds, so a frame needs nothing from the one
 * before; only the blurred pictures are cached. BigReactionPainter passes its kind, progress and
 * calm flag to paintBigReaction.
 */
#include "looks/big_reactions.h"

#include "api/api_exception.h"
#include "api/ombla_api.h"
#include "core/app_log.h"
#include "core/seeded_random.h"

#include <QConicalGradient>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ombla {

namespace {

const QString kBigTag = QStringLiteral("big-reactions");
constexpr double kBigPi = std::numbers::pi;

double clampTo(double v, double lo, double hi)
{
    return std::clamp(v, lo, hi);
}

// Fast at first and slow at the end: t = 0.5 already gives 0.875.
double easeOutCubicOf(double t)
{
    return 1 - std::pow(1 - t, 3);
}

// Pieces pick a colour with i % 6, and the calm frame does the same, so a change in the number of
// colours needs those divisors changed too. kHearts is likewise read with i % 5.
const QColor kConfetti[] = {QColor::fromRgba(0xFFFF5C8A), QColor::fromRgba(0xFFFFC23D),
                            QColor::fromRgba(0xFF3DDC97), QColor::fromRgba(0xFF4FB3FF),
                            QColor::fromRgba(0xFFB57BFF), QColor::fromRgba(0xFFFF8A3D)};
const QColor kHearts[] = {QColor::fromRgba(0xFFFF4D7E), QColor::fromRgba(0xFFFF7AA2),
                          QColor::fromRgba(0xFFE8315F), QColor::fromRgba(0xFFFFA3BF),
                          QColor::fromRgba(0xFFFF5C5C)};
const QColor kWarm = QColor::fromRgba(0xFFFFF3D6);
const QColor kSparkle = QColor::fromRgba(0xFFFFE9A8);

// Replaces the colour's own alpha rather than multiplying it; values outside 0 to 1 are clamped.
QColor withAlpha(QColor c, double a)
{
    c.setAlphaF(float(clampTo(a, 0, 1)));
    return c;
}

// A Gaussian blur approximated by three box blurs, on a premultiplied
// image; enough for the soft shapes it is used on.
void boxPass(QImage& img, int r, bool horizontal)
{
    if (r < 1)
        return;
    const int w = img.width(), h = img.height();
    const int outer = horizontal ? h : w, inner = horizontal ? w : h;
    // The line is copied first because the results overwrite the image in place while the moving
    // window still needs the original pixels.
    std::vector<quint32> line(static_cast<size_t>(inner));
    for (int o = 0; o < outer; ++o) {
        auto px = [&](int i) -> QRgb& {
            return horizontal ? reinterpret_cast<QRgb*>(img.scanLine(o))[i]
                              : reinterpret_cast<QRgb*>(img.scanLine(i))[o];
        };
        for (int i = 0; i < inner; ++i)
            line[size_t(i)] = px(i);
        long sum[4] = {0, 0, 0, 0};
        const int span = 2 * r + 1;
        auto addAt = [&](int i, int sign) {
            // Positions past either end repeat the edge pixel, so the divisor stays 2r + 1 and the
            // edges do not fade.
            const quint32 v = line[size_t(std::clamp(i, 0, inner - 1))];
            sum[0] += sign * long(qAlpha(v));
            sum[1] += sign * long(qRed(v));
            sum[2] += sign * long(qGreen(v));
            sum[3] += sign * long(qBlue(v));
        };
        // Fills the window centred on pixel 0.
        for (int i = -r; i <= r; ++i)
            addAt(i, 1);
        // The window slides by adding one pixel and dropping one, so the cost per pixel does not
        // grow with r. With r = 1 and values 0, 3, 6 the sums are 3, 9 and 15, which gives 1, 3
        // and 5.
        for (int i = 0; i < inner; ++i) {
            px(i) = qRgba(int(sum[1] / span), int(sum[2] / span), int(sum[3] / span),
                          int(sum[0] / span));
            addAt(i + r + 1, 1);
            addAt(i - r, -1);
        }
    }
}

// For sigma 14 the formula gives sqrt(785) / 2, rounded to r = 14, a box 29 pixels wide; sigma 30
// gives r = 30. The radius is at least 1, so some blur is always applied.
void blurImage(QImage& img, double sigma)
{
    // Three boxes of this width give close to the wanted sigma.
    const int r = std::max(1, int(std::lround(std::sqrt(12.0 * sigma * sigma / 3 + 1) / 2)));
    for (int k = 0; k < 3; ++k) {
        boxPass(img, r, true);
        boxPass(img, r, false);
    }
}

// Blurred pictures that depend on the area's size only, made once per
// size: the calm rainbow frame and the spotlight's pool at full size.
struct BlurCache
{
    QSize size;
    QImage frame;
    QImage pool;
};

// One cache serves the whole process and holds a single size, so asking for another size discards
// both pictures.
BlurCache& blurCache()
{
    static BlurCache cache;
    return cache;
}

const QImage& calmFrame(QSize size)
{
    BlurCache& c = blurCache();
    // The frame and the pool share one size field, so both are cleared together; otherwise the
    // pool of the old size would pass for the new one.
    if (c.size != size) {
        c = BlurCache{size, {}, {}};
    }
    if (c.frame.isNull()) {
        QImage img(size, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        QConicalGradient g(QPointF(size.width() / 2.0, size.height() / 2.0), 0);
        // Seven stops from six colours: i = 6 wraps to the first colour, so the ring closes
        // without a seam.
        for (int i = 0; i <= 6; ++i)
            g.setColorAt(i / 6.0, kConfetti[i % 6]);
        QPen pen(QBrush(g), 18);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // The pen is centred on the image's edge, so 9 of its 18 pixels fall inside and the rest
        // is cut off.
        p.drawRect(QRectF(0, 0, size.width(), size.height()));
        // Painting has to be finished before the blur reads and writes the pixels directly.
        p.end();
        blurImage(img, 14);
        c.frame = img;
    }
    return c.frame;
}

// The pool at its settled radius; drawn scaled while the spot settles.
const QImage& poolImage(QSize size, double radius)
{
    // The cache checks the size but not the radius, so the radius must depend on the size alone.
    // The returned reference holds the picture only until another size is asked for.
    BlurCache& c = blurCache();
    if (c.size != size)
        c = BlurCache{size, {}, {}};
    if (c.pool.isNull()) {
        const int pad = 90; // three sigmas of 30
        // The ellipse is 0.9 times as high as it is wide. A radius of 200 gives an image of 580 by
        // 540, with the padding leaving room for the blur to spread.
        QImage img(QSize(int(2 * radius) + 2 * pad, int(1.8 * radius) + 2 * pad),
                   QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(kWarm, 0.12));
        p.drawEllipse(QRectF(pad, pad, 2 * radius, 1.8 * radius));
        p.end();
        blurImage(img, 30);
        c.pool = img;
    }
    return c.pool;
}

// Drawn around the origin so that it can be moved and turned by the painter. With y pointing down,
// the tip is at 0.35 s and the notch at -0.22 s; the second curve mirrors the first.
QPainterPath heartPath(double s)
{
    QPainterPath path;
    path.moveTo(0, 0.35 * s);
    path.cubicTo(-0.6 * s, -0.05 * s, -0.35 * s, -0.55 * s, 0, -0.22 * s);
    path.cubicTo(0.35 * s, -0.55 * s, 0.6 * s, -0.05 * s, 0, 0.35 * s);
    path.closeSubpath();
    return path;
}

void radialFill(QPainter& painter, QSizeF size, QPointF centre, double radiusFraction,
                const QGradientStops& stops)
{
    const double m = std::min(size.width(), size.height());
    // The radius is a fraction of the shorter side: 1.1 on a 1920 by 1080 area is 1188 pixels.
    // Beyond it the last stop's colour continues into the corners. The minimum of 1 avoids a zero
    // radius on tiny areas.
    QRadialGradient g(centre, std::max(1.0, radiusFraction * m));
    g.setStops(stops);
    painter.fillRect(QRectF(QPointF(0, 0), size), g);
}

void paintConfetti(QPainter& painter, QSizeF size, double p)
{
    painter.setPen(Qt::NoPen);
    for (const ConfettiPiece& c : confettiPieces(size.width(), size.height(), p)) {
        // Saving and restoring keeps one piece's shift and turn from adding to the next one's.
        painter.save();
        painter.translate(c.at);
        // Piece angles are in radians, while QPainter::rotate takes degrees.
        painter.rotate(c.angle * 180.0 / kBigPi);
        painter.setBrush(c.color);
        if (c.dot) {
            const double r = 0.4 * c.size;
            painter.drawEllipse(QPointF(0, 0), r, r);
        } else {
            // Only the width follows flip, which makes the strip seem to tumble about its own
            // axis.
            const double w = c.flip * c.size, h = c.size / 2;
            painter.drawRoundedRect(QRectF(-w / 2, -h / 2, w, h), 1.5, 1.5);
        }
        painter.restore();
    }
}

void paintHearts(QPainter& painter, QSizeF size, double p)
{
    painter.setPen(Qt::NoPen);
    for (const HeartPiece& h : heartPieces(size.width(), size.height(), p)) {
        painter.save();
        painter.translate(h.at);
        painter.rotate(h.angle * 180.0 / kBigPi);
        painter.setBrush(h.color);
        painter.drawPath(heartPath(h.size));
        painter.restore();
    }
    const QPointF mid(size.width() / 2, size.height() / 2);
    // The tint goes over the hearts, clear in the middle and stronger outwards, and does not
    // change with progress.
    radialFill(painter, size, mid, 1.1,
               {{0, Qt::transparent}, {1, withAlpha(QColor::fromRgba(0xFFFF4D7E), 0.28)}});
}

// The control point of all four curves is the centre, which pulls the sides inward into a
// four-pointed star reaching s from its middle.
void paintSparkle(QPainter& painter, QPointF at, double s)
{
    QPainterPath path;
    const double x = at.x(), y = at.y();
    path.moveTo(x, y - s);
    path.quadTo(x, y, x + s, y);
    path.quadTo(x, y, x, y + s);
    path.quadTo(x, y, x - s, y);
    path.quadTo(x, y, x, y - s);
    path.closeSubpath();
    painter.drawPath(path);
}

void paintSpotlight(QPainter& painter, QSizeF size, double p)
{
    const double W = size.width(), H = size.height();
    const double m = std::min(W, H), M = std::max(W, H);
    const SpotlightSpot spot = spotlightSpot(W, H, p);
    const QPointF c = spot.centre;
    const double r = spot.radius;
    // Darkness around the spot.
    {
        // The clear part reaches 0.45 of this radius, about 0.99 r in a square area, and shrinks
        // by m / M as the area gets longer. Past the full radius the darkness stays at its last
        // value.
        QRadialGradient g(c, std::max(1.0, 2.2 * r * m / M));
        g.setColorAt(0, Qt::transparent);
        g.setColorAt(0.45, Qt::transparent);
        g.setColorAt(1, QColor(0, 0, 0, int(0.62 * 255)));
        painter.fillRect(QRectF(0, 0, W, H), g);
    }
    // The beam from above.
    {
        QPainterPath beam;
        // The beam starts 60 wide, 10 pixels above the area, and widens to 1.9 r at the height of
        // the spot's centre.
        beam.moveTo(W / 2 - 30, -10);
        beam.lineTo(W / 2 + 30, -10);
        beam.lineTo(c.x() + 0.95 * r, c.y());
        beam.lineTo(c.x() - 0.95 * r, c.y());
        beam.closeSubpath();
        QLinearGradient g(0, 0, 0, std::max(1.0, c.y()));
        g.setColorAt(0, withAlpha(kWarm, 0.03));
        g.setColorAt(0.7, withAlpha(kWarm, 0.13));
        // Fading to nothing at the spot's centre hides the beam's flat lower edge in the pool.
        g.setColorAt(1, withAlpha(kWarm, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(g);
        painter.drawPath(beam);
    }
    // The pool, blurred once per size and scaled while the spot settles.
    {
        // Must equal the radius spotlightSpot ends with, 0.2 + 0.08 of the shorter side. The scale
        // k then runs from about 0.71 to 1 while the picture itself is blurred only once.
        const double settled = m * 0.28;
        const QImage& pool = poolImage(size.toSize(), settled);
        const double k = r / settled;
        const QSizeF drawn(pool.width() * k, pool.height() * k);
        painter.drawImage(QRectF(c - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), pool);
    }
    // Sparkles.
    SeededRandom rng(3);
    painter.setPen(Qt::NoPen);
    for (int j = 0; j < 16; ++j) {
        // The seed is the same in every frame, so the sparkles keep their places relative to the
        // spot and move and grow with it.
        const double angle = rng.nextDouble() * 2 * kBigPi;
        const double dist = rng.nextDouble() * 0.9 * r;
        const QPointF at = c + QPointF(std::cos(angle) * dist, 0.9 * std::sin(angle) * dist);
        // A wave between 0 and 1, shifted for each sparkle by 1.7 j and held back until the spot
        // settles. It sets both opacity and size, from 3 up to 10.
        const double q = (std::sin(1.7 * j + 14 * p) + 1) / 2 * spot.settle;
        painter.setBrush(withAlpha(kSparkle, q));
        paintSparkle(painter, at, 3 + 7 * q);
    }
}

// Still pictures that take no progress, so nothing moves while a calm reaction is shown.
void paintCalm(QPainter& painter, QSizeF size, models::BigReactionKind kind)
{
    const QPointF mid(size.width() / 2, size.height() / 2);
    switch (kind) {
    case models::BigReactionKind::confetti:
        painter.drawImage(QPointF(0, 0), calmFrame(size.toSize()));
        break;
    case models::BigReactionKind::hearts:
        radialFill(painter, size, mid, 1.05,
                   {{0, Qt::transparent}, {1, withAlpha(QColor::fromRgba(0xFFFF4F9A), 0.40)}});
        break;
    case models::BigReactionKind::spotlight:
        radialFill(painter, size, mid, 0.8,
                   {{0, withAlpha(kWarm, 0.14)}, {1, QColor(0, 0, 0, int(0.35 * 255))}});
        break;
    }
}

} // namespace

// ---- the controller ------------------------------------------------------

BigReactionController::BigReactionController(std::function<qint64()> now, QObject* parent)
    : QObject(parent), m_now(std::move(now))
{}

BigReactionController::~BigReactionController()
{
    dispose();
}

// Sender, kind and time together identify a reaction; two that agree in all three count as the
// same one.
QString BigReactionController::keyOf(const models::BigReaction& r)
{
    return QStringLiteral("%1|%2|%3").arg(r.user.id).arg(r.kindWire()).arg(r.atMs);
}

// Shows a reaction at its own time, once. A repeat is ignored, so the sender's own reaction, added
// by sendBigReaction, does not show twice if it is also added from elsewhere.
void BigReactionController::add(const models::BigReaction& reaction)
{
    if (m_disposed)
        return;
    const QString key = keyOf(reaction);
    if (m_keys.contains(key))
        return;
    // Remembered before the lateness check, so a late reaction that arrives again is dropped
    // without a second log line.
    m_keys.insert(key);
    m_keyOrder.push_back(key);
    // The set answers lookups and the queue remembers the order, so the two must change together;
    // the oldest key goes first.
    if (m_keyOrder.size() > size_t(kKeys)) {
        m_keys.remove(m_keyOrder.front());
        m_keyOrder.pop_front();
    }
    const qint64 now = m_now ? m_now() : 0;
    if (reaction.atMs >= 1 && now - reaction.atMs > kLateMs) {
        appLog().info(kBigTag, QStringLiteral("late, dropped"),
                      Json{{"at_ms", reaction.atMs}, {"now", now}});
        return;
    }
    // A time below 1 means no set moment: it is never late and has no delay. With at 10000 and now
    // 9400 the delay is 600; once the time has passed, but within kLateMs, it is 0.
    const qint64 delay = reaction.atMs >= 1 ? std::max<qint64>(0, reaction.atMs - now) : 0;
    const int id = ++m_nextTimer;
    QPointer<BigReactionController> self(this);
    // The reaction is kept beside its timer so that taken() can list it before it is shown.
    m_pending[id].reaction = reaction;
    m_pending[id].timer = Timer::singleShot(delay, [self, id, reaction] {
        if (!self)
            return;
        // A fired one-shot is already forgotten by the scheduler.
        self->m_pending.erase(id);
        // The pending entry is gone by now, so a listener that calls taken() on changed() does not
        // get this reaction twice.
        self->_show(reaction);
    });
}

// Replaces whatever is showing straight away; there is no queue behind the current reaction.
void BigReactionController::_show(const models::BigReaction& reaction)
{
    if (m_disposed)
        return;
    m_current = reaction;
    // The hide timer keeps this number and compares it with m_seq when it fires.
    const int shown = ++m_seq;
    const qint64 now = m_now ? m_now() : 0;
    appLog().info(kBigTag, QStringLiteral("shown"),
                  Json{{"kind", reaction.kindWire().toStdString()},
                       {"at_ms", reaction.atMs},
                       {"now", now}});
    m_hide.cancel();
    QPointer<BigReactionController> self(this);
    m_hide = Timer::singleShot(displayMs(), [self, shown] {
        // An older timer never hides a newer reaction.
        if (!self || self->m_seq != shown || !self->m_current)
            return;
        self->m_current.reset();
        Q_EMIT self->changed();
    });
    Q_EMIT changed();
}

// Gives the reaction on screen first, then those still waiting for their time.
QList<models::BigReaction> BigReactionController::taken() const
{
    QList<models::BigReaction> out;
    if (m_current)
        out << *m_current;
    for (const auto& [id, p] : m_pending)
        out << p.reaction;
    return out;
}

// Seen keys are kept, so a cleared reaction does not come back if it is added again. changed() is
// emitted only when something was on screen.
void BigReactionController::clear()
{
    m_pending.clear();
    m_hide.cancel();
    if (m_current) {
        m_current.reset();
        Q_EMIT changed();
    }
}

// Final and silent: add() and _show() return early from here on, and changed() is not emitted.
void BigReactionController::dispose()
{
    m_disposed = true;
    m_pending.clear();
    m_hide.cancel();
}

void BigReactionController::setReducedMotion(bool on)
{
    if (on == m_reducedMotion)
        return;
    m_reducedMotion = on;
    Q_EMIT changed();
}

// Like the three getters after it, gives an empty string when nothing is showing.
QString BigReactionController::kindWire() const
{
    return m_current ? m_current->kindWire() : QString();
}

QString BigReactionController::emojiText() const
{
    return m_current ? models::emoji(m_current->kind) : QString();
}

QString BigReactionController::senderName() const
{
    return m_current ? m_current->user.name() : QString();
}

QString BigReactionController::senderAvatar() const
{
    return m_current ? m_current->user.avatar.value_or(QString()) : QString();
}

// Returns a message for the user, or nothing when the reaction was sent or the failure has no
// message of its own. The arguments are taken by value because they must outlive the suspension.
// Only ApiException is caught; other exceptions reach the awaiting caller.
QCoro::Task<std::optional<QString>> sendBigReaction(std::shared_ptr<OmblaApi> api,
                                                    QString sessionId,
                                                    models::BigReactionKind kind,
                                                    QPointer<BigReactionController> controller)
{
    std::optional<models::BigReaction> accepted;
    try {
        auto call = api->togetherBigReaction(sessionId, models::wireName(kind));
        const Json answer = co_await std::move(call);
        accepted = models::BigReaction::fromJson(answer);
    } catch (const ApiException& e) {
        // No status means no answer came from the server, so this test must come before the status
        // is read.
        if (!e.status())
            co_return QStringLiteral("Big reactions need a connection");
        if (*e.status() == 429)
            co_return QStringLiteral("One big moment at a time \U0001F604");
        if (*e.status() == 403)
            co_return QStringLiteral("The host muted reactions");
        co_return std::nullopt;
    }
    // The controller may have been destroyed while the request ran, which leaves the QPointer
    // null.
    if (accepted && controller)
        controller->add(*accepted);
    co_return std::nullopt;
}

// ---- the drawings --------------------------------------------------------

std::vector<ConfettiPiece> confettiPieces(double W, double H, double p)
{
    // Rebuilds all pieces from the seed for the given progress, so the same size and p give the
    // same picture.
    std::vector<ConfettiPiece> out;
    SeededRandom rng(42);
    for (int i = 0; i < 180; ++i) {
        // Every third piece, 60 of the 180, is shot up from the sides; the others fall from above.
        // Shots alternate between left and right because d follows the parity of i.
        const bool shot = i % 3 == 0;
        const double d = i % 2 == 0 ? 1.0 : -1.0;
        const double delay = rng.nextDouble() * (shot ? 0.1 : 0.4);
        const double a = rng.nextDouble(), b = rng.nextDouble(), c = rng.nextDouble();
        const double startX = shot ? (d > 0 ? -10.0 : W + 10) : rng.nextDouble() * W;
        const double spin = rng.nextDouble();
        const double sizeDraw = rng.nextDouble();
        // The piece's own progress: with a delay of 0.2, p = 0.6 gives 0.5.
        const double h = clampTo((p - delay) / (1 - delay), 0, 1);
        // The skip comes after all random draws. Skipping earlier would shift the numbers of later
        // pieces and make them jump whenever a piece starts.
        if (h == 0)
            continue;
        const double w = 1.5 * h;
        const int k = 4 + i % 4;
        // A sideways sway that grows with the piece's progress to between 10 and 28 pixels.
        const double s = std::sin(k * w + i) * (3 * (i % 7) + 10) * h;
        QPointF at;
        // A shot slows sideways and follows a parabola from the bottom edge: with b = 0 it peaks
        // near w = 0.56 at 0.72 H and ends at 1.525 H, below the area. A falling piece starts 20
        // pixels above the top and moves at a steady speed.
        if (shot)
            at = QPointF(startX + d * (0.1 + 0.9 * a) * W * (1 - std::exp(-2 * w)) / 2 + s,
                         H - (1 + 0.9 * b) * H * w + 0.9 * H * w * w);
        else
            at = QPointF(startX + s, (0.7 + 0.7 * c) * H * w - 20);
        ConfettiPiece piece;
        piece.index = i;
        piece.shot = shot;
        piece.at = at;
        piece.startX = startX;
        piece.own = h;
        piece.angle = w * (4 + 8 * spin) + i;
        // Stays between 0.2 and 1, so a strip seen edge-on never disappears.
        piece.flip = 0.2 + 0.8 * std::abs(std::cos(1.3 * piece.angle));
        piece.size = 6 + 7 * sizeDraw;
        piece.color = kConfetti[i % 6];
        piece.dot = i % 5 == 0;
        out.push_back(piece);
    }
    return out;
}

std::vector<HeartPiece> heartPieces(double W, double H, double p)
{
    std::vector<HeartPiece> out;
    // As with the confetti, the five draws per heart come before the skip, so later hearts keep
    // their values.
    SeededRandom rng(7);
    for (int i = 0; i < 70; ++i) {
        const double delay = rng.nextDouble() * 0.45;
        const double speed = 0.8 + 0.7 * rng.nextDouble();
        const double xBase = rng.nextDouble() * W;
        const double size = 16 + 26 * rng.nextDouble();
        const double alpha = 0.75 + 0.25 * rng.nextDouble();
        // At p = 1 this equals the heart's speed, capped at 1.2, so faster hearts travel further.
        const double g = clampTo((p - delay) * speed / (1 - delay), 0, 1.2);
        if (g == 0)
            continue;
        HeartPiece h;
        h.index = i;
        h.own = g;
        h.speed = speed;
        // Hearts drift downwards: g = 0 puts a heart 40 pixels above the top and g = 1 puts it 40
        // below the bottom. The sway is 14 to 30 pixels.
        h.at = QPointF(xBase + std::sin(7 * g + i) * (4 * (i % 5) + 14), g * (H + 80) - 40);
        h.angle = std::sin(5 * g + i) * 0.35;
        h.size = size;
        h.color = withAlpha(kHearts[i % 5], alpha);
        out.push_back(h);
    }
    return out;
}

SpotlightSpot spotlightSpot(double W, double H, double p)
{
    SpotlightSpot s;
    // The spot settles during the first 40 percent: p = 0.2 gives 0.875, and from 0.4 on it stays
    // at 1.
    s.settle = easeOutCubicOf(clampTo(p / 0.4, 0, 1));
    const double e = s.settle;
    // Moves from 15 percent across and 30 percent down to 50 and 55 percent. The wobble of up to
    // 12 pixels dies out as the spot settles.
    s.centre = QPointF((0.15 + 0.35 * e) * W + std::sin(9 * p) * 12 * (1 - e), (0.3 + 0.25 * e) * H);
    s.radius = std::min(W, H) * (0.2 + 0.08 * e);
    return s;
}

void paintBigReaction(QPainter& painter, QSizeF size, models::BigReactionKind kind, double p,
                      bool calm)
{
    if (size.isEmpty())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    if (calm) {
        paintCalm(painter, size, kind);
        return;
    }
    // The piece formulas expect progress from 0 to 1; the calm pictures returned above do not use
    // it.
    p = clampTo(p, 0, 1);
    switch (kind) {
    case models::BigReactionKind::confetti:
        paintConfetti(painter, size, p);
        break;
    case models::BigReactionKind::hearts:
        paintHearts(painter, size, p);
        break;
    case models::BigReactionKind::spotlight:
        paintSpotlight(painter, size, p);
        break;
    }
}

// ---- the painter item ----------------------------------------------------

BigReactionPainter::BigReactionPainter(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setRenderTarget(QQuickPaintedItem::FramebufferObject);
    setAntialiasing(true);
}

void BigReactionPainter::paint(QPainter* painter)
{
    paintBigReaction(*painter, size(), m_kind, m_progress, m_calm);
}

QString BigReactionPainter::kind() const
{
    return models::wireName(m_kind);
}

void BigReactionPainter::setKind(const QString& kind)
{
    const auto k = models::parseBigReactionKind(Json(kind.toStdString()));
    // An unknown name is ignored and the previous kind stays.
    if (!k || *k == m_kind)
        return;
    m_kind = *k;
    Q_EMIT kindChanged();
    update();
}

void BigReactionPainter::setProgress(double p)
{
    if (p == m_progress)
        return;
    m_progress = p;
    Q_EMIT progressChanged();
    // The calm picture does not depend on progress, so no repaint is needed. The value is still
    // stored, and setCalm repaints with it when calm is turned off.
    if (!m_calm)
        update();
}

void BigReactionPainter::setCalm(bool on)
{
    if (on == m_calm)
        return;
    m_calm = on;
    Q_EMIT calmChanged();
    update();
}

} // namespace ombla

#include "moc_big_reactions.cpp"
