// The updater against the test server's release feed over TLS: what each
// answer of the feed becomes, the feed's query and address rules, and a
// download cut halfway that resumes into one whole file.
#include "integration/support/test_server.h"
#include "integration/updates/trusted_feed.h"
#include "support/async_test.h"
#include "support/updater_rig.h"
#include "updates/update_feed.h"

#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QSslCertificate>

#include <gtest/gtest.h>

using namespace ombla;
using namespace ombla::test;

namespace {

// Joins a test server with TLS to an updater rig, both holding the same installer bytes. The rig
// supplies the hash and signature for the answers, the server delivers the file they describe.
struct FeedKit
{
    // Port 0 lets the system pick a free one; tlsPort() then tells which it was.
    TestServer server{{QStringLiteral("--tls-port"), QStringLiteral("0")}};
    UpdaterRig rig;
    QByteArray installer;

    // Most cases only need an installer to sign and check; the cut download
    // needs one large enough to cut halfway.
    explicit FeedKit(int repeats = 5'000)
        : installer(QByteArray("MZ the real installer ").repeated(repeats))
    {
        // An EXPECT, because ASSERT returns from the function and cannot be used in a constructor.
        EXPECT_GT(server.tlsPort(), 0) << "the TLS listener needs openssl (scripts/setup)";
        // Must be the bytes the server gets below. answer() takes the hash and signature from the
        // rig, so a difference would make the downloaded file fail its check.
        rig.feed->body = installer;
        // Sent as base64, since a JSON string cannot carry arbitrary bytes.
        server.control(
            "POST", "releases",
            Json{{"files", {{"Setup.exe", json::str(QString::fromLatin1(installer.toBase64()))}}}});
    }
    QString https() const { return QStringLiteral("https://127.0.0.1:%1").arg(server.tlsPort()); }
    // Builds a real HTTP feed for the updater. By default it follows the rules of a shipped build,
    // with no development updates.
    std::shared_ptr<HttpUpdateFeed> feedAt(const QString& base,
                                           UpdatePolicy policy = UpdatePolicy{.devUpdates = false},
                                           LinuxHost host = {})
    {
        auto feed = std::make_shared<HttpUpdateFeed>(base, "Ombla/1.4.0 (windows)", policy, host);
        // Has to happen before the feed's first request, as the hook acts on replies made after it
        // is set.
        trustServer(*feed, server.tlsCertPath());
        return feed;
    }
    // The feed's answer offering version with the test's installer.
    Json answer(const QString& version, const QString& url, bool mandatory = false,
                bool critical = false)
    {
        // The offer has to carry both a release and a signature, as both are dereferenced below.
        const auto offer = rig.offer(version);
        return Json{{"available", true},
                    {"mandatory", mandatory},
                    {"critical", critical},
                    {"release",
                     {{"version", json::str(version)},
                      {"notes", "Better."},
                      {"asset",
                       {{"url", json::str(url)},
                        {"size", installer.size()},
                        {"sha256", json::str(offer.release->sha256)},
                        {"signature", json::str(*offer.release->signature)}}}}}};
    }
    // Stores the answer for one channel. A case for another channel must also set that channel in
    // the prefs, or the updater asks for one without this answer.
    void setAnswer(const Json& body, const char* channel = "stable")
    {
        server.control("POST", "releases", Json{{"channel", channel}, {"answer", body}});
    }
};

} // namespace

TEST(UpdateFeedOverTls, AnswersBecomeStates)
{
    // An answer of the feed and the state the updater must end in. The flags are the expected
    // state, not the answer: the "critical" case sends mandatory as false and still expects both
    // to be true.
    struct Case
    {
        const char* name;
        // Runs after the rig has booted and the updater has started, but before the check.
        std::function<void(FeedKit&)> arrange;
        UpdatePhase phase;
        // The version as the state holds it: "v1.5.0" in an answer is expected as "1.5.0". Empty
        // means that the state has no release, as for an equal or older version.
        std::optional<QString> version;
        bool mandatory;
        bool critical;
        std::optional<QString> message;
    };
    const QString rel = QStringLiteral("/releases/Setup.exe");
    const std::vector<Case> cases = {
        {"up to date",
         [](FeedKit& k) {
             k.setAnswer(Json{{"available", false}});
         },
         UpdatePhase::upToDate,
         {},
         false,
         false,
         {}},
        {"newer stable",
         [&](FeedKit& k) { k.setAnswer(k.answer("1.5.0", rel)); },
         UpdatePhase::ready,
         "1.5.0",
         false,
         false,
         {}},
        {"newer beta",
         [&](FeedKit& k) {
             // The beta answer alone is not enough; the pref below has to select the channel too.
             k.setAnswer(k.answer("1.5.0-beta.2", rel), "beta");
             k.rig.registry->holder(prefsProvider).update([](const AppPrefs& p) {
                 AppPrefs n = p;
                 n.updateChannel = UpdateChannel::Beta;
                 return n;
             });
         },
         UpdatePhase::ready,
         "1.5.0-beta.2",
         false,
         false,
         {}},
        {"v prefix",
         [&](FeedKit& k) { k.setAnswer(k.answer("v1.5.0", rel)); },
         UpdatePhase::ready,
         "1.5.0",
         false,
         false,
         {}},
        {"equal",
         [&](FeedKit& k) { k.setAnswer(k.answer("1.4.0", rel)); },
         UpdatePhase::upToDate,
         {},
         false,
         false,
         {}},
        {"older",
         [&](FeedKit& k) { k.setAnswer(k.answer("1.3.0", rel)); },
         UpdatePhase::upToDate,
         {},
         false,
         false,
         {}},
        {"mandatory",
         [&](FeedKit& k) { k.setAnswer(k.answer("1.5.0", rel, true)); },
         UpdatePhase::ready,
         "1.5.0",
         true,
         false,
         {}},
        {"critical",
         [&](FeedKit& k) { k.setAnswer(k.answer("1.5.0", rel, false, true)); },
         UpdatePhase::ready,
         "1.5.0",
         true,
         true,
         {}},
        {"relative address",
         [&](FeedKit& k) { k.setAnswer(k.answer("1.5.0", "releases/Setup.exe")); },
         UpdatePhase::ready,
         "1.5.0",
         false,
         false,
         {}},
        {"absolute address",
         [&](FeedKit& k) { k.setAnswer(k.answer("1.5.0", k.https() + rel)); },
         UpdatePhase::ready,
         "1.5.0",
         false,
         false,
         {}},
        {"plain http download",
         [&](FeedKit& k) {
             // The check itself succeeds, so the state keeps the version; it is the download that
             // fails, because the address is not https.
             k.setAnswer(k.answer("1.5.0", k.server.baseUrl() + "/releases/Setup.exe"));
         },
         UpdatePhase::failed, "1.5.0", false, false,
         "Couldn't download the update. Ombla will try again later."},
        {"a list",
         [](FeedKit& k) {
             // "raw" sends the text as it stands. Valid JSON that is no object counts as no
             // update, not as a failure, and so does the empty body of the next case.
             k.server.control("POST", "releases", Json{{"channel", "stable"}, {"raw", "[1, 2]"}});
         },
         UpdatePhase::upToDate,
         {},
         false,
         false,
         {}},
        {"empty body",
         [](FeedKit& k) {
             k.server.control("POST", "releases", Json{{"channel", "stable"}, {"raw", ""}});
         },
         UpdatePhase::upToDate,
         {},
         false,
         false,
         {}},
        {"500",
         [](FeedKit& k) {
             // Unlike an odd answer, an error status fails the check. No release was read, so the
             // state has no version.
             k.server.next(Json{
                 {"path", "/api/releases/latest"}, {"status", 500}, {"body", {{"error", "boom"}}}});
         },
         UpdatePhase::failed,
         {},
         false,
         false,
         "Couldn't check for updates right now. Try again in a bit."},
    };
    for (const auto& c : cases) {
        // A new server and rig for each case, so no prefs, files or recorded requests carry over.
        FeedKit k;
        // Set before boot(), so that the updater is built with this feed rather than the rig's
        // own.
        k.rig.feedOverride = k.feedAt(k.https());
        k.rig.boot();
        k.rig.updater().start();
        c.arrange(k);
        // Not awaited: the test follows the updater through its state, as the app would.
        detach(k.rig.updater().check(true), "test");
        // Idle is ruled out as well, since the detached check may not have begun when the first
        // look is taken.
        ASSERT_TRUE(k.rig.waitFor([&] {
            const auto p = k.rig.state().phase;
            return p != UpdatePhase::checking && p != UpdatePhase::downloading &&
                   p != UpdatePhase::idle;
        })) << c.name;
        EXPECT_EQ(k.rig.state().phase, c.phase)
            << c.name << " " << k.rig.state().toString().toStdString();
        EXPECT_EQ(k.rig.state().release ? std::optional(k.rig.state().release->version)
                                        : std::nullopt,
                  c.version)
            << c.name;
        EXPECT_EQ(k.rig.state().mandatory, c.mandatory) << c.name;
        EXPECT_EQ(k.rig.state().critical, c.critical) << c.name;
        EXPECT_EQ(k.rig.state().message, c.message) << c.name;
        if (c.phase == UpdatePhase::ready) {
            EXPECT_TRUE(k.rig.state().signedFile) << c.name;
        }
        // The message in the state is a general one; the exact reason is found only in the last
        // event reported.
        if (QString(c.name) == "plain http download") {
            ASSERT_FALSE(k.rig.events.empty());
            EXPECT_EQ(json::toString(k.rig.events.back().second["message"]),
                      "The update address isn't secure.");
        }
        const Json asked = k.server.requests("/api/releases/latest");
        // One request in all: start() sends none of its own here, and a failed check is not
        // repeated at once.
        ASSERT_EQ(asked.size(), 1u) << c.name;
        // Only the user-agent: the feed never sees a sign-in token.
        EXPECT_TRUE(TestServer::header(asked[0], "authorization").is_null()) << c.name;
        EXPECT_EQ(TestServer::header(asked[0], "user-agent"), "Ombla/1.4.0 (windows)") << c.name;
    }
}

TEST(UpdateFeedOverTls, TimeOutQueryAndBaseAddress)
{
    FeedKit k;
    // A trailing "/" is dropped once: the path is never "//api".
    auto feed = k.feedAt(
        k.https() + "/", UpdatePolicy{},
        LinuxHost{.executable = "/opt/ombla/ombla", .dpkgListed = true, .runtimeVersion = "x64"});
    k.setAnswer(Json{{"available", false}});
    // Asks the feed directly, with no updater in between, so the query holds exactly the three
    // values given here plus those of the host.
    const auto check = run(feed->latest("stable", "1.4.0", "linux"));
    EXPECT_FALSE(check.available);
    const Json asked = k.server.requests("/api/releases/latest");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0]["path"], "/api/releases/latest");
    // Compared as one string, so the order of the parameters is fixed too.
    EXPECT_EQ(asked[0]["query"], "platform=linux&channel=stable&current=1.4.0&arch=x64&format=deb");

    // A feed that never answers times out after 60 s of silence on the
    // virtual clock, and counts as no network.
    k.rig.feedOverride = k.feedAt(k.https());
    k.rig.boot();
    k.rig.updater().start();
    // The server accepts the request and holds back its answer, so only the time-out can end the
    // check.
    k.server.next(Json{{"path", "/api/releases/latest"}, {"hold", true}});
    detach(k.rig.updater().check(true), "test");
    // Each step moves the virtual clock by 5 s, so the 60 s pass in about twelve steps without
    // real waiting.
    ASSERT_TRUE(
        k.rig.waitMoving([&] { return k.rig.state().phase == UpdatePhase::failed; }, 5'000));
    EXPECT_EQ(k.rig.state().message,
              "Couldn't check for updates. Check your internet connection and try again.");
}

TEST(UpdateFeedOverTls, AddressRules)
{
    const DeviceInfo device;
    const UpdatePolicy shipped{.devUpdates = false};
    const UpdatePolicy dev{.devUpdates = true};
    struct Case
    {
        const char* address;
        UpdatePolicy policy;
        bool feed;
    };
    // A shipped build takes https only. Development updates add plain http, but just for this
    // machine: another host or another scheme still gives no feed. An address of blanks counts as
    // none.
    for (const auto& c : std::vector<Case>{{"https://updates.example", shipped, true},
                                           {"  ", shipped, false},
                                           {"http://127.0.0.1:9", shipped, false},
                                           {"http://127.0.0.1:9", dev, true},
                                           {"http://localhost:9", dev, true},
                                           {"http://updates.example", dev, false},
                                           {"ftp://updates.example", dev, false}})
        EXPECT_EQ(updateFeedFor(c.address, c.policy, device) != nullptr, c.feed) << c.address;

    models::AppRelease r;
    r.id = 3;
    // The base has a path of its own, which shows the difference between the two kinds of relative
    // address. Nothing is sent in this part.
    const HttpUpdateFeed feed("https://h.example/feed/", "ua", shipped);
    // Without a leading "/" the address is resolved below the base, so "/feed/" stays in it.
    r.downloadUrl = "releases/a.exe";
    EXPECT_EQ(feed.downloadAddress(r), "https://h.example/feed/releases/a.exe");
    // A leading "/" starts at the root of the host, so "/feed/" drops out.
    r.downloadUrl = "/api/app/releases/3/download"; // the model's default
    EXPECT_EQ(feed.downloadAddress(r), "https://h.example/api/app/releases/3/download");
    r.downloadUrl = "http://h.example/a.exe";
    // No address at all comes back for plain http, even on the feed's own host.
    EXPECT_FALSE(feed.downloadAddress(r));
}

TEST(UpdateFeedOverTls, ADownloadCutHalfwayResumesIntoOneWholeFile)
{
    // The text is 22 bytes long, so 150,000 repeats make 3,300,000 bytes, and the cut at 1,500,000
    // falls a little before the middle. The default size of 110,000 bytes would never reach it.
    FeedKit k{150'000};
    k.rig.feedOverride = k.feedAt(k.https());
    k.rig.boot();
    k.rig.updater().start();
    k.setAnswer(k.answer("1.5.0", "/releases/Setup.exe"));
    // Applies to one request only; the one that resumes is served in the normal way.
    k.server.next(Json{{"path", "/releases/Setup.exe"}, {"close_after_bytes", 1'500'000}});
    detach(k.rig.updater().check(true), "test");
    // Small steps: the 60 s receive time-out runs on the same clock.
    ASSERT_TRUE(k.rig.waitMoving([&] { return k.rig.state().phase == UpdatePhase::ready; }, 50))
        << k.rig.state().toString().toStdString();
    // The file lies in a folder named after the version and keeps the last part of the download
    // address as its name.
    QFile f(QDir(k.rig.updatesDir()).filePath("1.5.0/Setup.exe"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compares all bytes, so a gap or a repeated piece at the point of the cut would show.
    EXPECT_EQ(f.readAll(), k.installer);
    // The partial file must be gone once the download is complete.
    EXPECT_FALSE(QFile::exists(f.fileName() + ".part"));
    const Json gets = k.server.requests("/releases/Setup.exe");
    // One request that was cut and one that finished the file; a further retry would be a third.
    ASSERT_EQ(gets.size(), 2u);
    // The second request goes on from the bytes kept on disk.
    const QString range =
        QString::fromStdString(TestServer::header(gets[1], "range").get<std::string>());
    // "bytes=0-" would ask for the whole file again, so it does not count as resuming.
    EXPECT_TRUE(range.startsWith("bytes=") && range != "bytes=0-") << range.toStdString();
}
