// Box discovery against a real responder (tests/server/srv/mdns.py): by
// unicast on 127.0.0.1 everywhere, and by real multicast between two
// network namespaces this test makes itself, where it may.

#include "core/json.h"
#include "integration/support/net_namespaces.h"
#include "integration/support/test_server.h"
#include "support/async_test.h"
#include "travel/server_discovery.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>

namespace ombla::test {
namespace {

// The environment variable wins over the path compiled in, so a built test can run against a
// source tree in another place.
QString responderScript()
{
    const QByteArray root = qgetenv("OMBLA_SOURCE_DIR");
    const QString tree =
        root.isEmpty() ? QStringLiteral(OMBLA_TEST_SOURCE_DIR) : QString::fromLocal8Bit(root);
    return tree + QStringLiteral("/tests/server/srv/mdns.py");
}

// The responder as a child process; `prefix` runs it through another
// program (ip netns exec ...).
class Responder
{
public:
    // Returns only once the responder has printed READY, so a test can send queries straight away.
    // It throws if the process ends early or 60 seconds pass.
    explicit Responder(const Json& services, QStringList extra = {}, QStringList prefix = {})
    {
        // Standard output carries the READY and PORT lines and the answers to "asked", so only
        // errors are forwarded to the test's own output.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Runs in the child before the program starts: the kernel sends it SIGTERM when its parent
        // dies, so a crashed test leaves no responder behind.
        m_process.setChildProcessModifier([]() { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        QStringList args = prefix;
        const QByteArray python = qgetenv("OMBLA_PYTHON");
        args << (python.isEmpty() ? QStringLiteral("python3") : QString::fromLocal8Bit(python))
             << responderScript() << QStringLiteral("--services")
             << QString::fromUtf8(json::dump(services)) << extra;
        // The first word is the program, whichever it is. Without a prefix that is Python; with
        // "ip netns exec NAME" it is "ip", and Python moves into its arguments.
        const QString program = args.takeFirst();
        m_process.start(program, args);
        QElapsedTimer t;
        t.start();
        QByteArray out;
        // Output can arrive in pieces, so everything so far is kept and searched again, not just
        // the newest piece.
        while (!out.contains("READY\n")) {
            if (t.elapsed() > 60000 || m_process.state() == QProcess::NotRunning)
                throw std::runtime_error("the mDNS responder did not start: " + out.toStdString());
            m_process.waitForReadyRead(100);
            out += m_process.readAllStandardOutput();
        }
        // Takes the port from what was read up to READY: "PORT=40123" gives 40123. The line must
        // come no later than READY, or the port stays 0.
        for (const QByteArray& line : out.split('\n')) {
            if (line.startsWith("PORT="))
                m_port = quint16(line.mid(5).toInt());
        }
    }
    ~Responder()
    {
        // Closing its input asks the responder to end. One that doesn't is killed after 3 seconds,
        // so this can block for about 5 at worst.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    quint16 port() const { return m_port; }
    // The questions it was asked, as [name, type] pairs.
    Json asked()
    {
        m_process.write("asked\n");
        QElapsedTimer t;
        t.start();
        QByteArray line;
        while (!line.endsWith('\n') && t.elapsed() < 5000) {
            m_process.waitForReadyRead(100);
            line += m_process.readAllStandardOutput();
        }
        // A timeout or an unreadable line gives an empty list, so a caller counting questions sees
        // none instead of an exception.
        return json::parse(line).value_or(Json::array());
    }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

Json service(const QString& instance, const QStringList& txt, Json srv, Json addrs)
{
    // "srv" is a list of targets with ports, and "addrs" maps each target to its addresses. TXT
    // lines go in unchanged and in order, so a test can send repeated keys and malformed lines.
    Json s{{"instance", json::str(instance)}, {"srv", std::move(srv)}, {"addrs", std::move(addrs)}};
    Json t = Json::array();
    for (const QString& line : txt)
        t.push_back(json::str(line));
    s["txt"] = t;
    return s;
}

// Windows wide enough for a loaded machine: a responder answers in
// milliseconds, but its process may wait for a core.
MdnsDiscovery unicastTo(quint16 port, qint64 lookupMs = 250)
{
    MdnsDiscovery::Options o;
    // Queries go straight to the responder on loopback instead of the multicast group, so nothing
    // else on the network can answer and port 5353 isn't needed.
    o.querier.destination = QHostAddress::LocalHost;
    o.querier.port = port;
    // This is the wait for the lookups that follow an answer. The window for finding instances is
    // the argument of find().
    o.lookupMs = lookupMs;
    return MdnsDiscovery(o);
}

TEST(MdnsDiscovery, FindsBoxesByUnicastWithTheirTxt)
{
    const Json services = Json::array({
        // A box without "name": listed under its instance's first label.
        service(QStringLiteral("Olive box._ombla._tcp.local"),
                {QStringLiteral("role=satellite"), QStringLiteral("box=7"),
                 QStringLiteral("note=a=b"), QStringLiteral("empty="), QStringLiteral("=skipped"),
                 QStringLiteral("noequals"), QStringLiteral("state=unpaired"),
                 QStringLiteral("state=paired")},
                // Two SRV answers to one target and port, and a second
                // target on the same address: one server.
                Json::array({Json{{"target", "olive.local"}, {"port", 8443}},
                             Json{{"target", "olive.local"}, {"port", 8443}},
                             Json{{"target", "olive-alias.local"}, {"port", 8443}}}),
                Json{{"olive.local", Json::array({"127.0.0.1"})},
                     {"olive-alias.local", Json::array({"127.0.0.1"})}}),
        // Not a box: listed with an http address, under its TXT name.
        service(QStringLiteral("home._ombla._tcp.local"),
                {QStringLiteral("role=home"), QStringLiteral("name=Ada's server")},
                Json::array({Json{{"target", "home.local"}, {"port", 8096}}}),
                Json{{"home.local", Json::array({"127.0.0.2"})}}),
    });
    Responder responder(services);
    auto finder = unicastTo(responder.port());
    const QList<DiscoveredServer> found = run(finder.find(500));
    ASSERT_EQ(found.size(), 2);

    EXPECT_EQ(found[0].name, QStringLiteral("Olive box"));
    EXPECT_EQ(found[0].url, QStringLiteral("https://127.0.0.1:8443"));
    // A line splits at its first "=", so "note=a=b" gives "a=b", and "empty=" keeps an empty
    // value. Lines with no key or no "=" are dropped, and the later of two "state" lines wins. The
    // whole map is compared, so a stray entry fails too.
    const QMap<QString, QString> want{
        {"role", "satellite"}, {"box", "7"}, {"note", "a=b"}, {"empty", ""}, {"state", "paired"}};
    EXPECT_EQ(found[0].txt, want);

    EXPECT_EQ(found[1].name, QStringLiteral("Ada's server"));
    EXPECT_EQ(found[1].url, QStringLiteral("http://127.0.0.2:8096"));
}

TEST(MdnsDiscovery, NoAnswerGivesNothingAfterTheWindow)
{
    Responder responder(Json::array());
    auto finder = unicastTo(responder.port());
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(run(finder.find(300)).isEmpty());
    // The window is waited out in full: silence so far doesn't mean that no box will answer.
    EXPECT_GE(t.elapsed(), 300);
    EXPECT_LT(t.elapsed(), 3000) << "no instance, so no further lookups";
}

TEST(MdnsDiscovery, APtrFloodIsLookedUpAtMostSixteenTimes)
{
    Responder responder(Json::array(), {QStringLiteral("--flood"), QStringLiteral("40")});
    // The lookup wait is cut to 20 ms because these names lead to no server. At the default 250
    // ms, sixteen lookups in a row would take 4000 ms on top of the 500 ms window, close to the
    // limit below.
    auto finder = unicastTo(responder.port(), 20);
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(run(finder.find(500)).isEmpty());
    int txt = 0;
    // Each question is a name and a type, and 16 is the DNS type number of TXT. It only happens to
    // equal the cap on instances. One TXT question per instance makes this a count of instances
    // looked up.
    for (const Json& q : responder.asked())
        txt += q[1] == 16 ? 1 : 0;
    EXPECT_EQ(txt, MdnsDiscovery::kMaxInstances);
    EXPECT_LT(t.elapsed(), 5000);
}

TEST(MdnsDiscovery, TheBoxRoleAnnouncesItself)
{
    TestServer box({QStringLiteral("--role"), QStringLiteral("box"), QStringLiteral("--fixture"),
                    qEnvironmentVariable("OMBLA_SOURCE_DIR") +
                        QStringLiteral("/tests/server/fixtures/trips.json")});
    // Checked before the cast to quint16, which would turn a negative port into a plausible one.
    ASSERT_GT(box.mdnsPort(), 0);
    auto finder = unicastTo(quint16(box.mdnsPort()));
    const QList<DiscoveredServer> found = run(finder.find(500));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].name, QStringLiteral("Blue Box"));
    EXPECT_EQ(found[0].url, QStringLiteral("https://127.0.0.1:%1").arg(box.port()));
    const QMap<QString, QString> want{
        {"role", "satellite"}, {"box", "7"}, {"name", "Blue Box"}, {"state", "paired"}};
    // Compares the whole map, so a TXT entry added to the box role has to be added here as well.
    EXPECT_EQ(found[0].txt, want);
}

// ---- real multicast between two namespaces -----------------------------

TEST(MdnsDiscovery, FindsABoxByMulticastInAnotherNamespace)
{
    NamespacePair net(QStringLiteral("mdns"), /*multicast=*/true);
    if (!net.ready())
        GTEST_SKIP() << net.why.toStdString();
    const Json services =
        Json::array({service(QStringLiteral("Trip box._ombla._tcp.local"),
                             {QStringLiteral("role=satellite"), QStringLiteral("box=3"),
                              QStringLiteral("name=Trip box")},
                             Json::array({Json{{"target", "tripbox.local"}, {"port", 8443}}}),
                             Json{{"tripbox.local", Json::array({"10.77.0.2"})}})});
    // The prefix starts the responder inside the second namespace, where it answers from
    // 10.77.0.2. The address it announces has to be that one too, as the URL below is built from
    // it.
    Responder responder(
        services, {QStringLiteral("--multicast"), QStringLiteral("10.77.0.2")},
        {QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"), net.b});
    QList<DiscoveredServer> found;
    {
        // A socket belongs to the network namespace of the thread that opened it, so the finder is
        // made and run while this object lives. The block ends the finder first, then this, before
        // the results are checked.
        InNamespace inside(net.a);
        ASSERT_TRUE(inside.ok());
        MdnsDiscovery::Options o;
        o.lookupMs = 300;
        MdnsDiscovery finder(o); // the mDNS group, port 5353
        found = run(finder.find(1000));
    }
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].url, QStringLiteral("https://10.77.0.2:8443"));
    EXPECT_EQ(found[0].txt.value(QStringLiteral("box")), QStringLiteral("3"));
}

} // namespace
} // namespace ombla::test
