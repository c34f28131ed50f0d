#pragma once

#include "api/http_client.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace ombla {

// An HTTP client whose TLS connections are accepted by the key pin alone
// (none: every certificate, for a first contact that records what it saw).
// It has its own connection pool and no HTTP/2, so every connection it
// uses was checked by its own handshake; with a pin, plain http is refused
// before anything is sent. Follows no redirects.
std::shared_ptr<http::HttpClient> pinnedHttpClient(std::optional<QString> pin,
                                                   std::function<void(const QString&)> onSeen = {},
                                                   http::HttpClientOptions options = {});

struct BoxClientOptions
{
    std::optional<QString> pin;
    qint64 connectTimeoutMs = 5'000;
    // Sent with every request (the box token goes here).
    http::Headers headers;
    std::function<void(const QString&)> onSeen;
};

// A client of one travel box at a base address.
std::shared_ptr<http::HttpClient> boxClient(QString baseUrl, BoxClientOptions options = {});

} // namespace ombla
