#pragma once

#include <QString>

namespace ombla {

// The text with every "http://127.0.0.1:<port>/..." address taken out: the
// loopback stream addresses carry a secret token and mean nothing to a
// reader of a log or an event.
QString cutLoopbackAddresses(const QString& text);

} // namespace ombla
