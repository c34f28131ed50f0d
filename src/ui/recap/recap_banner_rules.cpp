/*
 * Adapts loosely typed script values to the recap banner's rules, answering with an empty QVariant
 * or the line for zero minutes and sessions when there is no usable input.
 */
#include "ui/recap/recap_banner_rules.h"

#include "api/models/recap_models.h"
#include "keepsakes/recap_words.h"
#include "services/recap_entries.h"

namespace ombla {

QVariant RecapBannerRules::year(const QVariant& years) const
{
    // The entry's list reaches here as it left, or as a script array.
    QList<qint64> list;
    if (years.canConvert<QVariantList>()) {
        // An element that cannot be read as a number becomes 0 and stays in the list.
        for (const QVariant& y : years.value<QVariantList>())
            list << y.toLongLong();
    }
    const auto banner = recapBannerYear(list);
    return banner ? QVariant::fromValue(*banner) : QVariant();
}

QString RecapBannerRules::line(const QVariant& recap) const
{
    if (!recap.canConvert<models::Recap>())
        return recap::bannerLine(0, 0);
    const auto r = recap.value<models::Recap>();
    return recap::bannerLine(r.totalMinutes(), r.together.sessions);
}

} // namespace ombla

#include "moc_recap_banner_rules.cpp"
