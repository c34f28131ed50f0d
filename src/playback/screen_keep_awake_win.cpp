#include "playback/screen_keep_awake.h"

// Windows keeps the display on through the execution state of the thread
// that asks: ES_DISPLAY_REQUIRED with ES_CONTINUOUS holds until the state is
// set back to ES_CONTINUOUS alone. Every call comes from the GUI thread, so
// one thread owns the hold from start to end. The bus is not used here.
#ifdef Q_OS_WIN

#include <windows.h>

namespace ombla {

ScreenKeepAwake::ScreenKeepAwake(QDBusConnection bus, QObject* parent)
    : QObject(parent), m_bus(std::move(bus))
{}

ScreenKeepAwake::~ScreenKeepAwake()
{
    if (m_cookie)
        SetThreadExecutionState(ES_CONTINUOUS);
}

void ScreenKeepAwake::setWanted(bool wanted)
{
    if (wanted == m_wanted)
        return;
    m_wanted = wanted;
    _apply();
}

void ScreenKeepAwake::_apply()
{
    if (m_wanted == m_cookie.has_value())
        return;
    const EXECUTION_STATE state =
        m_wanted ? (ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED) : ES_CONTINUOUS;
    // A refused call (it returns 0) leaves things as they were.
    if (SetThreadExecutionState(state) != 0) {
        if (m_wanted)
            m_cookie = 1u;
        else
            m_cookie.reset();
    }
    Q_EMIT settled();
}

} // namespace ombla

#endif
