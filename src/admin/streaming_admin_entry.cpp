/*
 * Loads the streaming admin report through the streaming API and publishes it as an auto-disposed
 * provider entry; the call's result is passed on without further parsing.
 */
#include "admin/streaming_admin_entry.h"

#include "streaming/streaming_api.h"

namespace ombla {

QCoro::Task<AdminStreaming> loadAdminStreaming(reg::Ref ref)
{
    const auto api = ref.read(streamingApiProvider);
    auto call = api->admin();
    co_return co_await std::move(call);
}

const reg::AsyncProvider<AdminStreaming> adminStreamingProvider("adminStreamingProvider",
                                                                loadAdminStreaming,
                                                                reg::Lifetime::AutoDispose);

} // namespace ombla
