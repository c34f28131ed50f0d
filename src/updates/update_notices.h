#pragma once

// The sentences and choices of the update views: the pill, the banner, the
// account-menu entry, the wait dialog, the what's-new footer and the
// settings rows. Plain functions over the published state, so every text
// is tested without a view.

#include "updates/update_state.h"

#include <QString>

#include <optional>

namespace ombla {

// The pill, the menu entry and the sheet's footer exist only for a ready
// update that is not being installed.
bool updateNoticeShown(const UpdateState& state);

// "Update ready", or "Updates on quit" while install-on-quit is on.
QString updatePillLabel(const UpdateState& state);
QString updatePillTooltip(const UpdateState& state);

// "Ombla 1.5 is ready" / "Ombla 1.5 is out".
QString updateBannerTitle(UpdateBannerKind kind, const QString& version);
// The banner's second line; empty when it has none.
QString updateBannerHint(UpdateBannerKind kind, const UpdateState& state);

// The account-menu entry's one line, or none when there is no entry.
std::optional<QString> updateMenuLabel(const UpdateState& state);

struct UpdateWaitTexts
{
    QString title;
    QString body;
    bool operator==(const UpdateWaitTexts&) const = default;
};
UpdateWaitTexts updateWaitTexts(const std::optional<QString>& blocker, const QString& version);

// The what's-new sheet's footer: none, the restart offer, or the
// install-on-quit row while a restart is blocked.
enum class WhatsNewFooter { none, restart, installOnQuit };
WhatsNewFooter whatsNewFooterFor(bool offerRestart, const UpdateState& state,
                                 const std::optional<QString>& blocker);
QString installOnQuitRowText(const std::optional<QString>& blocker);

// Bytes as megabytes (1,048,576 bytes each): one decimal below 10 MB, none
// from there on, then " MB".
QString updateMegabytes(double bytes);

// What the settings' update rows need to know beyond the state.
struct UpdateSettingsFacts
{
    bool supported = false;
    bool feedMissing = true;
    QString appVersion;
    std::optional<QString> blocker;
};

// The status row and the install-on-quit row of the update settings.
struct UpdateStatusRow
{
    // "ready", "upToDate", "failed" or "download": which icon the row shows.
    QString icon;
    // "#FF6FF0D2", "#FFFF5A5F" or empty for the default grey.
    QString iconColor;
    QString title;
    QString subtitle;
    // The check button (hidden for a ready update or when unsupported).
    bool checkShown = false;
    QString checkLabel;
    bool checkEnabled = false;
    // "What's new" and, without a blocker, "Restart to update".
    bool whatsNewShown = false;
    bool restartShown = false;
    QString restartLabel;
    bool restartEnabled = false;
    bool progressShown = false;
    // The install-on-quit row under the status row.
    bool installOnQuitShown = false;
    QString installOnQuitSubtitle;
    bool operator==(const UpdateStatusRow&) const = default;
};
UpdateStatusRow updateStatusRow(const UpdateState& state, const UpdateSettingsFacts& facts);

// The snack-bar text of a restart that did not start.
QString restartFailedText(const UpdateState& state);

} // namespace ombla
