#pragma once

// Test-only hooks for the player screen in a watch-together session inside
// the whole app: the player hooks' registry grown by a scripted together
// API, a live channel fed by the test and a current session of film 7.

#include "player_test_hooks.h"
#include "unit/player/session_player_rig.h"

#include "services/server_caps.h"
#include "services/together/reactions_service.h"
#include "services/together/together_prefs.h"

#include <QJsonDocument>

namespace ombla::test {

class PlayerSessionTestHooks : public QObject
{
    Q_OBJECT
public:
    ~PlayerSessionTestHooks() override { stop(); }

    Q_INVOKABLE void start()
    {
        stop();
        m_seq = 1;
        // Each case starts on a server that has been asked nothing.
        m_api = std::make_shared<SessionApi>();
        m_dir = std::make_unique<QTemporaryDir>();
        m_engine = std::make_shared<FixedEngine>();
        DownloadJob j;
        j.id = QStringLiteral("job-7");
        j.file.mediaFileId = 7;
        j.file.titleId = 1;
        j.file.titleName = QStringLiteral("Heat");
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
        PlaybackFactory factory = [this](const QString&, const QList<TrackOption>&,
                                         double) -> PlaybackController* {
            auto* p = new ScriptedPlayer;
            m_made.push_back(p);
            return p;
        };
        m_registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(m_dir->path())),
            reg::overrideWith(authProvider, std::function<std::unique_ptr<AuthController>()>(
                                                [] { return std::make_unique<PlayerTestAuth>(); })),
            reg::overrideValue(engineProvider, std::shared_ptr<DownloadEngine>(m_engine)),
            reg::overrideValue(windowControlProvider,
                               std::shared_ptr<WindowControl>(std::make_shared<RecordingWindow>())),
            reg::overrideValue(eventQueueProvider, queue),
            reg::overrideValue(playbackFactoryProvider, factory),
            reg::overrideValue(apiProvider, std::shared_ptr<OmblaApi>(m_api)),
            reg::overrideValue(serviceApiProvider, std::shared_ptr<OmblaApi>(m_api)),
            reg::overrideValue(togetherUserIdProvider, std::optional<qint64>(kMe)),
            reg::overrideValue(liveChannelProvider, m_channel),
            reg::overrideValue(packsCircleProvider, std::optional<qint64>()),
            reg::overrideValue(notificationsProvider, std::shared_ptr<AppNotifications>(
                                                          std::make_shared<TogetherNotes>())),
            reg::overrideValue(soundOutputProvider,
                               std::shared_ptr<SoundOutput>(std::make_shared<SilentOutput>())),
            // A server that can clear reactions; the summary counts none
            // until reactionsHere says otherwise.
            reg::overrideValue(serverCapsProvider, QSet<QString>{QStringLiteral("reactions.clear")}),
        });
        m_previous = reg::Registry::current();
        reg::Registry::setCurrent(m_registry.get());
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        m_registry->holder(togetherProvider)
            .applySession(models::TogetherSession::fromJson(filmSession(1, now - 1000)));
    }
    Q_INVOKABLE void stop()
    {
        if (!m_registry)
            return;
        reg::Registry::setCurrent(m_previous);
        m_registry.reset();
        m_engine.reset();
        m_dir.reset();
    }
    Q_INVOKABLE void reportDuration(int ms)
    {
        if (!m_made.isEmpty() && m_made.back())
            m_made.back()->change({.duration = Millis{ms}});
    }
    // The session breaks for an intermission ending this far from now.
    Q_INVOKABLE void intermission(int inMs)
    {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        Json s = filmSession(++m_seq, now - 1000);
        s["intermission"] = Json{{"until_ms", now + inMs},
                                 {"by", Json{{"id", 2}, {"display_name", "Ana"}}},
                                 {"back", Json::array()}};
        m_registry->holder(togetherProvider).applySession(models::TogetherSession::fromJson(s));
        m_registry->flush();
    }
    // The server counts this many of my reactions on the title from now
    // on, and a clear deletes `deleted` of them.
    Q_INVOKABLE void reactionsHere(int mine, int deleted)
    {
        m_api->fallback["summary"] = Json{{"mine", mine}, {"others", 1}};
        m_api->fallback["clear"] = Json{{"deleted", deleted}};
        m_registry->holder(reactionsEpochProvider).bump();
        m_registry->flush();
    }
    // The together preference of how the seats show, by its stored name.
    Q_INVOKABLE void seats(const QString& mode)
    {
        m_registry->holder(togetherPrefsProvider).update([mode](TogetherPrefs p) {
            p.seats = seatsMode::parse(mode);
            return p;
        });
        m_registry->flush();
    }
    // The together preference of replaying others' reactions when alone.
    Q_INVOKABLE void soloReactions(bool on)
    {
        m_registry->holder(togetherPrefsProvider).update([on](TogetherPrefs p) {
            p.soloReactions = on;
            return p;
        });
        m_registry->flush();
    }
    // The film plays to its end.
    Q_INVOKABLE void complete()
    {
        if (!m_made.isEmpty() && m_made.back())
            m_made.back()->change({.position = Millis{120000}, .completed = true});
    }
    // The session's film now says when it came out, which gives the end
    // cards a year step.
    Q_INVOKABLE void filmYear(int year)
    {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        Json s = filmSession(++m_seq, now - 1000);
        s["title"]["year"] = year;
        m_registry->holder(togetherProvider).applySession(models::TogetherSession::fromJson(s));
        m_registry->flush();
    }
    // How often the scripted API was asked for an operation.
    Q_INVOKABLE int calls(const QString& op) const { return m_api->count(op.toStdString()); }
    Q_INVOKABLE void live(const QString& type, const QVariantMap& data)
    {
        m_channel->events().add(
            LiveEvent{type, Json::parse(QJsonDocument::fromVariant(data).toJson().toStdString())});
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<FixedEngine> m_engine;
    std::shared_ptr<SessionApi> m_api = std::make_shared<SessionApi>();
    std::shared_ptr<LiveChannel> m_channel = std::make_shared<LiveChannel>(noStream);
    QList<QPointer<ScriptedPlayer>> m_made;
    qint64 m_seq = 1;
    std::unique_ptr<reg::Registry> m_registry;
    reg::Registry* m_previous = nullptr;
};

inline void registerPlayerSessionTestHooks()
{
    qmlRegisterSingletonType<PlayerSessionTestHooks>(
        "OmblaTest", 1, 0, "PlayerSessionTestHooks",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new PlayerSessionTestHooks; });
}

} // namespace ombla::test
