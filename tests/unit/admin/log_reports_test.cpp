// The reports tab's sentences and the bounds of what another user's app
// sent: sizes, who sent it, the row's second line, the suggested file name
// made safe, display rows of a huge part, and how a save ends.
#include "ui/admin/log_reports.h"

#include "account/api_entries.h"
#include "api/admin_error_text.h"
#include "api/api_exception.h"
#include "api/ombla_api.h"
#include "core/diagnostics_bundle.h"
#include "registry/registry.h"
#include "ui/admin/admin_kit.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace ombla {
namespace log_reports_unit {

// One fixed UTC instant serves as "now" in the age texts, so "3 h ago" and "just now" never depend
// on the machine's clock.
const QDateTime kNow(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

// Rows are built through the model's own JSON parsing, so a key left out of a test takes whatever
// default fromJson gives it.
models::LogReport report(Json j)
{
    return models::LogReport::fromJson(j);
}

TEST(LogReports, Sizes)
{
    struct Case
    {
        qint64 bytes;
        const char* text;
    };
    // Kilobytes round up, so 1025 bytes is already 2 KB and one byte is never shown as nothing.
    // The unit changes at exactly 1048576: one byte less still reads 1024 KB, and from there on
    // one decimal is shown, as 1572864 / 1048576 = 1.5.
    for (const Case c :
         {Case{0, "0 KB"}, Case{1, "1 KB"}, Case{1024, "1 KB"}, Case{1025, "2 KB"},
          Case{1048575, "1024 KB"}, Case{1048576, "1.0 MB"}, Case{1572864, "1.5 MB"}}) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(reportSizeText(c.bytes), QString::fromUtf8(c.text));
    }
}

TEST(LogReports, SenderRowsAndSentences)
{
    // The display name wins over the username here. The time is written three hours before kNow,
    // and 2048 bytes gives the 2 KB at the end of the detail line.
    const auto full =
        report({{"id", 1},
                {"user", {{"id", 3}, {"username", "sam"}, {"display_name", "Sam"}}},
                {"device_name", "Sam's laptop"},
                {"app_version", "1.4.0"},
                {"platform", "linux"},
                {"size", 2048},
                {"created_at", json::str(kNow.addSecs(-3 * 3600).toString(Qt::ISODate))}});
    EXPECT_EQ(reportRowTitle(full), u"Sam · Sam's laptop");
    EXPECT_EQ(reportRowDetail(full, kNow), u"3 h ago · Ombla 1.4.0 · linux · 2 KB");
    EXPECT_EQ(reportDialogTitle(full), u"From Sam · Sam's laptop");

    // Missing parts vanish together with their separator, while a missing size still counts as 0
    // KB. The unknown sender is capitalised only where the word starts the text.
    const auto bare = report({{"id", 2}, {"created_at", json::str(kNow.toString(Qt::ISODate))}});
    EXPECT_EQ(reportRowTitle(bare), u"Someone");
    EXPECT_EQ(reportRowDetail(bare, kNow), u"just now · 0 KB");
    EXPECT_EQ(reportDialogTitle(bare), u"From someone");
    EXPECT_EQ(reportDeleteMessage(bare), u"The logs someone sent will be gone.");

    // Without a display name the username steps in before "someone" does.
    const auto username = report({{"id", 3}, {"user", {{"id", 4}, {"username", "gus"}}}});
    EXPECT_EQ(reportDeleteMessage(username), u"The logs gus sent will be gone.");
}

TEST(LogReports, SavedNamesAreOneSafeSegment)
{
    struct Case
    {
        const char* given;
        const char* saved;
    };
    // Slashes and backslashes are removed, not replaced, and leading dots go too, so
    // "../../.bashrc" shrinks to "bashrc". A colon turns into " -", a newline into a space, and
    // other control characters disappear. A name with nothing left gets the fallback, and CON, a
    // reserved device name on Windows, gets an underscore in front.
    const Case cases[] = {
        {"ombla-diagnostics-20260302-0905.zip", "ombla-diagnostics-20260302-0905.zip"},
        {"../../.bashrc", "bashrc"},
        {"..\\..\\Windows\\evil.dll", "Windowsevil.dll"},
        {"C:\\Users\\x\\report.zip", "C -Usersxreport.zip"},
        {"/etc/passwd", "etcpasswd"},
        {"a\u0001b\nc.log", "ab c.log"},
        {"..", "ombla-report"},
        {"", "ombla-report"},
        {"///", "ombla-report"},
        {"CON", "_CON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        const QString saved = reportSaveName(QString::fromUtf8(c.given));
        // This rule is checked apart from the expected text, so a wrong entry in the table above
        // can't let a path separator or a hidden name through.
        EXPECT_FALSE(saved.contains(u'/') || saved.contains(u'\\') || saved.contains(u"..") ||
                     saved.startsWith(u'.'))
            << saved.toStdString();
        EXPECT_EQ(saved, QString::fromUtf8(c.saved));
    }
}

TEST(LogReports, DisplayRowsCutLongLinesAndKeepCharactersWhole)
{
    // A final newline closes the last row and doesn't open another, an empty line in the middle
    // keeps its row, and empty text still gives one empty row.
    EXPECT_EQ(reportRows(QStringLiteral("a\nb\n")), (QStringList{"a", "b"}));
    EXPECT_EQ(reportRows(QStringLiteral("a\n\nb")), (QStringList{"a", "", "b"}));
    EXPECT_EQ(reportRows(QString()), (QStringList{""}));
    // 4500 characters split into 2000, 2000 and 500.
    const QStringList long_ = reportRows(QString(4500, u'z'));
    ASSERT_EQ(long_.size(), 3);
    EXPECT_EQ(long_[0].size(), 2000);
    EXPECT_EQ(long_[2].size(), 500);
    // An emoji across the 2,000th character moves to the next row whole.
    const QString emoji = QString::fromUtf8("🍿");
    // The emoji takes two UTF-16 units, here the 2000th and 2001st. A plain cut after 2000 would
    // separate them, so the first row ends one unit early.
    const QStringList pair = reportRows(QString(1999, u'z') + emoji + u'z');
    ASSERT_EQ(pair.size(), 2);
    EXPECT_EQ(pair[0].size(), 1999);
    EXPECT_EQ(pair[1], emoji + u'z');
}

class ReportFileApi final : public HttpOmblaApi
{
public:
    ReportFileApi() : HttpOmblaApi(nullptr) {}
    QByteArray file = QByteArrayLiteral("PK\x03\x04report");
    bool fails = false;
    // Ids are noted when the call is made, before the answer's coroutine runs, so a failing fetch
    // is recorded as well.
    std::vector<qint64> asked;
    QCoro::Task<QByteArray> adminLogReportFile(qint64 id) override
    {
        asked.push_back(id);
        return fileOf(fails, file);
    }

private:
    // The parameters are copied into the coroutine's frame, so the answer doesn't change if the
    // test sets new values afterwards. The exception is stored in the task and reaches the caller
    // at its co_await, not at the call.
    static QCoro::Task<QByteArray> fileOf(bool fails, QByteArray bytes)
    {
        if (fails)
            throw ApiException(503, QStringLiteral("unavailable"), QStringLiteral("Down."));
        co_return bytes;
    }
};

struct SaveRecord
{
    QString suggested;
    QByteArray bytes;
    int calls = 0;
    // 1 saved, 0 cancelled, -1 the write failed.
    int outcome = 1;
};
// The save hook is a plain function without state of its own, so what it receives has to land in a
// global. The test resets it for each case.
SaveRecord g_save;

// The call and its arguments are recorded before the outcome is applied, so a failed write still
// counts as one call. The returned bool tells a saved file from a cancelled dialog.
QCoro::Task<bool> recordSave(QString name, QByteArray bytes)
{
    ++g_save.calls;
    g_save.suggested = std::move(name);
    g_save.bytes = std::move(bytes);
    if (g_save.outcome < 0)
        throw std::runtime_error("disk full");
    co_return g_save.outcome > 0;
}

// "Save" fetches the file afresh and hands it to the save step under the
// sender's name made safe; a saved file and a cancelled dialog say
// nothing, a failed write says the diagnostics page's sentence, a failed
// fetch the admin error text and saves nothing.
TEST(LogReports, SaveSaysOnlyWhatWentWrong)
{
    auto api = std::make_shared<ReportFileApi>();
    reg::Registry registry({reg::overrideValue(apiProvider, std::shared_ptr<OmblaApi>(api))});
    // The registry below is a local object and is installed by pointer, so the earlier one is kept
    // to be put back at the end of the test.
    reg::Registry* previous = reg::Registry::current();
    reg::Registry::setCurrent(&registry);
    AdminSnackHost snacks;
    QSignalSpy spy(&snacks, &AdminSnackHost::message);
    LogReportsState reports;
    reports.setContext(&snacks);
    diagnostics::setSaveBytesToFile(recordSave);

    struct Case
    {
        const char* name;
        bool fetchFails;
        int outcome;
        int saves;
        const char* said;
    };
    // In the last row the outcome of 1 is never reached, because no bytes arrive to be saved. Its
    // text is null because the expected sentence is computed further down.
    const Case cases[] = {
        {"saved", false, 1, 1, nullptr},
        {"cancelled", false, 0, 1, nullptr},
        {"the write failed", false, -1, 1, "Couldn't save the logs. Please try again."},
        {"the fetch failed", true, 1, 0, nullptr},
    };
    const QVariant sent = QVariant::fromValue(
        report({{"id", 61}, {"file_name", "../../.bashrc"}, {"user", {{"username", "sam"}}}}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        spy.clear();
        g_save = SaveRecord{};
        g_save.outcome = c.outcome;
        api->fails = c.fetchFails;
        reports.save(sent);
        // The fetch, the save and the message may each need a turn of the event loop, so it is
        // turned several times before anything is checked.
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(api->asked.back(), 61);
        EXPECT_EQ(g_save.calls, c.saves);
        if (c.saves) {
            EXPECT_EQ(g_save.suggested, u"bashrc");
            EXPECT_EQ(g_save.bytes, api->file);
        }
        // The condition groups as (said or fetchFails) ? 1 : 0, so either failure gives exactly
        // one message. It is an ASSERT because the lines below read the first message.
        ASSERT_EQ(spy.size(), c.said || c.fetchFails ? 1 : 0);
        if (c.said)
            EXPECT_EQ(spy.at(0).at(0).toString(), QString::fromUtf8(c.said));
        else if (c.fetchFails)
            EXPECT_EQ(spy.at(0).at(0).toString(),
                      adminErrorText(std::make_exception_ptr(ApiException(
                          503, QStringLiteral("unavailable"), QStringLiteral("Down.")))));
    }
    // The hook is process-wide, so it is emptied to keep recordSave from staying installed for
    // later tests.
    diagnostics::setSaveBytesToFile({});
    reg::Registry::setCurrent(previous);
}

} // namespace log_reports_unit
} // namespace ombla
