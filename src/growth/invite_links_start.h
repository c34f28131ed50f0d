#pragma once

#include "registry/registry.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace ombla {

// Gives one link text to the device-link handler, and to the waiting
// invite when that does not recognise it. True when either took it.
bool routeLink(reg::Registry& registry, const QString& text);

// Takes in the "ombla:" start arguments, then installs the hand-over of
// later links from the host program and takes in the links it already
// holds, then points the scheme at this program. Start-up does not wait
// for it.
QCoro::Task<void> startInviteLinks(reg::Registry& registry, QStringList arguments);

// A link another start of the app handed to this one: routed when it is a
// link-sized text of valid UTF-8, dropped otherwise.
void openHandedLink(reg::Registry& registry, const QString& link);

} // namespace ombla
