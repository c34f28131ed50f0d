#pragma once

#include "integration/api/server_client_kit.h"
#include "services/live_channel.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace ombla::test {

// Runs the real event loop, and the virtual clock's due work, until pred
// holds; false when it did not within the (real) time limit.
inline bool waitUntil(VirtualScheduler& clock, const std::function<bool()>& pred,
                      int timeoutMs = 10000)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        clock.runDue();
        if (pred())
            return true;
        if (t.elapsed() > timeoutMs)
            return false;
        ombla::test::waitForEvents(20);
    }
}

// A live channel on a kit's API, with what it publishes recorded.
struct ChannelRig
{
    explicit ChannelRig(ServerClientKit& kit) : channel([&kit]() { return openOn(kit.api.get()); })
    {}
    static QCoro::Task<std::shared_ptr<LiveStream>> openOn(OmblaApi* api)
    {
        auto opening = api->live();
        auto body = co_await std::move(opening);
        co_return liveStreamOf(std::move(body));
    }

    LiveChannel channel;
    std::vector<LiveEvent> events;
    std::vector<bool> changes;
    Broadcast<LiveEvent>::Subscription e =
        channel.events().listen([this](const LiveEvent& ev) { events.push_back(ev); });
    Broadcast<bool>::Subscription c =
        channel.connectedChanges().listen([this](bool v) { changes.push_back(v); });
};

// Streams the server has open for a token, and how many it ever opened.
inline std::pair<int, int> streamsOf(TestServer& server, const char* token)
{
    const Json live = server.control("GET", QStringLiteral("live"));
    int open = 0;
    for (const Json& s : live["streams"]) {
        if (s["token"] == token)
            ++open;
    }
    const Json& opened = live["opened"];
    return {open, opened.contains(token) ? opened[token].get<int>() : 0};
}

} // namespace ombla::test
