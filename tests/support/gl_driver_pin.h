#pragma once

// Mesa's software GL driver, which Qt loads once a test draws a window on
// the run's X display, keeps a one-time allocation in its globals and is
// unloaded again at exit; LeakSanitizer, which checks after that, then
// finds the allocation with nothing pointing at it and from an unknown
// module (so no suppression can name it). Kept loaded, it stays reachable.

#include <QByteArray>
#include <QtGlobal>

#include <dlfcn.h>

namespace ombla::test {

inline void pinSoftwareGlDriver()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
}

} // namespace ombla::test
