#pragma once

#include "api/ombla_api.h"
#include "core/json.h"

#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

namespace ombla {

// The send function of the usage-event outbox: one batch through
// postEvents. A batch the server refuses as malformed (400, 413, 422)
// fails with SendFailure::Kind::Drop, since sending it again can never
// succeed and would hold back every later event; every other failure
// (no answer, 401, 408, 429, 5xx...) is passed on, so the batch is kept.
QCoro::Task<void> sendUsageEvents(std::shared_ptr<OmblaApi> api, std::vector<Json> batch);

// Whether a failed answer's status means the batch itself is at fault.
bool refusesBatch(const std::optional<int>& status);

} // namespace ombla
