/*
 * Times each request and logs its outcome. onRequest stamps the start into the request's own
 * properties, and the answer or failure hook reads it back from the request that comes with the
 * outcome, so the interceptor keeps no state between calls. Answers are logged at debug level and
 * failures as warnings; quiet paths and cancelled requests are left out.
 */
#include "api/api_log_interceptor.h"

#include "core/app_log.h"
#include "core/scheduler.h"

#include <QRegularExpression>

namespace ombla {

const QString ApiLogInterceptor::kStartProperty = QStringLiteral("ombla_t0");

namespace {
const QString kApiLogInterceptorLog = QStringLiteral("api");
}

// A prefix match, so "/files/" also quiets "/files/7/part".
bool ApiLogInterceptor::_quiet(const QString& path)
{
    for (const char* prefix : {"/art/", "/api/live", "/api/admin/logs", "/files/"}) {
        if (path.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

// Gives 0 for a request that failed before it was stamped, as when an interceptor ahead of this
// one threw.
qint64 ApiLogInterceptor::_ms(const http::Request& request)
{
    const QVariant t0 = request.properties.value(kStartProperty);
    if (!t0.isValid())
        return 0;
    return Scheduler::instance().wallMs() - t0.toLongLong();
}

QString ApiLogInterceptor::message(const http::Request& request)
{
    QString path = request.path;
    // Cuts at whichever of the two marks comes first: "/api/home?a=1#b" becomes "/api/home".
    const qsizetype cut = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut >= 0)
        path.truncate(cut);
    return QString::fromLatin1(request.method) + QLatin1Char(' ') + path;
}

void ApiLogInterceptor::onRequest(http::Request& request)
{
    request.properties.insert(kStartProperty, Scheduler::instance().wallMs());
}

void ApiLogInterceptor::onResponse(const http::Response& response)
{
    const auto& request = response.request;
    if (_quiet(request.path))
        return;
    appLog().debug(kApiLogInterceptorLog, message(request),
                   Json{{"status", response.status}, {"ms", _ms(request)}});
}

void ApiLogInterceptor::onError(const http::HttpError& error)
{
    const auto& request = error.request();
    if (_quiet(request.path) || error.kind() == http::FailureKind::Cancelled)
        return;
    Json fields = Json::object();
    const auto& answer = error.response();
    // With an answer, status is set and error is null; without one it is the other way round.
    fields["status"] = answer ? Json(answer->status) : Json(nullptr);
    fields["ms"] = _ms(request);
    fields["error"] = answer ? Json(nullptr) : Json(json::str(http::failureKindName(error.kind())));
    appLog().warn(kApiLogInterceptorLog, message(request) + QStringLiteral(" failed"), std::move(fields));
}

} // namespace ombla
