#pragma once

#include "registry/registry.h"

#include <QStringList>

#include <qcoro/qcorotask.h>

namespace ombla {

// Stand-in until the deep-link intake arrives; start-up already calls it in its place.
// Handles the "ombla:" arguments, then the links the host hands over.
inline QCoro::Task<void> startInviteLinks(reg::Registry&, QStringList /*arguments*/)
{
    co_return;
}
// A link another start of the app handed to this one.
inline void openHandedLink(reg::Registry&, const QString& /*link*/) {}

} // namespace ombla
