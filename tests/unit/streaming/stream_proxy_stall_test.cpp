// How long a stream's answer waits, on the virtual clock: 120 s after the
// last byte it could read, also when the file cannot be read at all; and
// what releasing or closing does to answers under way.
#include "unit/streaming/proxy_rig.h"

#include <gtest/gtest.h>

using namespace ombla;
using namespace ombla::test;

namespace {

struct ProxyReader
{
    explicit ProxyReader(ProxyRig& rig, const QString& url) : client(rig.proxy->port())
    {
        client.send("GET " + QUrl(url).path().toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                    QByteArray::number(rig.proxy->port()) + "\r\n\r\n");
    }
    QByteArray body() { return client.body(); }
    RawClient client;
};

// Steps the virtual clock a second at a time, letting the sockets work in
// between, until ms have passed.
void advanceBySeconds(VirtualScheduler& clock, qint64 ms)
{
    for (qint64 t = 0; t < ms; t += 1000) {
        clock.advance(std::min<qint64>(1000, ms - t));
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

} // namespace

TEST(StreamProxyStall, AnAnswerGivesUp120SecondsAfterItsLastReadableByte)
{
    ScopedVirtualScheduler clock;
    ProxyRig rig;
    const QByteArray bytes = pattern(1000);
    writeFile(rig.path(QStringLiteral("f")), bytes);
    auto& e = rig.engine->add(QStringLiteral("j"), QStringLiteral("Film.mkv"), 1000,
                              rig.path(QStringLiteral("f")), 100);
    ProxyReader r(rig, rig.urlFor(QStringLiteral("j")));
    ASSERT_TRUE(pollUntil([&] { return r.body().size() == 100; }));

    // New bytes 60 s in start the limit again.
    advanceBySeconds(*clock, 60'000);
    e.have = 300;
    advanceBySeconds(*clock, 1'000);
    ASSERT_TRUE(pollUntil([&] { return r.body().size() == 300; }));
    const int focusAt300 =
        static_cast<int>(std::count(rig.engine->focused.begin(), rig.engine->focused.end(), 300));
    EXPECT_GT(focusAt300, 0) << "the engine is told where the reader waits";

    advanceBySeconds(*clock, 118'000);
    EXPECT_FALSE(r.client.closed()) << "119 s after the last byte";
    advanceBySeconds(*clock, 3'000);
    ASSERT_TRUE(r.client.closedWithin(5000));
    // Short of its announced length: the player sees the answer cut.
    EXPECT_EQ(r.body(), bytes.left(300));
}

TEST(StreamProxyStall, AFileThatCannotBeReadIsRetriedAfterAWaitUntilTheLimit)
{
    ScopedVirtualScheduler clock;
    ProxyRig rig;
    // The engine reports bytes, but its path cannot be opened.
    rig.engine->add(QStringLiteral("j"), QStringLiteral("Film.mkv"), 1000,
                    rig.path(QStringLiteral("missing")), 1000);
    ProxyReader r(rig, rig.urlFor(QStringLiteral("j")));
    ASSERT_TRUE(pollUntil([&] { return rig.engine->waits >= 1; }));
    advanceBySeconds(*clock, 100'000);
    // One attempt per wait of at most a second, not a loop without pause.
    EXPECT_LE(rig.engine->waits, 102);
    EXPECT_GE(rig.engine->waits, 99);
    EXPECT_FALSE(r.client.closed());

    // The file turns up: reading goes on from where it stood.
    writeFile(rig.path(QStringLiteral("missing")), pattern(1000));
    advanceBySeconds(*clock, 1'000);
    ASSERT_TRUE(r.client.closedWithin(5000));
    EXPECT_EQ(r.body(), pattern(1000));
}

TEST(StreamProxyStall, AnUnreadableFileEndsTheAnswerAtTheStallLimit)
{
    ScopedVirtualScheduler clock;
    ProxyRig rig;
    writeFile(rig.path(QStringLiteral("f")), pattern(1000));
    auto& e = rig.engine->add(QStringLiteral("j"), QStringLiteral("Film.mkv"), 1000,
                              rig.path(QStringLiteral("f")), 200);
    ProxyReader r(rig, rig.urlFor(QStringLiteral("j")));
    ASSERT_TRUE(pollUntil([&] { return r.body().size() == 200; }));
    // More is on disk, but the file has gone from under its path.
    e.have = 1000;
    e.path = rig.path(QStringLiteral("elsewhere"));
    advanceBySeconds(*clock, 119'000);
    EXPECT_FALSE(r.client.closed());
    advanceBySeconds(*clock, 2'000);
    ASSERT_TRUE(r.client.closedWithin(5000));
    EXPECT_EQ(r.body(), pattern(200));
}

TEST(StreamProxyStall, ReleasingAnAddressEndsItsAnswersAndCloseCutsThemAll)
{
    ScopedVirtualScheduler clock;
    ProxyRig rig;
    writeFile(rig.path(QStringLiteral("f")), pattern(1000));
    rig.engine->add(QStringLiteral("a"), QStringLiteral("A.mkv"), 1000,
                    rig.path(QStringLiteral("f")), 100);
    rig.engine->add(QStringLiteral("b"), QStringLiteral("B.mkv"), 1000,
                    rig.path(QStringLiteral("f")), 100);
    const QString a = rig.urlFor(QStringLiteral("a"));
    ProxyReader ra(rig, a);
    ProxyReader rb(rig, rig.urlFor(QStringLiteral("b")));
    ASSERT_TRUE(pollUntil([&] { return ra.body().size() == 100 && rb.body().size() == 100; }));
    rig.proxy->release(a);
    advanceBySeconds(*clock, 1'000);
    ASSERT_TRUE(ra.client.closedWithin(5000));
    EXPECT_FALSE(rb.client.closed());
    EXPECT_EQ(rig.engine->entries.at(QStringLiteral("a")).attached, 0);

    run(rig.proxy->close());
    EXPECT_TRUE(rb.client.closedWithin(5000));
    EXPECT_EQ(rig.engine->entries.at(QStringLiteral("b")).attached, 0);
    advanceBySeconds(*clock, 1'000);
    EXPECT_EQ(openCount(rig.path(QStringLiteral("f"))), 0);
}
