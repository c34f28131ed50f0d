/*
 * Turns the published update state into the texts and show-or-hide choices of the update views,
 * keeping no state of its own. One test, phase ready with a release present, sits under the pill,
 * the menu entry, the footer and the settings buttons, and the first three also drop out while an
 * install runs. A blocker, when set, swaps the restart offer for install on quit, and the value
 * "together" picks the watching-together wording. updateStatusRow builds the settings row in
 * passes: icon, title, subtitle, then buttons.
 */
#include "updates/update_notices.h"

#include <cmath>

namespace ombla {

namespace {

// Without a release this is a null QString, so the callers' %1 is filled with nothing instead of
// an empty optional being read.
QString _noticeVersion(const UpdateState& s)
{
    return s.release ? s.release->version : QString();
}

bool _readyWithRelease(const UpdateState& s)
{
    return s.phase == UpdatePhase::ready && s.release.has_value();
}

} // namespace

bool updateNoticeShown(const UpdateState& s)
{
    return _readyWithRelease(s) && !s.installing;
}

QString updatePillLabel(const UpdateState& s)
{
    return s.installOnQuit ? QStringLiteral("Updates on quit") : QStringLiteral("Update ready");
}

QString updatePillTooltip(const UpdateState& s)
{
    return s.installOnQuit
               ? QStringLiteral("Ombla %1 installs when you quit").arg(_noticeVersion(s))
               : QStringLiteral("Ombla %1 is ready to install").arg(_noticeVersion(s));
}

QString updateBannerTitle(UpdateBannerKind kind, const QString& version)
{
    return kind == UpdateBannerKind::ready ? QStringLiteral("Ombla %1 is ready").arg(version)
                                           : QStringLiteral("Ombla %1 is out").arg(version);
}

QString updateBannerHint(UpdateBannerKind kind, const UpdateState& s)
{
    // The order sets the priority: the move hint ignores the other flags, and a mandatory update
    // keeps its urgent wording even when install on quit is on.
    if (kind == UpdateBannerKind::moveToApplications)
        return s.hint.value_or(QString());
    if (s.mandatory)
        return QStringLiteral("This one's important, so please restart soon. It only takes a "
                              "moment.");
    if (s.installOnQuit)
        return QStringLiteral("It installs when you quit, or restart now. It only takes a moment.");
    return QStringLiteral("Restarting takes a moment, and downloads pick up where they left off.");
}

std::optional<QString> updateMenuLabel(const UpdateState& s)
{
    // Must come first: past this point s.release is known to hold a value, which both labels read.
    if (!updateNoticeShown(s))
        return std::nullopt;
    return s.installOnQuit ? QStringLiteral("Installs %1 when you quit").arg(s.release->version)
                           : QStringLiteral("Restart to update %1").arg(s.release->version);
}

UpdateWaitTexts updateWaitTexts(const std::optional<QString>& blocker, const QString& version)
{
    // An empty optional never equals a QString, so a missing blocker gets the general wording
    // below, as does every value other than "together".
    if (blocker == QStringLiteral("together"))
        return {QStringLiteral("You're watching together"),
                QStringLiteral("Ombla %1 is ready, but restarting now would drop you out of Watch "
                               "Together. It can install when you quit instead.")
                    .arg(version)};
    return {QStringLiteral("You're in the middle of something"),
            QStringLiteral("Ombla %1 is ready, but restarting now would stop what's playing. It "
                           "can install when you quit instead.")
                .arg(version)};
}

WhatsNewFooter whatsNewFooterFor(bool offerRestart, const UpdateState& s,
                                 const std::optional<QString>& blocker)
{
    if (!offerRestart || !updateNoticeShown(s))
        return WhatsNewFooter::none;
    // Only the presence of a blocker matters here, not its value.
    return blocker ? WhatsNewFooter::installOnQuit : WhatsNewFooter::restart;
}

QString installOnQuitRowText(const std::optional<QString>& blocker)
{
    return blocker == QStringLiteral("together")
               ? QStringLiteral("Restart waits while you're watching together.")
               : QStringLiteral("Restart waits until you're done watching.");
}

QString updateMegabytes(double bytes)
{
    // The limit is 10 times 1,048,576 and is tested on the bytes, not on the rounded number. So
    // 5,242,880 gives "5.0 MB" and 26,214,400 gives "25 MB", while 10,485,759, one byte below the
    // limit, still gives "10.0 MB".
    const double mb = bytes / 1'048'576.0;
    if (bytes < 10'485'760.0)
        return QString::number(mb, 'f', 1) + QStringLiteral(" MB");
    return QString::number(mb, 'f', 0) + QStringLiteral(" MB");
}

UpdateStatusRow updateStatusRow(const UpdateState& s, const UpdateSettingsFacts& f)
{
    UpdateStatusRow row;
    switch (s.phase) {
    case UpdatePhase::ready:
        row.icon = QStringLiteral("ready");
        row.iconColor = QStringLiteral("#FF6FF0D2");
        break;
    case UpdatePhase::upToDate:
        row.icon = QStringLiteral("upToDate");
        row.iconColor = QStringLiteral("#FF6FF0D2");
        break;
    case UpdatePhase::failed:
        row.icon = QStringLiteral("failed");
        row.iconColor = QStringLiteral("#FFFF5A5F");
        break;
    // Idle, checking, waiting and downloading share this icon; iconColor stays empty, which means
    // the default grey.
    default:
        row.icon = QStringLiteral("download");
        break;
    }

    if (f.supported)
        row.title = updateStatusText(s, f.appVersion);
    else if (f.feedMissing)
        row.title = QStringLiteral("Automatic updates are off");
    else
        row.title = QStringLiteral("Updates aren't available on this platform");

    // A missing feed outranks the phase: the state is not looked at for the subtitle.
    if (f.feedMissing) {
        row.subtitle = QStringLiteral("Get new versions from the Ombla website.");
    } else {
        switch (s.phase) {
        case UpdatePhase::waiting:
            row.subtitle =
                QStringLiteral("It'll download once you're done watching or downloading.");
            break;
        case UpdatePhase::downloading: {
            // An unknown size counts as 0 and gives the plain sentence. With 20,971,520 bytes and
            // progress 0.5 the row reads "10 MB of 20 MB".
            const qint64 size = s.release ? s.release->size : 0;
            row.subtitle = size > 0 ? updateMegabytes(double(size) * s.progress) +
                                          QStringLiteral(" of ") + updateMegabytes(double(size))
                                    : QStringLiteral("Downloading in the background.");
            break;
        }
        case UpdatePhase::ready: {
            QStringList parts;
            if (s.mandatory)
                parts << QStringLiteral("Important update");
            // A mandatory update with install on quit reads "Important update · Installs when you
            // quit".
            parts << (s.installOnQuit ? QStringLiteral("Installs when you quit")
                                      : QStringLiteral("Downloaded and ready"));
            row.subtitle = parts.join(QStringLiteral(" · "));
            break;
        }
        case UpdatePhase::failed:
            row.subtitle = s.hint.value_or(QStringLiteral("Ombla will try again on its own."));
            break;
        case UpdatePhase::idle:
        case UpdatePhase::checking:
        case UpdatePhase::upToDate:
            row.subtitle =
                s.checkedAt ? QStringLiteral("Last checked at %1.")
                                  .arg(s.checkedAt->toLocalTime().toString(QStringLiteral("HH:mm")))
                            : QStringLiteral("Ombla checks for updates on its own.");
            break;
        }
    }

    const bool ready = _readyWithRelease(s);
    if (f.supported) {
        // Uses ready rather than the phase alone: a ready phase without a release still gets the
        // check button instead of a restart with nothing to install.
        if (!ready) {
            row.checkShown = true;
            row.checkLabel = s.phase == UpdatePhase::checking ? QStringLiteral("Checking…")
                             : s.phase == UpdatePhase::waiting
                                 ? QStringLiteral("Download now")
                                 : QStringLiteral("Check for updates");
            row.checkEnabled =
                s.phase != UpdatePhase::checking && s.phase != UpdatePhase::downloading;
        } else {
            row.whatsNewShown = true;
            // Within a supported ready row, the restart button and the install-on-quit row below
            // exclude each other, since they test the same blocker in opposite ways.
            row.restartShown = !f.blocker.has_value();
            row.restartLabel =
                s.installing ? QStringLiteral("Restarting…") : QStringLiteral("Restart to update");
            row.restartEnabled = !s.installing;
        }
        row.progressShown = s.phase == UpdatePhase::downloading;
    }
    row.installOnQuitShown = ready && f.blocker.has_value();
    if (row.installOnQuitShown)
        row.installOnQuitSubtitle =
            f.blocker == QStringLiteral("together")
                ? QStringLiteral("Restarting waits while you're watching together.")
                : QStringLiteral("Restarting waits until you're done watching.");
    return row;
}

QString restartFailedText(const UpdateState& s)
{
    return s.message.value_or(QStringLiteral("The update couldn't be installed."));
}

} // namespace ombla
