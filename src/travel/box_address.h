#pragma once

#include <QString>

namespace ombla {

// A box address as a person types it, in the form the link keeps: https,
// the host and the port, nothing else. A box listens on 8443 unless told
// otherwise, so a bare host, and a port that is only its scheme's default,
// mean 8443; the result always names its port. Empty when the text has no
// host.
QString normalizeBoxAddress(const QString& typed);

} // namespace ombla
