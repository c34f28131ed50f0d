/*
 * Sends this computer's time zone to the server when it differs from the signed-in user's, and
 * carries the two changes a user can ask for through the same request. The automatic check and the
 * setting both end in _apply, which writes the server's answer into the signed-in user held by the
 * auth controller. The account key is read before a request and compared again afterwards, because
 * the user may change during the wait. A watch on m_life is taken before waiting for the same
 * reason: the object may be released meanwhile.
 */
#include "services/timezone_sync.h"

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "api/api_exception.h"
#include "api/ombla_api.h"
#include "core/app_log.h"
#include "core/time_zones.h"
#include "services/server_caps.h"

#include <QDateTime>
#include <QTimeZone>

namespace ombla {

namespace {

const QString kTimezoneLog = QStringLiteral("app");

// The account a request goes out for: answers that come back after another
// account signed in are not the signed-in user's.
std::optional<QString> currentAccount(reg::Registry& registry)
{
    return registry.read(accountKeyProvider);
}

// Gives the empty text both when there is no source and when the source cannot tell the zone, so
// readers have one value to test.
QCoro::Task<QString> detectTimezone(reg::Ref ref)
{
    const auto source = ref.read(deviceTimezoneProvider);
    if (!source)
        co_return QString();
    const std::optional<QString> zone = co_await source->detect();
    co_return zone.value_or(QString());
}

} // namespace

const QString TimezoneSync::kOffline =
    QStringLiteral("You're offline. Try again once you're connected.");
const QString TimezoneSync::kTooOld =
    QStringLiteral("This server is too old to change your time zone here.");
const QString TimezoneSync::kFailed = QStringLiteral("Couldn't change it.");
const QString TimezoneSync::kNoDeviceZone =
    QStringLiteral("Couldn't tell this computer's time zone.");

std::optional<QString> validZone(const QString& name)
{
    if (name.isEmpty() || name == QStringLiteral("Etc/Unknown"))
        return std::nullopt;
    // The conversion of the present moment serves as the lookup: a name that yields no wall time
    // is not a zone the database knows.
    if (!wallTimeIn(name, QDateTime::currentDateTimeUtc()))
        return std::nullopt;
    return name;
}

QCoro::Task<std::optional<QString>> PlatformDeviceTimezone::detect()
{
    // A throw during detection becomes "not known", the same result as a name that validZone
    // rejects.
    try {
#if defined(Q_OS_WIN)
        const QString id = QString::fromUtf8(QTimeZone::systemTimeZoneId());
#else
        const QString id = guessLocalTimeZone().value_or(QString());
#endif
        co_return validZone(id);
    } catch (...) {
        co_return std::nullopt;
    }
}

void TimezoneSync::start()
{
    // A repeated start() replaces the running timer instead of adding one, and checks at once
    // instead of waiting out the first 15 minutes (900,000 ms).
    m_timer.cancel();
    detach(sync(), kTimezoneLog);
    m_timer = Timer::periodic(kPeriodMs, [this]() { detach(sync(), kTimezoneLog); });
    if (m_listening)
        return;
    m_listening = true;
    // The controller outlives this object: the listener holds a watch of
    // it and does nothing once it is gone.
    AliveToken::Watch alive = m_life.watch();
    m_registry->holder(authProvider).addSignInListener([alive, this]() {
        if (alive)
            detach(sync(), kTimezoneLog);
    });
}

void TimezoneSync::stop()
{
    // Ends the periodic checks only. The sign-in listener stays and m_listening keeps its value,
    // so a later start() does not add a second listener.
    m_timer.cancel();
}

QCoro::Task<void> TimezoneSync::sync()
{
    // Both are taken before the first wait. The registry pointer is copied into the frame so that
    // the code after a wait need not reach through this object.
    auto alive = m_life.watch();
    reg::Registry* registry = m_registry;
    {
        // With nobody signed in there is no zone to compare, so detection is skipped altogether.
        const AuthState auth = registry->read(authProvider);
        if (!auth.token || !auth.user)
            co_return;
    }
    std::optional<QString> device;
    try {
        const auto source = registry->read(deviceTimezoneProvider);
        device = co_await source->detect();
    } catch (...) {
        device = std::nullopt;
    }
    // A zone that cannot be told leaves the server's value as it is.
    if (!alive || !device)
        co_return;
    registry->invalidate(detectedTimezoneProvider);
    // Read again after the wait: the user may have changed meanwhile.
    const AuthState auth = registry->read(authProvider);
    if (!auth.token || !auth.user)
        co_return;
    const models::User user = *auth.user;
    // A zone picked by hand wins over the device. An equal zone ends here too: with "Europe/Paris"
    // on both sides, the periodic check costs no request.
    if (user.timezoneSource() == QStringLiteral("manual") || *device == user.timezone)
        co_return;
    const std::optional<QString> account = currentAccount(*registry);
    Json answer;
    try {
        auto api = registry->read(apiProvider);
        answer = co_await api->setMyTimezone(*device, QStringLiteral("auto"), false);
    } catch (const ApiException& e) {
        // A 404 is passed over silently. The status is optional, and a missing one also differs
        // from 404, so a request that got no response is logged as a warning.
        if (e.status() != 404)
            appLog().warn(kTimezoneLog, QStringLiteral("time zone not sent"),
                          Json{{"error", e.code().toStdString()}});
        co_return;
    } catch (...) {
        co_return;
    }
    if (!alive)
        co_return;
    // Used for the log line only. The server's answer decides which zone is stored, and it may
    // differ from the one sent.
    const Json& got = json::member(answer, "timezone");
    const bool applied =
        got.is_string() && QString::fromStdString(got.get<std::string>()) == *device;
    appLog().info(kTimezoneLog, QStringLiteral("time zone sent"),
                  Json{{"from", user.timezone.toStdString()},
                       {"to", device->toStdString()},
                       {"applied", applied}});
    _apply(answer, account);
}

QCoro::Task<std::optional<QString>> TimezoneSync::setManual(QString zone)
{
    // The strings are passed by value, so they live in the frame of _set while it waits for the
    // server.
    return _set(std::move(zone), QStringLiteral("manual"), false);
}

QCoro::Task<std::optional<QString>> TimezoneSync::followDevice()
{
    auto alive = m_life.watch();
    const auto source = m_registry->read(deviceTimezoneProvider);
    const std::optional<QString> device = co_await source->detect();
    if (!alive)
        co_return std::nullopt;
    // Unlike sync(), which ends quietly here, the user asked for this and gets a sentence.
    if (!device)
        co_return kNoDeviceZone;
    // The last argument is true only on this path; sync() sends the same "auto" source with false.
    co_return co_await _set(*device, QStringLiteral("auto"), true);
}

QCoro::Task<std::optional<QString>> TimezoneSync::_set(QString zone, QString source, bool follow)
{
    auto alive = m_life.watch();
    const std::optional<QString> account = currentAccount(*m_registry);
    Json answer;
    try {
        auto api = m_registry->read(apiProvider);
        answer = co_await api->setMyTimezone(zone, source, follow);
    } catch (const ApiException& e) {
        // The order matters: the status must be known to exist before it is read. None means
        // offline, 404 means the server lacks the call, and otherwise the server's own message is
        // shown, or kFailed when that is empty.
        if (!e.status())
            co_return kOffline;
        if (*e.status() == 404)
            co_return kTooOld;
        co_return e.message().isEmpty() ? kFailed : e.message();
    }
    // The server has already taken the change, so there is no failure to report even though the
    // user can no longer be updated from here.
    if (!alive)
        co_return std::nullopt;
    appLog().info(kTimezoneLog, QStringLiteral("time zone set"),
                  Json{{"to", zone.toStdString()}, {"source", source.toStdString()}});
    _apply(answer, account);
    co_return std::nullopt;
}

void TimezoneSync::_apply(const Json& answer, const std::optional<QString>& sentFor)
{
    auto& auth = m_registry->holder(authProvider);
    const AuthState state = m_registry->read(authProvider);
    // Without this comparison, an answer for the previous account would overwrite the zone of the
    // one now signed in.
    if (!state.user || currentAccount(*m_registry) != sentFor)
        return;
    const Json& zone = json::member(answer, "timezone");
    if (!zone.is_string())
        return;
    // The user is rebuilt from its own JSON with two members replaced, so the other fields that
    // toJson() writes carry over. An answer without a text source keeps the current one.
    Json doc = state.user->toJson();
    doc["timezone"] = zone;
    const Json& source = json::member(answer, "timezone_source");
    doc["timezone_source"] =
        source.is_string() ? source : Json(state.user->timezoneSource().toStdString());
    auth.setUser(models::User::fromJson(doc));
}

const reg::ValueProvider<std::shared_ptr<DeviceTimezone>>
    deviceTimezoneProvider("deviceTimezoneProvider", [](reg::Ref&) {
        return std::shared_ptr<DeviceTimezone>(std::make_shared<PlatformDeviceTimezone>());
    });

const reg::AsyncProvider<QString> detectedTimezoneProvider("detectedTimezoneProvider",
                                                           detectTimezone);

const reg::ValueProvider<std::shared_ptr<TimezoneSync>>
    timezoneSyncProvider("timezoneSyncProvider", [](reg::Ref& ref) {
        auto sync = std::make_shared<TimezoneSync>(&ref.registry());
        // The callback holds a shared pointer, so the object still exists when stop() runs.
        ref.onDispose([sync]() { sync->stop(); });
        return sync;
    });

} // namespace ombla
