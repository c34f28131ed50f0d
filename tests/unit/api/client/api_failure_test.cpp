// The failure type, its subclasses and the frame's handling of failures
// that never reach the network; the address helpers the client builds on.

#include "api/api_exception.h"
#include "api/http_client.h"
#include "api/ombla_api.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

namespace ombla {
namespace {

using http::FailureKind;
using http::HttpError;
using http::Request;
using http::Response;

// The exception is stored under its static type E, so pass the concrete type: a subclass handed
// over as its base would be sliced.
template <typename E> std::exception_ptr ptr(E e)
{
    return std::make_exception_ptr(std::move(e));
}

TEST(ApiExceptionFrom, MapsEveryKindOfFailure)
{
    Response teapot;
    teapot.status = 418;
    // None of these members has the expected type: true and 5 become the texts "true" and "5",
    // while "soon" gives no retry time.
    teapot.data = Json::parse(R"({"error": true, "message": 5, "retry_after_s": "soon"})");
    struct Row
    {
        const char* name;
        std::exception_ptr failure;
        std::optional<int> status;
        QString code;
        QString message;
    };
    // The status is present just where a response came back. The time-out and the bad certificate
    // lose their own text for the shared network message, while the refused address keeps its
    // text, as that tells what went wrong.
    const std::vector<Row> rows = {
        {"time-out", ptr(HttpError(FailureKind::ReceiveTimeout, "No answer", Request())),
         std::nullopt, "network", ApiException::kNetworkMessage},
        {"TLS failure", ptr(HttpError(FailureKind::BadCertificate, "bad cert", Request())),
         std::nullopt, "network", ApiException::kNetworkMessage},
        {"refused address", ptr(HttpError(FailureKind::Unknown, "Refused to send //x", Request())),
         std::nullopt, "unknown", "Refused to send //x"},
        // Members that are not texts are read in their text form; a retry
        // time that is not a number is absent.
        {"odd member types",
         ptr(HttpError(FailureKind::BadResponse, "HTTP 418", Request(), teapot)), 418, "true", "5"},
        {"other exception", ptr(std::runtime_error("disk full")), std::nullopt, "unknown",
         "disk full"},
        {"not an exception", ptr(42), std::nullopt, "unknown", "Unknown failure"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ApiException e = ApiException::from(row.failure);
        EXPECT_EQ(e.status(), row.status);
        EXPECT_EQ(e.code(), row.code);
        EXPECT_EQ(e.message(), row.message);
        EXPECT_EQ(e.retryAfterS(), std::nullopt);
    }
    // An absent status is printed as null, so the text keeps its shape.
    EXPECT_EQ(ApiException::from(rows[0].failure).toString(),
              QStringLiteral("ApiException(null network: Can't reach the Ombla server.)"));
}

TEST(ApiExceptionFrom, SubclassesPassThroughUnchanged)
{
    // The body holds just the vote; the status 202, the code and the message come from the class
    // itself.
    const ControlVoted voted(Json::parse(R"({"vote": {"id": "v1", "action": "seek"}})"));
    try {
        // The catch below names the subclass, so a rethrow that rebuilt the failure as a plain
        // ApiException would miss it and fail the test. The vote would be lost with it.
        ApiException::rethrowFrom(std::make_exception_ptr(voted));
        FAIL() << "nothing thrown";
    } catch (const ControlVoted& e) {
        EXPECT_EQ(e.status(), 202);
        EXPECT_EQ(e.code(), "vote");
        EXPECT_EQ(e.message(), "Vote started");
        EXPECT_EQ(e.vote().id, "v1");
        EXPECT_EQ(e.vote().action, "seek");
        EXPECT_EQ((*e.body())["vote"]["id"], "v1");
    }
}

// A request function that answers at once, so the frame runs without a server.
QCoro::Task<Response> answer(Json body)
{
    // The body arrives by value, so it lives in the coroutine's own frame and not in a temporary
    // of the caller.
    Response r;
    r.status = 200;
    r.data = std::move(body);
    co_return r;
}

TEST(RequestFrameFailures, ParseFailuresAndSubclassesFromParse)
{
    // A vote without an id of its own at the top level is thrown from inside the parse step. The
    // frame has to pass that on as ControlVoted, not fold it into "unknown".
    auto voteParse = [](const Json& body) -> Json {
        if (body.contains("vote") && !body.contains("id"))
            throw ControlVoted(body);
        return body;
    };
    auto sendVote = []() { return answer(Json::parse(R"({"vote": {"id": "v2"}})")); };
    try {
        test::run(HttpOmblaApi::_call<Json>(sendVote, voteParse));
        FAIL() << "nothing thrown";
    } catch (const ControlVoted& e) {
        EXPECT_EQ(e.vote().id, "v2");
    }

    // A request function that fails before any request is "unknown" too.
    auto broken = []() -> QCoro::Task<Response> { throw std::runtime_error("no client"); };
    // The lambda has no co_return, so it is a plain function that throws when called, before a
    // task exists. The frame must therefore guard the call itself as well as the wait for its
    // result.
    try {
        test::run(HttpOmblaApi::_call<Json>(broken, HttpOmblaApi::_json));
        FAIL() << "nothing thrown";
    } catch (const ApiException& e) {
        EXPECT_EQ(e.code(), "unknown");
        EXPECT_EQ(e.message(), "no client");
    }

    // Operations that answer nothing still run the frame.
    int parsed = 0;
    // Even with no result to return, the parse function must see the body once; the counter would
    // stay 0 if the void form skipped it.
    test::run(HttpOmblaApi::_call<void>([]() { return answer(Json::array()); },
                                        [&parsed](const Json&) { ++parsed; }));
    EXPECT_EQ(parsed, 1);
}

TEST(ApiSubclasses, OverQuotaAndRequestConflictReadTheWrappedBody)
{
    const ApiException quota(409, "over_quota", "No room on the box.", 30,
                             Json::parse(R"({"left_bytes": 10, "needed_bytes": 25.7,
                                 "smaller": {"media_file_id": 4, "quality_label": 720}})"));
    // Status, code and message carry over but the retry time of 30 does not. Numbers are cut, not
    // rounded, so 25.7 becomes 25; the numeric label becomes the text "720", and the missing
    // middle member of Smaller reads as 0.
    const OverQuota q = OverQuota::from(quota);
    EXPECT_EQ(q.status(), 409);
    EXPECT_EQ(q.code(), "over_quota");
    EXPECT_EQ(q.message(), "No room on the box.");
    EXPECT_EQ(q.retryAfterS(), std::nullopt);
    EXPECT_EQ(q.leftBytes(), 10);
    EXPECT_EQ(q.neededBytes(), 25);
    ASSERT_TRUE(q.smaller());
    EXPECT_EQ(*q.smaller(), (OverQuota::Smaller{4, 0, "720"}));

    // With no body the byte counts are 0 and the smaller choice is absent, so callers need no
    // check for a body first.
    const OverQuota bare = OverQuota::from(ApiException(409, "over_quota", "Full."));
    EXPECT_EQ(bare.leftBytes(), 0);
    EXPECT_EQ(bare.smaller(), std::nullopt);

    // The server's code "exists" is replaced by "conflict" and the retry time is dropped, while
    // the message stays.
    const RequestConflict withRequest = RequestConflict::fromApi(
        ApiException(409, "exists", "Asked already.", 5,
                     Json::parse(R"({"request": {"id": 8, "tmdb_id": 99, "title_id": 12}})")));
    EXPECT_EQ(withRequest.code(), "conflict");
    EXPECT_EQ(withRequest.message(), "Asked already.");
    EXPECT_EQ(withRequest.retryAfterS(), std::nullopt);
    ASSERT_TRUE(withRequest.request());
    EXPECT_EQ(withRequest.request()->id, 8);
    EXPECT_EQ(withRequest.titleId(), 12) << "the request's title when the body names none";

    // The body's own title id wins over the 12 inside the request, and 3.9 is cut to 3.
    const RequestConflict own = RequestConflict::fromApi(
        ApiException(409, "exists", "x", std::nullopt,
                     Json::parse(R"({"title_id": 3.9, "request": {"id": 8, "title_id": 12}})")));
    EXPECT_EQ(own.titleId(), 3);

    // Here a missing title id stays absent and does not turn into 0.
    const RequestConflict empty = RequestConflict::fromApi(ApiException(409, "http_409", "x"));
    EXPECT_EQ(empty.request(), std::nullopt);
    EXPECT_EQ(empty.titleId(), std::nullopt);
}

TEST(HttpAddresses, JoinEncodeAndCompareOrigins)
{
    // Exactly one slash joins the two parts, whichever side brings it, and a path in the base is
    // kept, even when the base has no slash at its end.
    EXPECT_EQ(http::joinUrl("http://h:1/", "/api/x"), "http://h:1/api/x");
    EXPECT_EQ(http::joinUrl("http://h:1/base", "api/x"), "http://h:1/base/api/x");
    // A slash inside a value must be encoded, or one segment would become two. In a query a plus
    // is encoded too, since form decoding reads a bare one as a space, and keys are treated like
    // values.
    EXPECT_EQ(http::pathSegment("a/b c?#%"), "a%2Fb%20c%3F%23%25");
    EXPECT_EQ(http::encodeQuery({{"q", "a+b c"}, {"k&", "="}}), "q=a%2Bb%20c&k%26=%3D");

    // An address counts as having its own origin with any scheme, in either case, or with a
    // leading double slash. A colon later in a path, as in a:b.jpg, is no scheme.
    for (const char* own : {"http://x", "HTTPS://x/y", "//x/y", "javascript:alert(1)", "data:,x"})
        EXPECT_TRUE(http::hasOwnOrigin(own)) << own;
    for (const char* path : {"/art/a:b.jpg", "api/x", "/api/x?u=http://y"})
        EXPECT_FALSE(http::hasOwnOrigin(path)) << path;

    // Origins are equal when scheme, host and port are: case is ignored and a missing port counts
    // as the scheme's default, 80 for http.
    EXPECT_EQ(http::originOf(QUrl("HTTP://Host/a")), http::originOf(QUrl("http://host:80/b")));
    EXPECT_NE(http::originOf(QUrl("http://host/a")), http::originOf(QUrl("https://host/a")));
    EXPECT_NE(http::originOf(QUrl("http://host:81/")), http::originOf(QUrl("http://host/")));
}

} // namespace
} // namespace ombla
