// The reports tab's sentences and the bounds of what another user's app
// sent: sizes, who sent it, the row's second line, the suggested file name
// made safe, and display rows of a huge part.
#include "ui/admin/log_reports.h"

#include <gtest/gtest.h>

namespace ombla {
namespace log_reports_unit {

const QDateTime kNow(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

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
    for (const Case c :
         {Case{0, "0 KB"}, Case{1, "1 KB"}, Case{1024, "1 KB"}, Case{1025, "2 KB"},
          Case{1048575, "1024 KB"}, Case{1048576, "1.0 MB"}, Case{1572864, "1.5 MB"}}) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(reportSizeText(c.bytes), QString::fromUtf8(c.text));
    }
}

TEST(LogReports, SenderRowsAndSentences)
{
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

    const auto bare = report({{"id", 2}, {"created_at", json::str(kNow.toString(Qt::ISODate))}});
    EXPECT_EQ(reportRowTitle(bare), u"Someone");
    EXPECT_EQ(reportRowDetail(bare, kNow), u"just now · 0 KB");
    EXPECT_EQ(reportDialogTitle(bare), u"From someone");
    EXPECT_EQ(reportDeleteMessage(bare), u"The logs someone sent will be gone.");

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
        EXPECT_FALSE(saved.contains(u'/') || saved.contains(u'\\') || saved.contains(u"..") ||
                     saved.startsWith(u'.'))
            << saved.toStdString();
        EXPECT_EQ(saved, QString::fromUtf8(c.saved));
    }
}

TEST(LogReports, DisplayRowsCutLongLinesAndKeepCharactersWhole)
{
    EXPECT_EQ(reportRows(QStringLiteral("a\nb\n")), (QStringList{"a", "b"}));
    EXPECT_EQ(reportRows(QStringLiteral("a\n\nb")), (QStringList{"a", "", "b"}));
    EXPECT_EQ(reportRows(QString()), (QStringList{""}));
    const QStringList long_ = reportRows(QString(4500, u'z'));
    ASSERT_EQ(long_.size(), 3);
    EXPECT_EQ(long_[0].size(), 2000);
    EXPECT_EQ(long_[2].size(), 500);
    // An emoji across the 2,000th character moves to the next row whole.
    const QString emoji = QString::fromUtf8("🍿");
    const QStringList pair = reportRows(QString(1999, u'z') + emoji + u'z');
    ASSERT_EQ(pair.size(), 2);
    EXPECT_EQ(pair[0].size(), 1999);
    EXPECT_EQ(pair[1], emoji + u'z');
}

} // namespace log_reports_unit
} // namespace ombla
