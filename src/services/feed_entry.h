#pragma once

// What the user's people did lately: the server's activity feed of the
// signed-in account, kept current by the live events that can change it
// and read through the account's catalog cache, so a saved feed shows
// while the server cannot be reached.

#include "api/models/feed_models.h"
#include "core/broadcast.h"
#include "registry/registry.h"
#include "services/live_channel.h"
#include "services/refetched_list.h"
#include "services/server_caps.h"

#include <QList>

namespace ombla {

// The server builds a feed ("feed.v1").
extern const reg::ValueProvider<bool> feedSupportedProvider;

// The feed items in the server's order. Without the capability it is the
// empty list: nothing is fetched and no event is followed. A burst of
// feed, connection, privacy or hello events refetches once, 400 ms after
// the last of them; a refetch that fails keeps the list shown.
class FeedNotifier : public RefetchedHolder<QList<models::FeedItem>>
{
    Q_OBJECT
public:
    static constexpr qint64 kSoonMs = 400;

    reg::AsyncValue<QList<models::FeedItem>> build(reg::Ref& ref) override;

protected:
    QCoro::Task<QList<models::FeedItem>> fetchNow() override;

private:
    Broadcast<LiveEvent>::Subscription m_live;
};
extern const reg::StateProvider<FeedNotifier> feedProvider;

} // namespace ombla
