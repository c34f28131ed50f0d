#pragma once

// Who watched together on the couch. Until viewings are recorded for the
// seated profiles the recorder only keeps its running flag; the TV root
// starts and stops it.

#include "registry/registry.h"

#include <memory>

namespace ombla {

class TvCouch
{
public:
    void start() { m_running = true; }
    void stop() { m_running = false; }
    bool running() const { return m_running; }

private:
    bool m_running = false;
};

extern const reg::ValueProvider<std::shared_ptr<TvCouch>> tvCouchProvider;

} // namespace ombla
