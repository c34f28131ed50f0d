// The job list file across restarts of the engine.

#include "core/json_file.h"
#include "unit/downloads/engine_fixture.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

using S = DownloadStatus;

// The extra text is placed just before the closing brace and must bring its own leading comma.
// Every entry has size 900, which is what a completed job later reports as done.
QByteArray entry(const char* id, qint64 mediaFileId, const char* status, int queuePos,
                 const char* extra = "")
{
    return QStringLiteral(
               R"({"id":"%1","file":{"media_file_id":%2,"file_name":"f%2.mkv","size":900},)"
               R"("dest_path":"/dl/f%2.mkv","status":"%3","queue_pos":%4%5})")
        .arg(QString::fromLatin1(id))
        .arg(mediaFileId)
        .arg(QString::fromLatin1(status))
        .arg(queuePos)
        .arg(QString::fromLatin1(extra))
        .toUtf8();
}

// Joins raw bytes without parsing them, so a test can slip in entries that are malformed on
// purpose.
QByteArray list(const std::vector<QByteArray>& entries)
{
    QByteArray out = R"({"version":1,"jobs":[)";
    for (std::size_t i = 0; i < entries.size(); ++i)
        out += (i ? "," : "") + entries[i];
    return out + "]}";
}

TEST(DownloadEngineFile, RestartTable)
{
    EngineFixture f;
    // The list must be on disk before make, which creates the engine that reads it. The queue
    // positions are out of order and have gaps, so both the sorting and the renumbering show in
    // the result.
    f.writeList(list({
        entry("q", 1, "queued", 7),
        entry("d", 2, "downloading", 3),
        entry("w", 3, "waiting", 9),
        entry("p", 4, "paused", 1, R"(,"last_error":"The disk is full.","error_code":"disk_full")"),
        entry("a", 5, "paused", 2, R"(,"error_code":"auth")"),
        entry("f", 6, "failed", 0, R"(,"last_error":"Gone.","error_code":"not_found")"),
        entry("c", 7, "completed", 5),
        entry("x", 8, "canceled", 4),
    }));
    // These are the byte counts the transfer side has on record. They override nothing for the
    // completed job c, which reports its full size of 900 despite the recorded 1.
    f.loop->recorded = {{"d", 400}, {"p", 300}, {"c", 1}};
    f.make(1);

    struct Row
    {
        const char* id;
        S status;
        qint64 bytesDone;
        std::optional<QString> code;
        qint64 queuePos;
    };
    // Rows follow the stored positions, renumbered without gaps. The canceled job held 4, so c
    // moves from 5 to 4, q from 7 to 5 and w from 9 to 6. The interrupted states downloading and
    // waiting become queued, while paused and failed jobs keep their state and error code.
    const Row rows[] = {
        {"f", S::failed, 0, QStringLiteral("not_found"), 0},
        {"p", S::paused, 300, QStringLiteral("disk_full"), 1},
        {"a", S::paused, 0, QStringLiteral("auth"), 2},
        {"d", S::downloading, 400, std::nullopt, 3}, // queued, then started first
        {"c", S::completed, 900, std::nullopt, 4},
        {"q", S::queued, 0, std::nullopt, 5},
        {"w", S::queued, 0, std::nullopt, 6},
    };
    const auto jobs = f.engine->jobs();
    // Stops the test on a wrong count, because the loop below indexes rows by the number of jobs.
    ASSERT_EQ(jobs.size(), std::size(rows)) << "the canceled job is dropped";
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(rows[i].id);
        EXPECT_EQ(jobs[i].id, QString::fromLatin1(rows[i].id));
        EXPECT_EQ(jobs[i].status, rows[i].status);
        EXPECT_EQ(jobs[i].bytesDone, rows[i].bytesDone);
        EXPECT_EQ(jobs[i].errorCode, rows[i].code);
        EXPECT_EQ(jobs[i].queuePos, rows[i].queuePos);
    }
    EXPECT_EQ(jobs[1].lastError, QStringLiteral("The disk is full."));
    // The engine was made with room for one running job, so d, the first queued one, starts while
    // q and w wait.
    EXPECT_EQ(f.loop->started, std::vector<QString>{"d"});
    ASSERT_EQ(f.events.size(), 2u);
    for (const Event& e : f.events) {
        EXPECT_EQ(e.name, "download_resumed");
        EXPECT_EQ(e.fields["reason"], "app_restart");
    }
    EXPECT_EQ(f.events[0].fields["download_id"], "d");
    EXPECT_EQ(f.events[0].fields["bytes_done"], 400);

    // Saved at once, renumbered and without the canceled job.
    const auto saved = JsonFile::readSync(f.listFile());
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["version"], 1);
    ASSERT_EQ((*saved)["jobs"].size(), 7u);
    EXPECT_EQ((*saved)["jobs"][6]["id"], "w");
    EXPECT_EQ((*saved)["jobs"][6]["queue_pos"], 6);

    // Looks at the error code, not just the paused state: job a carries "auth" and is queued
    // again.
    f.engine->resumeAuthPaused();
    EXPECT_EQ(f.status("a"), S::queued);
    EXPECT_EQ(f.status("p"), S::paused) << "a full disk is not a sign-in";

    f.engine->init();
    EXPECT_EQ(f.engine->jobs().size(), 7u) << "init loads once";
}

TEST(DownloadEngineFile, DamagedFiles)
{
    struct Case
    {
        const char* name;
        // An empty optional means the file is not written at all, which differs from a file with
        // broken content.
        std::optional<QByteArray> file, tmp;
        std::vector<const char*> ids;
    };
    // Doubles as the leftover .tmp file of the first case, from which the list is recovered when
    // the main file is torn.
    const QByteArray good = list({entry("a", 1, "paused", 0)});
    const Case cases[] = {
        {"torn file, good tmp", QByteArray(R"({"version":1,"jobs":[{"id":)"), good, {"a"}},
        {"both torn", QByteArray(R"({"version":1,)"), QByteArray("{"), {}},
        {"no file at all", std::nullopt, std::nullopt, {}},
        {"not an object", QByteArray("[1,2]"), std::nullopt, {}},
        {"jobs not an array", QByteArray(R"({"jobs":{}})"), std::nullopt, {}},
        {"an entry without dest_path and one not an object",
         list({entry("a", 1, "paused", 0),
               R"({"id":"b","file":{"media_file_id":2,"file_name":"b.mkv"}})", "7",
               entry("c", 3, "failed", 1)}),
         std::nullopt,
         {"a", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineFixture f;
        if (c.file)
            f.writeList(*c.file);
        if (c.tmp)
            f.writeList(*c.tmp, f.listFile() + QStringLiteral(".tmp"));
        f.make();
        std::vector<QString> ids;
        for (const auto& j : f.engine->jobs())
            ids.push_back(j.id);
        // Bad entries are skipped one by one, so a and c survive around the two unusable ones.
        // Where neither file can be read, the engine starts with an empty list and does not fail.
        EXPECT_EQ(ids, std::vector<QString>(c.ids.begin(), c.ids.end()));
        // The load is written back whole, as a good file.
        const auto saved = JsonFile::readSync(f.listFile());
        ASSERT_TRUE(saved);
        EXPECT_EQ((*saved)["jobs"].size(), c.ids.size());
    }
}

TEST(DownloadEngineFile, WrittenOnChangesOnlyAndNeverAfterDispose)
{
    EngineFixture f;
    auto& e = f.make(1);
    const QString a = e.enqueue(EngineFixture::film(1)).id;
    // Lets the due work run, so that job a has started and runOf(a) below has a run to return.
    f.clock->runDue();
    ASSERT_TRUE(QFileInfo::exists(f.listFile()));

    // Progress and ticks leave the file alone.
    QFile::remove(f.listFile());
    f.loop->runOf(a)->meter.add(500);
    e._updateBytes(*f.loop->runOf(a), 500);
    e._setStatus(*f.loop->runOf(a), S::downloading, QStringLiteral("still here"));
    QFile::remove(f.listFile()); // that one was a status change: written
    // Five seconds hold ten ticks of half a second each.
    f.clock->advance(5'000);
    EXPECT_FALSE(QFileInfo::exists(f.listFile())) << "ten ticks wrote the list";

    // Every stored change reaches the file, though unchanged entries are
    // not made again: the file always reads as the jobs themselves.
    const QString b = e.enqueue(EngineFixture::film(2, "B")).id;
    const QString c = e.enqueue(EngineFixture::film(3, "C")).id;
    e.enqueue(EngineFixture::film(2, "B"), true);
    // Moves c to the front, giving the order c, a, b. The later checks on index 1 rely on a
    // standing there.
    e.reorder(c, 0);
    e.pause(b);
    e._setStatus(*f.loop->runOf(a), S::waiting, QStringLiteral("No network."));
    const auto stored = JsonFile::readSync(f.listFile());
    ASSERT_TRUE(stored);
    // Built from the live jobs, so an entry that was reused although its job had changed would
    // show up as a difference.
    Json expected = Json::array();
    for (const auto& j : e.jobs())
        expected.push_back(j.toJson());
    EXPECT_EQ((*stored)["jobs"], expected);
    // c was moved first, so a stands second.
    EXPECT_EQ((*stored)["jobs"][1]["last_error"], "No network.");

    // A job that runs when the app quits keeps its saved status: the run's
    // own stop-time status change is ignored, and nothing is written.
    e._setStatus(*f.loop->runOf(a), S::downloading);
    const auto before = JsonFile::readSync(f.listFile());
    ASSERT_TRUE(before);
    f.dispose();
    // These calls would each change or save the list on a live engine. After dispose the file must
    // still equal the copy read before it.
    e.pause(a);
    e.resume(a);
    e.reorder(a, 0);
    e._save();
    EXPECT_EQ(JsonFile::readSync(f.listFile()), before);
    EXPECT_EQ((*before)["jobs"][1]["status"], "downloading");

    // A second fixture plays the restarted app and begins from the file the first one left.
    EngineFixture next;
    next.writeList(json::dump(*before));
    next.make(1);
    // Job a was running at the quit, but c stands ahead of it in the queue and takes the single
    // slot. The resumed event below is still reported for a, since it tells which job was
    // interrupted, not which one starts.
    EXPECT_EQ(next.loop->started, std::vector<QString>{c}) << "first in the queue";
    EXPECT_EQ(next.status(a), S::queued);
    ASSERT_EQ(next.events.size(), 1u) << "only the running job was resumed";
    EXPECT_EQ(next.events[0].fields["download_id"], json::str(a));
    EXPECT_EQ(next.events[0].name, "download_resumed");
    EXPECT_EQ(next.events[0].fields["reason"], "app_restart");
}

} // namespace
} // namespace ombla::test
