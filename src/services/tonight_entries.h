#pragma once

// What choosing tonight's title reads: the server's suggestions for a mood
// with everybody's bedtime, whom tonight is for, the titles downloaded
// here, and a title card lookup that needs no network.

#include "api/models/catalog_models.h"
#include "api/models/fun_models.h"
#include "downloads/download_job.h"
#include "registry/registry.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

namespace ombla {

// One member of the suggestions: a mood (none: any) and a title kind
// (none: all kinds).
struct TonightQuery
{
    std::optional<models::Mood> mood;
    std::optional<QString> kind;
    QString familyKey() const;
    bool operator==(const TonightQuery&) const = default;
};

// "tonight_<mood or any>_<kind or all>", then "_w<id>" for a chosen
// person, then the circle's "_c<id>".
QString tonightCacheKey(const TonightQuery& query, std::optional<qint64> withUserId,
                        std::optional<qint64> circleId);

// Through the catalog cache: a saved answer stands in while the server
// cannot be reached or fails with 500 and up. A chosen person replaces
// the circle in the request, while the key keeps both.
QCoro::Task<models::Tonight> loadTonight(reg::Ref ref, TonightQuery query);
extern const reg::AsyncFamily<models::Tonight, TonightQuery> tonightProvider;

// Whom tonight's suggestions are for: the person chosen (none meaning
// everyone the user sees) once a choice was made, else the first partner
// connection, none without the social features. The choice lives in
// memory for the run and belongs to the account it was made in.
class TonightWithNotifier : public reg::StateHolder<std::optional<qint64>>
{
    Q_OBJECT
public:
    std::optional<qint64> build(reg::Ref& ref) override;
    void set(std::optional<qint64> userId);

private:
    bool m_chosen = false;
    std::optional<qint64> m_value;
    // The signed-in account and the active account the choice was made in.
    using AccountKeys = std::pair<std::optional<QString>, std::optional<QString>>;
    std::optional<AccountKeys> m_account;
};
extern const reg::StateProvider<TonightWithNotifier> tonightWithProvider;

// The titles with a completed download here, in job order, each once.
QList<qint64> buildMyDownloadedTitles(reg::Ref& ref);
extern const reg::ValueProvider<QList<qint64>> myDownloadedTitlesProvider;

// A card from a download's file record alone: playable here, nothing the
// record does not know.
models::TitleCard cardFromFile(const FileSnapshot& file);

using OfflineCardLookup = std::function<std::optional<models::TitleCard>(qint64)>;
// The offline library's card, else the saved title page's, else a card
// from any download of the title; none. Reads the current data at each call.
OfflineCardLookup buildOfflineCard(reg::Ref& ref);
extern const reg::ValueProvider<OfflineCardLookup> offlineCardProvider;

} // namespace ombla
