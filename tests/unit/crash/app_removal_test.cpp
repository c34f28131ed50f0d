#include "account/api_entries.h"
#include "core/app_writers.h"
#include "core/token_store.h"
#include "state/app_entries.h"
#include "state/paths_entries.h"
#include "state/uninstall_entry.h"
#include "support/async_test.h"
#include "support/list_engine.h"
#include "updates/app_removal.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ombla;

namespace {

// Replaces only the call that removal makes to log out, and counts it, so no request goes out
// through the null argument given to the base.
class ForgetApi final : public HttpOmblaApi
{
public:
    ForgetApi() : HttpOmblaApi(nullptr) {}
    int forgets = 0;
    QCoro::Task<void> logoutAndForgetDevice() override
    {
        ++forgets;
        co_return;
    }
};

// Records when it was stopped against what removal had deleted by then.
class StopRecordingEngine final : public test::ListEngine
{
public:
    explicit StopRecordingEngine(QString support) : m_support(std::move(support)) {}
    int stops = 0;
    bool dataWasThere = false;
    QCoro::Task<void> dispose() override
    {
        ++stops;
        // Looking at the disk at the moment of the stop is what proves the order; a count alone
        // would also pass if the folder had been deleted first.
        dataWasThere = QDir(m_support).exists();
        co_return;
    }

private:
    QString m_support;
};

TEST(AppRemoval, WiredToTheApiTokenStoreEngineAndPrefs)
{
    QTemporaryDir dir;
    const QString support = dir.path() + "/Ombla/Ombla";
    QDir().mkpath(support);
    QFile prefs(support + "/prefs.json");
    ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
    // The download folder lies outside the support folder and is named only here, so removal can
    // find it just by reading the preferences.
    prefs.write(QStringLiteral(R"({"device_uid":"d","download_dir":"%1/Videos"})")
                    .arg(dir.path())
                    .toUtf8());
    prefs.close();
    QDir().mkpath(dir.path() + "/Videos/Film");
    for (const char* name : {"/Videos/Film/F.omblameta.json", "/Videos/Film/F.mkv"}) {
        QFile f(dir.path() + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    auto api = std::make_shared<ForgetApi>();
    auto tokens = std::make_shared<MemoryTokenStore>(QStringLiteral("tok"));
    auto engine = std::make_shared<StopRecordingEngine>(support);
    UninstallHost host;
    // No file is ever created at this path, and the outcome expected below is noUninstaller. The
    // data must be gone all the same.
    host.executable = dir.path() + "/bin/ombla";
    reg::Registry registry({
        reg::overrideValue(appPathsProvider, AppPaths(support)),
        reg::overrideValue(apiProvider, std::shared_ptr<OmblaApi>(api)),
        reg::overrideValue(tokenStoreProvider, std::shared_ptr<TokenStore>(tokens)),
        reg::overrideValue(uninstallHostProvider, host),
        reg::overrideValue(engineProvider, std::shared_ptr<DownloadEngine>(engine)),
    });
    auto uninstaller = registry.read(uninstallerProvider);
    // Both files in the film folder were opened but never written, so the total is 0 bytes.
    EXPECT_EQ(test::run(uninstaller->downloadsSize()), 0);
    EXPECT_EQ(test::run(uninstaller->remove(true, true)), RemovalOutcome::noUninstaller);
    EXPECT_EQ(api->forgets, 1);
    // The downloads stop before their files and the engine's state go.
    EXPECT_EQ(engine->stops, 1);
    EXPECT_TRUE(engine->dataWasThere);
    EXPECT_FALSE(tokens->token());
    EXPECT_FALSE(QDir(support).exists());
    EXPECT_FALSE(QDir(dir.path() + "/Videos").exists());
    appWriters::resetForTests();
}

} // namespace
