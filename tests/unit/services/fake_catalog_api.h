/*
 * Lets a test script the catalog's answers and see which title queries were made. The test fills
 * the deques before the call; titles, title and search each take the front Answer and pass it to
 * answer(), which yields the body or throws the failure. Queries to titles are also kept in
 * titlesCalls, in call order.
 */
#pragma once

#include "api/ombla_api.h"

#include <deque>
#include <optional>
#include <vector>

namespace ombla::test {

inline const ApiException kNoAnswer(std::nullopt, QStringLiteral("network"),
                                    ApiException::kNetworkMessage);
inline ApiException status(int s)
{
    return ApiException(s, QStringLiteral("http_") + QString::number(s), QStringLiteral("x"));
}

// One scripted answer: a body, or a failure.
struct Answer
{
    std::optional<Json> body;
    std::optional<ApiException> failure;
};

// Taken by value, so the coroutine owns its Answer after the caller's local is gone.
inline QCoro::Task<Json> answer(Answer a)
{
    // Thrown inside the coroutine, so the failure surfaces where the task is awaited and not at
    // the call. A failure wins over a body.
    if (a.failure)
        throw *a.failure;
    // An Answer without a failure must carry a body, as the optional is read unchecked.
    co_return *a.body;
}

inline QCoro::Task<std::optional<Json>> built(std::optional<Json> body)
{
    co_return body;
}

// The catalog operations the repository calls, answered from scripts and
// recorded; everything else is the real client (never reached here).
class FakeCatalogApi : public HttpOmblaApi
{
public:
    FakeCatalogApi() : HttpOmblaApi(nullptr) {}

    std::vector<TitlesQuery> titlesCalls;
    std::deque<Answer> titlesAnswers;
    std::deque<Answer> searchAnswers;
    std::deque<Answer> titleAnswers;

    QCoro::Task<Json> titles(TitlesQuery query) override
    {
        titlesCalls.push_back(query);
        // With no script left, titles answers an empty page, so a test that does not care about
        // the list can leave the deque alone.
        Answer next = titlesAnswers.empty() ? Answer{Json{{"items", Json::array()}}, {}}
                                            : titlesAnswers.front();
        if (!titlesAnswers.empty())
            titlesAnswers.pop_front();
        return answer(next);
    }
    QCoro::Task<Json> title(qint64) override
    {
        // Unlike titles there is no default here or in search: script one Answer for each expected
        // call.
        Answer next = titleAnswers.front();
        titleAnswers.pop_front();
        return answer(next);
    }
    QCoro::Task<Json> search(QString) override
    {
        Answer next = searchAnswers.front();
        searchAnswers.pop_front();
        return answer(next);
    }
};

} // namespace ombla::test
