/*
 * Asks the server for its own update status over the app's API client, parses the JSON answer and
 * publishes the result as an auto-disposed provider entry.
 */
#include "admin/server_update_entry.h"

#include "account/api_entries.h"
#include "api/ombla_api.h"

namespace ombla {

QCoro::Task<models::ServerUpdateStatus> loadServerUpdate(reg::Ref ref)
{
    const auto api = ref.read(apiProvider);
    auto call = api->adminServerUpdate();
    const Json answer = co_await std::move(call);
    co_return models::ServerUpdateStatus::fromJson(answer);
}

const reg::AsyncProvider<models::ServerUpdateStatus>
    serverUpdateProvider("serverUpdateProvider", loadServerUpdate, reg::Lifetime::AutoDispose);

} // namespace ombla
