#pragma once

#include "core/scheduler.h"
#include "registry/registry.h"

#include <functional>
#include <memory>

namespace ombla {

// Keeps the sign-in token fresh: a renewal at start and every six hours.
// The renewal itself does nothing while signed out or while one runs, so
// the timer runs all the time.
class SessionRefresher
{
public:
    static constexpr qint64 kPeriodMs = 21'600'000;

    explicit SessionRefresher(std::function<void()> refresh) : m_refresh(std::move(refresh)) {}
    // Renews at once and restarts the period from now.
    void start();
    void stop();
    bool running() const { return m_timer.isActive(); }

private:
    std::function<void()> m_refresh;
    Timer m_timer;
};

std::shared_ptr<SessionRefresher> buildSessionRefresher(reg::Ref& ref);
extern const reg::ValueProvider<std::shared_ptr<SessionRefresher>> sessionRefresherProvider;

// Called once by the root view after its first frame.
void startSessionRefresh(reg::Registry& registry);

} // namespace ombla
