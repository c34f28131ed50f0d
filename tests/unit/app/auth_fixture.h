/*
 * Runs the app's own account controller against fakes, so a test can script what the server
 * answers and then look at what was sent, stored and shown. AuthKit owns a temporary folder, a
 * ScriptedApi and a FlakyTokenStore, and gives those same shared objects to the registry as
 * overrides, so changing them through the kit changes what the controller meets. A controller call
 * enters an API override, which packs its arguments as JSON, records them and looks up an answer
 * by operation name. That lookup happens at call time, so answers can be set after the kit is
 * built but must be there before the operation runs.
 */
#pragma once

// A registry wired as start-up wires it, with the server replaced by a
// scripted API and the keyring by a store the test controls.

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "support/qt_print.h"
#include "core/scheduler.h"
#include "state/app_entries.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"
#include "support/async_test.h"

#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace ombla::test {

// Each operation answers from `answers` (a missing one fails with a
// network ApiException); every call is recorded with its arguments.
class ScriptedApi final : public HttpOmblaApi
{
public:
    using Answer = std::function<QCoro::Task<Json>(const Json& args)>;
    ScriptedApi() : HttpOmblaApi(nullptr) {}

    // Keyed by the method's name, such as "setMyEmail". A misspelt key is not reported: the
    // operation just fails as offline.
    std::map<std::string, Answer> answers;
    // In call order. A call is added before its answer is looked up, so failed calls are here and
    // in count() too.
    std::vector<std::pair<std::string, Json>> calls;

    static Answer value(Json v)
    {
        // The lambda only forwards to a coroutine and is not one itself. A coroutine lambda would
        // read v through the closure, which would then have to outlive the task; ready() keeps its
        // own copy in its frame.
        return [v](const Json&) -> QCoro::Task<Json> { return ready(v); };
    }
    // E stays the exact type that is thrown, so the controller's handlers can tell an ApiException
    // from a std::runtime_error.
    template <typename E> static Answer failing(E e)
    {
        return [e](const Json&) -> QCoro::Task<Json> { return fail(e); };
    }
    // Answers only after ms on the scheduler (a server that hangs).
    static Answer after(qint64 ms, Json v)
    {
        return [ms, v](const Json&) -> QCoro::Task<Json> { return later(ms, v); };
    }

    QCoro::Task<Json> login(QString u, QString p, Json d) override
    {
        return call("login",
                    {{"username", json::str(u)}, {"password", json::str(p)}, {"device", d}});
    }
    QCoro::Task<Json> join(QString c, Json d, QString n, QString p, QString u) override
    {
        return call("join", {{"code", json::str(c)},
                             {"device", d},
                             {"display_name", json::str(n)},
                             {"password", json::str(p)},
                             {"username", json::str(u)}});
    }
    QCoro::Task<Json> setup(QString c, Json d, QString n, QString p, bool r,
                            std::optional<QString> tz, QString u) override
    {
        // A missing timezone is recorded as JSON null and not left out, so the recorded keys are
        // the same for each setup call.
        return call("setup", {{"code", json::str(c)},
                              {"device", d},
                              {"display_name", json::str(n)},
                              {"password", json::str(p)},
                              {"referred", r},
                              {"timezone", tz ? Json(json::str(*tz)) : Json()},
                              {"username", json::str(u)}});
    }
    QCoro::Task<Json> me() override { return call("me", Json::object()); }
    QCoro::Task<Json> refreshSession() override { return call("refreshSession", Json::object()); }
    QCoro::Task<void> logout() override { return drop(call("logout", Json::object())); }
    QCoro::Task<void> changePassword(QString c, QString n) override
    {
        return drop(call("changePassword", {{"current", json::str(c)}, {"next", json::str(n)}}));
    }
    QCoro::Task<Json> setMyEmail(QString e, QString p) override
    {
        return call("setMyEmail", {{"email", json::str(e)}, {"password", json::str(p)}});
    }
    QCoro::Task<models::User> uploadAvatar(QString path) override
    {
        return asUser(call("uploadAvatar", {{"path", json::str(path)}}));
    }
    QCoro::Task<models::User> setAvatarPreset(std::optional<QString> preset) override
    {
        return asUser(
            call("setAvatarPreset", {{"avatar", preset ? Json(json::str(*preset)) : Json()}}));
    }

    int count(const std::string& op) const
    {
        int n = 0;
        for (const auto& c : calls)
            n += c.first == op;
        return n;
    }

private:
    // Not a coroutine, so the call is recorded as soon as the operation is invoked, even if its
    // task is never awaited.
    QCoro::Task<Json> call(const std::string& op, Json args)
    {
        calls.emplace_back(op, args);
        auto it = answers.find(op);
        if (it == answers.end())
            return fail(
                ApiException(std::nullopt, QStringLiteral("network"), QStringLiteral("offline")));
        return it->second(args);
    }
    static QCoro::Task<Json> ready(Json v) { co_return v; }
    template <typename E> static QCoro::Task<Json> fail(E e)
    {
        throw e;
        // Never reached, but the co_return makes this function a coroutine. Without it the
        // exception would leave at the call itself and not when the task is awaited.
        co_return Json();
    }
    static QCoro::Task<Json> later(qint64 ms, Json v)
    {
        auto wait = sleep(ms);
        co_await std::move(wait);
        co_return v;
    }
    // Takes the task by value so that it lives in this frame until it ends. Only the result is
    // dropped: a failure still passes through co_await to the caller.
    static QCoro::Task<void> drop(QCoro::Task<Json> t) { co_await std::move(t); }
    static QCoro::Task<models::User> asUser(QCoro::Task<Json> t)
    {
        const Json j = co_await std::move(t);
        co_return models::User::fromJson(j);
    }
};

// A token store whose writes fail while `broken` is set, as with no keyring.
class FlakyTokenStore final : public TokenStore
{
public:
    std::optional<QString> token;
    bool broken = false;
    int writes = 0;
    // While broken this reads as empty and does not throw, but token keeps its value and shows
    // again once broken is cleared.
    QCoro::Task<std::optional<QString>> read() override { co_return broken ? std::nullopt : token; }
    QCoro::Task<void> write(std::optional<QString> t) override
    {
        // Counts attempts, so a write that then throws is included.
        ++writes;
        if (broken)
            throw SecureStorageError("no keyring");
        token = std::move(t);
        co_return;
    }
};

inline Json userJson(qint64 id, const char* name)
{
    return Json{{"id", id}, {"username", name}, {"display_name", name}, {"role", "member"}};
}

struct AuthKit
{
    explicit AuthKit(std::optional<QString> bootToken = std::nullopt,
                     std::optional<Json> cachedUser = std::nullopt)
    {
        // The cached user goes into the prefs file before the registry exists, so that entries
        // which load prefs find it there, as they would after an earlier run.
        if (cachedUser) {
            PrefsStore store(AppPaths(dir.path()).prefsFile());
            AppPrefs prefs = store.load();
            prefs.cachedUser = cachedUser;
            store.save(prefs);
        }
        // The store and the boot token entry start with the same token, as if start-up had just
        // read it.
        store->token = bootToken;
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
            reg::overrideValue(bootTokenProvider, bootToken),
            reg::overrideValue(tokenStoreProvider, std::shared_ptr<TokenStore>(store)),
            reg::overrideValue(apiProvider, std::shared_ptr<OmblaApi>(api)),
        });
    }

    AuthController& auth() { return registry->holder(authProvider); }
    AuthState state() { return registry->read(authProvider); }
    AppPrefs prefs() { return registry->read(prefsProvider); }
    QString marker() const { return signedOutMarkerPath(dir.path()); }

    // The order of these fields matters: the registry is declared last and so destroyed first,
    // while the store, the API and the folder its entries use still exist.
    QTemporaryDir dir;
    std::shared_ptr<ScriptedApi> api = std::make_shared<ScriptedApi>();
    std::shared_ptr<FlakyTokenStore> store = std::make_shared<FlakyTokenStore>();
    std::unique_ptr<reg::Registry> registry;
};

} // namespace ombla::test
