// The set-up page as the view creates it: its seams are the app's entries.
#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "core/time_zones.h"
#include "growth/growth_state.h"
#include "state/prefs_entries.h"
#include "ui/setup/setup_page.h"

namespace ombla {

namespace {

// The client is asked afresh for every request: it follows the saved server
// address, which the first step may just have changed.
std::shared_ptr<OmblaApi> api(reg::Registry* r)
{
    // Reading the provider on each call, instead of keeping one client in a capture, is what makes
    // a request after an address change go to the new address.
    return r->read(apiProvider);
}

// The client is taken by value: the coroutine's frame then shares ownership of it until the answer
// is in, even if the registry gives out another client meanwhile. The other helpers that take a
// client rely on the same.
QCoro::Task<Json> askSetupStatus(std::shared_ptr<OmblaApi> client)
{
    auto asking = client->setupStatus();
    co_return co_await std::move(asking);
}

QCoro::Task<Json> askStartScan(std::shared_ptr<OmblaApi> client)
{
    auto asking = client->adminStartScan(false);
    co_return co_await std::move(asking);
}

QCoro::Task<Json> askOverview(std::shared_ptr<OmblaApi> client)
{
    auto asking = client->adminOverview();
    co_return co_await std::move(asking);
}

QCoro::Task<Json> askPutSettings(std::shared_ptr<OmblaApi> client, Json keys)
{
    auto asking = client->adminPutSettings(std::move(keys));
    co_return co_await std::move(asking);
}

// Unlike the API client, the controller comes as a plain pointer, so it has to outlive the running
// task.
QCoro::Task<std::optional<QString>> makeOwner(AuthController* auth, SetupAccount a)
{
    auto making =
        auth->setup(a.code, a.displayName, a.password, a.referred, a.timezone, a.username);
    co_return co_await std::move(making);
}

// Every seam but the time zone captures the bare registry pointer, so the registry must outlive
// the page and anything that copies these functions. Seams that only look use read(); those that
// change something go through holder().
SetupPageSeams registrySeams(reg::Registry* r)
{
    SetupPageSeams s;
    s.prefs = [r]() { return r->read(prefsProvider); };
    s.updatePrefs = [r](const std::function<AppPrefs(const AppPrefs&)>& change) {
        r->holder(prefsProvider).update(change);
    };
    s.signedIn = [r]() { return r->read(authProvider).signedIn(); };
    s.setupStatus = [r]() { return askSetupStatus(api(r)); };
    s.createOwner = [r](SetupAccount a) {
        return makeOwner(&r->holder(authProvider), std::move(a));
    };
    s.referredForSetup = [r]() { return r->read(growthProvider).referredForSetup(); };
    s.referredWasSent = [r]() { r->holder(growthProvider).referredWasSent(); };
    s.startScan = [r]() { return askStartScan(api(r)); };
    s.overview = [r]() { return askOverview(api(r)); };
    s.putSettings = [r](Json keys) { return askPutSettings(api(r), std::move(keys)); };
    s.localZone = []() { return guessLocalTimeZone(); };
    return s;
}

} // namespace

// Delegates with empty seams first; without a current registry the page stays in that state.
SetupPage::SetupPage(QObject* parent) : SetupPage(SetupPageSeams{}, parent)
{
    auto* registry = reg::Registry::current();
    if (!registry)
        return;
    // The seams must be in place before the next two lines, which call through them.
    m_seams = registrySeams(registry);
    m_serverText = m_seams.prefs().serverUrl;
    m_timeZone = m_seams.localZone().value_or(QString());
    // The scan button follows the sign-in.
    m_authWatch = registry->listen(authProvider, [this](const std::optional<AuthState>&,
                                                        const AuthState&) { emit changed(); });
}

} // namespace ombla
