#pragma once

// The companion's two server calls: what plays on the account's other
// devices, and a command for one of them.

#include "api/http_client.h"
#include "companion/companion_session.h"
#include "core/json.h"
#include "registry/registry.h"

#include <QList>

#include <memory>

#include <qcoro/qcorotask.h>

namespace ombla {

class CompanionApi
{
public:
    virtual ~CompanionApi() = default;
    // The answer's readable items in the server's order; none for an
    // answer without an "items" list. An unreadable item fails the call.
    virtual QCoro::Task<QList<CompanionSession>> nowPlaying() = 0;
    // False only when the answer says "delivered": false.
    virtual QCoro::Task<bool> command(qint64 deviceId, Json command) = 0;
};

// Over the app's client (its server address and bearer token); every
// failure is an ApiException.
class HttpCompanionApi final : public CompanionApi
{
public:
    explicit HttpCompanionApi(std::shared_ptr<http::HttpClient> client)
        : m_client(std::move(client))
    {}
    QCoro::Task<QList<CompanionSession>> nowPlaying() override;
    QCoro::Task<bool> command(qint64 deviceId, Json command) override;

    static QList<CompanionSession> readItems(const Json& body);

private:
    std::shared_ptr<http::HttpClient> m_client;
};

// Built again whenever the app's client is.
extern const reg::ValueProvider<std::shared_ptr<CompanionApi>> companionApiProvider;

} // namespace ombla
