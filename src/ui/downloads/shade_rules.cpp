/*
 * Decides how a card is shaded and tagged from its connection and download flags, and builds the
 * colour matrix that does the shading. ShadeRules offers both to QML, with the look turned into a
 * map.
 */
#include "ui/downloads/shade_rules.h"

#include "downloads/download_status.h"

namespace ombla {

ShadeLook offlineShadeLook(bool online, bool downloaded, bool unavailable, bool allowDownloadedTag)
{
    const bool offline = !online;
    // Unavailability counts only while online, so offline cards ask for a connection instead. A
    // downloaded card is never shaded.
    const bool away = online && unavailable && !downloaded;
    ShadeLook look;
    look.shaded = (offline && !downloaded) || away;
    if (away) {
        look.tag = QStringLiteral("away");
        look.text = QStringLiteral("Unavailable right now");
        look.icon = QStringLiteral("cloud_off");
    } else if (online) {
        // no tag
    } else if (!downloaded) {
        look.tag = QStringLiteral("online");
        look.text = QStringLiteral("Connect to download");
        look.icon = QStringLiteral("wifi_off");
    } else if (allowDownloadedTag) {
        look.tag = QStringLiteral("have");
        look.text = QStringLiteral("Downloaded");
        look.icon = QStringLiteral("download_done");
        look.color = 0xFF6FF0D2;
    }
    return look;
}

// The weights add up to 1, so each row adds up to k and greys stay grey. At t = 0 this is the
// identity; at t = 1, a is 0.15, k is 0.5 and the first cell is (0.18071 + 0.15) * 0.5, about
// 0.165.
QMatrix4x4 shadeMatrix(double t)
{
    const float a = static_cast<float>(1.0 - 0.85 * t);
    const float k = static_cast<float>(1.0 - 0.5 * t);
    const float r = 0.2126f * (1 - a), g = 0.7152f * (1 - a), b = 0.0722f * (1 - a);
    return QMatrix4x4((r + a) * k, g * k, b * k, 0, //
                      r * k, (g + a) * k, b * k, 0, //
                      r * k, g * k, (b + a) * k, 0, //
                      0, 0, 0, 1);
}

QVariantMap ShadeRules::look(bool online, bool downloaded, bool unavailable,
                             bool allowDownloadedTag) const
{
    const auto l = offlineShadeLook(online, downloaded, unavailable, allowDownloadedTag);
    return {{"shaded", l.shaded},
            {"tag", l.tag},
            {"text", l.text},
            {"icon", l.icon},
            {"color", QColor::fromRgba(l.color)}};
}

QString ShadeRules::queuedMessage(bool online, const QString& name) const
{
    return downloadQueuedMessage(online, name);
}

} // namespace ombla

#include "moc_shade_rules.cpp"
