#pragma once

#include "registry/registry.h"
#include "streaming/streaming_models.h"

#include <QMetaType>

namespace ombla {

// The streaming report of the admin settings page. Released when nothing
// watches it; every write and speed test marks it stale.
QCoro::Task<AdminStreaming> loadAdminStreaming(reg::Ref ref);
extern const reg::AsyncProvider<AdminStreaming> adminStreamingProvider;

} // namespace ombla

Q_DECLARE_METATYPE(ombla::AdminStreaming)
