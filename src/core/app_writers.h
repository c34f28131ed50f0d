#pragma once

#include <QtGlobal>

#include <functional>

namespace ombla::appWriters {

// Everything that keeps writing into the support folder on its own (the
// log, preference saves, queues, caches) registers a stop here, so removing
// the app's data can first silence them; otherwise they would recreate the
// folder right after it was deleted.
using Stop = std::function<void()>;

quint64 add(Stop stop);
void remove(quint64 id);
// Runs every stop, newest first, once; afterwards stopped() is true and
// writers that check it write nothing.
void stopAll();
bool stopped();
void resetForTests();

} // namespace ombla::appWriters
