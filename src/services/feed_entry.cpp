/*
 * Loads the feed through the catalog cache and refreshes it on live events. build() settles on an
 * empty list when the server does not support the feed; otherwise it subscribes and starts
 * loading, and fetchNow() supplies the list.
 */
#include "services/feed_entry.h"

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "api/ombla_api.h"
#include "services/catalog_entries.h"

#include <QPointer>

namespace ombla {

namespace {

const QString kFeedLog = QStringLiteral("feed");

bool _changesFeed(const LiveEvent& event)
{
    return event.type == u"feed" || event.type == u"connection" || event.type == u"privacy" ||
           event.type == u"hello";
}

} // namespace

reg::AsyncValue<QList<models::FeedItem>> FeedNotifier::build(reg::Ref& ref)
{
    // Watched only for its effect: a changed token builds again, so the list follows the account.
    ref.watch(authProvider, [](const AuthState& s) { return s.token; });
    // Done before the support check, so a rebuild that ends there keeps no listener from an
    // earlier build.
    m_live.reset();
    if (!ref.watch(feedSupportedProvider))
        return settle({});
    // Becomes null when the notifier is destroyed, which makes a late event or dispose callback do
    // nothing.
    QPointer<FeedNotifier> self(this);
    m_live = ref.watch(liveEventsProvider).listen([self](const LiveEvent& event) {
        if (self && _changesFeed(event))
            self->refreshSoon(kSoonMs);
    });
    ref.onDispose([self]() {
        if (!self)
            return;
        self->m_live.reset();
        // Drops a refresh that an event has already scheduled.
        self->stopTimers();
    });
    return startLoading(kFeedLog);
}

QCoro::Task<QList<models::FeedItem>> FeedNotifier::fetchNow()
{
    // Read rather than watched, so each fetch uses the current catalog and API without tying
    // rebuilds to them.
    auto catalog = ref().read(catalogProvider);
    auto api = ref().read(apiProvider);
    CatalogRepository::Fetch fetch = [api]() { return api->feed(); };
    auto pending = catalog->_cached(QStringLiteral("feed"), std::move(fetch));
    const CatalogRepository::Sourced got = co_await std::move(pending);
    co_return models::parseFeed(*got.body);
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<bool> feedSupportedProvider("feedSupportedProvider", [](reg::Ref& ref) {
    return ref.watch(serverCapsProvider).contains(QStringLiteral("feed.v1"));
});

const reg::StateProvider<FeedNotifier> feedProvider("feedProvider");

} // namespace ombla

#include "moc_feed_entry.cpp"
