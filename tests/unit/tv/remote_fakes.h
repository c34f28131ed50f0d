#pragma once

// The remote control's server side as the TV and remote cases script it:
// a TV API that records state reports, commands and pairings and answers
// as told, a media lookup, and a registry signed in as Olive around them,
// on the virtual clock, with a router of its own and a live channel whose
// events the case adds itself.

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "api/api_exception.h"
#include "api/ombla_api.h"
#include "core/scheduler.h"
#include "downloads/download_engine.h"
#include "nav/router_provider.h"
#include "services/live_channel.h"
#include "state/paths_entries.h"
#include "support/async_test.h"
#include "tv/tv_api.h"
#include "unit/app/auth_fixture.h"

#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <vector>

namespace ombla::test {

class FakeTvApi final : public TvApi
{
public:
    FakeTvApi()
        : TvApi(
              nullptr, [] { return QString(); }, QString())
    {}

    RemotePairings pairings;
    std::vector<Json> states;
    std::vector<std::pair<qint64, Json>> commands;
    std::vector<QString> pairCodes;
    std::vector<qint64> removed;
    // What commands answer; none: they fail as unreachable.
    std::optional<bool> delivered = true;
    bool failStates = false;
    // A state post that waits this long on the scheduler before it answers.
    qint64 stateDelayMs = 0;
    // What pairing answers; none: it fails with pairFailure.
    std::optional<RemotePairing> paired;
    ApiException pairFailure{404, QStringLiteral("not_found"),
                             QStringLiteral("No TV shows that code.")};
    qint64 pairDelayMs = 0;

    // co_return of a member would move it away: answers are copies.
    QCoro::Task<RemotePairings> remotePairings() override { co_return RemotePairings(pairings); }
    QCoro::Task<void> remoteState(Json state) override
    {
        states.push_back(state);
        if (stateDelayMs > 0) {
            auto waiting = sleep(stateDelayMs);
            co_await std::move(waiting);
        }
        if (failStates)
            throw ApiException(std::nullopt, QStringLiteral("network"), QStringLiteral("gone"));
    }
    QCoro::Task<bool> remoteCommand(qint64 tvId, Json command) override
    {
        commands.emplace_back(tvId, command);
        if (!delivered)
            throw ApiException(std::nullopt, QStringLiteral("network"), QStringLiteral("gone"));
        co_return *delivered;
    }
    QCoro::Task<RemotePairing> remotePair(QString code) override
    {
        pairCodes.push_back(code);
        if (pairDelayMs > 0) {
            auto waiting = sleep(pairDelayMs);
            co_await std::move(waiting);
        }
        if (!paired)
            throw pairFailure;
        co_return RemotePairing(*paired);
    }
    QCoro::Task<void> removePairing(qint64 pairingId) override
    {
        removed.push_back(pairingId);
        co_return;
    }
};

// GET /api/media/<id> for the files it knows.
class MediaApi final : public HttpOmblaApi
{
public:
    MediaApi() : HttpOmblaApi(nullptr) {}
    std::map<qint64, Json> files;
    std::vector<qint64> asked;
    QCoro::Task<Json> media(qint64 id) override
    {
        asked.push_back(id);
        const auto it = files.find(id);
        if (it == files.end())
            throw ApiException(404, QStringLiteral("not_found"), QStringLiteral("No such file."));
        co_return Json(it->second);
    }
};

inline RemotePairing pairingOf(qint64 pairingId, qint64 deviceId, const char* name, bool online)
{
    RemotePairing p;
    p.pairingId = pairingId;
    p.deviceId = deviceId;
    p.name = QString::fromUtf8(name);
    p.online = online;
    return p;
}

struct RemoteKit
{
    RemoteKit()
    {
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
            reg::overrideValue(tokenStoreProvider,
                               std::shared_ptr<TokenStore>(std::make_shared<FlakyTokenStore>())),
            reg::overrideValue(apiProvider, std::shared_ptr<OmblaApi>(media)),
            reg::overrideValue(tvApiProvider, std::shared_ptr<TvApi>(api)),
            reg::overrideValue(remoteSupportedProvider, true),
            reg::overrideValue(engineProvider, std::shared_ptr<DownloadEngine>()),
            reg::overrideValue(liveChannelProvider, channel),
            reg::overrideValue(routerProvider, &router),
        });
        reg::Registry::setCurrent(registry.get());
        run(registry->holder(authProvider).adopt(QStringLiteral("t"), userJson(1, "Olive")));
        QObject::connect(&router, &Router::changed, [this]() { places << router.location(); });
    }
    ~RemoteKit()
    {
        registry.reset();
        reg::Registry::setCurrent(nullptr);
    }
    // A live event as the channel hands it on: after the current work.
    void live(const char* type, Json data)
    {
        channel->events().add(LiveEvent{QString::fromLatin1(type), std::move(data)});
        clock->runDue();
    }
    // The pairings fetched again and settled.
    void setPairings(RemotePairings p)
    {
        api->pairings = std::move(p);
        registry->invalidate(remotePairingsProvider);
        settle();
    }
    void settle()
    {
        registry->read(remotePairingsProvider);
        clock->runDue();
        registry->flush();
        clock->runDue();
    }

    ScopedVirtualScheduler clock;
    QTemporaryDir dir;
    std::shared_ptr<FakeTvApi> api = std::make_shared<FakeTvApi>();
    std::shared_ptr<MediaApi> media = std::make_shared<MediaApi>();
    std::shared_ptr<LiveChannel> channel =
        std::make_shared<LiveChannel>([]() -> QCoro::Task<std::shared_ptr<LiveStream>> {
            co_return std::shared_ptr<LiveStream>();
        });
    Router router;
    QStringList places;
    std::unique_ptr<reg::Registry> registry;
};

} // namespace ombla::test
