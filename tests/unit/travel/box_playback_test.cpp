// Which proxy paths reach the box, and what a box stream job looks like.
#include "api/models/title_models.h"
#include "core/scheduler.h"
#include "registry/registry.h"
#include "travel/box_link.h"
#include "travel/box_playback.h"
#include "travel/box_streams.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace ombla;

namespace {

// Covers the local proxy through which a player reaches the box, and the job that presents a box
// stream as a finished download. The proxy hands out addresses made of its port, its token and a
// file id, and fileIdOf takes the id back out of a requested path. prepareBoxPlayback needs a
// usable link first, then stores a job whose destination is such an address. The fixed token here
// serves only the path checks, since a proxy makes its own.
const QString kToken = QStringLiteral("0123456789abcdef0123456789abcdef");

TEST(BoxPlaybackProxy, OnlyTokenFilesAndDigitsReachTheBox)
{
    struct Row
    {
        const char* path;
        std::optional<qint64> id;
    };
    const QByteArray t = kToken.toLatin1();
    // Escapes are decoded before the check, so %34%32 reads as 42 while an encoded slash or dot
    // still fails as a non-digit. Eighteen digits are the limit: 1000000000000000000 has nineteen
    // and is refused although it would fit a qint64. The token must match in case too, as the row
    // ending in F shows.
    const Row rows[] = {
        {"/0123456789abcdef0123456789abcdef/files/42", 42},
        {"/0123456789abcdef0123456789abcdef/files/%34%32", 42},
        {"/0123456789abcdef0123456789abcdef/files/999999999999999999", 999999999999999999},
        {"/0123456789abcdef0123456789abcdef/files/1000000000000000000", std::nullopt},
        {"/0123456789abcdef0123456789abcdef/files/5x", std::nullopt},
        {"/0123456789abcdef0123456789abcdef/files/-5", std::nullopt},
        {"/0123456789abcdef0123456789abcdef/files/..%2Fapi%2Fauth%2Fme", std::nullopt},
        {"/0123456789abcdef0123456789abcdef/files/5%2F..%2F..%2Fapi", std::nullopt},
        {"/0123456789abcdef0123456789abcdef/files/", std::nullopt},
        {"/0123456789abcdef0123456789abcdef/files/5/", std::nullopt},
        {"/0123456789abcdef0123456789abcdef/files/5/x", std::nullopt},
        {"/0123456789abcdef0123456789abcdef/file/5", std::nullopt},
        {"/0123456789abcdef0123456789abcdeF/files/5", std::nullopt},
        {"/00000000000000000000000000000000/files/5", std::nullopt},
        {"//0123456789abcdef0123456789abcdef/files/5", std::nullopt},
        {"0123456789abcdef0123456789abcdef/files/5", std::nullopt},
        {"/files/5", std::nullopt},
    };
    for (const Row& r : rows)
        EXPECT_EQ(BoxPlaybackProxy::fileIdOf(QByteArray(r.path), kToken), r.id) << r.path;
}

TEST(BoxPlaybackProxy, AddressesCarryOneTokenForTheProxysLife)
{
    // The proxy asks for the link through a callback. An empty link is enough here, because making
    // an address does not need a reachable box.
    auto proxy = std::make_shared<BoxPlaybackProxy>([] { return BoxLink{}; });
    const QString token = proxy->pathToken();
    EXPECT_EQ(token.size(), 32);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(token).hasMatch());
    EXPECT_EQ(proxy->port(), 0) << "no server before the first address";
    // The first address starts the server, so the port can only be read for comparison after this
    // call.
    const QString a = proxy->urlFor(7);
    ASSERT_NE(proxy->port(), 0);
    EXPECT_EQ(a, QStringLiteral("http://127.0.0.1:%1/%2/files/7").arg(proxy->port()).arg(token));
    EXPECT_EQ(proxy->urlFor(8),
              QStringLiteral("http://127.0.0.1:%1/%2/files/8").arg(proxy->port()).arg(token));
    // Another proxy has another token, so a path made for one does not match the other.
    EXPECT_NE(BoxPlaybackProxy(nullptr).pathToken(), token);
    proxy->close();
    // Once closed, the proxy refuses to make an address instead of starting its server again.
    EXPECT_THROW(proxy->urlFor(9), std::logic_error);
}

// A link whose state the test sets.
class SetLink final : public BoxLinkController
{
public:
    // Static because the registry creates the controller through the factory, so the test has no
    // instance to prepare. It keeps its value between tests and has to be reset before use.
    static inline BoxLink next;
    BoxLink build(reg::Ref&) override { return next; }
};

TEST(BoxStreams, APlaybackJobLooksFinishedAndReplacesTheEarlierOne)
{
    ScopedVirtualScheduler clock;
    // This many milliseconds after the Unix epoch is 2027-01-15 08:00 UTC, the createdAt expected
    // below.
    clock->setWallMs(1'800'000'000'000);
    SetLink::next = BoxLink{};
    reg::Registry r(
        {reg::overrideWith(boxLinkProvider, std::function<std::unique_ptr<BoxLinkController>()>(
                                                [] { return std::make_unique<SetLink>(); }))});
    models::TitleDetail title;
    title.card.id = 3;
    title.card.name = QStringLiteral("Night Harbor");
    models::MediaFile file;
    file.id = 102;
    file.titleId = 3;
    file.size = 4'000'000;
    file.fileName = QStringLiteral("night.mkv");
    title.files.push_back(file);

    EXPECT_FALSE(prepareBoxPlayback(r, title, file, std::nullopt)) << "no usable link";
    EXPECT_FALSE(r.read(boxStreamsProvider)->jobFor(102));

    SetLink::next.reachable = true;
    SetLink::next.url = QStringLiteral("https://10.0.0.7:8443");
    SetLink::next.token = QStringLiteral("box-token");
    // The registry cannot notice a change to a static member. Invalidating makes build run again
    // and return the new link.
    r.invalidate(boxLinkProvider);
    ASSERT_TRUE(prepareBoxPlayback(r, title, file, std::nullopt));
    const auto job = r.read(boxStreamsProvider)->jobFor(102);
    ASSERT_TRUE(job);
    const auto proxy = r.read(boxPlaybackProxyProvider);
    EXPECT_EQ(job->id, "box-102");
    EXPECT_EQ(job->destPath, proxy->urlFor(102));
    EXPECT_EQ(job->status, DownloadStatus::completed);
    EXPECT_EQ(job->bytesDone, 4'000'000);
    EXPECT_EQ(job->file.mediaFileId, 102);
    EXPECT_EQ(job->file.titleName, "Night Harbor");
    EXPECT_EQ(utcTimeText(job->createdAt), "2027-01-15T08:00:00.000Z");
    EXPECT_FALSE(job->progressive);
    EXPECT_FALSE(job->completedAt || job->startedAt || job->lastError);

    // The title still holds its own copy with the old size, so 5,000,000 in the job can only come
    // from the file argument. The job for 102 is replaced, not kept.
    file.size = 5'000'000;
    ASSERT_TRUE(prepareBoxPlayback(r, title, file, std::nullopt));
    EXPECT_EQ(r.read(boxStreamsProvider)->jobFor(102)->bytesDone, 5'000'000);
    EXPECT_FALSE(r.read(boxStreamsProvider)->jobFor(103));
}

} // namespace
