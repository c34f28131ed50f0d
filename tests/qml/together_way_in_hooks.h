/*
 * Puts the session controller in a registry of its own, over an API, a live channel and a download
 * engine that the test drives by hand. start() builds that world and makes its registry current;
 * stop() puts the previous one back, so the other hooks that reach into the world need start()
 * first. Invitations arrive through dateStarted() or invite(), and answer() queues what the next
 * join or create returns. hold() and release() decide when that answer arrives, and the readers
 * show the resulting state and the calls made.
 */
#pragma once

// Test-only hooks for the way into a session: the invitation card, the
// watch-together button with its dialog and picker. A registry of its own
// with the session controller over a scripted API whose join and create can
// be held until the test lets them answer, a download list the test sets,
// and fixed circles and connections.

#include "downloads/download_engine.h"
#include "services/circles.h"
#include "services/people_entries.h"
#include "services/server_caps.h"
#include "state/paths_entries.h"
#include "support/list_engine.h"
#include "unit/together/together_rig.h"

#include <QObject>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QVariant>

#include <qcoro/qcorosignal.h>

namespace ombla::test {

// Lets held answers go.
class WayInGate : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void released();
};

class WayInApi final : public FakeTogetherApi
{
public:
    WayInGate gate;
    std::set<std::string> held;

    QCoro::Task<models::TogetherSession> togetherJoin(QString id) override
    {
        // Both the queued answer and the hold flag are taken when the call is made, not when it
        // completes. Queueing another answer or switching the hold off later does not change a
        // call that is already waiting.
        return gated(this, next("join", Json{{"id", id.toStdString()}}), held.contains("join"));
    }
    QCoro::Task<models::TogetherSession> togetherCreate(std::optional<qint64> circleId,
                                                        std::optional<qint64> episodeId,
                                                        QList<qint64> invite,
                                                        qint64 titleId) override
    {
        Json ids = Json::array();
        for (qint64 id : invite)
            ids.push_back(id);
        Json args{{"title_id", titleId}, {"invite_user_ids", ids}};
        // Absent ids are written as JSON null instead of being left out, so lastArgs() shows
        // "episode_id": null for a film.
        args["episode_id"] = episodeId ? Json(*episodeId) : Json(nullptr);
        args["circle_id"] = circleId ? Json(*circleId) : Json(nullptr);
        return gated(this, next("create", args), held.contains("create"));
    }
    static QCoro::Task<models::TogetherSession> gated(WayInApi* self, TogetherAnswer answer,
                                                      bool hold)
    {
        // One emission of released lets go every call waiting here, joins and creates alike. The
        // answer lives in the coroutine's own frame until then.
        if (hold)
            co_await qCoro(&self->gate, &WayInGate::released);
        co_return co_await session(std::move(answer));
    }
};

// Jobs the test sets; a queued download is added and announced.
class WayInEngine final : public ListEngine
{
public:
    ChangeFn listener;
    // Keeps one listener; a later call replaces the earlier one. The returned handle refers to
    // this engine, so the engine must still exist when the listening ends.
    Listening listenChanges(ChangeFn fn) override
    {
        listener = std::move(fn);
        return Listening([this]() { listener = nullptr; });
    }
    void changed()
    {
        if (listener)
            listener(true);
    }
    // The id follows the media file, as in job(): file 11 gives "job-11". The job is in the list
    // before the change is announced, so a listener that reads the list finds it.
    DownloadJob enqueue(const FileSnapshot& file, bool) override
    {
        DownloadJob j;
        j.id = QStringLiteral("job-%1").arg(file.mediaFileId);
        j.file = file;
        j.status = DownloadStatus::queued;
        list.push_back(j);
        changed();
        return j;
    }
};

// One circle of three: the user, user 5, who is in no connection, and user 2, who is also a
// connection but under another name. This lets a test tell which source a shown name came from and
// whether one person is listed twice.
class WayInCircles final : public CirclesNotifier
{
public:
    reg::AsyncValue<QList<models::Circle>> build(reg::Ref&) override
    {
        models::Circle c;
        c.id = 4;
        c.name = QStringLiteral("Film club");
        for (const auto& [id, name] :
             {std::pair<qint64, const char*>{kMe, "Me"}, {5, "Bea"}, {2, "Ada from the club"}}) {
            models::CircleMember m;
            m.user.id = id;
            m.user.displayName = QString::fromLatin1(name);
            c.members.append(m);
        }
        return reg::AsyncValue<QList<models::Circle>>::data({c});
    }
};

// Each connection covers a different case: 2 has a friend label, 3 is the partner without a label,
// and 6 is neither. The username of 6 differs from the display name by more than case, so a search
// can match one and not the other.
inline QCoro::Task<QList<models::Connection>> wayInConnections(reg::Ref)
{
    const auto connection = [](qint64 id, const char* name, const char* username, bool partner,
                               bool labelled) {
        models::Connection c;
        c.user.id = id;
        c.user.displayName = QString::fromLatin1(name);
        c.username = QString::fromLatin1(username);
        c.partner = partner;
        if (labelled) {
            c.label.emplace();
            c.label->kind = QStringLiteral("friend");
        }
        return c;
    };
    co_return QList<models::Connection>{connection(2, "Ada", "ada", false, true),
                                        connection(3, "Sam", "sam", true, false),
                                        connection(6, "Cy", "cyrus", false, false)};
}

class TogetherWayInHooks : public QObject
{
    Q_OBJECT
public:
    ~TogetherWayInHooks() override { stop(); }

    Q_INVOKABLE void start()
    {
        // A second start() must first put the outer registry back, or m_previous would end up
        // pointing at this object's own registry.
        stop();
        m_dir = std::make_unique<QTemporaryDir>();
        m_api = std::make_shared<WayInApi>();
        // No stream stands behind the channel here; the test adds its events by hand, as
        // dateStarted() does.
        m_channel = std::make_shared<LiveChannel>(noStream);
        m_engine = std::make_shared<WayInEngine>();
        m_registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(m_dir->path())),
            reg::overrideValue(serviceApiProvider, std::shared_ptr<OmblaApi>(m_api)),
            reg::overrideValue(togetherUserIdProvider, std::optional<qint64>(kMe)),
            reg::overrideValue(liveChannelProvider, m_channel),
            reg::overrideValue(clockSyncProvider, std::shared_ptr<ClockSync>()),
            reg::overrideValue(notificationsProvider, std::shared_ptr<AppNotifications>(
                                                          std::make_shared<TogetherNotes>())),
            reg::overrideValue(engineProvider, std::shared_ptr<DownloadEngine>(m_engine)),
            reg::overrideValue(socialProvider, true),
            reg::overrideWith(
                connectionsProvider,
                std::function<QCoro::Task<QList<models::Connection>>(reg::Ref)>(wayInConnections)),
            reg::overrideWith(circlesProvider,
                              std::function<std::unique_ptr<CirclesNotifier>()>(
                                  [] { return std::make_unique<WayInCircles>(); })),
        });
        m_previous = reg::Registry::current();
        reg::Registry::setCurrent(m_registry.get());
    }
    Q_INVOKABLE void stop()
    {
        if (!m_registry)
            return;
        // Held answers are let go while the API and the registry still exist, as the gate they
        // wait on is part of the API object.
        m_api->gate.released();
        reg::Registry::setCurrent(m_previous);
        // The registry goes first, while m_engine still keeps the engine alive: ending a listener
        // writes to the engine through a plain pointer.
        m_registry.reset();
        m_api.reset();
        m_engine.reset();
        m_channel.reset();
        m_dir.reset();
    }
    // A movie date started session `id`, in which the user is invited; the
    // join is answered by answer("join", …).
    Q_INVOKABLE void dateStarted(const QString& id)
    {
        // Takes the route of a live event, so the controller has to pick the session up from the
        // channel. invite() hands the session to the controller directly.
        m_channel->events().add(
            LiveEvent{QStringLiteral("date_started"),
                      Json{{"session", sessionOf(id, QStringLiteral("Ana"), QStringLiteral("Heat"),
                                                 false, "invited")}}});
    }

    // An invitation from a host of that name to a film, or to S01E02
    // "Pilot" of a show.
    Q_INVOKABLE void invite(const QString& id, const QString& host, const QString& title,
                            bool episode)
    {
        together().applySession(
            models::TogetherSession::fromJson(sessionOf(id, host, title, episode, "invited")));
    }
    // The user is in a session on that title and episode (0: a film).
    Q_INVOKABLE void joinedTo(qint64 titleId, qint64 episodeId)
    {
        // Only the ids at the top level follow the arguments: joinedTo(2, 202) gives title_id 2
        // and episode_id 202, while the nested title stays film 1. With episode 0 the episode_id
        // key is left out.
        Json s = sessionOf(QStringLiteral("cur"), QStringLiteral("Ana"), QStringLiteral("Heat"),
                           false, "joined");
        s["title_id"] = titleId;
        if (episodeId > 0)
            s["episode_id"] = episodeId;
        together().applySession(models::TogetherSession::fromJson(s));
    }
    // The next answer of "join" or "create": "joined" (the session with the
    // user joined), or an HTTP status, or 0 for no answer at all.
    Q_INVOKABLE void answer(const QString& op, const QString& id, int status)
    {
        // The id matters only for 200, whose session is always film 1 with seq 2, where the
        // invitations have seq 1. Status 0 becomes an ApiException without a status, and another
        // value, such as 403, an ApiException that carries it.
        if (status == 200) {
            m_api->queue(op.toStdString(),
                         TogetherAnswer{sessionOf(id, QStringLiteral("Ana"), QStringLiteral("Heat"),
                                                  false, "joined", 2)});
        } else if (status == 0) {
            m_api->queue(op.toStdString(),
                         answerFailing(ApiException(std::nullopt, QStringLiteral("network"),
                                                    ApiException::kNetworkMessage)));
        } else {
            m_api->queue(op.toStdString(),
                         answerFailing(ApiException(status, QStringLiteral("refused"),
                                                    QStringLiteral("The server said no."))));
        }
    }
    Q_INVOKABLE void hold(const QString& op, bool on)
    {
        // Affects only calls made from now on. Switching a hold off does not free a call that is
        // already waiting; that takes release().
        if (on)
            m_api->held.insert(op.toStdString());
        else
            m_api->held.erase(op.toStdString());
    }
    // Frees the calls waiting now but leaves the hold in place, so the next call of a held
    // operation waits again.
    Q_INVOKABLE void release() { Q_EMIT m_api->gate.released(); }
    Q_INVOKABLE int calls(const QString& op) const { return m_api->count(op.toStdString()); }
    // The arguments of the last call of an operation, as JSON text.
    Q_INVOKABLE QString lastArgs(const QString& op) const
    {
        // Searches from the newest call back; an operation that was never called gives an empty
        // string.
        for (auto it = m_api->calls.rbegin(); it != m_api->calls.rend(); ++it)
            if (it->op == op.toStdString())
                return QString::fromStdString(it->args.dump());
        return {};
    }
    Q_INVOKABLE QString notice() { return together().state().notice.value_or(QString()); }
    Q_INVOKABLE QString inviteId() { return idOf(together().state().invite); }
    Q_INVOKABLE QString sessionId() { return idOf(together().state().session); }

    // The download of a media file of title 1: none (""), or its status
    // ("downloading", "completed", "canceled", …) at that progress.
    Q_INVOKABLE void job(qint64 fileId, const QString& status, double progress)
    {
        // The old job is removed first, so a file has at most one job and an empty status simply
        // deletes it. Listeners are told once, after the list has its final content.
        std::erase_if(m_engine->list,
                      [fileId](const DownloadJob& j) { return j.file.mediaFileId == fileId; });
        if (!status.isEmpty()) {
            DownloadJob j;
            j.id = QStringLiteral("job-%1").arg(fileId);
            j.file.mediaFileId = fileId;
            j.file.titleId = 1;
            j.file.size = 1000;
            // Follows from the size of 1000 above: progress 0.4 gives 400 bytes done.
            j.bytesDone = qint64(progress * 1000);
            j.status = parseDownloadStatus(status);
            m_engine->list.push_back(j);
        }
        m_engine->changed();
    }
    Q_INVOKABLE int jobCount() const { return int(m_engine->list.size()); }

    // A title page's values: film 1 "Heat" with media file 11, or show 2
    // "Lost" with the file 21 of S01E02 (id 202).
    Q_INVOKABLE QVariant detail(bool show) const
    {
        return QVariant::fromValue(
            models::TitleDetail::fromJson(Json{{"id", show ? 2 : 1},
                                               {"name", show ? "Lost" : "Heat"},
                                               {"kind", show ? "show" : "movie"}}));
    }
    Q_INVOKABLE QVariant file(bool show) const
    {
        // The title ids match those of detail(), so file(true) belongs to detail(true).
        return QVariant::fromValue(models::MediaFile::fromJson(
            Json{{"id", show ? 21 : 11}, {"title_id", show ? 2 : 1}, {"file_name", "a.mkv"}}));
    }
    Q_INVOKABLE QVariant episode(qint64 id) const
    {
        // The episode number is derived from the id: 202 gives episode 2, which matches the
        // episode in sessionOf().
        return QVariant::fromValue(models::Episode::fromJson(Json{
            {"id", id}, {"season_number", 1}, {"episode_number", id - 200}, {"name", "Pilot"}}));
    }

private:
    TogetherController& together() { return m_registry->holder(togetherProvider); }
    static QString idOf(const std::optional<models::TogetherSession>& s)
    {
        return s ? s->id : QString();
    }
    // Builds the JSON of a lobby session: film 1, or show 2 with episode 202. The host is user 2
    // under the given name, but the same user's entry among the participants has a fixed name, so
    // a test that passes another host name finds it only under "host". myState sets the user's own
    // part, "invited" or "joined".
    static Json sessionOf(const QString& id, const QString& host, const QString& title,
                          bool episode, const char* myState, qint64 seq = 1)
    {
        Json s{{"id", id.toStdString()},
               {"seq", seq},
               {"status", "lobby"},
               {"title_id", episode ? 2 : 1},
               {"title", Json{{"id", episode ? 2 : 1},
                              {"name", title.toStdString()},
                              {"kind", episode ? "show" : "movie"}}},
               {"host", Json{{"id", 2}, {"display_name", host.toStdString()}}},
               {"participants", Json::array({participantJson(2, "joined", false, "Ana"),
                                             participantJson(kMe, myState)})}};
        if (episode) {
            s["episode_id"] = 202;
            s["episode"] =
                Json{{"id", 202}, {"season_number", 1}, {"episode_number", 2}, {"name", "Pilot"}};
        }
        return s;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<WayInApi> m_api;
    std::shared_ptr<WayInEngine> m_engine;
    std::shared_ptr<LiveChannel> m_channel;
    std::unique_ptr<reg::Registry> m_registry;
    reg::Registry* m_previous = nullptr;
};

inline void registerTogetherWayInHooks()
{
    // The QML engine creates the object on first use and owns it, so the destructor, and with it
    // stop(), runs at the latest when the engine goes.
    qmlRegisterSingletonType<TogetherWayInHooks>(
        "OmblaTest", 1, 0, "TogetherWayInHooks",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new TogetherWayInHooks; });
}

} // namespace ombla::test
