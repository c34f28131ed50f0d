#pragma once

// The TV's side of the remote control: the commands paired remotes send
// through the server's live channel, carried out on the TV, and the TV's
// state reported back to them while anyone listens.

#include "core/async.h"
#include "core/broadcast.h"
#include "core/json.h"
#include "core/scheduler.h"
#include "registry/registry.h"
#include "services/sse_parser.h"
#include "tv/tv_input.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

class QQuickWindow;

namespace ombla {

// While TV mode runs (the TV root starts and stops it): "nav" commands go
// to the root's action sink like the TV's own keys, typed text to the
// page's receiver or the focused field, player commands to the open
// player's bridge only (so a session's rules for its player hold), "open"
// and "play" with a file to the router. Every 600 ms it looks at the TV's
// state and, while a remote is paired, posts it when it changed or, while
// a video plays, at least every 5 s.
class TvRemote
{
public:
    static constexpr qint64 kReportMs = 600;
    static constexpr qint64 kPlayingRefreshMs = 5000;

    explicit TvRemote(reg::Registry* registry);
    ~TvRemote();
    TvRemote(const TvRemote&) = delete;
    TvRemote& operator=(const TvRemote&) = delete;

    // sink: the TV root's one action sink; window: where typed text finds
    // the focused field.
    void start(std::function<void(TvAction)> sink, std::function<QQuickWindow*()> window = {});
    // The last report stays remembered: a restart posts only a change.
    void stop();
    bool running() const { return static_cast<bool>(m_sink); }

    void onEvent(const LiveEvent& event);
    // One command; a malformed one does nothing. Never answered.
    void handle(const Json& command);
    // A finished (or far enough) download plays at once, anything else
    // through the file's title page.
    QCoro::Task<void> playOnTv(qint64 mediaFileId);
    // {"profile", "screen"} and, with a player open, its status members.
    Json currentState() const;
    // One tick of the report loop.
    QCoro::Task<void> report();

    // Names of remotes just paired with this TV.
    Broadcast<QString>& pairedNames() { return m_pairedNames; }

    // "player", or by the location's path: "/tv" is "profiles", "/tv/x/..."
    // is "x", "/together..." is "together", anything else "home".
    static QString screenOf(const QString& path, bool playerOpen);

private:
    QString _screen() const;
    void _tick();

    reg::Registry* m_registry;
    std::function<void(TvAction)> m_sink;
    std::function<QQuickWindow*()> m_window;
    std::optional<Broadcast<LiveEvent>::Subscription> m_live;
    reg::Subscription m_pairingsWatch;
    Timer m_timer;
    std::optional<std::string> m_lastKey;
    qint64 m_lastSentMs = 0;
    bool m_busy = false;
    Broadcast<QString> m_pairedNames;
    AliveToken m_alive;
};

extern const reg::ValueProvider<std::shared_ptr<TvRemote>> tvRemoteProvider;

} // namespace ombla
