#pragma once

// Whether the app may be used with this server and this app version, or
// which full-window screen covers it, and the texts of those screens.
// Pure functions, so the whole decision is tested in a table.

#include "account/server_compat.h"
#include "updates/update_state.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>

namespace ombla {

enum class CompatScreen { none, updateApp, serverTooOld };
enum class UpdateReason { serverNeedsNewer, mandatory, critical };

// A mandatory update gates the app this long after it was first seen.
inline constexpr qint64 kMandatoryGateSecs = 259'200;

std::pair<std::optional<UpdateReason>, CompatScreen>
compatScreenFor(const CompatState& compat, const ServerFit& fit, const QDateTime& now,
                const std::optional<QString>& blocker, bool signedIn, const UpdateState& update);

// Downloads and the player stay usable under any screen, and an admin
// keeps the admin pages under the server screen to update it from there.
bool compatRouteOpen(const QString& location, CompatScreen screen, bool isAdmin);

// The update screen's body: the reason, the promise that downloads play,
// and a failure message when the last try failed.
QString updateAppBody(std::optional<UpdateReason> reason, const CompatState& compat,
                      const UpdateState& update);

// The update screen's main button. Its action: "downloadPage" (this copy
// cannot update itself), "restart" or "check"; empty while disabled.
struct GateButton
{
    QString label;
    bool enabled = false;
    QString action;
    bool operator==(const GateButton&) const = default;
};
GateButton updateAppButton(const UpdateState& update, bool supported);
// What an enabled main button does when pressed, from the state then.
QString updateAppPress(const UpdateState& update);

QString serverTooOldBody(bool isAdmin, const std::optional<ServerCompat>& server);
// "This server will need an update by 29 Nov".
QString compatNoticeText(const QDateTime& deadline);

} // namespace ombla
