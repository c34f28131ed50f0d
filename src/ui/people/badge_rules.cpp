/*
 * Turns badge and streak data into the strings, confetti and matrix that the badge views show. The
 * free functions hold the rules and depend on their arguments, plus the locale for dates; they
 * keep no state between calls. The BadgeLook methods below them unwrap a QVariant from QML, call
 * the matching rule and wrap its answer again.
 */
#include "ui/people/badge_rules.h"

#include "registry/async_value.h"
#include "ui/depth_turn.h"

#include <QCryptographicHash>
#include <QLocale>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace ombla {

QString badgeTileLine(const models::CoupleBadge& badge)
{
    // An earned date wins over progress, so a badge that carries both shows the date.
    if (badge.earnedAt)
        return QLocale().toString(badge.earnedAt->toLocalTime(), QStringLiteral("MMM d, yyyy"));
    if (!badge.progress)
        return QStringLiteral("Not yet");
    return QStringLiteral("%1 / %2").arg(badge.progress->current).arg(badge.progress->target);
}

QString badgesPageState(const BadgesPageFacts& f)
{
    if (!f.badgesFlag)
        return QStringLiteral("off");
    if (f.loading)
        return QStringLiteral("loading");
    if (f.failed)
        return QStringLiteral("error");
    return QStringLiteral("known");
}

QString badgesPageTitle(const BadgesPageFacts& f)
{
    // All three must hold: a label left in the facts without a streak, or with the flag off, still
    // gives the plain title.
    if (f.streaksFlag && f.streak && f.groupLabel)
        return QStringLiteral("Badges with ") + *f.groupLabel;
    return QStringLiteral("Our badges");
}

QString badgesCountLine(const BadgesPageFacts& f)
{
    if (f.badges.isEmpty())
        return QStringLiteral("Watch something together and your first badge shows up here.");
    const auto earned = std::count_if(f.badges.begin(), f.badges.end(),
                                      [](const models::CoupleBadge& b) { return b.earned(); });
    return QStringLiteral("%1 of %2 earned together").arg(earned).arg(f.badges.size());
}

bool badgesStreakChip(const BadgesPageFacts& f)
{
    return f.streaksFlag && f.streak && f.streak->weeks >= 1;
}

QList<ConfettiBit> confettiFor(const QString& badgeId, const QColor& accent)
{
    // A stable hash of the id (not qHash, which is seeded per run).
    const QByteArray digest =
        QCryptographicHash::hash(badgeId.toUtf8(), QCryptographicHash::Sha256);
    // Eight digest bytes give eight seed values, so the same id restarts the same sequence.
    std::seed_seq seed(digest.begin(), digest.begin() + 8);
    std::mt19937 gen(seed);
    // Drawn by hand from the generator's raw output: the standard
    // distributions may differ between library versions.
    auto unit = [&gen]() { return double(gen()) / (double(std::mt19937::max()) + 1.0); };
    const QColor colours[4] = {QColor(0xF5, 0xC5, 0x18), accent, QColor(0xFF, 0xB3, 0xC1),
                               QColor(Qt::white)};
    QList<ConfettiBit> out;
    out.reserve(70);
    // The three draws of a piece must keep their order and number, as one more or fewer shifts
    // every later piece of the burst.
    for (int i = 0; i < 70; ++i) {
        ConfettiBit bit;
        bit.angle = unit() * 2 * std::numbers::pi;
        bit.speed = 0.5 + unit();
        // A draw of 0.6 gives 2.4 and so index 2; min keeps the index inside the four colours.
        bit.colour = colours[std::min(3, int(unit() * 4))];
        out.append(bit);
    }
    return out;
}

QMatrix4x4 perspectiveTurnY(double angle, double cx, double cy, double perspective)
{
    // depthTurn is given degrees, so an angle of π/2 is passed on as 90.
    return depthTurn(angle * 180 / std::numbers::pi, QVector3D(0, 1, 0), QPointF(cx, cy), perspective);
}

QString BadgeLook::tileLine(const QVariant& badge) const
{
    if (!badge.canConvert<models::CoupleBadge>())
        return {};
    return badgeTileLine(badge.value<models::CoupleBadge>());
}

QVariant BadgeLook::streakOf(const QVariant& entry) const
{
    using Value = reg::AsyncValue<models::Streak>;
    // A variant of another type and an entry without a value both end as an invalid QVariant,
    // which QML sees as undefined.
    if (!entry.canConvert<Value>())
        return {};
    const auto v = entry.value<Value>();
    return v.value ? QVariant::fromValue(*v.value) : QVariant();
}

QVariantList BadgeLook::confetti(const QString& badgeId, const QColor& accent) const
{
    QVariantList out;
    for (const ConfettiBit& b : confettiFor(badgeId, accent))
        out.append(QVariantMap{{QStringLiteral("angle"), b.angle},
                               {QStringLiteral("speed"), b.speed},
                               {QStringLiteral("colour"), b.colour}});
    return out;
}

} // namespace ombla

#include "moc_badge_rules.cpp"
