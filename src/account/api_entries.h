#pragma once

#include "api/http_client.h"
#include "api/ombla_api.h"
#include "core/device_info.h"
#include "registry/registry.h"

#include <QString>

#include <memory>

namespace ombla {

// "Ombla/1.1.0 (windows)" and "1.1.0; windows".
QString userAgentFor(const DeviceInfo& info);
QString appHeaderFor(const DeviceInfo& info);

// The app's one client of its server. It is built once and never rebuilt:
// it asks for the server address (or the trip route's) and the token before
// every request, so a new sign-in, a renewed token or a trip needs no new
// client. 401 and 426 answers are handled after the request has completed.
std::shared_ptr<http::HttpClient> buildHttpClient(reg::Ref& ref);

extern const reg::ValueProvider<std::shared_ptr<http::HttpClient>> httpClientProvider;

extern const reg::ValueProvider<std::shared_ptr<OmblaApi>> apiProvider;

} // namespace ombla
