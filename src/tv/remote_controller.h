#pragma once

// The controlling side of the remote: which paired TV is driven, the last
// state that TV reported, and the commands sent to it through the server.

#include "core/broadcast.h"
#include "core/json.h"
#include "registry/registry.h"
#include "services/sse_parser.h"

#include <QObject>
#include <QVariant>

#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

struct RemoteState
{
    Q_GADGET
    Q_PROPERTY(QVariant deviceId READ qmlDeviceId)
    Q_PROPERTY(QVariant status READ qmlStatus)
public:
    // The chosen TV.
    std::optional<qint64> deviceId;
    // That TV's last report, with its "tv" {"device_id"}.
    std::optional<Json> status;

    QVariant qmlDeviceId() const { return deviceId ? QVariant(*deviceId) : QVariant(); }
    QVariant qmlStatus() const { return status ? json::toVariant(*status) : QVariant(); }
    bool operator==(const RemoteState&) const = default;
};

// Rebuilt, with nothing chosen, for every new live channel. The first
// report heard while no TV is chosen chooses its TV; a report of another
// TV than the chosen one is ignored.
class RemoteController : public reg::StateHolder<RemoteState>
{
    Q_OBJECT
public:
    RemoteState build(reg::Ref& ref) override;

    // To tvId, else the chosen TV, else the first paired TV (an online one
    // first). Whether the server delivered it; false without a TV and for
    // any server failure.
    QCoro::Task<bool> send(Json command, std::optional<qint64> tvId = std::nullopt);
    // Chooses a TV; its last report is forgotten unless it was chosen already.
    Q_INVOKABLE void pick(qint64 deviceId);
    // An unpaired TV stops being the chosen one, so commands go to the TV
    // the screens then show; nothing when another TV is chosen.
    void forget(qint64 deviceId);
    void onEvent(const LiveEvent& event);

    // The first online TV of the pairings, else the first one.
    std::optional<qint64> _firstTv() const;

private:
    Broadcast<LiveEvent>::Subscription m_live;
};

extern const reg::StateProvider<RemoteController> remoteControllerProvider;

} // namespace ombla
