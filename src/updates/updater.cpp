#include "updates/updater_state.h"

#include <QtGlobal>

#ifndef OMBLA_UPDATE_FEED
#define OMBLA_UPDATE_FEED ""
#endif

namespace ombla {

bool Updater::supported()
{
#ifdef Q_OS_WIN
    return sizeof(OMBLA_UPDATE_FEED) > 1;
#else
    return false;
#endif
}

} // namespace ombla
