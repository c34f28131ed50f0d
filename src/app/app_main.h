#pragma once

namespace ombla {

// The application's entry: the Linux launcher and the Windows host both
// come through here with the process's start arguments.
int appMain(int argc, char** argv);

} // namespace ombla
