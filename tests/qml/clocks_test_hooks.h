/*
 * Puts the clock views on a closed, repeatable world. start() copies the test's map into one
 * process-wide ClocksWorld, then fixes the zone, makes a temporary directory and a virtual clock,
 * and builds a registry whose providers are fixed values or small fakes. The fakes read
 * ClocksWorld when the registry builds them, so it has to be filled first. stop() makes the
 * earlier registry current again and takes the pieces down in reverse order. advance() and
 * wallMs() work only between the two calls.
 */
#pragma once

// Test-only hooks for the couple strip and the time-zone setting: a
// registry of their own on the virtual clock, signed in with the user the
// test gives, with the people, pinned clocks and switcher it sets, the
// device's zone and the local zone fixed, and no server to reach.

#include "account/auth_controller.h"
#include "api/models/fun_models.h"
#include "core/json.h"
#include "core/scheduler.h"
#include "downloads/download_engine.h"
#include "registry/registry.h"
#include "services/group_scope_entry.h"
#include "services/home_clocks.h"
#include "services/people_list.h"
#include "services/server_caps.h"
#include "services/streak_entry.h"
#include "services/timezone_sync.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"
#include "support/scoped_tz.h"
#include "together/streak_nudge.h"

#include <QObject>
#include <QQmlEngine>
#include <QTemporaryDir>

#include <memory>

namespace ombla::test {

struct ClocksWorld
{
    Json user;
    QList<models::Person> people;
    QList<qint64> pinned;
    QString deviceZone;
    int placeSaves = 0;
};
// The fakes come from factories without arguments, so this one shared object is how the test's
// data reaches them. It outlives each run, which is why start() sets every field again.
inline ClocksWorld& clocksWorld()
{
    static ClocksWorld w;
    return w;
}

class ClocksTestAuth : public AuthController
{
public:
    AuthState build(reg::Ref&) override
    {
        AuthState s;
        s.token = QStringLiteral("clocks-test");
        s.user = models::User::fromJson(clocksWorld().user);
        return s;
    }
};
class ClocksTestPeople : public PeopleNotifier
{
public:
    reg::AsyncValue<QList<models::Person>> build(reg::Ref&) override
    {
        return reg::AsyncValue<QList<models::Person>>::data(clocksWorld().people);
    }
};
class ClocksTestPins : public HomeClocksNotifier
{
public:
    QList<qint64> build(reg::Ref&) override { return clocksWorld().pinned; }
};
class ClocksTestDevice final : public DeviceTimezone
{
public:
    QCoro::Task<std::optional<QString>> detect() override
    {
        co_return validZone(clocksWorld().deviceZone);
    }
};

// The server's answers to a city: blank clears it, "Atlantis" is nowhere.
inline QCoro::Task<std::optional<QString>> clocksTestSavePlace(std::optional<QString> city)
{
    // Counted before the city is looked at, so a refused or cleared place counts as well.
    ++clocksWorld().placeSaves;
    // The text is the refusal and nullopt means no complaint. Spaces around the name are ignored
    // but case is not: " Atlantis " is refused, "atlantis" is accepted.
    if (city && city->trimmed() == QStringLiteral("Atlantis"))
        co_return QStringLiteral("We couldn't find Atlantis.");
    co_return std::nullopt;
}

class ClocksTestHooks : public QObject
{
    Q_OBJECT
public:
    ~ClocksTestHooks() override { stop(); }

    // world: {wallMs, tz, user, people, pinned, switcher, deviceZone}
    Q_INVOKABLE void start(const QVariantMap& world)
    {
        // A second start() must end the first run, or m_previous would be set to this object's own
        // registry, which is about to be destroyed.
        stop();
        const Json w = json::fromVariant(world);
        ClocksWorld& cw = clocksWorld();
        // A default applies only where the key is absent; a key that is present must hold the
        // right type.
        cw.user = w.value("user", Json{{"id", 1}, {"username", "olive"}});
        cw.people.clear();
        for (const Json& p : w.value("people", Json::array()))
            cw.people.push_back(models::Person::fromJson(p));
        cw.placeSaves = 0;
        cw.pinned.clear();
        for (const Json& id : w.value("pinned", Json::array()))
            cw.pinned.push_back(id.get<qint64>());
        cw.deviceZone = QString::fromStdString(w.value("deviceZone", std::string("Europe/Berlin")));
        // The zone comes before the clock and the registry, so whatever they compute in local time
        // while being built already uses it.
        m_tz = std::make_unique<ScopedTz>(w.value("tz", std::string("Europe/Berlin")).c_str());
        m_dir = std::make_unique<QTemporaryDir>();
        // Read as a double because value() takes its result type from the default and script
        // numbers may arrive as doubles; milliseconds of this size are still exact in one.
        m_clock = std::make_unique<ScopedVirtualScheduler>(
            static_cast<qint64>(w.value("wallMs", 1'767'225'600'000.0)));
        m_registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(m_dir->path())),
            reg::overrideValue(engineProvider, std::shared_ptr<DownloadEngine>()),
            reg::overrideValue(socialProvider, false),
            reg::overrideValue(circleSwitcherVisibleProvider, w.value("switcher", false)),
            reg::overrideValue(streakNudgeProvider, false),
            reg::overrideValue(streakProvider, reg::AsyncValue<models::Streak>::data({})),
            reg::overrideValue(placeSaverProvider, PlaceSaver(clocksTestSavePlace)),
            reg::overrideValue(deviceTimezoneProvider, std::shared_ptr<DeviceTimezone>(
                                                           std::make_shared<ClocksTestDevice>())),
            reg::overrideWith(peopleProvider, std::function<std::unique_ptr<PeopleNotifier>()>([] {
                                  return std::make_unique<ClocksTestPeople>();
                              })),
            reg::overrideWith(homeClocksProvider,
                              std::function<std::unique_ptr<HomeClocksNotifier>()>(
                                  [] { return std::make_unique<ClocksTestPins>(); })),
            reg::overrideWith(authProvider, std::function<std::unique_ptr<AuthController>()>(
                                                [] { return std::make_unique<ClocksTestAuth>(); })),
        });
        // Anything that asks the server gets no answer.
        m_registry->holder(prefsProvider).update([](const AppPrefs& p) {
            return p.copyWith({.serverUrl = QStringLiteral("http://127.0.0.1:1")});
        });
        m_previous = reg::Registry::current();
        reg::Registry::setCurrent(m_registry.get());
    }
    Q_INVOKABLE void stop()
    {
        // The registry doubles as the running flag, so stopping twice, or before any start, does
        // nothing.
        if (!m_registry)
            return;
        // The current pointer moves away before its registry dies. The registry goes before the
        // clock, directory and zone that its objects may still use.
        reg::Registry::setCurrent(m_previous);
        m_registry.reset();
        m_clock.reset();
        m_dir.reset();
        m_tz.reset();
    }
    // The flush passes on the changes the elapsed time caused; runDue() then runs work the flush
    // made due at the same instant.
    Q_INVOKABLE void advance(int ms)
    {
        (*m_clock)->advance(ms);
        m_registry->flush();
        (*m_clock)->runDue();
    }
    Q_INVOKABLE int placeSaves() const { return clocksWorld().placeSaves; }
    Q_INVOKABLE double wallMs() const { return double((*m_clock)->wallMs()); }

private:
    std::unique_ptr<ScopedTz> m_tz;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScopedVirtualScheduler> m_clock;
    std::unique_ptr<reg::Registry> m_registry;
    reg::Registry* m_previous = nullptr;
};

inline void registerClocksTestHooks()
{
    qmlRegisterSingletonType<ClocksTestHooks>(
        "OmblaTest", 1, 0, "ClocksTestHooks",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new ClocksTestHooks; });
}

} // namespace ombla::test
