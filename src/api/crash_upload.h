#pragma once

#include "core/crash_client.h"

namespace ombla {

// The crash client's sender over HTTP. Each call makes the client of one
// send pass: no sign-in token, no redirects, and time-outs short enough that
// a start-up with an unreachable service does not keep a request open long.
CrashSender crashUploadSender();

} // namespace ombla
