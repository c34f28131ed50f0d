/*
 * Computes the tray's entrance, the big reaction's fade and a bubble's frame from a progress
 * value, and turns soundboard data into lists for QML. The functions keep no state between calls:
 * a view passes its progress in and draws what comes back.
 */
#include "ui/together/reactions/reaction_views.h"

#include "core/reduce_motion.h"
#include "together/soundboard_grid.h"
#include "ui/together/reactions/reaction_floats.h"

#include <QEasingCurve>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ombla {

double trayEmojiGrowth(int i, int n, double c)
{
    if (n <= 0)
        return 1;
    // Starts spread over the first 0.6 and each stretch lasts 0.4. Of five emoji, the first grows
    // from 0 to 0.4 and the last from 0.48 to 0.88. The check above keeps n from dividing by zero.
    const double start = double(i) / n * 0.6;
    const double end = std::min(start + 0.4, 1.0);
    const double local = std::clamp((c - start) / (end - start), 0.0, 1.0);
    static const QEasingCurve outBack(QEasingCurve::OutBack);
    return outBack.valueForProgress(local);
}

double trayPillOpacity(double c)
{
    return std::clamp(c / 0.4, 0.0, 1.0);
}

double trayBigOpacity(double c)
{
    // Starts at 0.5, after the pill has become opaque at 0.4.
    return std::clamp((c - 0.5) / 0.5, 0.0, 1.0);
}

bool ReactionViews::reduceMotion() const
{
    return ombla::reduceMotion();
}

double ReactionViews::bigEnvelope(double v) const
{
    // Half strength at v 0.04 and 0.91; the clamp holds 0 outside the range 0 to 1.
    const double e = v < 0.08 ? v / 0.08 : v > 0.82 ? 1 - (v - 0.82) / 0.18 : 1.0;
    return std::clamp(e, 0.0, 1.0);
}

QVariantList ReactionViews::soundSections(const QVariant& catalog, const QVariant& prefs) const
{
    // An entry still loading or failed counts as an empty catalogue, and likewise as default
    // preferences below.
    const auto packs = catalog.canConvert<models::PacksCatalog>() ? catalog.value<models::PacksCatalog>()
                                                                  : models::PacksCatalog{};
    const auto choices =
        prefs.canConvert<SoundboardPrefs>() ? prefs.value<SoundboardPrefs>() : SoundboardPrefs{};
    return soundboardSectionsVariant(packs, choices);
}

QVariantList ReactionViews::soundModes() const
{
    QVariantList out;
    for (SoundboardMode m : {SoundboardMode::on, SoundboardMode::favourites, SoundboardMode::off})
        out << QVariantMap{{QStringLiteral("mode"), soundboardMode::name(m)},
                           {QStringLiteral("label"), soundboardMode::label(m)}};
    return out;
}

QVariantMap ReactionViews::floatFrame(double seed, double t, double height) const
{
    // Negative or non-finite seeds fall back to 0 and so share one path. The path is rebuilt from
    // the seed for each frame.
    const std::uint32_t s = std::isfinite(seed) && seed >= 0 ? std::uint32_t(seed) : 0;
    const FloatFrame f = FloatPath::fromSeed(s).at(t, height);
    return {{QStringLiteral("bottom"), f.bottom},
            {QStringLiteral("right"), f.right},
            {QStringLiteral("opacity"), f.opacity},
            {QStringLiteral("tilt"), f.tilt * 180.0 / std::numbers::pi},
            {QStringLiteral("scale"), f.scale}};
}

} // namespace ombla

#include "moc_reaction_views.cpp"
