#pragma once

// One signed-in app against the test server for the social services: the
// real API client, the real live channel when asked for, the virtual clock,
// and a sign-in that a test can replace without the controller's round trips.

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "integration/live/live_kit.h"
#include "services/live_channel.h"
#include "state/paths_entries.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombla::test {

class SocialAuth : public AuthController
{
public:
    explicit SocialAuth(AuthState initial) : m_initial(std::move(initial)) {}
    AuthState build(reg::Ref&) override { return m_initial; }
    void become(AuthState next) { setState(std::move(next)); }

private:
    AuthState m_initial;
};

inline AuthState socialSignIn(const char* token, qint64 id, const char* name)
{
    AuthState s;
    s.token = QString::fromLatin1(token);
    models::User u;
    u.id = id;
    u.username = QString::fromLatin1(name);
    u.displayName = u.username;
    s.user = u;
    return s;
}

struct SocialWorld
{
    explicit SocialWorld(bool live = false, std::vector<reg::Override> extra = {})
        : channel(live ? std::make_shared<LiveChannel>(
                             [this]() { return ChannelRig::openOn(api.get()); })
                       : nullptr),
          registry(overrides(std::move(extra)))
    {}
    ~SocialWorld()
    {
        if (channel)
            channel->stop();
    }

    std::vector<reg::Override> overrides(std::vector<reg::Override> extra)
    {
        extra.push_back(reg::overrideValue(appPathsProvider, AppPaths(dir.path())));
        extra.push_back(reg::overrideValue(apiProvider, std::shared_ptr<OmblaApi>(api)));
        extra.push_back(reg::overrideWith(
            authProvider, std::function<std::unique_ptr<AuthController>()>([this]() {
                auto a = std::make_unique<SocialAuth>(socialSignIn("tok-olive", 1, "olive"));
                auth = a.get();
                return std::unique_ptr<AuthController>(std::move(a));
            })));
        if (channel)
            extra.push_back(reg::overrideValue(liveChannelProvider, channel));
        return extra;
    }

    bool until(const std::function<bool()>& pred, int timeoutMs = 10000)
    {
        return waitUntil(*clock, pred, timeoutMs);
    }
    template <typename T> T settle(QCoro::Task<T> task)
    {
        Pending<T> p(std::move(task));
        EXPECT_TRUE(until([&]() { return p.done; }));
        if (p.error)
            std::rethrow_exception(p.error);
        return p.value ? *p.value : T{};
    }
    void settleVoid(QCoro::Task<void> task)
    {
        bool done = false;
        auto runner = [](QCoro::Task<void> t, bool* d) -> QCoro::Task<void> {
            co_await std::move(t);
            *d = true;
        }(std::move(task), &done);
        EXPECT_TRUE(until([&]() { return done; }));
    }
    // Loads the user document from the server, as a sign-in does.
    void refreshUser()
    {
        registry.read(authProvider);
        settleVoid(auth->refreshMe());
    }
    void setUser(const Json& keys)
    {
        Json body = keys;
        body["username"] = "olive";
        server.control("POST", QStringLiteral("user"), body);
    }
    void goOffline() { kit.base = QStringLiteral("http://127.0.0.1:1"); }
    std::size_t sent(const QString& path) { return server.requests(path).size(); }
    // The recorded requests of one method and path.
    Json sentAs(const char* method, const QString& path)
    {
        Json out = Json::array();
        for (const Json& r : server.requests(path)) {
            if (r["method"] == method)
                out.push_back(r);
        }
        return out;
    }
    // Another account signs in, on this device and on the wire.
    void signIn(const char* token, qint64 id, const char* name)
    {
        registry.read(authProvider);
        kit.token = QString::fromLatin1(token);
        auth->become(socialSignIn(token, id, name));
    }
    bool liveUp()
    {
        channel->start();
        return until([&]() { return channel->isConnected(); });
    }

    ScopedVirtualScheduler clock;
    TestServer server;
    ServerClientKit kit{server};
    QTemporaryDir dir;
    std::shared_ptr<HttpOmblaApi> api = std::make_shared<HttpOmblaApi>(kit.client);
    SocialAuth* auth = nullptr;
    std::shared_ptr<LiveChannel> channel;
    reg::Registry registry;
};

} // namespace ombla::test

namespace ombla::test {

// The ways an operation's request can end, as rules of the test server
// (none is the real answer).
struct SocialFault
{
    const char* name;
    Json rule;
};

inline const std::vector<SocialFault>& socialFaults()
{
    static const std::vector<SocialFault> faults = {
        {"success", Json()},
        // Every attempt, for as long as the rule stands (each case clears
        // it): Qt sends a request again when its connection closes before
        // it has read the answer's head, as a kept-alive connection the
        // server let go would, and how many times depends on how the
        // connection went (three tries were seen to be too few).
        {"dropped", Json{{"status", 200},
                         {"body", {{"ok", true}}},
                         {"close_after_bytes", 0},
                         {"sticky", true}}},
        {"400 with message",
         Json{{"status", 400}, {"body", {{"error", "bad"}, {"message", "Not like that."}}}}},
        {"400 without message", Json{{"status", 400}, {"body", {{"error", "bad"}}}}},
        {"403", Json{{"status", 403}, {"body", {{"error", "no"}, {"message", "Not yours."}}}}},
        {"409", Json{{"status", 409}, {"body", {{"error", "c"}, {"message", "Already done."}}}}},
        {"429", Json{{"status", 429}, {"body", {{"error", "s"}, {"message", "Slow down."}}}}},
        {"500", Json{{"status", 500}, {"body", {{"error", "x"}, {"message", "Broke."}}}}},
    };
    return faults;
}

inline Json faultRule(const SocialFault& f, const char* method, const QString& path)
{
    Json rule = f.rule;
    rule["path"] = path.toStdString();
    rule["method"] = method;
    return rule;
}

} // namespace ombla::test
