#pragma once

// Streaming a watch-together session's title from the lobby for a
// participant without a finished copy: one stream per session and episode,
// the download steered to where the session is or will be, and a readiness
// report to the session whenever being able to play, or the whole minutes
// until then, change. It outlives the lobby for as long as the session and
// episode stay.

#include "api/models/together_models.h"
#include "core/scheduler.h"
#include "registry/registry.h"
#include "streaming/start_planning.h"

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

class LobbyStreamer : public std::enable_shared_from_this<LobbyStreamer>
{
public:
    static constexpr qint64 kTickMs = 3000;
    // A participant who joins a running session starts this far ahead of
    // where the others are, so they do not have to catch up at once.
    static constexpr double kJoinAheadS = 3;

    explicit LobbyStreamer(reg::Registry* registry);
    // Virtual so a lobby can be tried against a stand-in.
    virtual ~LobbyStreamer() = default;

    // Starts streaming this session's title when allowed; true when this
    // session and episode stream.
    virtual QCoro::Task<bool> maybeStart(models::TogetherSession session);
    void tick();
    virtual bool readyFor(const models::TogetherSession& session) const;
    virtual bool active(const models::TogetherSession& session) const;
    // Forgets the session; ends the stream unless the player holds it.
    void drop();
    void stop();

    // The lobby holds back its own download while a start is under way.
    virtual bool starting() const { return m_starting; }
    virtual std::optional<qint64> mediaFileId() const { return m_mediaFileId; }
    const std::optional<QString>& sessionKey() const { return m_sessionKey; }
    int lastMinutes() const { return m_lastMinutes; }
    bool lastReady() const { return m_lastReady; }
    bool ticking() const { return m_timer.isActive(); }

    static QString keyOf(const models::TogetherSession& session);

private:
    static QCoro::Task<bool> _start(std::weak_ptr<LobbyStreamer> weak,
                                    models::TogetherSession session, QString key);
    void _started(const QString& key, qint64 mediaFileId);

    reg::Registry* m_registry;
    std::optional<QString> m_sessionKey;
    std::optional<qint64> m_mediaFileId;
    Timer m_timer;
    std::optional<StartEstimate> m_estimate;
    bool m_starting = false;
    int m_lastMinutes = -1;
    bool m_lastReady = false;
};

std::shared_ptr<LobbyStreamer> buildLobbyStreamer(reg::Ref& ref);

// One for the app; disposing the entry stops its timer only.
extern const reg::ValueProvider<std::shared_ptr<LobbyStreamer>> lobbyStreamerProvider;

} // namespace ombla
