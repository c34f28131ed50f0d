#pragma once

#include "api/models/feed_models.h"
#include "registry/registry.h"

#include <QList>

#include <qcoro/qcorotask.h>

namespace ombla {

// What the user's people did lately. Until the feed is fetched from the
// server this answers an empty list, which the home page reads as "no row".
inline QCoro::Task<QList<models::FeedItem>> loadFeed(reg::Ref)
{
    co_return QList<models::FeedItem>{};
}
inline const reg::AsyncProvider<QList<models::FeedItem>> feedProvider("feedProvider", loadFeed);

} // namespace ombla
