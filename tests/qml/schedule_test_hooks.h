#pragma once

// Test-only hooks for the coming-up page: a registry of its own on the
// virtual clock whose schedule the test sets (loading, failed or a list),
// with a signed-in user and no download engine.

#include "account/auth_controller.h"
#include "api/api_exception.h"
#include "api/models/home_models.h"
#include "core/scheduler.h"
#include "downloads/download_engine.h"
#include "registry/registry.h"
#include "services/catalog_entries.h"
#include "services/people_list.h"
#include "services/server_caps.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"

#include <QObject>
#include <QQmlEngine>
#include <QTemporaryDir>

#include <memory>

namespace ombla::test {

class ScheduleTestAuth : public AuthController
{
public:
    AuthState build(reg::Ref&) override
    {
        AuthState s;
        s.token = QStringLiteral("schedule-test");
        s.user = models::User::fromJson(Json{{"id", 1}, {"username", "olive"}});
        return s;
    }
};

// Nobody to invite, and no live channel to a server that is not there.
class ScheduleTestPeople : public PeopleNotifier
{
public:
    reg::AsyncValue<QList<models::Person>> build(reg::Ref&) override
    {
        return reg::AsyncValue<QList<models::Person>>::data({});
    }
};

class ScheduleTestHooks : public QObject
{
    Q_OBJECT
public:
    ~ScheduleTestHooks() override { stop(); }

    // mode "loading", "failed" or "list" (with entries as JSON text).
    Q_INVOKABLE void start(const QString& mode, const QString& entries, double wallMs)
    {
        stop();
        m_dir = std::make_unique<QTemporaryDir>();
        m_clock = std::make_unique<ScopedVirtualScheduler>(static_cast<qint64>(wallMs));
        const QString m = mode;
        const std::string list = entries.toStdString();
        m_registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(m_dir->path())),
            reg::overrideValue(engineProvider, std::shared_ptr<DownloadEngine>()),
            reg::overrideValue(socialProvider, false),
            reg::overrideWith(peopleProvider, std::function<std::unique_ptr<PeopleNotifier>()>([] {
                                  return std::make_unique<ScheduleTestPeople>();
                              })),
            reg::overrideWith(authProvider, std::function<std::unique_ptr<AuthController>()>([] {
                                  return std::make_unique<ScheduleTestAuth>();
                              })),
            reg::overrideWith(scheduleProvider,
                              std::function<QCoro::Task<QList<models::ScheduleEntry>>(reg::Ref)>(
                                  [m, list](reg::Ref) { return answer(m, list); })),
        });
        // The sheet's people are asked of a server that is not there.
        m_registry->holder(prefsProvider).update([](const AppPrefs& p) {
            return p.copyWith({.serverUrl = QStringLiteral("http://127.0.0.1:1")});
        });
        m_previous = reg::Registry::current();
        reg::Registry::setCurrent(m_registry.get());
    }
    Q_INVOKABLE void stop()
    {
        if (!m_registry)
            return;
        // A schedule still loading ends its wait, so nothing is left suspended.
        (*m_clock)->advance(25LL * 3600 * 1000);
        reg::Registry::setCurrent(m_previous);
        m_registry.reset();
        m_clock.reset();
        m_dir.reset();
    }
    Q_INVOKABLE void advance(int ms)
    {
        (*m_clock)->advance(ms);
        m_registry->flush();
        (*m_clock)->runDue();
    }

private:
    static QCoro::Task<QList<models::ScheduleEntry>> answer(QString mode, std::string list)
    {
        if (mode == QStringLiteral("loading"))
            co_await ombla::sleep(24LL * 3600 * 1000);
        if (mode == QStringLiteral("failed"))
            throw ApiException(std::nullopt, QStringLiteral("network"), QStringLiteral("offline"));
        QList<models::ScheduleEntry> out;
        for (const Json& item : Json::parse(list))
            out.push_back(models::ScheduleEntry::fromJson(item));
        co_return out;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScopedVirtualScheduler> m_clock;
    std::unique_ptr<reg::Registry> m_registry;
    reg::Registry* m_previous = nullptr;
};

inline void registerScheduleTestHooks()
{
    qmlRegisterSingletonType<ScheduleTestHooks>(
        "OmblaTest", 1, 0, "ScheduleTestHooks",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new ScheduleTestHooks; });
}

} // namespace ombla::test
