/*
 * Turns the sign-in, the server fit and the updater state into one screen, and the state behind
 * that screen into its text and button. compatScreenFor tries its cases in order and the first
 * match wins, so a server that demands a newer app beats a pending update, and that beats an
 * outdated server. The reason it returns picks the opening sentence in updateAppBody.
 * updateAppButton and updateAppPress test for a restart in the same way, so the two have to change
 * together.
 */
#include "updates/compat_gate.h"

#include "core/format.h"

#include <cmath>

namespace ombla {

std::pair<std::optional<UpdateReason>, CompatScreen>
compatScreenFor(const CompatState& compat, const ServerFit& fit, const QDateTime& now,
                const std::optional<QString>& blocker, bool signedIn, const UpdateState& update)
{
    // Signed out, no screen shows, whatever the other inputs say.
    if (!signedIn)
        return {std::nullopt, CompatScreen::none};
    // Tested ahead of the blocker, which therefore cannot hold this screen back.
    if (compat.tooOld)
        return {UpdateReason::serverNeedsNewer, CompatScreen::updateApp};
    if (update.release && !blocker) {
        // A critical release waits for the ready phase, so the screen comes up when a restart can
        // be offered.
        if (update.critical && update.phase == UpdatePhase::ready)
            return {UpdateReason::critical, CompatScreen::updateApp};
        // Needs no ready phase, only the time. First seen on 1 May at 10:00, the update gates the
        // app from 4 May at 10:00 on, 259,200 seconds or 72 hours later, that moment included.
        if (update.mandatory && update.mandatorySince &&
            now >= update.mandatorySince->addSecs(kMandatoryGateSecs))
            return {UpdateReason::mandatory, CompatScreen::updateApp};
    }
    if (fit.needsUpdate)
        return {std::nullopt, CompatScreen::serverTooOld};
    return {std::nullopt, CompatScreen::none};
}

// A false answer alone doesn't mean a screen is up: with CompatScreen::none, a route such as /home
// gives false too.
bool compatRouteOpen(const QString& location, CompatScreen screen, bool isAdmin)
{
    if (location.startsWith(QStringLiteral("/downloads")) ||
        location.startsWith(QStringLiteral("/play")))
        return true;
    return screen == CompatScreen::serverTooOld && isAdmin &&
           location.startsWith(QStringLiteral("/admin"));
}

QString updateAppBody(std::optional<UpdateReason> reason, const CompatState& compat,
                      const UpdateState& update)
{
    QStringList parts;
    // No reason falls back to the server's sentence, which names a version only when minApp is
    // set.
    switch (reason.value_or(UpdateReason::serverNeedsNewer)) {
    case UpdateReason::critical:
        parts << QStringLiteral("This update fixes something important.");
        break;
    case UpdateReason::mandatory:
        parts << QStringLiteral("This update is needed to keep using Ombla.");
        break;
    case UpdateReason::serverNeedsNewer:
        parts << (compat.minApp ? QStringLiteral("This server needs Ombla %1 or later.")
                                      .arg(displayVersion(*compat.minApp))
                                : QStringLiteral("This server needs a newer Ombla."));
        break;
    }
    parts << QStringLiteral("It only takes a moment, and your downloads still play.");
    if (update.phase == UpdatePhase::failed && update.message)
        parts << *update.message;
    return parts.join(u' ');
}

GateButton updateAppButton(const UpdateState& u, bool supported)
{
    if (!supported)
        return {QStringLiteral("Get the latest Ombla"), true, QStringLiteral("downloadPage")};
    // Tested before the phase, so a ready release whose install has begun shows a disabled button
    // and not a second restart.
    if (u.installing)
        return {QStringLiteral("Restarting…"), false, {}};
    if (u.phase == UpdatePhase::ready && u.release)
        return {QStringLiteral("Restart to update"), true, QStringLiteral("restart")};
    // A progress of 0.426 becomes 42.6 and shows as 43%.
    if (u.phase == UpdatePhase::downloading)
        return {QStringLiteral("Downloading %1%").arg(std::lround(u.progress * 100.0)), false, {}};
    if (u.phase == UpdatePhase::checking)
        return {QStringLiteral("Checking…"), false, {}};
    return {QStringLiteral("Update now"), true, QStringLiteral("check")};
}

// Takes no supported flag and never answers "downloadPage", so a copy that cannot update itself
// must be handled before this call.
QString updateAppPress(const UpdateState& u)
{
    return u.phase == UpdatePhase::ready && u.release ? QStringLiteral("restart")
                                                      : QStringLiteral("check");
}

QString serverTooOldBody(bool isAdmin, const std::optional<ServerCompat>& server)
{
    if (isAdmin)
        return QStringLiteral("Update the server in Admin, then Updates. It only takes a moment. "
                              "Your downloads still play.");
    // No server, no name and a blank name all end in the sentence without a name.
    const std::optional<QString> owner = server ? server->ownerName : std::nullopt;
    const QString ask =
        owner && !owner->trimmed().isEmpty()
            ? QStringLiteral("Ask %1 (the server owner) to update Ombla.").arg(*owner)
            : QStringLiteral("Ask the server owner to update Ombla.");
    return ask + QStringLiteral(" Your downloads still play.");
}

QString compatNoticeText(const QDateTime& deadline)
{
    return QStringLiteral("This server will need an update by ") + shortDate(deadline);
}

} // namespace ombla
