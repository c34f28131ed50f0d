#pragma once

#include "api/http_client.h"

#include <functional>
#include <memory>
#include <optional>

namespace ombla {

struct ServerClientHooks
{
    // A 401 from the server (outside the sign-in call itself) to the token
    // the client still sends; a refused token already replaced is not told.
    std::function<void()> onUnauthorized;
    // A 426: the server wants a newer app; the answer object when it was one.
    std::function<void(std::optional<Json> body)> onAppTooOld;
};

namespace serverClient {
inline constexpr qint64 kConnectTimeoutMs = 20'000;
inline constexpr qint64 kSendTimeoutMs = 30'000;
// Every ordinary request, so one answer that never comes cannot freeze a
// background loop; operations that need another set their own.
inline constexpr qint64 kReceiveTimeoutMs = 30'000;
inline constexpr int kMaxRedirects = 5;
} // namespace serverClient

// The client of one Ombla server. baseUrl and token are asked before every
// request, so a change of server, trip route or sign-in needs no new client.
// The token and the hooks apply only to requests whose address has the
// origin of baseUrl(): paths naming another host are refused, redirects are
// followed only within that origin, and a request with its own base (an
// address probe) or withoutSignIn goes without the token and reports to
// no hook. The hooks run queued, after the request's own processing.
std::shared_ptr<http::HttpClient> createServerClient(QString appHeader,
                                                     std::function<QString()> baseUrl,
                                                     std::function<std::optional<QString>()> token,
                                                     QString userAgent,
                                                     ServerClientHooks hooks = {});

} // namespace ombla
