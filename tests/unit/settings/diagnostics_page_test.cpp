// The diagnostics page: which lines match, how many are listed, what a copy
// holds, and what saving says.

#include "ui/settings/diagnostics_page.h"

#include "support/async_test.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace ombla {
namespace {

// Tests a log viewer on two levels: the matching function on a fixed list of records, and the page
// object on a live log. Matching returns positions in the list, newest first, after level,
// component and search words have all been applied. The page takes its log and its save function
// from outside, which lets the tests choose how a save ends. New log records are followed by a
// pass of the event loop before the page is checked.
LogRecord rec(qint64 t, LogLevel level, const char* component, const char* msg,
              Json fields = Json::object())
{
    LogRecord r;
    // Times are given in milliseconds and stored in microseconds.
    r.timeUs = t * 1000;
    r.level = level;
    r.component = QString::fromLatin1(component);
    r.msg = QString::fromLatin1(msg);
    r.fields = std::move(fields);
    return r;
}

// Ordered from oldest to newest, and the expected positions in the matching table index into this
// list. Adding or moving a record shifts them all.
const QList<LogRecord>& sample()
{
    static const QList<LogRecord> records = {
        rec(1, LogLevel::Debug, "sync", "tick", Json{{"drift_ms", 12.5}}),
        rec(2, LogLevel::Info, "app", "signed in"),
        rec(3, LogLevel::Warn, "sync", "Drift too large", Json{{"peer", "den"}}),
        rec(4, LogLevel::Error, "player", "decoder failed"),
        rec(5, LogLevel::Info, "sync", "resynced after drift"),
    };
    return records;
}

TEST(DiagnosticsMatching, LevelComponentsAndWords)
{
    struct Case
    {
        const char* name;
        LogFilter filter;
        QList<int> expected; // positions, newest first
    };
    // Level, components and words must all agree, while several components widen the choice. Words
    // are searched in the line as displayed, whatever their case or order: "sync  DRIFT" finds
    // position 0 through its component and the field drift_ms, 2 and 4 through their messages. An
    // unknown level acts as info and drops only the debug record at 0.
    const std::vector<Case> cases = {
        {"no level lists every level", {}, {4, 3, 2, 1, 0}},
        {"debug lists every level", {.level = QString("debug")}, {4, 3, 2, 1, 0}},
        {"info and up", {.level = QString("info")}, {4, 3, 2, 1}},
        {"warnings and errors", {.level = QString("warn")}, {3, 2}},
        {"errors only", {.level = QString("error")}, {3}},
        {"an unknown level counts as info", {.level = QString("loud")}, {4, 3, 2, 1}},
        {"one component", {.components = {"sync"}}, {4, 2, 0}},
        {"two components", {.components = {"app", "player"}}, {3, 1}},
        {"component and level", {.level = QString("info"), .components = {"sync"}}, {4, 2}},
        {"two words, two spaces, any case and order", {.search = "sync  DRIFT"}, {4, 2, 0}},
        {"words match the whole display line, fields included", {.search = "peer=den"}, {2}},
        {"the level word of the line", {.search = " ERROR "}, {3}},
        {"blanks only filter nothing", {.search = "  \t "}, {4, 3, 2, 1, 0}},
        {"every word must occur", {.search = "drift decoder"}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matchingNewestFirst(sample(), c.filter), c.expected) << c.name;
}

// Sets up a log with a given number of lines and a page reading it. The log is declared before the
// page, so it is destroyed after the page that holds a pointer to it. The save function captures
// this, so a kit must stay where it was built.
struct DiagnosticsKit
{
    explicit DiagnosticsKit(int lines)
    {
        for (int i = 0; i < lines; ++i)
            log.info(QStringLiteral("app"), QStringLiteral("line %1").arg(i));
        // Lets the log deliver its lines before the page is created.
        QCoreApplication::processEvents();
        DiagnosticsSeams seams;
        seams.log = &log;
        seams.save = [this](QString name, QByteArray bytes) { return saveAnswer(name, bytes); };
        page = std::make_unique<DiagnosticsPage>(seams);
    }

    // A coroutine with parameters taken by value, so they live in its own frame. An exception
    // thrown here is kept in the task and reaches whoever awaits it, as a failed write would.
    QCoro::Task<bool> saveAnswer(QString name, QByteArray bytes)
    {
        // Noted before the throw, so name and size can be checked for a failed save too.
        savedName = name;
        savedSize = bytes.size();
        if (saveThrows)
            throw std::runtime_error("disk full");
        co_return saveResult;
    }

    AppLog log;
    std::unique_ptr<DiagnosticsPage> page;
    bool saveResult = true;
    bool saveThrows = false;
    QString savedName;
    // Stays at -1 if save was never called, which the check for a size above 0 would catch.
    qint64 savedSize = -1;
};

TEST(DiagnosticsPage, ShowMoreOnlyPastAPage)
{
    // 300 is the page size: at exactly 300 nothing more is offered, at 301 one line is.
    for (int count : {300, 301}) {
        DiagnosticsKit kit(count);
        EXPECT_EQ(kit.page->lines().size(), 300) << count;
        EXPECT_EQ(kit.page->moreCount(), count - 300) << count;
    }
    DiagnosticsKit kit(650);
    // Adds a second page: 300 + 300 = 600 lines shown, 650 - 600 = 50 left.
    kit.page->showMore();
    EXPECT_EQ(kit.page->lines().size(), 600);
    EXPECT_EQ(kit.page->moreCount(), 50);
    // Newest first on screen.
    EXPECT_EQ(kit.page->lines().first().toMap().value("message").toString(), "line 649");
}

TEST(DiagnosticsPage, CopyPutsTheOldestMatchingLineFirst)
{
    DiagnosticsKit kit(0);
    kit.log.info("app", "first");
    kit.log.warn("sync", "second");
    kit.log.info("sync", "third");
    QCoreApplication::processEvents();
    // Chosen before the copy, so the "app" line is left out and two of three lines remain.
    kit.page->toggleComponent("sync");
    QSignalSpy snack(kit.page.get(), &DiagnosticsPage::snack);
    const QString text = kit.page->copy();
    const QStringList lines = text.split('\n');
    // Exactly two parts also means that the text does not end in a line break.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith("[sync] second")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith("[sync] third")) << lines[1].toStdString();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
    ASSERT_EQ(snack.count(), 1);
    EXPECT_EQ(snack.at(0).at(0).toString(), "Copied 2 lines");
    // New records join the list while the page is open.
    kit.log.info("sync", "fourth");
    QCoreApplication::processEvents();
    // second, third and fourth match; the component filter also applies to records that arrive
    // later.
    EXPECT_EQ(kit.page->matchCount(), 3);
    // "app" is still offered although the filter hides its lines, otherwise it could not be chosen
    // again.
    EXPECT_EQ(kit.page->componentNames(), (QStringList{"app", "sync"}));
}

TEST(DiagnosticsPage, ExpandedLinesKeepTheirIdentity)
{
    DiagnosticsKit kit(3);
    const QString id = kit.page->lines().at(1).toMap().value("identity").toString();
    kit.page->toggleLine(id);
    kit.log.info("app", "later");
    QCoreApplication::processEvents();
    const auto lines = kit.page->lines();
    EXPECT_EQ(lines.at(2).toMap().value("identity").toString(), id);
    EXPECT_TRUE(lines.at(2).toMap().value("expanded").toBool());
    EXPECT_FALSE(lines.at(0).toMap().value("expanded").toBool());
}

TEST(DiagnosticsPage, SaveSaysWhatHappened)
{
    struct Case
    {
        const char* name;
        bool result;
        bool throws;
        std::optional<QString> said;
    };
    // The save function answers true, answers false or throws; false means the user cancelled, and
    // that gets no message.
    const std::vector<Case> cases = {
        {"saved", true, false, "Logs saved"},
        {"cancelled says nothing", false, false, std::nullopt},
        {"a failed write", false, true, "Couldn't save the logs. Please try again."},
    };
    for (const auto& c : cases) {
        DiagnosticsKit kit(5);
        kit.saveResult = c.result;
        kit.saveThrows = c.throws;
        QSignalSpy snack(kit.page.get(), &DiagnosticsPage::snack);
        QSignalSpy busy(kit.page.get(), &DiagnosticsPage::busyChanged);
        // Runs the task to its end, so the page must be idle again on the next line.
        test::run(kit.page->saveTask());
        EXPECT_FALSE(kit.page->busy()) << c.name;
        // Once on and once off, in all three outcomes; a save that throws must also end the busy
        // state.
        EXPECT_EQ(busy.count(), 2) << c.name;
        EXPECT_TRUE(kit.savedName.startsWith("ombla-diagnostics-")) << c.name;
        EXPECT_TRUE(kit.savedName.endsWith(".zip")) << c.name;
        EXPECT_GT(kit.savedSize, 0) << c.name;
        if (c.said) {
            ASSERT_EQ(snack.count(), 1) << c.name;
            EXPECT_EQ(snack.at(0).at(0).toString(), *c.said) << c.name;
        } else {
            EXPECT_EQ(snack.count(), 0) << c.name;
        }
    }
}

} // namespace
} // namespace ombla
