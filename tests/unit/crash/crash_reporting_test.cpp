/*
 * Covers crash reporting from the on/off switch to the sending of cached reports and the scrubbing
 * of private values. The fixture tests drive crashReporting, which starts and stops the shared
 * CrashClient and passes events through its hook. The later tests use the client directly with a
 * fake sender, and check which known values are collected and in what order. Since the client is
 * one shared instance, each test that starts it also has to stop it.
 */
#include "core/crash_client.h"
#include "core/crash_reporting.h"
#include "core/json_file.h"
#include "state/crash_known_values.h"
#include "state/paths_entries.h"
#include "support/async_test.h"
#include "unit/core/scoped_env.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

using namespace ombla;

namespace {

// Gives each test a fresh folder and configuration. The reporting state is shared by the whole
// process, so TearDown resets it and waits for that to finish before the folder is deleted.
class CrashReportingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        crashReporting::configure(QStringLiteral("77"), {}, dir.path(), QStringLiteral("1.4.0"),
                                  QString());
    }
    void TearDown() override { test::run(crashReporting::resetForTests()); }

    QTemporaryDir dir;
};

TEST_F(CrashReportingTest, ReleaseAndCacheFolder)
{
    EXPECT_EQ(crashReporting::releaseName(), "ombla@1.4.0+77");
    EXPECT_EQ(crashReporting::cacheFolder(), QDir(dir.path()).filePath("crash-reports"));
    // An empty build number drops the plus sign as well, so the name ends at the version.
    crashReporting::configure(QString(), {}, dir.path(), QStringLiteral("1.4.0"), QString());
    EXPECT_EQ(crashReporting::releaseName(), "ombla@1.4.0");
}

TEST_F(CrashReportingTest, SwitchStepsEndInTheLastCall)
{
    // Each row is a run of switch calls made without waiting in between, and the state must match
    // the last one. For on, off, on, the client has to be running at the end.
    const struct
    {
        std::vector<bool> calls;
        bool started;
    } cases[] = {
        {{true}, true},
        {{true, false}, false},
        {{true, false, true}, true},
        {{false, true, false}, false},
    };
    for (const auto& c : cases) {
        // The tasks are kept alive here while only the last is waited for, so the earlier steps
        // must be complete by the time that one is.
        std::vector<QCoro::Task<void>> steps;
        for (bool on : c.calls)
            steps.push_back(crashReporting::setEnabled(on));
        test::run(std::move(steps.back()));
        for (auto& step : steps)
            (void)step; // the earlier steps ran before the last one finished
        EXPECT_EQ(crashReporting::started(), c.started);
        EXPECT_EQ(CrashClient::instance().running(), c.started);
        EXPECT_EQ(crashReporting::enabled(), c.calls.back());
        // Back to off, so that the next row does not begin with a running client.
        test::run(crashReporting::setEnabled(false));
    }
}

TEST_F(CrashReportingTest, HookDropsWhileOffAndScrubsWhileOn)
{
    // The hook should drop the whole request entry, keep the id and replace the address inside the
    // message.
    const Json event = {{"event_id", "e"}, {"request", {{"url", "x"}}}, {"message", "at 10.0.0.2"}};
    test::run(crashReporting::setEnabled(true));
    const auto on = crashReporting::_beforeSend(event);
    ASSERT_TRUE(on);
    EXPECT_EQ(on->dump(), R"({"event_id":"e","message":"at <server>"})");
    // Off drops at once, while the client is still running.
    auto closing = crashReporting::setEnabled(false);
    EXPECT_FALSE(crashReporting::_beforeSend(event));
    test::run(std::move(closing));
    EXPECT_FALSE(crashReporting::_beforeSend(Json::array()));
}

// Reporting was never turned on in this test, so switching off has to clear the folder even when
// there is no running client to stop. Native crash files and JSON reports both go.
TEST_F(CrashReportingTest, OffDeletesCachedReports)
{
    const QString cache = crashReporting::cacheFolder();
    QDir().mkpath(cache);
    JsonFile::writeBytesSync(cache + "/native-1-2.crash", "ombla-crash 1\n");
    JsonFile::writeBytesSync(cache + "/r.json", "{}");
    test::run(crashReporting::setEnabled(false));
    EXPECT_TRUE(QDir(cache).entryList(QDir::Files).isEmpty());
}

TEST_F(CrashReportingTest, BreadcrumbsPassTheHookAndStayBounded)
{
    test::run(crashReporting::setEnabled(true));
    // This one is refused for its category. It could not be told from the count below, but it
    // shows that adding it does no harm to the list.
    crashReporting::addBreadcrumb("print", "dropped");
    for (int i = 0; i < 40; ++i)
        crashReporting::addBreadcrumb("nav", QStringLiteral("to 'Secret %1'").arg(i));
    const Json crumbs = CrashClient::instance().breadcrumbs();
    // Of the 40 added, 30 remain. The last entry carried the text 'Secret 39', and its quoted part
    // is already redacted in the stored list.
    ASSERT_EQ(crumbs.size(), 30u);
    EXPECT_EQ(crumbs.back()["message"], "to '<redacted>'");
}

// What the fake service saw. It is held by shared_ptr, so the sender's closures and tasks can use
// it for as long as they live.
struct SenderCalls
{
    int count = 0;
    QString endpoint;
    QString key;
};

// Answers `status`, or fails as an unreachable service does when it is
// negative.
QCoro::Task<int> fakeSend(std::shared_ptr<SenderCalls> calls, int status, CrashService service,
                          Json)
{
    ++calls->count;
    calls->endpoint = service.endpoint.toString();
    calls->key = service.key;
    // Thrown after the call was counted, so an unreachable service still shows up as one attempt.
    if (status < 0)
        throw std::runtime_error("unreachable");
    co_return status;
}

TEST(CrashSendPass, TheServiceAnswerDecidesWhetherAReportStaysCached)
{
    // A report is deleted once the service has taken it or refused it for good, as with 400 and
    // 413. It stays for answers that may change later (408, 429, 500, 503), for a failed
    // connection, and when there is no sender.
    const struct
    {
        std::optional<int> status; // none: no sender handed in
        bool kept;
    } cases[] = {
        {200, false}, {202, false}, {400, false}, {413, false}, {408, true},
        {429, true},  {500, true},  {503, true},  {-1, true},   {std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status ? *c.status : 0);
        QTemporaryDir dir;
        const QString report = dir.filePath("r.json");
        JsonFile::writeBytesSync(report, R"({"event_id":"e1"})");
        auto calls = std::make_shared<SenderCalls>();
        CrashClientOptions options;
        // The part before the @ is the key, and the rest becomes the endpoint with /reports added
        // to the path, as the checks below spell out.
        options.serviceAddress =
            QStringLiteral("http://0123456789abcdef0123456789abcdef@127.0.0.1:9/intake/7");
        options.cacheDir = dir.path();
        if (c.status) {
            // Copied out as a plain int so the closures own their value and do not refer to the
            // row.
            const int status = *c.status;
            options.newSender = [calls, status]() -> CrashSender {
                return [calls, status](CrashService service, Json event) {
                    return fakeSend(calls, status, std::move(service), std::move(event));
                };
            };
        }
        // The report is on disk before the start, so this start finds it in the cache. Waiting for
        // idle and then close means the file and the count are settled before they are checked.
        test::run(CrashClient::instance().start(options));
        test::run(CrashClient::instance().idle());
        test::run(CrashClient::instance().close());
        EXPECT_EQ(QFile::exists(report), c.kept);
        // Exactly one attempt for each start, also after 500 or a failed connection: a kept report
        // is not tried again at once.
        EXPECT_EQ(calls->count, c.status ? 1 : 0);
        if (c.status) {
            EXPECT_EQ(calls->endpoint, "http://127.0.0.1:9/intake/7/reports");
            EXPECT_EQ(calls->key, "0123456789abcdef0123456789abcdef");
        }
    }
}

TEST(CrashHomeAndKnownValues, HomeAndOrder)
{
    test::ScopedEnv env;
    env.set("HOME", "/home/olivia");
    // Both variables are set so that the check below shows HOME taking precedence.
    env.set("USERPROFILE", "C:\\Users\\someone");
    ASSERT_EQ(crashReporting::homeDir().value_or(""), "/home/olivia");

    DeviceInfo device;
    device.name = QStringLiteral("Den PC");
    CrashKnownValues known(device, QStringLiteral("/home/olivia/.local/share/Ombla/Ombla"));
    std::vector<std::pair<QString, QString>> got;
    for (const KnownValue& v : known.values())
        got.emplace_back(v.replacement, v.value);
    // The order is part of the contract, as longer values must come before those they contain. If
    // olivia were replaced first, /home/olivia would no longer match and the path would be only
    // partly hidden. The same holds for the full server address before its host, and the data
    // folder before the home folder.
    const std::vector<std::pair<QString, QString>> expected = {
        {"<server>", "http://127.0.0.1:8080"},
        {"<server>", "127.0.0.1"},
        {"<redacted>", "Den PC"},
        {"<path>", "/home/olivia/.local/share/Ombla/Ombla"},
        {"<path>", "/home/olivia"},
        {"<redacted>", "olivia"},
    };
    EXPECT_EQ(got, expected);

    // USERPROFILE is still set at this point and must not stand in for HOME.
    env.unset("HOME");
    EXPECT_FALSE(crashReporting::homeDir());
}

TEST(CrashKnownValuesRegistry, PrefsServersAndSignedInUser)
{
    QTemporaryDir dir;
    // One preferences file with a value of each kind that has to be hidden: current and recent
    // servers, a server's name, the download folder and the signed-in user.
    JsonFile::writeSync(dir.filePath("prefs.json"),
                        Json::parse(R"({"device_uid":"d","server_url":"https://films.example:8443",
                          "download_dir":"/data/films",
                          "recent_servers":[{"url":"http://nas.lan:8080","name":"Attic"}],
                          "cached_user":{"username":"ada","display_name":"Ada L","email":"ada@x.org"}})"));
    reg::Registry registry({reg::overrideValue(appPathsProvider, AppPaths(dir.path()))});
    CrashKnownValues known(DeviceInfo{}, dir.path());
    // Attaching gives the known values access to the registry, whose paths entry leads to the
    // preferences written above.
    known.attach(&registry);
    QStringList values;
    for (const KnownValue& v : known.values())
        values << v.value;
    // A server address yields two values, the full URL and the bare host, so films.example is
    // hidden even where it appears without scheme and port.
    for (const char* v : {"https://films.example:8443", "films.example", "/data/films",
                          "http://nas.lan:8080", "nas.lan", "Attic", "ada", "Ada L", "ada@x.org"})
        EXPECT_TRUE(values.contains(QString::fromUtf8(v))) << v;
    // Ties both halves together: the scrubber draws on the same collected values, so a user and a
    // server name from the preferences vanish from free text.
    const CrashScrubber scrubber(known.provider());
    EXPECT_EQ(scrubber.text("Ada L on Attic").toStdString(), "<redacted> on <redacted>");
}

} // namespace
