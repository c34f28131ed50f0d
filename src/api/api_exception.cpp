/*
 * Reduces whatever a call can throw to one exception shape, so that screens handle a single type.
 * from() goes by the thrown type: an ApiException is copied, an HttpError is read from its answer
 * or, without one, from its failure kind, and the rest gets the code "unknown". The subclasses at
 * the end start from an answer or an already mapped failure and read further typed fields out of
 * its JSON body.
 */
#include "api/api_exception.h"

#include "api/http_client.h"

namespace ombla {

const QString ApiException::kNetworkMessage = QStringLiteral("Can't reach the Ombla server.");
const QString ApiException::kServerMessage =
    QStringLiteral("Something went wrong on the server. Please try again.");
const QString ApiException::kProblemMessage =
    QStringLiteral("The Ombla server had a problem. Please try again.");

namespace {

// A member in text form: a string as it is, any other value as JSON text
// (7 gives "7"); absent for a missing member or null.
std::optional<QString> textForm(const Json& value)
{
    if (value.is_null())
        return std::nullopt;
    if (value.is_string())
        return json::qstr(value.get<std::string>());
    return json::qstr(value.dump());
}

// A body that is no object gives a code made from the status, "http_502" for 502, and the problem
// message. In an object, error and message fall back separately, so a body with only a code keeps
// that code and gets the server message.
ApiException fromAnswer(const http::Response& response)
{
    const int status = response.status;
    const QString fallbackCode = QStringLiteral("http_") + QString::number(status);
    if (!response.data.is_object())
        return ApiException(status, fallbackCode, ApiException::kProblemMessage);
    const Json& body = response.data;
    const auto code = textForm(json::member(body, "error"));
    const auto message = textForm(json::member(body, "message"));
    return ApiException(status, code.value_or(fallbackCode),
                        message.value_or(ApiException::kServerMessage),
                        json::toInt(json::member(body, "retry_after_s")), body);
}

// The answer is tested first, so a failure that carries one keeps its status whatever its kind.
// Without one, only Unknown passes on the error's own text; time-outs, refused certificates and
// cancellation all become "network".
ApiException fromHttp(const http::HttpError& error)
{
    if (error.response())
        return fromAnswer(*error.response());
    if (error.kind() == http::FailureKind::Unknown)
        return ApiException(std::nullopt, QStringLiteral("unknown"),
                            QString::fromUtf8(error.what()));
    return ApiException(std::nullopt, QStringLiteral("network"), ApiException::kNetworkMessage);
}

} // namespace

ApiException::ApiException(std::optional<int> status, QString code, QString message,
                           std::optional<qint64> retryAfterS, std::optional<Json> body)
    : m_status(status), m_code(std::move(code)), m_message(std::move(message)),
      m_retryAfterS(retryAfterS), m_body(std::move(body))
{
    // Stored because what() hands out a pointer that must stay valid as long as the exception
    // does. Built in the body, once the members toString() reads are set.
    m_what = toString().toStdString();
}

QString ApiException::toString() const
{
    const QString status = m_status ? QString::number(*m_status) : QStringLiteral("null");
    return QStringLiteral("ApiException(%1 %2: %3)").arg(status, m_code, m_message);
}

ApiException ApiException::from(const std::exception_ptr& failure)
{
    // The handler order matters: ApiException and HttpError both derive from std::exception, so
    // the general handler would catch them if it came first.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& e) {
        return e;
    } catch (const http::HttpError& e) {
        return fromHttp(e);
    } catch (const std::exception& e) {
        return ApiException(std::nullopt, QStringLiteral("unknown"), QString::fromUtf8(e.what()));
    } catch (...) {
        return ApiException(std::nullopt, QStringLiteral("unknown"),
                            QStringLiteral("Unknown failure"));
    }
}

void ApiException::rethrowFrom(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException&) {
        // A bare throw passes on the original object with its own type; throwing a copy of the
        // caught reference would cut an OverQuota down to its base.
        throw;
    } catch (...) {
    }
    throw from(failure);
}

// ---- subclasses ----------------------------------------------------------------

ControlVoted::ControlVoted(const Json& answer)
    : ApiException(202, QStringLiteral("vote"), QStringLiteral("Vote started"), std::nullopt,
                   json::objectOrEmpty(answer)),
      m_vote(models::ControlVote::fromJson(answer))
{}

OverQuota::OverQuota(const ApiException& failure, qint64 left, qint64 needed,
                     std::optional<Smaller> smaller)
    : ApiException(409, QStringLiteral("over_quota"), failure.message(), std::nullopt,
                   failure.body()),
      m_leftBytes(left), m_neededBytes(needed), m_smaller(std::move(smaller))
{}

// Status and code are set to 409 and "over_quota" whatever the failure carried. Absent numbers
// become 0, and a "smaller" that is no object leaves that field empty.
OverQuota OverQuota::from(const ApiException& failure)
{
    const Json& body = failure.body() ? *failure.body() : json::objectOrEmpty(Json());
    std::optional<Smaller> smaller;
    if (const Json& s = json::member(body, "smaller"); s.is_object()) {
        smaller = Smaller{json::toInt(json::member(s, "media_file_id")).value_or(0),
                          json::toInt(json::member(s, "size")).value_or(0),
                          textForm(json::member(s, "quality_label")).value_or(QString())};
    }
    return OverQuota(failure, json::toInt(json::member(body, "left_bytes")).value_or(0),
                     json::toInt(json::member(body, "needed_bytes")).value_or(0),
                     std::move(smaller));
}

RequestConflict::RequestConflict(const ApiException& failure,
                                 std::optional<models::MediaRequest> request,
                                 std::optional<qint64> titleId)
    : ApiException(409, QStringLiteral("conflict"), failure.message(), std::nullopt,
                   failure.body()),
      m_request(std::move(request)), m_titleId(titleId)
{}

RequestConflict RequestConflict::fromApi(const ApiException& failure)
{
    const Json& body = failure.body() ? *failure.body() : json::objectOrEmpty(Json());
    std::optional<models::MediaRequest> request;
    if (const Json& r = json::member(body, "request"); r.is_object())
        request = models::MediaRequest::fromJson(r);
    std::optional<qint64> titleId = json::toInt(json::member(body, "title_id"));
    // The top-level title_id wins; the request's own title is used only when that is absent. This
    // has to happen before request is moved into the result below.
    if (!titleId && request)
        titleId = request->titleId;
    return RequestConflict(failure, std::move(request), titleId);
}

} // namespace ombla
