/*
 * Asks one address for its server info and returns it both parsed and raw, or throws when the
 * answer does not parse.
 */
#include "ui/signin/server_probe.h"

namespace ombla {

QCoro::Task<ServerFacts> fetchServerFacts(std::shared_ptr<OmblaApi> api, QString url)
{
    auto asking = api->serverInfo(url);
    Json answer = co_await std::move(asking);
    auto info = models::ServerInfo::tryParse(answer);
    if (!info) {
        // The status is set on purpose of the rule in answeredWithStatus: something did answer
        // here.
        throw ApiException(200, QStringLiteral("not_ombla"),
                           QStringLiteral("That address doesn't look like a Ombla server."));
    }
    co_return ServerFacts{std::move(*info), std::move(answer)};
}

} // namespace ombla
