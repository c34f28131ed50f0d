#pragma once

#include <QString>

#include <span>

namespace ombla {

// The pages of the admin panel, in rail order.
enum class AdminPage {
    Overview,
    People,
    Requests,
    Library,
    Schedule,
    Collections,
    Devices,
    TravelBox,
    Integrations,
    Packs,
    Updates,
    Logs,
    Settings,
};

namespace adminPage {
std::span<const AdminPage> all();
// The wire name ("overview", "travelBox", ...).
QString name(AdminPage page);
// "avatars" is the packs page (the avatar packs live there); otherwise the
// page whose name equals the text exactly; anything else is the overview.
AdminPage parse(const QString& text);
} // namespace adminPage

} // namespace ombla
