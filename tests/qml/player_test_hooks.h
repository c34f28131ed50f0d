#pragma once

// Test-only hooks for the player screen inside the whole app: a registry of
// its own with a signed-in user, an engine holding one finished film
// (media file 7) and a scripted player in place of libmpv, so a view test
// can open /play/7 through the real router and page stack.

#include "account/auth_controller.h"
#include "registry/registry.h"
#include "state/paths_entries.h"
#include "unit/player/player_rig.h"

#include <QObject>
#include <QQmlEngine>
#include <QTemporaryDir>

#include <memory>

namespace ombla::test {

class PlayerTestAuth : public AuthController
{
    Q_OBJECT
public:
    AuthState build(reg::Ref&) override
    {
        AuthState s;
        // A token alone: no account to tour, so nothing opens over the player.
        s.token = QStringLiteral("tok-olive");
        return s;
    }
};

class PlayerTestHooks : public QObject
{
    Q_OBJECT
public:
    ~PlayerTestHooks() override { stop(); }

    Q_INVOKABLE void start()
    {
        stop();
        m_dir = std::make_unique<QTemporaryDir>();
        m_engine = std::make_shared<FixedEngine>();
        m_window = std::make_shared<RecordingWindow>();
        m_made.clear();
        DownloadJob j;
        j.id = QStringLiteral("job-7");
        j.file.mediaFileId = 7;
        j.file.titleName = QStringLiteral("Film 7");
        j.file.size = 120000;
        j.file.durationS = 120;
        j.destPath = m_dir->filePath(QStringLiteral("Film7.mkv"));
        j.status = DownloadStatus::completed;
        QFile f(j.destPath);
        f.open(QIODevice::WriteOnly);
        m_engine->list.push_back(j);
        auto queue =
            std::make_shared<EventQueue>(m_dir->filePath(QStringLiteral("events-outbox.json")),
                                         [](std::vector<Json>) -> QCoro::Task<void> { co_return; });
        queue->setEnabled(false);
        PlaybackFactory factory = [this](const QString& source, const QList<TrackOption>&,
                                         double) -> PlaybackController* {
            auto* p = new ScriptedPlayer;
            p->source = source;
            m_made.push_back(p);
            return p;
        };
        m_registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(m_dir->path())),
            reg::overrideWith(authProvider, std::function<std::unique_ptr<AuthController>()>(
                                                [] { return std::make_unique<PlayerTestAuth>(); })),
            reg::overrideValue(engineProvider, std::shared_ptr<DownloadEngine>(m_engine)),
            reg::overrideValue(windowControlProvider, std::shared_ptr<WindowControl>(m_window)),
            reg::overrideValue(eventQueueProvider, queue),
            reg::overrideValue(playbackFactoryProvider, factory),
        });
        m_previous = reg::Registry::current();
        reg::Registry::setCurrent(m_registry.get());
    }
    Q_INVOKABLE void stop()
    {
        if (!m_registry)
            return;
        reg::Registry::setCurrent(m_previous);
        m_registry.reset();
        m_engine.reset();
        m_window.reset();
        m_dir.reset();
    }

    // How many players the screens made so far.
    Q_INVOKABLE int playersMade() const { return int(m_made.size()); }
    Q_INVOKABLE bool lastDisposed() const
    {
        return !m_made.isEmpty() && (!m_made.back() || m_made.back()->disposed);
    }
    Q_INVOKABLE int plays() const { return live() ? live()->plays : -1; }
    // The scripted player reports its duration, as libmpv does once the
    // file is open.
    Q_INVOKABLE void reportDuration(int ms)
    {
        if (live())
            live()->change({.duration = Millis{ms}});
    }
    // The full-screen requests of the screens, in order.
    Q_INVOKABLE QVariantList fullScreenCalls() const
    {
        QVariantList out;
        if (m_window)
            for (bool on : m_window->calls)
                out.push_back(on);
        return out;
    }

private:
    ScriptedPlayer* live() const
    {
        return m_made.isEmpty() || !m_made.back() || m_made.back()->disposed ? nullptr
                                                                             : m_made.back().data();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<FixedEngine> m_engine;
    std::shared_ptr<RecordingWindow> m_window;
    QList<QPointer<ScriptedPlayer>> m_made;
    std::unique_ptr<reg::Registry> m_registry;
    reg::Registry* m_previous = nullptr;
};

inline void registerPlayerTestHooks()
{
    qmlRegisterSingletonType<PlayerTestHooks>(
        "OmblaTest", 1, 0, "PlayerTestHooks",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new PlayerTestHooks; });
}

} // namespace ombla::test
