// Finishing a download: the side-car subtitles of the server's own origin,
// the metadata file beside the video, and what is never fetched.

#include "integration/downloads/transfer_rig.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

using S = DownloadStatus;

TEST(DownloadFinish, SubtitlesOfTheOwnOriginOnlyAndTheMetadataInKeyOrder)
{
    // Port 0 lets the system choose a free port. The second, https listener gives the test another
    // origin on the same host.
    DownloadWorld world({QStringLiteral("--tls-port"), QStringLiteral("0")});
    TestServer& server = *world.server;
    server.next(Json{{"path", "/subs/en.srt"},
                     {"status", 200},
                     {"text", "1\n00:00:01,000 --> 00:00:02,000\nHi\n"}});
    TransferRig rig(world);
    auto& e = rig.make();
    FileSnapshot file = rig.snapshot(kFileA, "Up");
    file.etag = QString::fromLatin1(kFileA.etag);
    SubtitleSnapshot en;
    en.id = 1;
    en.language = QStringLiteral("eng");
    // A relative address belongs to the server's own origin, and its query must survive the fetch.
    en.url = QStringLiteral("/subs/en.srt?sig=abc");
    SubtitleSnapshot fr;
    fr.id = 2;
    fr.language = QStringLiteral("fra");
    fr.url = server.baseUrl() + QStringLiteral("/subs/fr.srt"); // answers 404
    SubtitleSnapshot other;
    other.id = 3;
    other.language = QStringLiteral("deu");
    // Same host, but another scheme and port, which makes it a foreign origin that must not
    // receive the token.
    other.url = QStringLiteral("https://127.0.0.1:%1/subs/de.srt").arg(server.tlsPort());
    SubtitleSnapshot odd;
    odd.id = 4;
    odd.language = QStringLiteral("spa");
    // A scheme that is not http at all must not be read from the local disk either.
    odd.url = QStringLiteral("file:///etc/passwd");
    file.subtitles = {en, fr, other, odd};

    const DownloadJob job = e.enqueue(file);
    ASSERT_TRUE(rig.waitFor(job.id, S::completed));
    const PathRules rules(PathRules::Style::posix);
    EXPECT_EQ(readAll(subtitlePathFor(job.destPath, en, rules)),
              QByteArray("1\n00:00:01,000 --> 00:00:02,000\nHi\n"));
    for (const auto& s : {fr, other, odd})
        EXPECT_FALSE(QFile::exists(subtitlePathFor(job.destPath, s, rules))) << s.url.toStdString();
    const QDir folder(QFileInfo(job.destPath).absolutePath());
    // The three are the video, the English subtitle and the metadata file. So the 404 and the two
    // skipped subtitles neither failed the download nor left an empty or partial file behind.
    EXPECT_EQ(folder.entryList(QDir::Files).size(), 3)
        << folder.entryList(QDir::Files).join(",").toStdString();

    // at(0) throws if the subtitle was never requested, which fails the test. The request must
    // carry both the signature and the sign-in token.
    const Json en_req = server.requests(QStringLiteral("/subs/en.srt")).at(0);
    EXPECT_EQ(en_req["query"], "sig=abc");
    EXPECT_EQ(TestServer::header(en_req, QStringLiteral("authorization")), "Bearer tok-olive");
    // Looks through all recorded requests by listener, so a request to the other origin shows up
    // whatever its path.
    for (const Json& r : server.requests())
        EXPECT_NE(r["listener"], "https") << "nothing goes to the other origin";

    const auto meta = JsonFile::readSync(metaPathFor(job.destPath, rules));
    ASSERT_TRUE(meta);
    // Collected in the order in which the object yields them. A sorted object would put
    // completed_at ahead of version, so this also guards the order kept on reading and writing.
    std::vector<std::string> keys;
    for (auto it = meta->begin(); it != meta->end(); ++it)
        keys.push_back(it.key());
    // Fatal, because begin() + 4 below needs at least four keys.
    ASSERT_GE(keys.size(), 4u);
    EXPECT_EQ(
        (std::vector<std::string>(keys.begin(), keys.begin() + 4)),
        (std::vector<std::string>{"version", "download_id", "completed_at", "media_file_id"}));
    EXPECT_EQ((*meta)["download_id"], json::str(job.id));
    EXPECT_EQ((*meta)["etag"], kFileA.etag);
    EXPECT_EQ((*meta)["size"], kFileA.size);
    // The last event must be the completion. Its retries stay at 0 even though one subtitle failed
    // with 404, so a missing subtitle does not count as a retry of the download.
    const Json completed = rig.events.back().fields;
    EXPECT_EQ(rig.events.back().name, "download_completed");
    EXPECT_TRUE(completed["seconds"].is_number());
    EXPECT_EQ(completed["retries"], 0);
}

} // namespace
} // namespace ombla::test
