/*
 * Sends the companion's requests through the shared HTTP client and turns the answers into typed
 * results. Each method builds a request and gives _call a reader for the body: readItems for the
 * list, deliveredIn for a command. The provider at the end wraps the current client.
 */
#include "companion/companion_api.h"

#include "account/api_entries.h"
#include "api/ombla_api.h"
#include "tv/tv_api.h"

namespace ombla {

QList<CompanionSession> HttpCompanionApi::readItems(const Json& body)
{
    QList<CompanionSession> out;
    const Json& items = json::member(body, "items");
    // A missing or wrongly typed "items" counts as nothing playing, not as an error.
    if (!items.is_array())
        return out;
    for (const Json& item : items) {
        // An empty result skips that item, while an exception from the parser leaves the loop and
        // loses the whole list.
        if (auto session = CompanionSession::tryParse(item))
            out << std::move(*session);
    }
    return out;
}

QCoro::Task<QList<CompanionSession>> HttpCompanionApi::nowPlaying()
{
    return HttpOmblaApi::_call<QList<CompanionSession>>(
        m_client, http::Request::get(QStringLiteral("/api/companion/now-playing")), readItems);
}

QCoro::Task<bool> HttpCompanionApi::command(qint64 deviceId, Json command)
{
    return HttpOmblaApi::_call<bool>(m_client,
                                     http::Request::withJson("POST",
                                                             QStringLiteral("/api/companion/") +
                                                                 QString::number(deviceId) +
                                                                 QStringLiteral("/command"),
                                                             std::move(command)),
                                     deliveredIn);
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<std::shared_ptr<CompanionApi>> companionApiProvider(
    "companionApiProvider", [](reg::Ref& ref) -> std::shared_ptr<CompanionApi> {
        // watch, not read, ties this object to the client it was built with.
        return std::make_shared<HttpCompanionApi>(ref.watch(httpClientProvider));
    });

} // namespace ombla
