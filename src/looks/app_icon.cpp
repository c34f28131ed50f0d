/*
 * Keeps the window icon in step with the look. A listener passes a changed icon to _apply, which
 * hands it to the platform setter read from the registry and records it once the setter finishes
 * without throwing. startAppIcon reads the controller from the registry and starts it.
 */
#include "looks/app_icon.h"

#include "core/app_log.h"
#include "core/async.h"
#include "core/window_control.h"
#include "looks/look_frame.h"

#include <QCoreApplication>
#include <QDir>

namespace ombla {

namespace {
const QString kLooksLog = QStringLiteral("looks");
}

QCoro::Task<void> NativeAppIcon::apply(AppIconChoice icon)
{
    // The path starts from the program's own folder, so the working directory has no effect on it.
    const QString file = QDir(QCoreApplication::applicationDirPath()).filePath(appIcon::ico(icon));
    co_await setWindowIcon(QPointer<QWindow>(mainWindow()), file);
}

void AppIconController::start()
{
    if (m_started)
        return;
    m_started = true;
    m_listening = m_registry.listen(
        appLookProvider,
        [this](const std::optional<AppLook>& previous, const AppLook& next) {
            if (previous && previous->icon == next.icon)
                return;
            detach(_apply(next.icon), kLooksLog);
        },
        true);
}

QCoro::Task<void> AppIconController::_apply(AppIconChoice icon)
{
    std::shared_ptr<AppIconPlatform> setter = m_registry.read(appIconPlatformProvider);
    if (icon == m_last || !setter)
        co_return;
    // The controller may be destroyed during the await. This weak pointer lives in the coroutine
    // frame and tells whether members may still be touched.
    std::weak_ptr<bool> alive = m_alive;
    try {
        co_await setter->apply(icon);
    } catch (const std::exception& e) {
        if (!alive.expired())
            appLog().warn(kLooksLog, QStringLiteral("couldn't set the app icon"),
                          {{"error", std::string(e.what())}});
        co_return;
    }
    // A failed icon is not recorded, so it is tried again when the look next changes to it.
    if (!alive.expired())
        m_last = icon;
}

std::shared_ptr<AppIconController> startAppIcon(reg::Registry& registry)
{
    auto controller = registry.read(appIconProvider);
    controller->start();
    return controller;
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<std::shared_ptr<AppIconPlatform>>
    appIconPlatformProvider("appIconPlatformProvider",
                            [](reg::Ref&) -> std::shared_ptr<AppIconPlatform> {
                                return std::make_shared<NativeAppIcon>();
                            });

const reg::ValueProvider<std::shared_ptr<AppIconController>>
    appIconProvider("appIconProvider", [](reg::Ref& ref) {
        return std::make_shared<AppIconController>(ref.registry());
    });

} // namespace ombla
