#pragma once

// What Back does in TV mode without a player, the power menu of a
// television that starts in TV mode, and the "Watching as" names of the TV
// frame.

#include "registry/registry.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace ombla {

// A dialog or a page over the routes goes back first; then by path: "/tv"
// to the home page when signed in, "/tv/home" asks to leave TV mode (not in
// a run started as a TV), any other page to the home page (or "/tv" when
// signed out).
QCoro::Task<void> tvBack(reg::Registry* registry);

// Only in a run started as a TV: the power actions this device offers and
// "Exit to desktop", which asks the primary profile's PIN when it has one.
QCoro::Task<void> showTvPowerMenu(reg::Registry* registry);

// "Ann", "Ann and Ben", "Ann, Ben and Cy"; fewer than two names are joined
// as they are.
QString tvWatchingNames(const QStringList& names);

} // namespace ombla
