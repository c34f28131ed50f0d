/*
 * Decides which introduction, if any, the user should see now: the tour, the release notes or
 * nothing. buildIntroStep() gathers the watched state and reduces it to plain values, and
 * introStepFor() chooses from those alone, without touching the registry. introBusyProvider joins
 * that choice with the open flag into one answer, and tourPages() supplies the tour's content.
 */
#include "growth/intro_step.h"

#include "account/auth_controller.h"
#include "api/models/model_reading.h"
#include "core/scheduler.h"
#include "growth/growth_state.h"
#include "growth/release_notes.h"
#include "state/device_entry.h"
#include "state/prefs_entries.h"

namespace ombla {

// The order of the tests is the priority: a pending invite welcome holds everything back, and the
// tour comes before the release notes. One step is returned at a time, so a new account with
// unseen notes gets the tour first.
IntroStep introStepFor(const std::optional<QString>& accountKey, const QString& appVersion,
                       bool isNew, const AppPrefs& prefs, bool signedIn, bool welcomePending)
{
    if (!signedIn || !accountKey || welcomePending)
        return IntroStep::None;
    // Remembered per account, so a second new account on the same device gets its own tour.
    if (isNew && !prefs.onboarded.contains(*accountKey))
        return IntroStep::Tour;
    const QString version = notesVersion(appVersion);
    // Tests for a difference, not for a newer version; nothing seen yet counts as different. An
    // empty version means there are no notes to show.
    if (!version.isEmpty() && (!prefs.whatsNewSeen || *prefs.whatsNewSeen != version))
        return IntroStep::WhatsNew;
    return IntroStep::None;
}

bool isNewAccount(const Json& userJson, const QDateTime& now)
{
    // Looks for the date at the top level first, then inside a nested "user" object. A pointer can
    // be aimed at the second place without copying any JSON.
    const Json* created = &json::member(userJson, "created_at");
    if (created->is_null()) {
        const Json& user = json::member(userJson, "user");
        if (user.is_object())
            created = &json::member(user, "created_at");
    }
    const auto text = models::reading::printedText(*created);
    // An account whose age cannot be read counts as not new, so it gets no tour.
    if (!text)
        return false;
    const auto then = models::reading::parseDateTime(*text);
    if (!then)
        return false;
    // Whole days, rounded toward zero (C++ division truncates).
    const qint64 days = then->msecsTo(now) / (24LL * 60 * 60 * 1000);
    // 29 days and 23 hours count as 29 and are still new; exactly 30 days are not. A creation time
    // ahead of this clock gives zero or less and also counts as new.
    return days < 30;
}

QList<TourPage> tourPages(bool canStream)
{
    QString downloads = QStringLiteral(
        "Download a movie or a whole season and it plays offline, picking up after any hiccup.");
    // Streaming changes only the text of the last page; the number of pages stays the same.
    if (canStream)
        downloads += QStringLiteral(" Your host lets you stream too: a quick test next shows "
                                    "whether your connection keeps up.");
    return {
        {QStringLiteral("\U0001F37F"), QStringLiteral("Welcome to Ombla"),
         QStringLiteral("Movies and shows from your host, for you and the people you love. "
                        "Download them, stream them, or watch them together.")},
        {QStringLiteral("\U0001F49E"), QStringLiteral("Your people"),
         QStringLiteral("Connect with the people you watch with, and call them partner, family "
                        "or friend. Those words are yours alone. You choose what they see in "
                        "Settings, Privacy.")},
        {QStringLiteral("\U0001F6CB\uFE0F"), QStringLiteral("Watch Together"),
         QStringLiteral("Open a title, tap Watch together and pick who to invite. Everyone plays "
                        "in sync, with chat, reactions and a row of seats.")},
        {QStringLiteral("\u2B07\uFE0F"), QStringLiteral("Downloads"), downloads},
    };
}

IntroStep buildIntroStep(reg::Ref& ref)
{
    if (!ref.watch(introEnabledProvider))
        return IntroStep::None;
    const AuthState auth = ref.watch(authProvider);
    const AppPrefs prefs = ref.watch(prefsProvider);
    const DeviceInfo device = ref.watch(deviceInfoProvider);
    // Watches only whether a value is present, not the name: joinedWithInvite() stores an empty
    // text when the host is unknown, and that welcome is pending too.
    const bool welcomePending =
        ref.watch(growthProvider, [](const GrowthState& g) { return g.welcomeFrom.has_value(); });
    std::optional<QString> key;
    bool isNew = false;
    // Without a user the key stays unset, and introStepFor() then answers None.
    if (auth.user) {
        key = accountKey(prefs.serverUrl, auth.user->id);
        // The time is read once per build and is not watched, so an account passing 30 days is
        // noticed only when something else causes a rebuild.
        const QDateTime now =
            QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs(), Qt::UTC);
        isNew = isNewAccount(auth.user->raw, now);
    }
    return introStepFor(key, device.appVersion, isNew, prefs, auth.signedIn(), welcomePending);
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<bool> introEnabledProvider("introEnabledProvider",
                                                    [](reg::Ref&) { return true; });

const reg::ValueProvider<IntroStep> introStepProvider("introStepProvider", buildIntroStep);

const reg::StateProvider<IntroOpenNotifier> introOpenProvider("introOpenProvider");

const reg::ValueProvider<bool> introBusyProvider("introBusyProvider", [](reg::Ref& ref) {
    // The open flag covers the time when an introduction is still on screen though no step is due
    // any more. It is consulted only then, since a due step already settles the answer.
    return ref.watch(introStepProvider) != IntroStep::None || ref.watch(introOpenProvider);
});

} // namespace ombla
