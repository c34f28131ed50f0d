#pragma once

// The home page's catch-up and ready-for-both rows: the series in which
// someone of the group is ahead of someone else, through the catalog cache
// under the group's key, and the titles downloaded here that everybody of
// the group has downloaded too.

#include "api/models/fun_models.h"
#include "api/models/people_models.h"
#include "registry/registry.h"
#include "services/fun_prefs.h"
#include "services/refetched_list.h"

#include <QDateTime>
#include <QList>

namespace ombla {

// Refetched on a sign-in, sign-out or account switch, a change of the
// group scope and every people action; kept while the registry lives.
class CatchupNotifier : public RefetchedHolder<QList<models::CatchupItem>>
{
    Q_OBJECT
public:
    reg::AsyncValue<QList<models::CatchupItem>> build(reg::Ref& ref) override;

protected:
    QCoro::Task<QList<models::CatchupItem>> fetchNow() override;

private:
    models::GroupScope m_scope;
};
extern const reg::StateProvider<CatchupNotifier> catchupProvider;

// The fun preferences' key that hides an item's card.
QString catchupHideKey(qint64 titleId);
// Items with a gap of at least 1 whose card is not hidden at now.
QList<models::CatchupItem> visibleCatchup(const QList<models::CatchupItem>& items,
                                          const FunPrefs& prefs, const QDateTime& now);
extern const reg::ValueProvider<QList<models::CatchupItem>> visibleCatchupProvider;

// Of the titles downloaded here, in their order, those every person has
// downloaded too; none without people.
QList<qint64> readyForBoth(const QList<qint64>& mine, const QList<models::Person>& people);
// The titles with a completed download here (defined with tonight's
// entries, which read them too).
extern const reg::ValueProvider<QList<qint64>> myDownloadedTitlesProvider;
extern const reg::ValueProvider<QList<qint64>> readyForBothProvider;

// The hide button's label: by who is behind.
QString catchupHideLabel(const models::CatchupItem& item, qint64 myUserId);
// Cards per row of the catch-up row: one fewer than the default rule.
int catchupCardsPerRow(double rowWidth);

} // namespace ombla
