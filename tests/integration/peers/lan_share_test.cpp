// The LAN share against the test server's home side and curl as the
// peer: the registration the home server gets, and what a peer with
// tickets the test mints (with Python's hmac, from the secret the home
// server issued) is answered. The peer runs in a second network namespace
// joined to the app's by a veth pair, where the machine lets the test make
// them; the app side finds its own private address there.

#include "account/auth_controller.h"
#include "api/connection_policy.h"
#include "core/json_file.h"
#include "core/scheduler.h"
#include "downloads/download_engine.h"
#include "downloads/downloads_state.h"
#include "integration/support/curl_probe.h"
#include "integration/support/net_namespaces.h"
#include "integration/support/test_server.h"
#include "peers/lan_share.h"
#include "peers/lan_share_start.h"
#include "state/app_entries.h"
#include "state/device_entry.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"
#include "support/async_test.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

namespace ombla::test {
namespace {

// ShareKit signs olive in at a TestServer and gives access to the app's LanShare through a
// registry. A test sets the finished downloads and the local addresses, starts the share, and
// compares what the home server recorded or what curl is answered. This id has to agree in three
// places: the cached user, the "u" of a ticket and the key "1" that mine() looks up.
constexpr qint64 kOlive = 1;
constexpr qint64 kDevice = 700 + kOlive; // what the test server issues to olive

// An unset or empty variable both give python3 from the PATH.
QString python()
{
    const QByteArray p = qgetenv("OMBLA_PYTHON");
    return p.isEmpty() ? QStringLiteral("python3") : QString::fromLocal8Bit(p);
}

// A ticket as the home server makes one: the payload's base64url, a dot and
// the unpadded base64url HMAC-SHA-256 of that text.
QString mint(const QString& secretHex, const Json& payload)
{
    // The HMAC covers the encoded text, not the JSON, so the key order and spacing json::dump
    // picks cannot upset the signature. Both halves lose their "=" padding.
    static const char* kScript =
        "import sys, hmac, hashlib, base64\n"
        "key = bytes.fromhex(sys.argv[1])\n"
        "p = base64.urlsafe_b64encode(sys.argv[2].encode()).rstrip(b'=')\n"
        "s = base64.urlsafe_b64encode(hmac.new(key, p, hashlib.sha256).digest()).rstrip(b'=')\n"
        "print((p + b'.' + s).decode())\n";
    QProcess p;
    // Arguments go over as a list without a shell, so the quotes in the JSON need no escaping.
    p.start(python(), {QStringLiteral("-c"), QString::fromLatin1(kScript), secretHex,
                       QString::fromUtf8(json::dump(payload))});
    // False from waitForFinished covers both a Python that did not start and one that ran past 10
    // s. It throws because gtest's ASSERT macros work only in functions that return void.
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        throw std::runtime_error("python could not mint a ticket");
    // print ends with a newline, which would otherwise end up in the URL.
    return QString::fromLatin1(p.readAllStandardOutput().trimmed());
}

// The size and etag are taken as given, not read from the file, so the caller has to keep them in
// step with the bytes on disk. An etag includes its own double quotes as part of the text.
DownloadJob completedJob(qint64 id, const QString& path, const QString& etag, qint64 size)
{
    DownloadJob j;
    j.id = QStringLiteral("job-%1").arg(id);
    j.file.mediaFileId = id;
    j.file.fileName = QStringLiteral("film.mkv");
    j.file.etag = etag;
    j.file.size = size;
    j.destPath = path;
    j.status = DownloadStatus::completed;
    return j;
}

// olive signed in at the home server, which offers the share; no download
// engine, so the test sets the completed downloads itself.
struct ShareKit
{
    // Members are destroyed in reverse order: the registry with its share goes first, then the
    // server it talks to, then the directory holding the files.
    QTemporaryDir dir;
    TestServer home;
    std::unique_ptr<reg::Registry> registry;

    // The overrides in extra are added after the kit's own; the trip test passes its route this
    // way.
    explicit ShareKit(std::vector<reg::Override> extra = {})
    {
        // The capability is set twice, on the server's user and on the cached user below, so both
        // sides agree that olive may share.
        home.control("POST", QStringLiteral("user"),
                     Json{{"username", "olive"}, {"capabilities", Json::array({"peers.v1"})}});
        AppPrefs prefs;
        prefs.serverUrl = home.baseUrl();
        prefs.cachedUser = Json{
            {"id", kOlive}, {"username", "olive"}, {"capabilities", Json::array({"peers.v1"})}};
        prefs.deviceUid = QStringLiteral("device-own");
        std::vector<reg::Override> o{
            reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
            reg::overrideValue(prefsProvider, prefs),
            reg::overrideValue(tokenStoreProvider,
                               std::shared_ptr<TokenStore>(std::make_shared<MemoryTokenStore>())),
            reg::overrideValue(bootTokenProvider,
                               std::optional<QString>(QStringLiteral("tok-olive"))),
            reg::overrideValue(engineProvider, std::shared_ptr<DownloadEngine>()),
        };
        for (auto& e : extra)
            o.push_back(std::move(e));
        registry = std::make_unique<reg::Registry>(std::move(o));
    }
    ~ShareKit() { registry.reset(); }
    std::shared_ptr<LanShare> share() { return registry->read(lanShareProvider); }
    void complete(std::vector<DownloadJob> jobs)
    {
        registry->holder(downloadsProvider).setJobs(std::move(jobs));
    }
    // The QFile closes when the function returns, so the bytes are written out before a caller
    // uses the path.
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        return path;
    }
    Json peers() { return home.control("GET", QStringLiteral("world"))["peers"]; }
    // Without a registration the result is not an object, which the first test checks before it
    // reads fields.
    Json mine() { return json::member(peers(), "1"); }
    // Counts each request on the path whatever its method, a DELETE included. The tests therefore
    // compare it before they switch the share off, and use withdrawals() for the DELETEs.
    int puts() { return int(home.requests(QStringLiteral("/api/peers/me")).size()); }
    int withdrawals()
    {
        int n = 0;
        // The comparison adds 1 for a DELETE and 0 for anything else.
        for (const Json& r : home.requests(QStringLiteral("/api/peers/me")))
            n += r["method"] == "DELETE";
        return n;
    }
};

// The letters repeat every 26 bytes, so a range cut at the wrong offset shows up: offset 100
// starts with 'w' (100 % 26 = 22) and offset 800 with 'u' (800 % 26 = 20).
QByteArray bytesOf(int n)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b += char('a' + i % 26);
    return b;
}

TEST(LanShare, ServesTicketedRangesToAPeerOnTheNetwork)
{
    // Declared before the kit, so the namespaces outlast the server and the share. A socket
    // belongs to the network namespace it is opened in, so the app's side is entered before the
    // share starts listening.
    NamespacePair net(QStringLiteral("lan"));
    std::optional<InNamespace> inside;
    QStringList peer;
    QString host = QString::fromLatin1(NamespacePair::kAddrA);
    if (net.ready()) {
        inside.emplace(net.a);
        ASSERT_TRUE(inside->ok());
        // The command prefix that puts curl into the other namespace. On loopback it stays empty
        // and curl runs directly.
        peer = NamespacePair::inside(net.b, {});
    } else {
        host = QStringLiteral("127.0.0.1");
        std::cout << "[ NOTE ] " << net.why.toStdString()
                  << ": on loopback, with the interface list given to the share\n";
    }
    ShareKit k;
    if (!net.ready())
        k.share()->setLocalAddrs([] { return QStringList{QStringLiteral("127.0.0.1")}; });
    const QByteArray content = bytesOf(1000);
    const QString film = k.file(QStringLiteral("film.mkv"), content);
    const QString gone = k.file(QStringLiteral("gone.mkv"), "soon gone");
    const QString empty = k.file(QStringLiteral("empty.mkv"), {});
    // Three cases: a plain file, one that is deleted after it has been registered, and an empty
    // one without an etag.
    k.complete({completedJob(11, film, QStringLiteral("\"e11\""), 1000),
                completedJob(12, gone, QStringLiteral("\"e12\""), 9),
                completedJob(13, empty, QString(), 0)});
    // The first registration is part of start(), so the server's record can be read as soon as
    // this returns.
    run(k.share()->start());

    const Json mine = k.mine();
    ASSERT_TRUE(mine.is_object()) << json::dump(k.peers()).toStdString();
    const Json reg = mine["registration"];
    EXPECT_EQ(reg["port"], k.share()->port());
    EXPECT_EQ(json::dump(reg["addrs"]), json::dump(Json::array({json::str(host)})))
        << "the app found its own private address";
    // Compared as text, which also pins the types and the order: a missing etag is sent as an
    // empty string, not left out or null.
    EXPECT_EQ(json::dump(reg["files"]), R"([{"media_file_id":11,"etag":"\"e11\"","size":1000},)"
                                        R"({"media_file_id":12,"etag":"\"e12\"","size":9},)"
                                        R"({"media_file_id":13,"etag":"","size":0}])");
    EXPECT_EQ(reg["share_connections"], false);
    EXPECT_EQ(k.share()->deviceId(), kDevice);
    // Removed only now, so file 12 stays in the registered list and its ticket is valid; the 404
    // below comes from the missing file.
    QFile::remove(gone);

    const QString secret = json::qstr(mine["secret_hex"].get<std::string>());
    // Tickets expire in whole seconds. With the clock at 1000 s this gives 1600, and the expired
    // row's exp - 700 gives 900, which is 100 s in the past.
    const qint64 exp = Scheduler::instance().wallMs() / 1000 + 600;
    // An until of 0 stands for the common expiry, and the device defaults to the one the share was
    // issued.
    auto ticket = [&](qint64 file, qint64 device = kDevice, qint64 until = 0) {
        return mint(
            secret,
            Json{
                {"v", 1}, {"d", device}, {"u", kOlive}, {"f", file}, {"exp", until ? until : exp}});
    };
    const QString base =
        QStringLiteral("http://%1:%2/ombla-peer/v1/files/").arg(host).arg(k.share()->port());
    // Without a ticket the whole "?t=" is left out. Base64url text and the dot need no
    // percent-encoding.
    auto url = [&](const QString& id, const QString& t) {
        return base + id + (t.isEmpty() ? QString() : QStringLiteral("?t=") + t);
    };
    struct Row
    {
        const char* name;
        QString url;
        QStringList options;
        int status;
        QByteArray contentRange;
        QByteArray body;
    };
    // Minted once, since each mint starts a Python process; the rows that test something other
    // than the ticket share it.
    const QString t11 = ticket(11);
    // Range ends are inclusive: 100-199 is 100 bytes. A suffix of 200 on 1000 bytes starts at 800,
    // and 1000- begins one past the last offset, 999. In the refusal rows only one thing is wrong
    // at a time: the ticket for 14 names the very file asked for, so it is the list of offered
    // files that turns it down.
    const std::vector<Row> rows = {
        {"whole file", url("11", t11), {}, 200, {}, content},
        {"a range",
         url("11", t11),
         {"-H", "range: bytes=100-199"},
         206,
         "bytes 100-199/1000",
         content.mid(100, 100)},
        {"a suffix",
         url("11", t11),
         {"-H", "range: bytes=-200"},
         206,
         "bytes 800-999/1000",
         content.mid(800)},
        {"a start past the end",
         url("11", t11),
         {"-H", "range: bytes=1000-"},
         416,
         "bytes */1000",
         {}},
        {"if-range with the etag",
         url("11", t11),
         {"-H", "range: bytes=0-9", "-H", "if-range: \"e11\""},
         206,
         "bytes 0-9/1000",
         content.left(10)},
        {"if-range with another tag",
         url("11", t11),
         {"-H", "range: bytes=0-9", "-H", "if-range: \"old\""},
         200,
         {},
         content},
        {"several ranges: the whole file",
         url("11", t11),
         {"-H", "range: bytes=0-1,5-6"},
         200,
         {},
         content},
        {"HEAD", url("11", t11), {"-I"}, 200, {}, {}},
        {"POST", url("11", t11), {"-X", "POST"}, 405, {}, {}},
        {"an id that is not a number", url("11x", t11), {}, 404, {}, {}},
        {"no ticket", url("11", {}), {}, 404, {}, {}},
        {"ticket of another file", url("11", ticket(13)), {}, 404, {}, {}},
        {"ticket of another device", url("11", ticket(11, kDevice + 1)), {}, 404, {}, {}},
        {"expired ticket", url("11", ticket(11, kDevice, exp - 700)), {}, 404, {}, {}},
        {"a file not offered", url("14", ticket(14)), {}, 404, {}, {}},
        {"a file deleted from disk", url("12", ticket(12)), {}, 404, {}, {}},
        {"an empty file", url("13", ticket(13)), {"-H", "range: bytes=0-"}, 200, {}, {}},
        {"outside the file path",
         QStringLiteral("http://%1:%2/files/11?t=%3").arg(host).arg(k.share()->port()).arg(t11),
         {},
         404,
         {},
         {}},
        {"a range number past 64 bits",
         url("11", t11),
         {"-H", "range: bytes=99999999999999999999-"},
         500,
         {},
         {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const CurlAnswer a = curl(r.url, r.options, peer);
        EXPECT_EQ(a.status, r.status);
        EXPECT_EQ(a.header("content-range"), r.contentRange);
        if (r.options.contains("-I"))
            EXPECT_TRUE(a.body.startsWith("HTTP/1.1 200") && a.body.endsWith("\r\n\r\n"))
                << "curl writes the head where a body would go; nothing follows it";
        else
            EXPECT_EQ(a.body, r.body);
        if (r.status == 200 || r.status == 206) {
            EXPECT_EQ(a.header("accept-ranges"), "bytes");
            EXPECT_EQ(a.header("content-type"), "application/octet-stream");
            // A HEAD announces the full 1000 bytes though none follow; the other rows announce
            // what they send, such as 100 for the first range.
            EXPECT_EQ(a.header("content-length"),
                      QByteArray::number(r.options.contains("-I") ? 1000 : r.body.size()));
        }
    }
    EXPECT_EQ(curl(url("11", t11), {}, peer).header("etag"), "\"e11\"") << "sent as stored";
    EXPECT_FALSE(curl(url("13", ticket(13)), {}, peer).has("etag")) << "none without a tag";

    // The same secret again, padded this time: the tickets still hold.
    k.home.control("POST", QStringLiteral("peers"), Json{{"padded", true}});
    run(k.share()->registerShare(true));
    EXPECT_EQ(curl(url("11", t11), {}, peer).status, 200);
    // An answer without a device id: every request fails until one comes.
    k.home.control("POST", QStringLiteral("peers"), Json{{"device_id", false}});
    // The new answer replaces the old id instead of leaving it in place, so a ticket's device has
    // nothing to match. Once an id comes back, the same t11 is accepted again, which shows that
    // the ticket itself was never at fault.
    run(k.share()->registerShare(true));
    EXPECT_FALSE(k.share()->deviceId());
    EXPECT_EQ(curl(url("11", t11), {}, peer).status, 404);
    k.home.control("POST", QStringLiteral("peers"), Json{{"device_id", true}});
    run(k.share()->registerShare(true));
    EXPECT_EQ(curl(url("11", t11), {}, peer).status, 200);
    // Ends the share while the server and the namespaces are still up. The kit's destructor then
    // resets an empty pointer, which does nothing.
    k.registry.reset();
}

TEST(LanShare, RegistersOnCompletionAndEveryMinute)
{
    // Declared before the kit, so the clock outlives the share whose timer runs on it.
    ScopedVirtualScheduler clock;
    ShareKit k;
    auto share = k.share();
    // Set before start(), which registers straight away; the fixed address makes the test
    // independent of the machine's interfaces.
    share->setLocalAddrs([] { return QStringList{QStringLiteral("192.168.8.20")}; });
    run(share->start());
    ASSERT_EQ(k.puts(), 1);
    // A share with nothing to offer still registers, with an empty list.
    EXPECT_EQ(json::dump(k.mine()["registration"]["files"]), "[]");

    // A finished download registers at once.
    const QString film = k.file(QStringLiteral("film.mkv"), "0123456789");
    k.complete({completedJob(11, film, QStringLiteral("\"e\""), 10)});
    // The server counts a request before the share has dealt with the answer. Waiting for
    // isRegistering() to clear as well keeps the next registration from being dropped as a second
    // one.
    ASSERT_TRUE(waitUntil([&] { return k.puts() == 2 && !share->isRegistering(); }));
    EXPECT_EQ(json::dump(k.mine()["registration"]["files"]),
              R"([{"media_file_id":11,"etag":"\"e\"","size":10}])");
    // A change that leaves the number of finished downloads alone sends
    // nothing; the tick re-sends the same list anyway.
    k.complete({completedJob(11, film, QStringLiteral("\"e\""), 10)});
    QCoreApplication::processEvents();
    // The clock has not been advanced since start(), so this stops one millisecond before the
    // first tick. The events run on both sides give an unwanted request the chance to be sent
    // before the count is checked.
    clock->advance(LanShare::kRegisterEveryMs - 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(k.puts(), 2);
    clock->advance(1);
    ASSERT_TRUE(waitUntil([&] { return k.puts() == 3 && !share->isRegistering(); }));
    EXPECT_EQ(json::dump(k.mine()["registration"]["files"]),
              R"([{"media_file_id":11,"etag":"\"e\"","size":10}])");

    // One registration at a time: a second one meanwhile is dropped.
    k.home.next(Json{{"path", "/api/peers/me"}, {"gate", "put"}});
    // The gate holds the answer back, so this registration stays open while the next one is tried.
    detach(share->registerShare(true), QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([&] { return k.puts() == 4; }));
    // Returns although the first is still waiting at the gate, and the count is still 4 after the
    // gate opens: the second call was dropped, not queued.
    run(share->registerShare(true));
    k.home.control("POST", QStringLiteral("gate"), Json{{"gate", "put"}});
    ASSERT_TRUE(waitUntil([&] { return !share->isRegistering(); }));
    EXPECT_EQ(k.puts(), 4);

    // Switching it off saves the choice and withdraws the registration.
    run(share->setSettings(LanShareSettings{false, false}));
    EXPECT_FALSE(share->isServing());
    EXPECT_EQ(k.withdrawals(), 1);
    // setSettings was awaited, so the file already holds the choice. The two flags of
    // LanShareSettings are enabled and connections, in that order.
    EXPECT_EQ(json::dump(*JsonFile::readSync(QDir(k.dir.path()).filePath("lan-share.json"))),
              R"({"enabled":false,"connections":false})");
    run(share->start());
    EXPECT_FALSE(share->isServing()) << "stays off while the setting says so";
    // On again with connections: registered at once, with the new choice.
    run(share->setSettings(LanShareSettings{true, true}));
    EXPECT_TRUE(share->isServing());
    EXPECT_EQ(k.mine()["registration"]["share_connections"], true);
}

TEST(LanShare, AMachineWithoutAPrivateAddressListensButDoesNotRegister)
{
    ShareKit k;
    auto share = k.share();
    share->setLocalAddrs([] {
        return privateAddrs({QHostAddress(QStringLiteral("100.64.1.2")),
                             QHostAddress(QStringLiteral("169.254.3.4"))});
    });
    // Registration would have happened within start(), so a count of 0 afterwards is final and
    // needs no waiting.
    run(share->start());
    EXPECT_TRUE(share->isServing());
    EXPECT_EQ(k.puts(), 0);
}

TEST(LanShare, RegistersAtHomeWhileRoutedAndSigningOutWithdrawsNothing)
{
    // Declared before the kit, so the box is still running when the registry that routes to it is
    // torn down.
    TestServer box({QStringLiteral("--role"), QStringLiteral("box")});
    ShareKit k({reg::overrideValue(
        tripRouteProvider,
        std::optional<TripRoute>(TripRoute{QStringLiteral("https://127.0.0.1:%1").arg(box.port()),
                                           QStringLiteral("tok-olive"), box.tlsSpki()}))});
    // Makes sure the override took effect. If the app were not routed, the zero counts for the box
    // below would prove nothing.
    ASSERT_TRUE(k.registry->read(onTripProvider));
    // Has to come before startLanShare, which leads to the first registration without a further
    // call.
    k.share()->setLocalAddrs([] { return QStringList{QStringLiteral("10.0.0.5")}; });
    startLanShare(*k.registry);
    // startLanShare gives nothing to wait on here, so the server's count shows the request, and
    // isRegistering() shows that the answer with the secret has been taken in.
    ASSERT_TRUE(waitUntil([&] { return k.puts() == 1 && !k.share()->isRegistering(); }));
    EXPECT_TRUE(k.share()->hasSecret());
    EXPECT_EQ(box.requests(QStringLiteral("/api/peers/me")).size(), 0u)
        << "a box never issues the secret";

    // The test never tells the share to stop; it stops in reaction to the sign-out, so its state
    // is polled and not read at once.
    run(k.registry->holder(authProvider).logout());
    ASSERT_TRUE(waitUntil([&] { return !k.share()->isServing(); }));
    EXPECT_FALSE(k.share()->hasSecret());
    // Checked once the share is down, when a withdrawal as part of stopping would already be under
    // way. Switching the share off in the settings does send one.
    EXPECT_EQ(k.withdrawals(), 0) << "signing out keeps the registration";
    EXPECT_EQ(box.requests(QStringLiteral("/api/peers/me")).size(), 0u);
}

} // namespace
} // namespace ombla::test
