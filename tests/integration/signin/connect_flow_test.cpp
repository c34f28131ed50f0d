// The sign-in page wired the way the app wires it (preferences in a real
// prefs.json, probes through the API client without sign-in) connecting to
// typed addresses of the test server: the sentence for each outcome, and
// what ends up saved.
#include "account/api_entries.h"
#include "core/prefs_store.h"
#include "integration/api/server_client_kit.h"
#include "state/paths_entries.h"
#include "ui/signin/sign_in_wiring.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

using namespace ombla;
using namespace ombla::test;

namespace {

// Runs a connect from the sign-in page to a local test server and compares what the page then
// shows with what the prefs file holds. Each case builds a fresh Wired, which clears the client's
// token and overrides the paths and the API in a registry, and the page is made from the app's
// seams on that registry. The case's rule is queued and the file's bytes are read before the
// connect, so that a failed connect can be shown to change nothing on disk.
struct Wired
{
    TestServer server;
    ServerClientKit kit{server};
    QTemporaryDir support;
    // Declared last so that it is destroyed first, while the folder and the server its entries use
    // still exist.
    std::unique_ptr<reg::Registry> registry;

    Wired()
    {
        kit.token.reset();
        std::shared_ptr<OmblaApi> api = std::make_shared<HttpOmblaApi>(kit.client);
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(support.path())),
            reg::overrideValue(apiProvider, api),
        });
    }
    QString prefsFile() const { return AppPaths(support.path()).prefsFile(); }
    // A file that can't be opened reads as empty bytes, the same as an empty file.
    QByteArray prefsBytes() const
    {
        QFile f(prefsFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString typed() const { return QStringLiteral("127.0.0.1:%1").arg(server.port()); }
};

TEST(SignInConnect, TypedAddressAgainstTheTestServer)
{
    const QString notOurs = QStringLiteral(
        "Something answered at that address, but it isn't a Ombla server (or it needs an update).");
    const QString unreachable = QStringLiteral(
        "Can't reach a Ombla server at that address. Check it (and the port, if it has one), and "
        "that the server is running.");
    struct Case
    {
        const char* name;
        Json rule; // null: the server answers as itself
        // Empty when the connect should work; this picks the branch of checks below. A server too
        // new for the app still counts as a connect that worked, with a note.
        std::optional<QString> error;
        QVariant compatNote; // after a connect that worked
    };
    const Case cases[] = {
        {"our server answers", nullptr, std::nullopt, QVariant()},
        {"our server, too new for this app",
         {{"rules",
           Json::array(
               {{{"path", "/api/server/info"},
                 {"status", 200},
                 {"body", {{"product", "Ombla"}, {"name", "Test Home"}, {"min_app", "9.0.0"}}}}})}},
         std::nullopt,
         QStringLiteral("This server needs Ombla 9.0 or later. Install the latest Ombla.")},
        {"another product answers",
         {{"rules", Json::array({{{"path", "/api/server/info"},
                                  {"status", 200},
                                  {"body", {{"product", "Other"}}}}})}},
         notOurs,
         QVariant()},
        {"a listener that never answers",
         {{"path", "/api/server/info"}, {"hold", true}, {"sticky", true}},
         unreachable,
         QVariant()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Wired w;
        if (!c.rule.is_null())
            w.server.next(c.rule);
        SignInPage page(appSignInSeams(*w.registry));
        ASSERT_EQ(page.stepName(), QStringLiteral("server"));
        const QByteArray before = w.prefsBytes();
        // A missing file would read as empty too, and comparing empty with empty below would prove
        // nothing about saving.
        ASSERT_FALSE(before.isEmpty());

        page.setServerText(w.typed());
        QElapsedTimer t;
        t.start();
        run(page.connectTask({}), 20000);
        EXPECT_FALSE(page.busy());
        if (c.error) {
            EXPECT_EQ(page.error().toString(), *c.error);
            EXPECT_EQ(page.stepName(), QStringLiteral("server"));
            // Every candidate is settled within its 4 s limit, all at once.
            EXPECT_LT(t.elapsed(), 6000);
            // Nothing was saved: not the address, not the recent list.
            EXPECT_EQ(w.prefsBytes(), before);
        } else {
            const QString winner = QStringLiteral("http://") + w.typed();
            EXPECT_FALSE(page.error().isValid());
            EXPECT_EQ(page.stepName(), QStringLiteral("signIn"));
            EXPECT_EQ(page.serverText(), winner);
            EXPECT_EQ(page.serverName(), QStringLiteral("Test Home"));
            // Read through a new store, so the check sees the disk and not what the page holds in
            // memory.
            EXPECT_EQ(PrefsStore(w.prefsFile()).load().serverUrl, winner);
            EXPECT_EQ(page.compatNote(), c.compatNote);
        }
        w.server.reset();
    }
}

} // namespace
