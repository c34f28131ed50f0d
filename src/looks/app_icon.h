#pragma once

// The window's icon follows the icon of the look in force: the controller
// listens to that one field and asks the platform to change the icon only
// when it differs from the last one that took.

#include "looks/app_look.h"
#include "registry/registry.h"

#include <memory>

#include <qcoro/qcorotask.h>

namespace ombla {

// Sets the app's icon; fails with the reason when it cannot.
class AppIconPlatform
{
public:
    virtual ~AppIconPlatform() = default;
    virtual QCoro::Task<void> apply(AppIconChoice icon) = 0;
};

// The window manager's set-icon with the choice's .ico from the asset
// folder beside the program.
class NativeAppIcon final : public AppIconPlatform
{
public:
    QCoro::Task<void> apply(AppIconChoice icon) override;
};
extern const reg::ValueProvider<std::shared_ptr<AppIconPlatform>> appIconPlatformProvider;

class AppIconController
{
public:
    explicit AppIconController(reg::Registry& registry) : m_registry(registry) {}
    // Begins following the look's icon, with a first call for the current
    // one; a second call does nothing.
    void start();
    QCoro::Task<void> _apply(AppIconChoice icon);
    AppIconChoice lastApplied() const { return m_last; }

private:
    reg::Registry& m_registry;
    bool m_started = false;
    // The window starts with the classic icon.
    AppIconChoice m_last = AppIconChoice::Classic;
    reg::Subscription m_listening;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
extern const reg::ValueProvider<std::shared_ptr<AppIconController>> appIconProvider;

// The start-up step after the first frame; the caller keeps the controller
// for as long as the app runs.
std::shared_ptr<AppIconController> startAppIcon(reg::Registry& registry);

} // namespace ombla
