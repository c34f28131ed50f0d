/*
 * Gives QML a sign-in page whose preferences, probes and compatibility note come from functions
 * that read the registry at the moment they are called. Creating a page builds that set of
 * functions first, passes it to the page and then attaches a listener as the page's child. The
 * calls from QML look up the current registry each time and return an empty result when there is
 * none.
 */
#include "ui/signin/sign_in_wiring.h"

#include "account/api_entries.h"
#include "account/server_compat.h"
#include "core/app_log.h"
#include "services/catalog_entries.h"
#include "state/device_entry.h"
#include "state/prefs_entries.h"
#include "ui/signin/server_probe.h"
#include "ui/signin/sign_in_look.h"
#include "updates/updater_state.h"

namespace ombla {

namespace {

// Keeps the page's recent list in step with preference changes made
// elsewhere; dies with the page.
class PrefsFollower : public QObject
{
public:
    PrefsFollower(reg::Registry& registry, SignInPage* page) : QObject(page)
    {
        // QObject deletes children inside the parent's own destructor, so this listener can still
        // be registered while the page is being torn down; the QPointer is null by then.
        QPointer<SignInPage> p(page);
        m_sub = registry.listen(prefsProvider,
                                [p](const std::optional<AppPrefs>& prev, const AppPrefs& next) {
                                    // A notification without a previous value counts as a change;
                                    // otherwise edits to other preferences emit nothing.
                                    if (p && (!prev || prev->recentServers != next.recentServers))
                                        Q_EMIT p->recentsChanged();
                                });
    }

private:
    reg::Subscription m_sub;
};

} // namespace

QString compatTail(bool updaterSupported)
{
    return updaterSupported ? QStringLiteral("Ombla updates itself after you sign in.")
                            : QStringLiteral("Install the latest Ombla.");
}

SignInPageSeams appSignInSeams(reg::Registry& registry)
{
    // The lambdas keep this plain pointer, so the registry must outlive the seams and any page
    // that holds them.
    reg::Registry* r = &registry;
    SignInPageSeams s;
    s.prefs = [r]() { return r->read(prefsProvider); };
    s.updatePrefs = [r](const std::function<AppPrefs(const AppPrefs&)>& change) {
        r->holder(prefsProvider).update(change);
    };
    s.fetch = [r](QString url) { return fetchServerFacts(r->read(apiProvider), std::move(url)); };
    s.compatNote = [r](const Json& answer) {
        // The entry holds a function, not a time. It is called below for each answer, so the note
        // uses the time of the probe, not of the page's creation.
        const auto clock = r->read(compatClockProvider);
        return compatNoteFor(ServerCompat::fromJson(answer), r->read(appCompatProvider),
                             r->read(deviceInfoProvider).appVersion, clock(),
                             compatTail(r->holder(updaterProvider).supported()));
    };
    wireAccountSeams(s, registry);
    return s;
}

SignInPage* SignInPages::create(QObject* owner) const
{
    auto* registry = reg::Registry::current();
    if (!registry)
        return nullptr;
    auto* page = new SignInPage(appSignInSeams(*registry), owner);
    new PrefsFollower(*registry, page);
    return page;
}

QStringList SignInPages::backdropArtwork() const
{
    auto* registry = reg::Registry::current();
    if (!registry)
        return {};
    try {
        return signin::backdropArtwork(registry->read(catalogProvider)->cachedHome());
    } catch (const std::exception& e) {
        // Without a catalog the backdrop is the glow.
        appLog().warn(QStringLiteral("sign-in"),
                      QStringLiteral("no saved home for the backdrop: %1").arg(e.what()));
        return {};
    }
}

QString SignInPages::appVersion() const
{
    auto* registry = reg::Registry::current();
    return registry ? registry->read(deviceInfoProvider).appVersion : QString();
}

} // namespace ombla

#include "moc_sign_in_wiring.cpp"
