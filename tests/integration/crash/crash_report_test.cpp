/*
 * Crashes a separate probe process, then plays the app's next start in the test process and checks
 * what becomes of the report left on disk. With reporting allowed, the report must reach the test
 * server with private values removed; otherwise it must be deleted unsent. Both flows run the
 * probe first, then configure, setSender and setEnabled in that order, and both end with an empty
 * report folder. The reporting state is global, so it is reset after each flow. A separate table
 * checks which service addresses are accepted.
 */
#include "api/crash_upload.h"
#include "core/crash_client.h"
#include "core/crash_reporting.h"
#include "integration/support/test_server.h"
#include "support/async_test.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ombla;

namespace {

const QString kKey = QStringLiteral("0123456789abcdef0123456789abcdef");

// A folder that does not exist also lists as empty, so an empty result proves only that no report
// is left.
QStringList cached(const QString& support)
{
    return QDir(support + "/crash-reports").entryList(QDir::Files);
}

// An ASSERT in here leaves only this helper, not the calling test, so the callers check the number
// of cached reports themselves. Both modes must end as a crash: an uncaught exception aborts the
// process, which Qt also reports as CrashExit.
void crashProbe(const QString& support, const char* mode)
{
    QProcess probe;
    probe.start(QStringLiteral(OMBLA_CRASH_PROBE), {support, QString::fromLatin1(mode)});
    ASSERT_TRUE(probe.waitForFinished(20000));
    EXPECT_EQ(probe.exitStatus(), QProcess::CrashExit)
        << probe.readAllStandardError().toStdString();
}

class CrashReportFlow : public ::testing::TestWithParam<const char*>
{
protected:
    // Runs after a failed assertion too, so one flow's settings never reach the next.
    void TearDown() override { test::run(crashReporting::resetForTests()); }
};

TEST_P(CrashReportFlow, NextStartSendsScrubbedReportWhileAllowed)
{
    QTemporaryDir dir;
    const QString support = dir.path() + "/Ombla";
    crashProbe(support, GetParam());
    ASSERT_EQ(cached(support).size(), 1) << cached(support).join(",").toStdString();

    test::TestServer server;
    const QString address =
        QStringLiteral("http://%1@127.0.0.1:%2/intake/42").arg(kKey).arg(server.port());
    crashReporting::configure(
        "5",
        [support]() {
            // Pairs a placeholder with the text it replaces: the support path must leave the
            // machine as "<path>", as the breadcrumb check below shows.
            return std::vector<KnownValue>{{"<path>", support}};
        },
        support, "1.4.0", address);
    crashReporting::setSender(&crashUploadSender);
    test::run(crashReporting::setEnabled(true));
    // Sending goes on in the background, so the client must be idle before the folder is checked
    // for leftovers.
    test::run(CrashClient::instance().idle());

    const Json recorded = server.waitForRequest("/intake/42/reports");
    EXPECT_EQ(test::TestServer::header(recorded, "x-report-key"), kKey.toStdString());
    const Json& event = recorded["json"];
    EXPECT_EQ(event["release"], "ombla@1.4.0+5");
    EXPECT_EQ(event["level"], "fatal");
    const std::string type = event["exception"]["values"][0]["type"];
    // GetParam() is a char pointer; wrapping it in a string compares the text and not the address.
    EXPECT_EQ(type, std::string(GetParam()) == "segv" ? "SIGSEGV" : "std::logic_error");
    EXPECT_FALSE(event["exception"]["values"][0]["stacktrace"]["frames"].empty());
    const std::string body = event.dump();
    // The whole serialised event is searched, so a leak in any field is found, not just in the
    // expected ones.
    EXPECT_EQ(body.find(dir.path().toStdString()), std::string::npos) << body;
    EXPECT_EQ(body.find("10.1.2.3"), std::string::npos);
    EXPECT_EQ(body.find("never kept"), std::string::npos);
    ASSERT_EQ(event["breadcrumbs"].size(), 1u);
    EXPECT_EQ(event["breadcrumbs"][0]["message"], "opened <path>");
    EXPECT_TRUE(cached(support).isEmpty());
}

TEST_P(CrashReportFlow, NextStartDropsTheReportWhenNotAllowed)
{
    QTemporaryDir dir;
    const QString support = dir.path() + "/Ombla";
    crashProbe(support, GetParam());
    ASSERT_EQ(cached(support).size(), 1);
    test::TestServer server;
    crashReporting::configure(
        "5", {}, support, "1.4.0",
        QStringLiteral("http://%1@127.0.0.1:%2/intake/42").arg(kKey).arg(server.port()));
    crashReporting::setSender(&crashUploadSender);
    test::run(crashReporting::setEnabled(false));
    EXPECT_TRUE(cached(support).isEmpty());
    // The wildcard covers each path below /intake/, so a request to a wrong endpoint would be
    // noticed too.
    EXPECT_TRUE(server.requests("/intake/*").empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, CrashReportFlow, ::testing::Values("segv", "throw"));

TEST(CrashService, AddressRules)
{
    const struct
    {
        const char* address;
        // The expected endpoint drops the key and adds /reports to the path; an empty string means
        // that the address must be refused. The refused rows have plain http to another host, a
        // key that is too short, a last path part that is not a number, and no address.
        const char* endpoint;
    } cases[] = {
        {"https://0123456789abcdef0123456789abcdef@reports.example/42",
         "https://reports.example/42/reports"},
        {"http://0123456789abcdef0123456789abcdef@127.0.0.1:9/intake/7",
         "http://127.0.0.1:9/intake/7/reports"},
        {"http://0123456789abcdef0123456789abcdef@reports.example/42",
         ""}, // plain http off loopback
        {"https://0123@reports.example/42", ""},
        {"https://0123456789abcdef0123456789abcdef@reports.example/abc", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        const auto service = CrashService::parse(QString::fromLatin1(c.address));
        EXPECT_EQ(service ? service->endpoint.toString().toStdString() : std::string(), c.endpoint)
            << c.address;
    }
}

} // namespace
