/*
 * Holds the ratings of one title and replaces them from two sides: a matching live event refetches
 * them, and rate publishes the view the server returns for a save. The title id given at
 * construction selects the request, the save and the events that count.
 */
#include "services/ratings_entry.h"

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "api/api_exception.h"
#include "api/ombla_api.h"
#include "core/async.h"
#include "core/json.h"

#include <QPointer>

namespace ombla {

namespace {
const QString kRatingsLog = QStringLiteral("ratings");
} // namespace

reg::AsyncValue<models::RatingsView> RatingsNotifier::build(reg::Ref& ref)
{
    // A new token rebuilds the holder, and the generation started by startLoading then drops
    // answers still under way for the old one.
    ref.watch(authProvider, [](const AuthState& s) { return s.token; });
    m_live = listenLiveEvents(ref, this, &RatingsNotifier::_onEvent);
    QPointer<RatingsNotifier> self(this);
    ref.onDispose([self]() {
        if (!self)
            return;
        self->m_live.reset();
        self->stopTimers();
    });
    return startLoading(kRatingsLog);
}

QCoro::Task<models::RatingsView> RatingsNotifier::fetchNow()
{
    auto api = ref().read(apiProvider);
    auto fetching = api->ratings(m_titleId);
    co_return co_await std::move(fetching);
}

QCoro::Task<std::optional<QString>> RatingsNotifier::rate(QString note, double stars)
{
    // Taken before the await, since the holder can be released while the save is under way.
    QPointer<RatingsNotifier> self(this);
    auto api = ref().read(apiProvider);
    std::optional<models::RatingsView> view;
    try {
        auto saving = api->rate(m_titleId, note.trimmed(), models::halfStars(stars));
        view = co_await std::move(saving);
    } catch (const ApiException& e) {
        // An exception without a status means no answer came from the server, which is worded as
        // being offline.
        co_return e.status() ? QStringLiteral("Couldn't save your rating. Please try again.")
                             : QStringLiteral("You're offline, so your rating wasn't saved.");
    }
    // The rating is saved by now, so a holder that is gone skips the publishing but still reports
    // success.
    if (self && self->mounted())
        self->setState(reg::AsyncValue<models::RatingsView>::data(std::move(*view)));
    co_return std::nullopt;
}

void RatingsNotifier::_onEvent(const LiveEvent& event)
{
    if (event.type != u"rating" && event.type != u"rating_reveal")
        return;
    // The channel carries events of other titles too. An id that is missing, a string or a
    // fraction is ignored like a foreign one.
    const Json& id = json::member(event.data, "title_id");
    if (!id.is_number_integer() || id.get<qint64>() != m_titleId)
        return;
    // Refetches at once, without the debounce timer that refreshSoon would use.
    detach(refresh(), kRatingsLog);
}

} // namespace ombla

namespace ombla {

const reg::StateFamily<RatingsNotifier, qint64> ratingsProvider("ratingsProvider",
                                                                reg::Lifetime::AutoDispose);

} // namespace ombla

#include "moc_ratings_entry.cpp"
