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
    ~PlayerTestHooks() override
    {
        stop();
        stopClock();
    }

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

    // The view tests of the control bar: a player of their own, driven
    // by the test, on a virtual clock started first.
    Q_INVOKABLE void useClock()
    {
        m_bare.reset();
        m_clock = std::make_unique<ScopedVirtualScheduler>(1'767'225'600'000);
    }
    Q_INVOKABLE void advance(int ms)
    {
        if (m_clock)
            (*m_clock)->advance(ms);
    }
    Q_INVOKABLE void stopClock()
    {
        m_bare.reset();
        m_clock.reset();
    }
    Q_INVOKABLE QObject* barePlayer()
    {
        m_bare = std::make_unique<ScriptedPlayer>();
        QQmlEngine::setObjectOwnership(m_bare.get(), QQmlEngine::CppOwnership);
        return m_bare.get();
    }
    // playing, buffering, muted (bool); positionMs, durationMs, volume
    // (number); audio, subtitles (counts of tracks beyond Off).
    Q_INVOKABLE void setBare(const QVariantMap& m)
    {
        if (!m_bare)
            return;
        PlaybackState::Changes c;
        if (m.contains("playing"))
            c.playing = m["playing"].toBool();
        if (m.contains("buffering"))
            c.buffering = m["buffering"].toBool();
        if (m.contains("muted"))
            c.muted = m["muted"].toBool();
        if (m.contains("positionMs"))
            c.position = Millis{qint64(m["positionMs"].toDouble())};
        if (m.contains("durationMs"))
            c.duration = Millis{qint64(m["durationMs"].toDouble())};
        if (m.contains("volume"))
            c.volume = m["volume"].toDouble();
        if (m.contains("audio")) {
            QList<TrackOption> list;
            for (int i = 0; i < m["audio"].toInt(); ++i)
                list << TrackOption{QString::number(i + 1), QStringLiteral("Audio %1").arg(i + 1)};
            c.audioTracks = list;
        }
        if (m.contains("subtitles")) {
            QList<TrackOption> list{TrackOption::off()};
            for (int i = 0; i < m["subtitles"].toInt(); ++i)
                list << TrackOption{QStringLiteral("s%1").arg(i + 1),
                                    QStringLiteral("Subtitle %1").arg(i + 1)};
            c.subtitleTracks = list;
        }
        m_bare->change(c);
    }
    Q_INVOKABLE QStringList barePicks() const
    {
        QStringList out;
        if (m_bare) {
            for (const auto& t : m_bare->audioPicks)
                out << QStringLiteral("audio:") + t.id;
            for (const auto& t : m_bare->subtitlePicks)
                out << QStringLiteral("sub:") + t.id;
        }
        return out;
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

    std::unique_ptr<ScopedVirtualScheduler> m_clock;
    std::unique_ptr<ScriptedPlayer> m_bare;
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
