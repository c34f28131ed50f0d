/*
 * Posts one batch and translates a refusal into the exception that makes the queue drop it.
 */
#include "telemetry/usage_events.h"

#include "telemetry/event_queue.h"

namespace ombla {

bool refusesBatch(const std::optional<int>& status)
{
    return status && (*status == 400 || *status == 413 || *status == 422);
}

QCoro::Task<void> sendUsageEvents(std::shared_ptr<OmblaApi> api, std::vector<Json> batch)
{
    try {
        auto posting = api->postEvents(std::move(batch));
        co_await std::move(posting);
    } catch (const ApiException& e) {
        // True only when a status exists, which is what allows the dereference in the throw.
        if (refusesBatch(e.status()))
            throw SendFailure(SendFailure::Kind::Drop, "http_" + std::to_string(*e.status()));
        throw;
    }
}

} // namespace ombla
