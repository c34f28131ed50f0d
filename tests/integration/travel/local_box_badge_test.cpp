// The local box badge against the test server's box role: it asks only
// while it has a box address, says what the box's pairing state is, shows
// the key its connection met while the box waits, and lists the machine's
// addresses with the box's port, leaving out docker interfaces (checked in
// a network namespace the test makes).

#include "integration/support/test_server.h"
#include "support/wait_until.h"
#include "travel/box_pairing.h"
#include "travel/local_box.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

template <typename F> bool badgeWaitUntil(F cond, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > ms)
            return false;
        ombla::test::waitForEvents(20);
    }
    return true;
}

struct BoxKit
{
    ScopedVirtualScheduler clock;
    TestServer box{{QStringLiteral("--role"), QStringLiteral("box"), QStringLiteral("--fixture"),
                    qEnvironmentVariable("OMBLA_SOURCE_DIR") +
                        QStringLiteral("/tests/server/fixtures/trips.json"),
                    QStringLiteral("--box-name"), QStringLiteral("Cabin box")}};
    QString url() const { return QStringLiteral("https://127.0.0.1:%1").arg(box.port()); }
    int hellos() { return int(box.requests(QStringLiteral("/api/box/pair/hello")).size()); }
    void pairing(const Json& p)
    {
        box.control("POST", QStringLiteral("box"), Json{{"pairing", p}});
    }
};

TEST(LocalBoxBadge, AsksOnlyWithAnAddress)
{
    BoxKit k;
    LocalBoxBadgeModel badge(std::nullopt);
    k.clock->advance(3 * LocalBoxBadgeModel::kRefreshMs);
    EXPECT_FALSE(badge.shown());
    EXPECT_EQ(k.hellos(), 0);
    EXPECT_EQ(k.box.control("GET", QStringLiteral("box"))["tls_connections"], 0);
}

TEST(LocalBoxBadge, SaysThePairingState)
{
    BoxKit k;
    const QString pin = k.box.tlsSpki();
    struct Case
    {
        const char* name;
        Json pairing;
        const char* message;
        bool showsKey;
    };
    const Case cases[] = {
        {"paired with a home", Json{{"state", "paired"}, {"open", false}, {"home_name", "Olive's"}},
         "This box is paired with Olive's.", false},
        {"paired, no home name", Json{{"state", "paired"}, {"open", false}, {"home_name", nullptr}},
         "This box is paired.", false},
        {"closed", Json{{"state", "unpaired"}, {"open", false}},
         "Pairing is closed. Restart this box to pair it within 30 minutes.", false},
        {"open", Json{{"state", "unpaired"}, {"open", true}},
         "Waiting to be paired. On a computer: Ombla, Admin, Travel Box, Pair a box. Check it "
         "shows "
         "this key:",
         true},
    };
    LocalBoxBadgeModel badge(k.url());
    ASSERT_TRUE(badgeWaitUntil([&]() { return badge.shown(); }));
    int asked = k.hellos();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        k.pairing(c.pairing);
        k.clock->advance(LocalBoxBadgeModel::kRefreshMs);
        ASSERT_TRUE(badgeWaitUntil([&]() {
            return k.hellos() > asked && badge.message() == c.message;
        })) << badge.message().toStdString();
        asked = k.hellos();
        EXPECT_EQ(badge.name(), "Cabin box");
        EXPECT_EQ(badge.pinText(), c.showsKey ? pinGroups(pin) : QString());
        for (const QString& part :
             badge.addressLine().mid(9).split(QStringLiteral(", "), Qt::SkipEmptyParts))
            EXPECT_TRUE(part.endsWith(QStringLiteral(":%1").arg(k.box.port())))
                << part.toStdString();
    }

    // A box that stops answering takes the badge away until it answers again.
    int answers = 0;
    QObject::connect(&badge, &LocalBoxBadgeModel::changed, [&answers]() { ++answers; });
    k.box.next(Json{{"path", "/api/box/pair/hello"}, {"status", 200}, {"text", "not json"}});
    k.clock->advance(LocalBoxBadgeModel::kRefreshMs);
    ASSERT_TRUE(badgeWaitUntil([&]() { return answers > 0; }));
    EXPECT_FALSE(badge.shown());
    k.clock->advance(LocalBoxBadgeModel::kRefreshMs);
    ASSERT_TRUE(badgeWaitUntil([&]() { return badge.shown(); }));
}

TEST(LocalBoxBadge, LeavesDockerInterfacesOut)
{
    // A veth pair: one end named like docker's bridge, the other a plain
    // interface; only the plain one's address may be listed.
    const QString script =
        QStringLiteral(
            "ip link set lo up && ip link add docker0 type veth peer name eth7 && "
            "ip addr add 172.17.0.1/16 dev docker0 && ip addr add 10.7.0.2/24 dev eth7 && "
            "ip link set docker0 up && ip link set eth7 up && exec '%1'")
            .arg(QStringLiteral(OMBLA_ADDRESSES_PROBE));
    QProcess p;
    p.start(QStringLiteral("unshare"), {"-Urn", "sh", "-c", script});
    ASSERT_TRUE(p.waitForFinished(30000));
    if (p.exitCode() != 0)
        GTEST_SKIP() << "no user and network namespace here: "
                     << p.readAllStandardError().toStdString();
    EXPECT_EQ(p.readAllStandardOutput(), QByteArray("10.7.0.2\n"));
}

} // namespace
} // namespace ombla::test
