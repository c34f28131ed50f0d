#pragma once

#include "api/http_client.h"

#include <QString>

namespace ombla {

// The request log: one line per answer or failure under the component
// "api", with the method and the path (never the query), the status and the
// time taken. Headers, tokens and bodies never reach it. Paths of artwork,
// the live stream, the server-log views and file transfers stay out.
class ApiLogInterceptor final : public http::Interceptor
{
public:
    static const QString kStartProperty; // "ombla_t0", wall-clock ms

    void onRequest(http::Request& request) override;
    void onResponse(const http::Response& response) override;
    void onError(const http::HttpError& error) override;

    static bool _quiet(const QString& path);
    static qint64 _ms(const http::Request& request);
    // "GET /api/home": the method and the path without query or fragment.
    static QString message(const http::Request& request);
};

} // namespace ombla
