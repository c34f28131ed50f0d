#pragma once

// Test-only hooks for the lobby screen: a registry with the together
// services on a scripted API, a finished or missing copy of film 1, a
// stand-in streamer that never streams, and a start-now call the test
// can make fail.

#include "player_session_test_hooks.h"
#include "services/feature_flags.h"
#include "services/together/session_toasts.h"
#include "streaming/lobby_streamer.h"
#include "streaming/together_stream_api.h"

namespace ombla::test {

class LobbyStreamApi final : public TogetherStreamApi
{
public:
    LobbyStreamApi() : TogetherStreamApi(nullptr) {}
    int startNows = 0;
    bool failStart = false;
    QCoro::Task<void> togetherStreamReady(QString, qint64, bool, double) override { co_return; }
    QCoro::Task<void> togetherStartNow(QString) override
    {
        ++startNows;
        if (failStart)
            throw ApiException(500, QString(), QStringLiteral("no"));
        co_return;
    }
};

class IdleStreamer final : public LobbyStreamer
{
public:
    IdleStreamer() : LobbyStreamer(nullptr) {}
    QCoro::Task<bool> maybeStart(models::TogetherSession) override { co_return false; }
    bool active(const models::TogetherSession&) const override { return false; }
    bool readyFor(const models::TogetherSession&) const override { return false; }
    bool starting() const override { return false; }
};

class LobbyTestHooks : public QObject
{
    Q_OBJECT
public:
    ~LobbyTestHooks() override { stop(); }

    // me: the user id; withCopy: a finished download of film 1; predictions.
    Q_INVOKABLE void start(qint64 me, bool withCopy, bool predictions = true)
    {
        stop();
        m_dir = std::make_unique<QTemporaryDir>();
        m_engine = std::make_shared<FixedEngine>();
        if (withCopy) {
            DownloadJob j;
            j.id = QStringLiteral("job-11");
            j.file.mediaFileId = 11;
            j.file.titleId = 1;
            j.file.titleName = QStringLiteral("Heat");
            j.file.size = 1000;
            j.bytesDone = 1000;
            j.destPath = m_dir->filePath(QStringLiteral("heat.mkv"));
            j.status = DownloadStatus::completed;
            m_engine->list.push_back(j);
        }
        FeatureFlags flags;
        flags.flags[QStringLiteral("predictions")] = predictions;
        m_api = std::make_shared<SessionApi>();
        m_stream = std::make_shared<LobbyStreamApi>();
        m_registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(m_dir->path())),
            reg::overrideWith(authProvider, std::function<std::unique_ptr<AuthController>()>(
                                                [] { return std::make_unique<PlayerTestAuth>(); })),
            reg::overrideValue(engineProvider, std::shared_ptr<DownloadEngine>(m_engine)),
            reg::overrideValue(apiProvider, std::shared_ptr<OmblaApi>(m_api)),
            reg::overrideValue(serviceApiProvider, std::shared_ptr<OmblaApi>(m_api)),
            reg::overrideValue(togetherUserIdProvider, std::optional<qint64>(me)),
            reg::overrideValue(liveChannelProvider, m_channel),
            reg::overrideValue(featureFlagsProvider, flags),
            reg::overrideValue(lobbyStreamerProvider,
                               std::shared_ptr<LobbyStreamer>(std::make_shared<IdleStreamer>())),
            reg::overrideValue(togetherStreamApiProvider,
                               std::shared_ptr<TogetherStreamApi>(m_stream)),
            reg::overrideValue(notificationsProvider, std::shared_ptr<AppNotifications>(
                                                          std::make_shared<TogetherNotes>())),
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
        m_dir.reset();
    }
    // The session as the server sends it (a JSON object as a map).
    Q_INVOKABLE void session(const QVariantMap& data)
    {
        m_registry->holder(togetherProvider)
            .applySession(models::TogetherSession::fromJson(
                Json::parse(QJsonDocument::fromVariant(data).toJson().toStdString())));
    }
    // The next readiness answer comes after the delay, failing or with the
    // session given.
    Q_INVOKABLE void answerReady(int delayMs, bool fail)
    {
        TogetherAnswer a;
        a.delayMs = delayMs;
        if (fail)
            a.failure = std::make_exception_ptr(ApiException(500, QString(), QStringLiteral("no")));
        m_api->queue("ready", a);
    }
    Q_INVOKABLE int calls(const QString& op) const { return m_api->count(op.toStdString()); }
    Q_INVOKABLE int startNows() const { return m_stream->startNows; }
    // The next settings answer: the session given (status 0), no answer at
    // all (-1) or a failure with the status.
    Q_INVOKABLE void answerSettings(const QVariantMap& session, int status)
    {
        TogetherAnswer a;
        if (status == 0)
            a.body = Json::parse(QJsonDocument::fromVariant(session).toJson().toStdString());
        else if (status < 0)
            a.failure = std::make_exception_ptr(
                ApiException(std::nullopt, QString(), QStringLiteral("down")));
        else
            a.failure =
                std::make_exception_ptr(ApiException(status, QString(), QStringLiteral("no")));
        m_api->queue("settings", a);
    }
    // The body of the last settings change sent.
    Q_INVOKABLE QString lastSettings() const
    {
        for (auto it = m_api->calls.rbegin(); it != m_api->calls.rend(); ++it)
            if (it->op == "settings")
                return QString::fromUtf8(json::dump(it->args["body"]));
        return {};
    }
    Q_INVOKABLE void failStartNow(bool fail) { m_stream->failStart = fail; }
    // The next answer of op (a JSON object as a map).
    Q_INVOKABLE void answer(const QString& op, const QVariantMap& body)
    {
        m_api->queue(
            op.toStdString(),
            TogetherAnswer{Json::parse(QJsonDocument::fromVariant(body).toJson().toStdString())});
    }
    // A live event as the server pushes it.
    Q_INVOKABLE void live(const QString& type, const QVariantMap& data)
    {
        m_channel->events().add(
            LiveEvent{type, Json::parse(QJsonDocument::fromVariant(data).toJson().toStdString())});
    }

    // A couch seat as the session's model reads it from the server's JSON.
    Q_INVOKABLE QVariant couch(const QVariantMap& data) const
    {
        return QVariant::fromValue(models::CouchSeat::fromJson(
            Json::parse(QJsonDocument::fromVariant(data).toJson().toStdString())));
    }
    // A seat-event recorder of the player's kind, owned by the caller.
    Q_INVOKABLE QObject* seatsController() const { return new SeatsController; }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<FixedEngine> m_engine;
    std::shared_ptr<SessionApi> m_api;
    std::shared_ptr<LobbyStreamApi> m_stream;
    std::shared_ptr<LiveChannel> m_channel = std::make_shared<LiveChannel>(noStream);
    std::unique_ptr<reg::Registry> m_registry;
    reg::Registry* m_previous = nullptr;
};

inline void registerLobbyTestHooks()
{
    qmlRegisterSingletonType<LobbyTestHooks>(
        "OmblaTest", 1, 0, "LobbyTestHooks",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new LobbyTestHooks; });
}

} // namespace ombla::test
