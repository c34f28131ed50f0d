#pragma once

// The following side of the companion: the list of what plays on the
// account's other devices, fetched from the server and kept current by
// its live events, and commands sent to one of those devices.

#include "companion/companion_session.h"
#include "core/async.h"
#include "core/broadcast.h"
#include "core/json.h"
#include "core/scheduler.h"
#include "registry/registry.h"
#include "services/sse_parser.h"

#include <QList>

#include <cstdint>
#include <functional>

#include <qcoro/qcorotask.h>

namespace ombla {

// Built on the server's companion support, the sign-in and the live
// channel; while either is missing the list is empty and nothing runs.
// Otherwise it listens to the live channel, fetches the list right after
// each build and again whenever the app returns to the foreground.
class CompanionNotifier : public reg::StateHolder<QList<CompanionSession>>
{
    Q_OBJECT
public:
    QList<CompanionSession> build(reg::Ref& ref) override;

    // The server's list in place of the current one; a failure keeps the
    // list and is logged. Nothing while the companion is off.
    QCoro::Task<void> refresh();
    // Whether the server delivered it; an ApiException is logged and false.
    QCoro::Task<bool> send(qint64 deviceId, Json command);
    // now_playing puts its device first (one item per device),
    // now_playing_ended takes its device out; others change nothing.
    void onEvent(const LiveEvent& event);

    // For the companion screen: refresh() without waiting.
    Q_INVOKABLE void reload();

private:
    void _release();

    bool m_on = false;
    // One more at every build: a fetch started before it is not applied.
    std::uint64_t m_build = 0;
    Broadcast<LiveEvent>::Subscription m_live;
    std::function<void()> m_foreground;
    Timer m_first;
    AliveToken m_life;
};

extern const reg::StateProvider<CompanionNotifier> companionProvider;

} // namespace ombla
