// Jobs belong to the server they were queued for.

#include "core/json_file.h"
#include "unit/downloads/engine_fixture.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

using S = DownloadStatus;

std::vector<QString> ids(const std::vector<DownloadJob>& jobs)
{
    std::vector<QString> out;
    for (const auto& j : jobs)
        out.push_back(j.id);
    return out;
}

TEST(DownloadEngineServer, AnotherServersJobsWaitForTheirServer)
{
    EngineFixture f;
    f.origin = QStringLiteral("https://a.example");
    auto& e = f.make(1);
    const DownloadJob a1 = e.enqueue(EngineFixture::film(1, "Up"));
    const DownloadJob a2 = e.enqueue(EngineFixture::film(2, "Cars"));
    EXPECT_EQ(a1.serverOrigin, QStringLiteral("https://a.example"));
    EXPECT_EQ(f.loop->started, std::vector<QString>{a1.id});

    // Signed in to B: A's jobs are out of sight and their run stops.
    f.origin = QStringLiteral("https://b.example");
    e.serverChanged();
    f.events.clear();
    EXPECT_TRUE(e.jobs().empty());
    EXPECT_TRUE(e.reports().empty());
    EXPECT_FALSE(e.jobForMediaFile(1));
    EXPECT_FALSE(e.jobById(a1.id));
    EXPECT_TRUE(f.loop->runOf(a1.id)->stopped);
    e.pause(a2.id);
    e._event(QStringLiteral("download_retry"), a1);

    // B's file 1 is another film: a job of its own, under a name of its own.
    const DownloadJob b1 = e.enqueue(EngineFixture::film(1, "Up"));
    EXPECT_NE(b1.id, a1.id);
    EXPECT_EQ(b1.destPath, f.root() + "/Movies/Up/Up (2).mkv");
    EXPECT_EQ(b1.serverOrigin, QStringLiteral("https://b.example"));
    f.clock->advance(f.loop->windDownMs);
    EXPECT_EQ(f.loop->started, (std::vector<QString>{a1.id, b1.id}))
        << "B's job waits for A's run to let go, and A's second job never starts";
    EXPECT_EQ(ids(e.jobs()), std::vector<QString>{b1.id});
    EXPECT_EQ(e.reports().size(), 1u);
    EXPECT_EQ(f.names(), std::vector<QString>{"download_queued"}) << "nothing about A's jobs";

    // All three stay in the list file; A's as they were.
    const auto saved = JsonFile::readSync(f.listFile());
    ASSERT_TRUE(saved);
    ASSERT_EQ((*saved)["jobs"].size(), 3u);
    EXPECT_EQ((*saved)["jobs"][1]["status"], "queued");
    EXPECT_EQ((*saved)["jobs"][1]["server_origin"], "https://a.example");

    // Back on A: A's jobs return and run; B's rest.
    f.origin = QStringLiteral("https://a.example");
    e.serverChanged();
    EXPECT_EQ(ids(e.jobs()), (std::vector<QString>{a1.id, a2.id}));
    EXPECT_EQ(e.jobForMediaFile(1)->id, a1.id);
    f.clock->advance(f.loop->windDownMs);
    EXPECT_EQ(f.loop->started, (std::vector<QString>{a1.id, b1.id, a1.id}));
    EXPECT_EQ(f.status(a1.id), S::downloading);

    // A restart under B: A's running job is neither resumed nor announced.
    f.dispose();
    EngineFixture next;
    next.origin = QStringLiteral("https://b.example");
    next.writeList(json::dump(*JsonFile::readSync(f.listFile())));
    next.make(1);
    EXPECT_EQ(ids(next.engine->jobs()), std::vector<QString>{b1.id});
    ASSERT_EQ(next.events.size(), 1u);
    EXPECT_EQ(next.events[0].fields["download_id"], json::str(b1.id));
    EXPECT_EQ(next.loop->started, std::vector<QString>{b1.id});
    const auto reloaded = JsonFile::readSync(next.listFile());
    EXPECT_EQ((*reloaded)["jobs"][0]["status"], "downloading") << "A's job as it was saved";
    EXPECT_EQ((*reloaded)["jobs"][0]["id"], json::str(a1.id));
}

TEST(DownloadEngineServer, JobsWithoutAnOriginBelongToTheCurrentServer)
{
    EngineFixture f;
    QDir().mkpath(f.stateDir());
    DownloadJob old;
    old.id = QStringLiteral("old");
    old.file = EngineFixture::film(5);
    old.destPath = QStringLiteral("/dl/old.mkv");
    old.status = S::completed;
    JsonFile::writeSync(f.listFile(), Json{{"version", 1}, {"jobs", {old.toJson()}}});
    f.origin = QStringLiteral("https://a.example");
    f.make();
    EXPECT_EQ(f.engine->jobForMediaFile(5)->id, "old");
    f.origin = QStringLiteral("https://b.example");
    EXPECT_EQ(f.engine->jobForMediaFile(5)->id, "old");
    EXPECT_EQ(f.engine->reports().size(), 1u);
}

} // namespace
} // namespace ombla::test
