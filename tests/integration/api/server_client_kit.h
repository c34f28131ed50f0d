#pragma once

#include "api/ombla_api.h"
#include "support/qt_print.h"
#include "api/server_client.h"
#include "core/scheduler.h"
#include "integration/support/test_server.h"
#include "support/async_test.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace ombla::test {

inline const QString kAppHeader = QStringLiteral("1.4.0; linux");
inline const QString kUserAgent = QStringLiteral("Ombla/1.4.0 (linux)");

// A server client wired as the app wires it, against one test server, with
// the hooks counted instead of acted on.
class ServerClientKit
{
public:
    explicit ServerClientKit(TestServer& server) : server(server), base(server.baseUrl())
    {
        ServerClientHooks hooks;
        hooks.onUnauthorized = [this]() { ++unauthorized; };
        hooks.onAppTooOld = [this](std::optional<Json> body) { tooOld.push_back(std::move(body)); };
        client = createServerClient(
            kAppHeader, [this]() { return base; }, [this]() { return token; }, kUserAgent, hooks);
        api = std::make_unique<HttpOmblaApi>(client);
    }
    ServerClientKit(const ServerClientKit&) = delete;

    TestServer& server;
    QString base;
    std::optional<QString> token = QStringLiteral("tok-olive");
    int unauthorized = 0;
    std::vector<std::optional<Json>> tooOld;
    std::shared_ptr<http::HttpClient> client;
    std::unique_ptr<HttpOmblaApi> api;
};

template <typename T> struct Outcome
{
    std::optional<T> value;
    std::optional<ApiException> error;
};

// Runs a task to its end on the real event loop (bounded) and keeps what it gave.
template <typename T> Outcome<T> outcomeOf(QCoro::Task<T> task, int timeoutMs = 15000)
{
    Outcome<T> out;
    try {
        out.value = run(std::move(task), timeoutMs);
    } catch (const ApiException& e) {
        out.error = e;
    }
    return out;
}

template <typename T> Outcome<T> settle(Pending<T>& pending, int timeoutMs = 10000)
{
    detail::spin(pending.done, timeoutMs);
    Outcome<T> out;
    out.value = pending.value;
    if (pending.error) {
        try {
            std::rethrow_exception(pending.error);
        } catch (const ApiException& e) {
            out.error = e;
        }
    }
    return out;
}

// Lets already-arrived network events run, without waiting for more.
inline void drainEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace ombla::test
