#pragma once

#include "core/json.h"
#include "downloads/downloads_state.h"
#include "nav/route_location.h"
#include "registry/registry.h"
#include "services/now_playing.h"
#include "services/together/together_controller.h"
#include "updates/update_feed.h"
#include "updates/update_policy.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// The configured feed address and key (build settings).
QString configuredUpdateFeed();
QString configuredUpdatePublicKey();

// The release feed, none without a usable address.
std::shared_ptr<UpdateFeed> buildUpdateFeed(reg::Ref& ref);
extern const reg::ValueProvider<std::shared_ptr<UpdateFeed>> updateFeedProvider;

extern const reg::ValueProvider<QString> updatePublicKeyProvider;

// Where the updater's usage events go ("update_installed", "update_failed"):
// the account's event queue.
using UpdateEventSink = std::function<void(const QString& type, const Json& payload)>;
UpdateEventSink buildUpdateEventSink(reg::Ref& ref);
extern const reg::ValueProvider<UpdateEventSink> updateEventSinkProvider;

// Stops the download engine (5 s at most, failures ignored), then ends the
// event loop with exit code 0.
using UpdateExit = std::function<QCoro::Task<void>()>;
UpdateExit buildUpdateExit(reg::Ref& ref);
extern const reg::ValueProvider<UpdateExit> updateExitProvider;
inline constexpr qint64 kEngineStopMs = 5'000;

// What holds a restart back: "together" (a session, or a together route),
// "playing" (something plays, or a player route), or none.
std::optional<QString> restartBlockerFor(bool inSession, bool playing, const QString& route);
extern const reg::ValueProvider<std::optional<QString>> restartBlockerProvider;

// The updater downloads nothing while something plays or a download runs.
extern const reg::ValueProvider<bool> updateDownloadBusyProvider;

} // namespace ombla
