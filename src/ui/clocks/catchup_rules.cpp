/*
 * Supplies the home rows with card texts, an online check, hiding and card matching, using app
 * state from the current registry and wording from shared helpers. The signed-in user's id, or 0
 * without one, goes into a card's texts and is skipped when looking for someone online. Without a
 * registry the online check says no and hiding does nothing.
 */
#include "ui/clocks/catchup_rules.h"

#include "account/auth_controller.h"
#include "api/models/fun_models.h"
#include "downloads/downloads_state.h"
#include "registry/registry.h"
#include "services/catchup_entries.h"
#include "services/fun_prefs.h"
#include "services/people_list.h"
#include "ui/catalog/home_rules.h"

namespace ombla {

namespace {

qint64 myId(reg::Registry* r)
{
    if (!r)
        return 0;
    const auto user = r->read(authProvider).user;
    return user ? user->id : 0;
}

} // namespace

QVariantMap CatchupRules::card(const QVariant& item) const
{
    const auto c = item.value<models::CatchupItem>();
    const qint64 me = myId(reg::Registry::current());
    QVariantMap out{{QStringLiteral("line"), models::catchupLine(c, me)},
                    {QStringLiteral("hideLabel"), catchupHideLabel(c, me)}};
    if (c.togetherNext) {
        out.insert(QStringLiteral("togetherLabel"),
                   QStringLiteral("Watch E") + QString::number(c.togetherNext->episodeNumber) +
                       QStringLiteral(" together"));
        // An episode can lack a still, so this key may be missing even when togetherLabel is
        // there.
        if (c.togetherNext->still)
            out.insert(QStringLiteral("still"), *c.togetherNext->still);
    }
    return out;
}

bool CatchupRules::someoneElseOnline() const
{
    auto* r = reg::Registry::current();
    if (!r)
        return false;
    const qint64 me = myId(r);
    const auto people = r->read(peopleProvider);
    // A list that is still loading or has failed has no value and counts as nobody online.
    if (!people.value)
        return false;
    for (const auto& p : *people.value) {
        if (p.online && p.user.id != me)
            return true;
    }
    return false;
}

void CatchupRules::hide(const QVariant& item) const
{
    if (auto* r = reg::Registry::current())
        r->holder(funPrefsProvider)
            .hideForAWeek(catchupHideKey(item.value<models::CatchupItem>().title.id));
}

int CatchupRules::cardsPerRow(double rowWidth) const
{
    return catchupCardsPerRow(rowWidth);
}

QVariantList CatchupRules::readyCards(const QVariantList& ids, const QVariant& downloads) const
{
    const auto cards = downloadedCards(downloads.value<DownloadsState>().completed());
    QVariantList out;
    for (const QVariant& id : ids) {
        for (const auto& c : cards) {
            // Ids come from QML as doubles, which hold whole numbers exactly up to 2^53. The first
            // matching card wins, so an id adds at most one card each time it is listed.
            if (c.title.id == qint64(id.toDouble())) {
                out.push_back(QVariant::fromValue(c.title));
                break;
            }
        }
    }
    return out;
}

} // namespace ombla

#include "moc_catchup_rules.cpp"
