/*
 * Answers whether to animate less by asking one replaceable source function anew on each call.
 */
#include "core/reduce_motion.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace ombla {

namespace {

std::function<bool()>& reduceMotionSource()
{
    static std::function<bool()> source = []() {
#ifdef Q_OS_WIN
        BOOL animate = TRUE;
        // A failed query falls through to false, so animations stay on.
        if (SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animate, 0))
            return animate == FALSE;
#endif
        // Qt 6.4 offers no such setting elsewhere: animate.
        return false;
    };
    return source;
}

} // namespace

bool reduceMotion()
{
    const auto& source = reduceMotionSource();
    // An empty source is not called and counts as false.
    return source && source();
}

void setReduceMotionSource(std::function<bool()> source)
{
    reduceMotionSource() = std::move(source);
}

} // namespace ombla
