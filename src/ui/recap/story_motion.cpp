/*
 * Works out the numbers behind the story's motion, with the StoryMotion methods as a thin layer
 * that turns QML's names and lists into the types used here. A timeline's value goes through
 * recapT, which cuts one animation's share out of it and eases that with storyCurve. Nothing is
 * kept between calls, so equal input gives equal output.
 */
#include "ui/recap/story_motion.h"

#include "keepsakes/recap_words.h"
#include "keepsakes/story_random.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ombla {

namespace {

// y of a cubic Bézier from (0, 0) to (1, 1) at the x given, the way CSS and
// every toolkit's standard easings solve it: x(s) by Newton steps, with
// bisection when the slope is too flat to trust.
double _bezier(double x1, double y1, double x2, double y2, double x)
{
    const auto coord = [](double a, double b, double s) {
        const double u = 1 - s;
        return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
    };
    const auto slope = [](double a, double b, double s) {
        const double u = 1 - s;
        return 3 * u * u * a + 6 * u * s * (b - a) + 3 * s * s * (1 - b);
    };
    double s = x;
    for (int i = 0; i < 8; ++i) {
        const double err = coord(x1, x2, s) - x;
        if (std::abs(err) < 1e-7)
            return coord(y1, y2, s);
        const double d = slope(x1, x2, s);
        if (std::abs(d) < 1e-6)
            break;
        s -= err / d;
    }
    // With x1 and x2 between 0 and 1, x(s) never falls, so narrowing the interval closes in on the
    // solution where a Newton step would leap away.
    double lo = 0, hi = 1;
    s = x;
    for (int i = 0; i < 60; ++i) {
        const double cx = coord(x1, x2, s);
        if (std::abs(cx - x) < 1e-9)
            break;
        (cx < x ? lo : hi) = s;
        s = (lo + hi) / 2;
    }
    return coord(y1, y2, s);
}

StoryCurve _curve(const QString& name)
{
    if (name == u"quart")
        return StoryCurve::easeOutQuart;
    if (name == u"back")
        return StoryCurve::easeOutBack;
    if (name == u"elastic")
        return StoryCurve::elasticOut;
    // Any other name, the empty one too, means easeOutCubic.
    return StoryCurve::easeOutCubic;
}

} // namespace

double recapScale(double width, double height)
{
    return std::clamp(std::min(width / 1440.0, height / 900.0), 0.62, 1.5);
}

double storyCurve(StoryCurve curve, double t)
{
    // Both ends are returned exactly: the elastic formula would give about 1.001 at t = 1, and a
    // count eased by it could miss its target.
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    switch (curve) {
    case StoryCurve::easeOutCubic:
        return _bezier(0.215, 0.61, 0.355, 1.0, t);
    case StoryCurve::easeOutQuart:
        return _bezier(0.165, 0.84, 0.44, 1.0, t);
    case StoryCurve::easeOutBack:
        return _bezier(0.175, 0.885, 0.32, 1.275, t);
    case StoryCurve::elasticOut: {
        const double period = 0.4;
        // Swings past 1 before it settles: t = 0.2 gives 0.25 * 1 + 1 = 1.25, so callers have to
        // cope with values above 1.
        return std::pow(2.0, -10 * t) * std::sin((t - period / 4) * 2 * std::numbers::pi / period) +
               1;
    }
    }
    return t;
}

double recapT(double value, double start, double span, StoryCurve curve)
{
    // With start 0.2 and span 0.6, a value of 0.5 is halfway, 0.5. A span of 0 or less becomes a
    // jump from 0 to 1 at start, which also avoids dividing by zero.
    const double raw = span > 0 ? (value - start) / span : (value >= start ? 1 : 0);
    return storyCurve(curve, std::clamp(raw, 0.0, 1.0));
}

QString countUpText(qint64 target, double t)
{
    return recap::grouped(std::llround(double(target) * t));
}

QList<FloatingParticle> floatingParticles(const QStringList& emojis, int count)
{
    QList<FloatingParticle> out;
    if (emojis.isEmpty())
        return out;
    // The seed comes from the emojis alone and each particle draws x, phase and size in that
    // order; changing the order would rearrange them all.
    recap::StoryRandom random(recap::StoryRandom::seedOf(emojis.join(QString())));
    for (int i = 0; i < count; ++i) {
        FloatingParticle p;
        p.emoji = emojis[i % emojis.size()];
        p.x = random.next();
        p.phase = random.next();
        p.size = 26 + 34 * random.next();
        out << p;
    }
    return out;
}

int monthPeak(const QList<qint64>& months)
{
    if (months.isEmpty())
        return -1;
    const auto top = std::max_element(months.begin(), months.end());
    // The first of equal months wins, and a top of 1 or less is no peak: 0, 3, 3 gives index 1,
    // while 0, 1, 1 gives -1.
    return *top > 1 ? int(top - months.begin()) : -1;
}

double StoryMotion::t(double value, double start, double span, const QString& curve) const
{
    return recapT(value, start, span, _curve(curve));
}

QVariantList StoryMotion::particles(const QStringList& emojis, int count) const
{
    QVariantList out;
    for (const FloatingParticle& p : floatingParticles(emojis, count))
        out << QVariantMap{{QStringLiteral("emoji"), p.emoji},
                           {QStringLiteral("x"), p.x},
                           {QStringLiteral("phase"), p.phase},
                           {QStringLiteral("size"), p.size}};
    return out;
}

int StoryMotion::peak(const QVariantList& months) const
{
    QList<qint64> counts;
    for (const QVariant& m : months)
        counts << m.toLongLong();
    return monthPeak(counts);
}

} // namespace ombla

#include "moc_story_motion.cpp"
