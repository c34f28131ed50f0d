#pragma once

// Test-only hooks for the intro's view test: a registry of its own on the
// virtual clock, with accounts that can sign in and out, fixed release
// notes and a fixed app version.

#include "account/auth_controller.h"
#include "core/scheduler.h"
#include "growth/intro_step.h"
#include "growth/release_notes.h"
#include "registry/registry.h"
#include "state/device_entry.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"

#include <QObject>
#include <QQmlEngine>
#include <QTemporaryDir>

#include <memory>

namespace ombla::test {

class IntroTestAuth : public AuthController
{
public:
    AuthState build(reg::Ref&) override { return {}; }
    void signIn(qint64 id, int ageDays)
    {
        const QDateTime created =
            QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs(), Qt::UTC)
                .addDays(-ageDays);
        AuthState s;
        s.token = QStringLiteral("intro-test");
        s.user =
            models::User::fromJson(Json{{"id", id},
                                        {"username", "u" + std::to_string(id)},
                                        {"created_at", json::str(created.toString(Qt::ISODate))}});
        setState(s);
    }
};

class IntroTestHooks : public QObject
{
    Q_OBJECT
public:
    ~IntroTestHooks() override { stop(); }

    // Swaps in the intro's own registry and the virtual clock; views made
    // after this call bind to them.
    Q_INVOKABLE void start()
    {
        stop();
        m_dir = std::make_unique<QTemporaryDir>();
        m_clock = std::make_unique<ScopedVirtualScheduler>();
        DeviceInfo device;
        device.appVersion = QStringLiteral("1.0.0+1");
        m_registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(m_dir->path())),
            reg::overrideValue(deviceInfoProvider, device),
            reg::overrideValue(releaseNotesLoaderProvider, NotesLoader([] {
                                   return QList<ReleaseNotes>{{"1.0.0", "# Hello\n- one thing"}};
                               })),
            reg::overrideWith(authProvider, std::function<std::unique_ptr<AuthController>()>(
                                                [] { return std::make_unique<IntroTestAuth>(); })),
        });
        m_previous = reg::Registry::current();
        reg::Registry::setCurrent(m_registry.get());
    }
    // Puts the test main's registry and clock back.
    Q_INVOKABLE void stop()
    {
        if (!m_registry)
            return;
        reg::Registry::setCurrent(m_previous);
        m_registry.reset();
        m_clock.reset();
        m_dir.reset();
    }
    Q_INVOKABLE void signIn(int userId, int ageDays)
    {
        static_cast<IntroTestAuth&>(m_registry->holder(authProvider)).signIn(userId, ageDays);
        advance(0);
    }
    // Moves the virtual clock, running the registry's queued work too.
    Q_INVOKABLE void advance(int ms)
    {
        (*m_clock)->advance(ms);
        m_registry->flush();
        (*m_clock)->runDue();
    }
    Q_INVOKABLE QStringList onboarded() { return m_registry->read(prefsProvider).onboarded; }
    Q_INVOKABLE QString whatsNewSeen()
    {
        return m_registry->read(prefsProvider).whatsNewSeen.value_or(QString());
    }
    Q_INVOKABLE bool introBusy() { return m_registry->read(introBusyProvider); }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScopedVirtualScheduler> m_clock;
    std::unique_ptr<reg::Registry> m_registry;
    reg::Registry* m_previous = nullptr;
};

// Registers the hooks as the singleton `IntroTestHooks` of `import OmblaTest`.
inline void registerIntroTestHooks()
{
    qmlRegisterSingletonType<IntroTestHooks>(
        "OmblaTest", 1, 0, "IntroTestHooks",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new IntroTestHooks; });
}

} // namespace ombla::test
