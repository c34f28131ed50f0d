#include "growth/invite_links_start.h"

#include "growth/device_link_handler.h"
#include "growth/invite_preview.h"
#include "growth/native_bridge.h"

#include <QPointer>

namespace ombla {

bool routeLink(reg::Registry& registry, const QString& text)
{
    if (handleDeviceLink(registry, text))
        return true;
    return registry.holder(pendingInviteProvider).offer(text);
}

QCoro::Task<void> startInviteLinks(reg::Registry& registry, QStringList arguments)
{
    reg::Registry* r = &registry;
    for (const QString& argument : arguments) {
        if (argument.toLower().startsWith(u"ombla:"))
            routeLink(*r, argument);
    }
    // The handler lives as long as the app; it routes through whatever
    // registry is current then, so a link never reaches a torn-down one.
    auto listening = NativeBridge::listen([](QString text) {
        if (auto* current = reg::Registry::current())
            routeLink(*current, text);
    });
    const QStringList initial = co_await std::move(listening);
    for (const QString& link : initial)
        routeLink(*r, link);
    auto registering = NativeBridge::registerWindowsScheme();
    co_await std::move(registering);
}

void openHandedLink(reg::Registry& registry, const QString& link)
{
    const QByteArray bytes = link.toUtf8();
    if (!NativeBridge::acceptHandedLink(std::string_view(bytes.constData(), bytes.size())))
        return;
    routeLink(registry, link);
}

} // namespace ombla
