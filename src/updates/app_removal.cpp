#include "updates/app_removal.h"

#include "account/api_entries.h"
#include "core/token_store.h"
#include "downloads/download_engine.h"
#include "state/app_entries.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"
#include "state/uninstall_entry.h"

namespace ombla {

namespace {

QCoro::Task<void> forget(std::shared_ptr<OmblaApi> api)
{
    auto leaving = api->logoutAndForgetDevice();
    co_await std::move(leaving);
}

QCoro::Task<void> clearToken(std::shared_ptr<TokenStore> store)
{
    auto clearing = store->write(std::nullopt);
    co_await std::move(clearing);
}

QCoro::Task<void> stopEngine(std::weak_ptr<DownloadEngine> engine)
{
    // Running downloads would otherwise go on writing into the files and
    // the state folder that removal deletes.
    if (const auto running = engine.lock()) {
        auto stopping = running->dispose();
        co_await std::move(stopping);
    }
}

} // namespace

std::shared_ptr<Uninstaller> buildUninstaller(reg::Ref& ref)
{
    const UninstallHost host = ref.watch(uninstallHostProvider);
    const QString support = ref.watch(appPathsProvider).root();
    const std::shared_ptr<OmblaApi> api = ref.watch(apiProvider);
    const std::shared_ptr<TokenStore> tokens = ref.watch(tokenStoreProvider);
    const QString downloads = ref.watch(prefsProvider).downloadDir;
    UninstallSteps steps;
    steps.downloadDir = [downloads]() { return downloads; };
    steps.forgetDevice = [api]() { return forget(api); };
    std::weak_ptr<DownloadEngine> engine = ref.watch(engineProvider);
    steps.stopDownloads = [engine]() { return stopEngine(engine); };
    steps.clearToken = [tokens]() { return clearToken(tokens); };
    // The sign-in is the app's only keyring entry until couch profiles
    // exist, and clearing the token store removed it.
    steps.deleteSecrets = nullptr;
    return std::make_shared<Uninstaller>(host, support, std::move(steps));
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<std::shared_ptr<Uninstaller>> uninstallerProvider("uninstallerProvider",
                                                                           buildUninstaller);

} // namespace ombla
