#pragma once

#include "api/models/request_models.h"
#include "registry/registry.h"

#include <QList>

#include <qcoro/qcorotask.h>

namespace ombla {

// The signed-in user's media requests. Fetched again when the API changes
// and after every new sign-in (it follows the token, not the user record).
QCoro::Task<QList<models::MediaRequest>> loadRequests(reg::Ref ref);

extern const reg::AsyncProvider<QList<models::MediaRequest>> requestsProvider;

} // namespace ombla
