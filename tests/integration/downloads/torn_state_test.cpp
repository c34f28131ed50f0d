// A chunk-state file or partial file that does not belong together: the
// download starts over (saying so when the server's file changed), or goes
// on from the state's twin, and never ends with wrong bytes.

#include "integration/downloads/transfer_rig.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

using S = DownloadStatus;

// Each row spoils one thing in a partial file and state that otherwise belong together, and tells
// what the download makes of it.
struct TornRow
{
    const char* name;
    // Runs after the partial file is written and before the state file is, so it can change
    // either. Setting stateJson to null means the row has seen to the state file itself, and the
    // loop then writes none.
    std::function<void(const QString& part, const QString& state, Json& stateJson)> tear;
    // The whole file takes six requests, so 3 means the three chunks on disk were kept and 6 means
    // the download started over.
    int requests;     // range requests the download makes
    bool changedSaid; // a download_retry "file_changed_on_server"
};

QByteArray zeros(qint64 n)
{
    return QByteArray(int(n), '\0');
}

TEST(DownloadTornState, EachTornStateStartsOverOrGoesOnSafely)
{
    const auto writeState = [](const QString& path, const QByteArray& bytes) {
        writeAll(path, bytes);
    };
    const std::vector<TornRow> rows = {
        {"intact", [](const QString&, const QString&, Json&) {}, 3, false},
        {"truncated",
         [&](const QString&, const QString& st, Json& j) {
             writeState(st, json::dump(j).left(20));
             j = nullptr;
         },
         6, true},
        {"garbage",
         [&](const QString&, const QString& st, Json& j) {
             writeState(st, "\x01\x02 not json");
             j = nullptr;
         },
         6, true},
        {"another size", [](const QString&, const QString&, Json& j) { j["size"] = 12345; }, 6,
         false},
        {"another chunk size",
         [](const QString&, const QString&, Json& j) { j["chunk_size"] = 2 * kRigChunk; }, 6,
         false},
        {"another etag", [](const QString&, const QString&, Json& j) { j["etag"] = "\"old\""; }, 6,
         true},
        {"only the twin",
         [&](const QString&, const QString& st, Json& j) {
             // The null below keeps the loop from writing the state file as well, so the twin is
             // the only state on disk.
             writeState(st + ".tmp", json::dump(j));
             j = nullptr;
         },
         3, false},
        {"a partial of another length",
         [](const QString& part, const QString&, Json&) {
             QFile f(part);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             // One byte less than the size the state names is enough to make the download start
             // over.
             f.resize(f.size() - 1);
         },
         6, false},
    };
    DownloadWorld world;
    const QByteArray source = fileBytes(kFileA);
    for (const TornRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one server, so its file counts are cleared here; otherwise the requests
        // of earlier rows would add to this row's.
        world.server->control("DELETE", QStringLiteral("files"));
        TransferRig rig(world);
        const FileSnapshot file = rig.snapshot(kFileA);
        const QString dest = rig.root() + QStringLiteral("/Movies/Film/Film.mkv");
        const QString part = dest + QStringLiteral(".omblapart");
        const QString state = part + QStringLiteral(".state");
        QDir().mkpath(QFileInfo(dest).absolutePath());
        // Chunks 0 to 2 on disk, the rest zeros.
        writeAll(part, source.left(3 * kRigChunk) + zeros(kFileA.size - 3 * kRigChunk));
        Json j = Json::object();
        j["version"] = 1;
        j["etag"] = kFileA.etag;
        j["size"] = kFileA.size;
        j["chunk_size"] = kRigChunk;
        // Agrees with the three chunks written to the partial file, so the state is sound until
        // the row tears it.
        j["done_count"] = 3;
        j["done"] = "Bw==";
        row.tear(part, state, j);
        if (!j.is_null())
            writeAll(state, json::dump(j));

        auto& e = rig.make();
        const DownloadJob job = e.enqueue(file);
        // The files above were laid out by hand under this path. If the engine chose another one,
        // it would never meet them and the row would test a plain download.
        ASSERT_EQ(job.destPath, dest);
        ASSERT_TRUE(rig.waitFor(job.id, S::completed));
        EXPECT_EQ(sha256(readAll(dest)), sha256(source));
        EXPECT_EQ(rig.fileStats(kFileA)["requests"], row.requests);
        bool said = false;
        for (const auto& ev : rig.events)
            said = said ||
                   (ev.name == "download_retry" && ev.fields["reason"] == "file_changed_on_server");
        EXPECT_EQ(said, row.changedSaid);
    }
}

} // namespace
} // namespace ombla::test
