#include "services/people_entries.h"

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "api/models/model_reading.h"
#include "api/ombla_api.h"

namespace ombla {

QCoro::Task<QList<models::Connection>> loadConnections(reg::Ref ref)
{
    const bool social = ref.watch(socialProvider);
    const auto api = ref.watch(apiProvider);
    if (!social || !api)
        co_return QList<models::Connection>{};
    auto call = api->connections();
    const Json answer = co_await std::move(call);
    co_return models::parseConnections(answer);
}

} // namespace ombla
