/*
 * Fetches the request list through the current API object and publishes it as an async entry,
 * watching both the API and the sign-in token before the fetch begins.
 */
#include "services/requests_entry.h"

#include "account/api_entries.h"
#include "account/auth_controller.h"

namespace ombla {

QCoro::Task<QList<models::MediaRequest>> loadRequests(reg::Ref ref)
{
    const auto api = ref.watch(apiProvider);
    ref.watch(authProvider, [](const AuthState& s) { return s.token; });
    auto pending = api->requests();
    QList<models::MediaRequest> requests = co_await std::move(pending);
    co_return requests;
}

} // namespace ombla

namespace ombla {

const reg::AsyncProvider<QList<models::MediaRequest>> requestsProvider("requestsProvider",
                                                                       loadRequests);

} // namespace ombla
