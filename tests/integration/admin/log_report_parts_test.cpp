// Log reports as an admin reads them: the test server's report files, made
// by any app (a real diagnostics bundle, a folder-only archive, a cut-off
// archive, a ZIP bomb, an archive whose header lies about its size, ten
// thousand tiny parts, parts over the caps, plain and broken text), split
// into parts within their bounds, and a bundle that Sam's diagnostics page
// sends opening on the app's log for Olive.

#include "integration/api/server_client_kit.h"
#include "ui/admin/log_reports.h"
#include "ui/settings/diagnostics_page.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombla::test {
namespace report_parts_it {

constexpr qint64 kMiB = 1024 * 1024;

// Finds the line that starts with key, drops the key and takes the first word of the rest. For
// example "VmRSS:   5120 kB" gives 5120. The result is -1 if the file can't be opened or has no
// such line.
qint64 statusKb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(strlen(key))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// How far the process's peak resident memory rose above where it stood
// while fn ran, in bytes; -1 where the peak cannot be reset.
template <typename F> qint64 peakGrowth(F&& fn)
{
    // On Linux, writing 5 to this file sets the process's peak resident size back to its current
    // size. Otherwise an earlier, higher peak would hide what fn uses.
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    if (!reset.open(QIODevice::WriteOnly) || reset.write("5") != 1)
        return -1;
    // QFile buffers the write, so closing pushes the byte to the kernel before the baseline is
    // taken.
    reset.close();
    const qint64 before = statusKb("VmRSS:");
    fn();
    // The status file counts in kB, hence the factor. With 50,000 kB resident before and a peak of
    // 62,000 kB, the result is 12,000 * 1024 = 12,288,000 bytes.
    return (statusKb("VmHWM:") - before) * 1024;
}

QStringList namesOf(const QList<ReportPart>& parts)
{
    QStringList out;
    for (const auto& p : parts)
        out << p.name;
    return out;
}

class LogReportParts : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { server = new TestServer(); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override { server->reset(); }

    // The report made of a server fixture, as Olive's app fetches it.
    QByteArray fetched(const char* fixture)
    {
        // The replace flag goes with a list of one report, so the first item of the answer is the
        // one just made and its id is the one to fetch.
        const Json listed = server->control(
            "POST", QStringLiteral("reports"),
            Json{{"replace", true},
                 {"reports", Json::array({{{"fixture", fixture}, {"user_id", 3}}})}});
        const qint64 id = listed["items"][0]["id"].get<qint64>();
        return run(olive.api->adminLogReportFile(id), 30000);
    }

    static TestServer* server;
    ServerClientKit olive{*server};
};
TestServer* LogReportParts::server = nullptr;

// The line that ends the text of a part that was cut, and below it the suffix on the name of a
// part that is listed without its text.
const QString kCut = QString::fromUtf8(kReportCutLine);
const QString kNotShown = QString::fromUtf8(kReportNotShown);

TEST_F(LogReportParts, FixturesSplitWithinTheirBounds)
{
    // For each fixture: the part names in order, the index of the part to open first (-1 when
    // there are no parts) and an optional look at the texts.
    struct Case
    {
        const char* fixture;
        QStringList names;
        int first;
        std::function<void(const QList<ReportPart>&)> check;
    };
    // An archive with only folders yields no parts at all. One that is cut off can't be opened as
    // an archive and is shown as a single text, which then begins with PK, the ZIP signature.
    const Case cases[] = {
        {"bundle",
         {"ombla-app.log", "device.json"},
         0,
         [](const QList<ReportPart>& p) {
             EXPECT_TRUE(p[0].text.contains(u"Ombla 1.4.0 started"));
             EXPECT_TRUE(p[1].text.startsWith(u'{'));
         }},
        {"notes", {"notes.txt"}, 0, {}},
        {"dirs", {}, -1, {}},
        {"truncated",
         {"report.txt"},
         0,
         [](const QList<ReportPart>& p) { EXPECT_TRUE(p[0].text.startsWith(u"PK")); }},
        {"plain",
         {"report.txt"},
         0,
         [](const QList<ReportPart>& p) {
             EXPECT_EQ(p[0].text, u"A plain note\nwith two lines\n");
         }},
        {"invalid_utf8",
         {"report.txt"},
         0,
         [](const QList<ReportPart>& p) {
             // The broken bytes become the replacement character and decoding goes on, so the text
             // after them is still there.
             EXPECT_TRUE(p[0].text.startsWith(u"ok \uFFFD"));
             EXPECT_TRUE(p[0].text.endsWith(u" and more\n"));
         }},
        {"size:0",
         {"report.txt"},
         0,
         [](const QList<ReportPart>& p) { EXPECT_EQ(p[0].text, u""); }},
        // A text over the part cap is cut like a part of an archive.
        {"size:9437184",
         {"report.txt"},
         0,
         [](const QList<ReportPart>& p) {
             // The fixture is 9 * 1,048,576 = 9,437,184 bytes long. What stays is the cap's worth
             // of letters, a line break and the cut line.
             EXPECT_EQ(p[0].text, QString(kReportPartCap, u'a') + u'\n' + kCut);
         }},
        {"bomb",
         {"zeros.log"},
         0,
         [](const QList<ReportPart>& p) {
             // The 1 is the line break between the kept text and the cut line.
             EXPECT_EQ(p[0].text.size(), kReportPartCap + 1 + kCut.size());
             EXPECT_TRUE(p[0].text.endsWith(kCut));
         }},
        // The entry's header claims 1,000 bytes: no more than that is read.
        {"liar",
         {"tiny.log"},
         0,
         [](const QList<ReportPart>& p) { EXPECT_EQ(p[0].text, QString(1000, QChar(0))); }},
        {"big_parts",
         {"part-1.log", "part-2.log", "part-3.log", "part-4.log", "part-5.log" + kNotShown},
         0,
         [](const QList<ReportPart>& p) {
             // Four parts are each cut at their own cap. The fifth gets no text, only its name
             // with the suffix.
             for (int i = 0; i < 4; ++i)
                 EXPECT_TRUE(p[i].text.endsWith(QStringLiteral("\n") + kCut)) << i;
             EXPECT_EQ(p[4].text, u"");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const QList<ReportPart> parts = reportParts(fetched(c.fixture));
        EXPECT_EQ(namesOf(parts), c.names);
        EXPECT_EQ(reportFirstPart(parts), c.first);
        // The checks index into the list, so they run only when the number of parts is right. A
        // wrong count has already been reported by the name comparison.
        if (c.check && parts.size() == c.names.size())
            c.check(parts);
    }
}

TEST_F(LogReportParts, TenThousandPartsShowAHundredAndNameTheRest)
{
    const QList<ReportPart> parts = reportParts(fetched("many"));
    // Counting from 0, the hundredth part is part-00099.txt, the last with text. The others stay
    // in the list by name, so the size is still the full 10,000.
    ASSERT_EQ(parts.size(), 10000);
    EXPECT_EQ(parts[99].name, u"part-00099.txt");
    EXPECT_EQ(parts[99].text, u"x");
    EXPECT_EQ(parts[100].name, QStringLiteral("part-00100.txt") + kNotShown);
    EXPECT_EQ(parts[9999].text, u"");
}

TEST_F(LogReportParts, ABombStaysFarBelowItsSize)
{
    for (const char* fixture : {"bomb", "liar"}) {
        SCOPED_TRACE(fixture);
        const QByteArray bytes = fetched(fixture);
        // The download is finished and small before measuring starts, so the growth below comes
        // from splitting and not from fetching.
        ASSERT_LT(bytes.size(), kMiB) << "64 MiB of zeros packed small";
        qsizetype kept = 0;
        const qint64 growth = peakGrowth([&] { kept = reportParts(bytes).value(0).text.size(); });
        EXPECT_GT(kept, 0);
        if (growth < 0)
            GTEST_SKIP() << "this kernel cannot reset the peak memory";
        // QString takes two bytes a character, so 64 MiB of zeros unpacked in full would need 128
        // MiB as text and break this limit.
        EXPECT_LT(growth, 100 * kMiB);
    }
}

TEST_F(LogReportParts, ABundleSamSendsOpensOnTheAppLogForOlive)
{
    // A second client on the same server. Its token is changed before its first request, so the
    // report is sent as Sam.
    ServerClientKit sam(*server);
    sam.token = QStringLiteral("tok-sam");
    // Declared before the log, so the folder is removed only after the log is gone.
    QTemporaryDir dir;
    AppLog log;
    run(log.init(dir.path()));
    log.info("player", "playback started", Json{{"title_id", 2}});
    DiagnosticsSeams seams;
    seams.log = &log;
    // The kit keeps ownership of its client. The empty deleter lets the page hold a shared pointer
    // without deleting the client a second time.
    seams.api = [&sam]() { return std::shared_ptr<OmblaApi>(sam.api.get(), [](OmblaApi*) {}); };
    seams.device = [] {
        DeviceInfo d;
        d.name = "Sam's laptop";
        d.platform = "linux";
        d.appVersion = "1.4.0";
        return d;
    };
    seams.save = [](QString, QByteArray) -> QCoro::Task<bool> { co_return false; };
    DiagnosticsPage page(seams);
    // The spy has to be connected before the send, or the message would be missed.
    QSignalSpy snack(&page, &DiagnosticsPage::snack);
    run(page.sendTask(QStringLiteral("the picture froze")));
    ASSERT_EQ(snack.size(), 1);
    ASSERT_EQ(snack.at(0).at(0).toString(), u"Sent. Thanks, that helps a lot.");

    const Json listed = run(olive.api->adminLogReports());
    const auto report = models::LogReport::fromJson(listed["items"][0]);
    // The row is titled with the sender's name, not with the device name given above.
    EXPECT_EQ(reportRowTitle(report), u"Sam");
    EXPECT_EQ(report.note, u"the picture froze");
    EXPECT_EQ(report.appVersion, u"1.4.0");
    const QList<ReportPart> parts = reportParts(run(olive.api->adminLogReportFile(report.id)));
    EXPECT_EQ(namesOf(parts), (QStringList{"ombla-app.log", "device.json"}));
    ASSERT_EQ(reportFirstPart(parts), 0);
    // This is the entry written just before sending, so the bundle holds the log as it stood at
    // that moment.
    EXPECT_TRUE(parts[0].text.contains(u"playback started"));
}

} // namespace report_parts_it
} // namespace ombla::test
