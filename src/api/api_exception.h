#pragma once

#include "api/models/circle_models.h"
#include "api/models/request_models.h"
#include "core/json.h"

#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace ombla {

// The sentence a screen shows for a failure that has none of its own.
inline QString somethingWentWrong()
{
    return QStringLiteral("Something went wrong. Please try again.");
}

// The failure of every HTTP client of the app. Screens branch on code() and
// status(), never on message(), which is a sentence they may show as is.
class ApiException : public std::exception
{
public:
    ApiException(std::optional<int> status, QString code, QString message,
                 std::optional<qint64> retryAfterS = std::nullopt,
                 std::optional<Json> body = std::nullopt);

    const std::optional<int>& status() const { return m_status; }
    const QString& code() const { return m_code; }
    const QString& message() const { return m_message; }
    const std::optional<qint64>& retryAfterS() const { return m_retryAfterS; }
    // The failed answer's body when it was a JSON object.
    const std::optional<Json>& body() const { return m_body; }

    // "ApiException(429 too_many_attempts: Slow down.)"; an absent status
    // prints as null.
    QString toString() const;
    const char* what() const noexcept override { return m_what.c_str(); }

    // Maps any failure to the fields of an ApiException. A subclass keeps
    // its fields here but not its type; rethrowFrom keeps both.
    static ApiException from(const std::exception_ptr& failure);
    // Throws what from() describes, throwing an ApiException of any
    // subclass unchanged.
    [[noreturn]] static void rethrowFrom(const std::exception_ptr& failure);

    static const QString kNetworkMessage;
    static const QString kServerMessage;
    static const QString kProblemMessage;

private:
    std::optional<int> m_status;
    QString m_code;
    QString m_message;
    std::optional<qint64> m_retryAfterS;
    std::optional<Json> m_body;
    std::string m_what;
};

// The server opened a vote on a playback command instead of carrying it out.
class ControlVoted : public ApiException
{
public:
    // answer: the control answer, an object with a `vote` object and no `id`.
    explicit ControlVoted(const Json& answer);
    const models::ControlVote& vote() const { return m_vote; }

private:
    models::ControlVote m_vote;
};

// Adding to a trip failed for lack of room on the travel box.
class OverQuota : public ApiException
{
public:
    struct Smaller
    {
        qint64 mediaFileId = 0;
        qint64 size = 0;
        QString qualityLabel;
        bool operator==(const Smaller&) const = default;
    };

    // Reads the wrapped failure's body (message and body carried over, the
    // retry time not).
    static OverQuota from(const ApiException& failure);

    qint64 leftBytes() const { return m_leftBytes; }
    qint64 neededBytes() const { return m_neededBytes; }
    const std::optional<Smaller>& smaller() const { return m_smaller; }

private:
    OverQuota(const ApiException& failure, qint64 left, qint64 needed,
              std::optional<Smaller> smaller);
    qint64 m_leftBytes;
    qint64 m_neededBytes;
    std::optional<Smaller> m_smaller;
};

// A media request that already exists (HTTP 409 to creating one).
class RequestConflict : public ApiException
{
public:
    static RequestConflict fromApi(const ApiException& failure);

    const std::optional<models::MediaRequest>& request() const { return m_request; }
    const std::optional<qint64>& titleId() const { return m_titleId; }

private:
    RequestConflict(const ApiException& failure, std::optional<models::MediaRequest> request,
                    std::optional<qint64> titleId);
    std::optional<models::MediaRequest> m_request;
    std::optional<qint64> m_titleId;
};

} // namespace ombla
