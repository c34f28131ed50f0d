// AppLog on a virtual clock and a temporary folder: the ring, delivery of
// changes, day files and parts, the flush timer, clean-up and reading back.
#include "support/scoped_tz.h"
#include "support/qt_print.h"
#include "core/app_log.h"
#include "core/async.h"
#include "core/scheduler.h"
#include "support/async_test.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <ctime>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

using namespace ombla;

namespace {

constexpr qint64 kStartMs = 1'768'910'400'000; // 2026-01-20T12:00:00Z, 07:00 in EST
constexpr qint64 kDayMs = 24LL * 3600 * 1000;
constexpr qint64 kMiB = 1024 * 1024;

using FixedZone = ombla::test::ScopedTz;

// Several rounds, because a handler may post new events while it runs: a record logged by a
// listener is delivered only in a later round.
void drainEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Each written line ends with a newline, which leaves an empty last piece after the split. That
// piece is removed so the size is the number of lines. A file that cannot be opened gives an empty
// list.
QStringList linesOf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    if (!out.isEmpty() && out.back().isEmpty())
        out.pop_back();
    return out;
}

// Returns void because the fatal ASSERT macros need it. A failure here ends only this helper, not
// the test that called it.
void makeFile(const QString& path, qint64 size, std::optional<qint64> mtimeMs = std::nullopt)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_TRUE(f.resize(size)); // sparse: 40 MiB of files cost no disk
    // Set after the resize, which would otherwise move the modification time to the present.
    if (mtimeMs) {
        ASSERT_TRUE(f.setFileTime(QDateTime::fromMSecsSinceEpoch(*mtimeMs, Qt::UTC),
                                  QFileDevice::FileModificationTime));
    }
}

QDateTime utc(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// The order of the members matters: the zone and the virtual clock are in place before the log is
// made, and the log is destroyed before them, so it never runs on the real clock or zone.
class AppLogTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Not part of SetUp, since several tests first place files in the folder or log records while
    // there is none.
    void initLog() { test::run(m_log->init(m_dir.path())); }
    QString logsPath(const QString& name = {}) const
    {
        return name.isEmpty() ? m_dir.filePath(QStringLiteral("logs"))
                              : m_dir.filePath(QStringLiteral("logs/") + name);
    }
    QStringList logNames() const { return QDir(logsPath()).entryList(QDir::Files, QDir::Name); }
    qint64 sizeOf(const QString& name) const { return QFileInfo(logsPath(name)).size(); }

    // Five hours behind UTC with no summer time, so the local date and the UTC date differ for
    // part of each day.
    FixedZone m_zone{"EST5"};
    ScopedVirtualScheduler m_clock{kStartMs};
    QTemporaryDir m_dir;
    std::unique_ptr<AppLog> m_log = std::make_unique<AppLog>();
};

TEST_F(AppLogTest, MemoryOnlyBeforeInitWithABoundedRing)
{
    // Runs once more than the ring holds, so message 0 is pushed out and 1 becomes the oldest. The
    // clock moves a millisecond each time, which gives message i the time kStartMs + i.
    for (int i = 0; i <= AppLog::kRingSize; ++i) {
        m_log->info(QStringLiteral("c"), QString::number(i));
        m_clock->advance(1);
    }
    const auto recent = m_log->recent();
    ASSERT_EQ(recent.size(), AppLog::kRingSize);
    EXPECT_EQ(recent.front().msg, QStringLiteral("1"));
    EXPECT_EQ(recent.back().msg, QString::number(AppLog::kRingSize));

    EXPECT_TRUE(m_log->folder().isEmpty());
    EXPECT_TRUE(test::run(m_log->files()).isEmpty());
    EXPECT_EQ(m_clock->pendingCount(), 0u); // nothing to flush without a folder
    // Without files, read answers from the ring, at or after `since`.
    const auto read = test::run(m_log->read(utc(kStartMs + 2000)));
    // Messages 2000 up to kRingSize are left, both ends included, which makes kRingSize - 2000 +
    // 1.
    ASSERT_EQ(read.size(), AppLog::kRingSize - 1999);
    EXPECT_EQ(read.front().msg, QStringLiteral("2000"));
}

TEST_F(AppLogTest, ChangesArriveAfterLogReturnsAndListenersSeeOnlyLaterRecords)
{
    QStringList all;
    QStringList later;
    QObject::connect(m_log.get(), &AppLog::changes, [&](const LogRecord& r) { all << r.msg; });
    m_log->info(QStringLiteral("c"), QStringLiteral("before"));
    // "before" is still waiting for delivery at this point. The connection to changes gets it, but
    // a listener added with listen() must not see records logged before it joined.
    m_log->listen(nullptr, [&](const LogRecord& r) {
        later << r.msg;
        // A handler that logs must not recurse into itself.
        if (r.msg == QStringLiteral("after"))
            m_log->info(QStringLiteral("c"), QStringLiteral("from handler"));
    });
    m_log->info(QStringLiteral("c"), QStringLiteral("after"));
    // Nothing has been delivered yet, though both records are already in the ring: delivery waits
    // for the event loop.
    EXPECT_TRUE(all.isEmpty());
    EXPECT_EQ(m_log->recent().size(), 2);

    drainEvents();
    EXPECT_EQ(all, (QStringList{"before", "after", "from handler"}));
    EXPECT_EQ(later, (QStringList{"after", "from handler"}));
}

TEST_F(AppLogTest, RecordsAreRedactedWhenMadeButTheComponentIsNot)
{
    initLog();
    // The component looks like a secret on purpose, to show that it is left alone. In the message
    // only the values after token= and Bearer are replaced. In the fields the key decides, at any
    // depth tried here, and the number under auth_token is replaced as well while n stays.
    m_log->log(LogLevel::Error, QStringLiteral("Bearer abc"),
               QStringLiteral("GET /x?token=t1 with Bearer b2"),
               Json{{"auth_token", 1}, {"req", {{"password", "p3"}, {"n", 2}}}});
    const auto r = m_log->recent().back();
    EXPECT_EQ(r.component, QStringLiteral("Bearer abc"));
    EXPECT_EQ(r.msg, QStringLiteral("GET /x?token=[redacted] with Bearer [redacted]"));
    EXPECT_EQ(r.fields.dump(),
              R"({"auth_token":"[redacted]","req":{"password":"[redacted]","n":2}})");

    test::run(m_log->flush());
    const auto lines = linesOf(logsPath(QStringLiteral("ombla-20260120.log")));
    ASSERT_EQ(lines.size(), 1);
    // The file gets the same text as the record in the ring, so redaction has to happen before
    // either of them receives it.
    EXPECT_EQ(lines[0].toStdString(), r.toJson().dump());
    // The component's "abc" is absent from this list because it is meant to remain in the line.
    for (const char* secret : {"t1", "b2", "p3"})
        EXPECT_FALSE(lines[0].contains(QLatin1String(secret))) << secret;
}

TEST_F(AppLogTest, FirstUnflushedLineReachesDiskTwoSecondsLater)
{
    initLog();
    const QString day = QStringLiteral("ombla-20260120.log");
    m_log->info(QStringLiteral("c"), QStringLiteral("one"));
    // QFileInfo gives size 0 for a missing file too, so this holds whether or not the file has
    // been created.
    EXPECT_EQ(sizeOf(day), 0);
    m_clock->advance(1500);
    // A later line does not push the timer back.
    m_log->info(QStringLiteral("c"), QStringLiteral("two"));
    // 1500 + 499 is 1999 ms after the first line, one short of the delay. Had "two" restarted the
    // timer, the next millisecond would write nothing.
    m_clock->advance(499);
    EXPECT_EQ(sizeOf(day), 0);
    m_clock->advance(1);
    EXPECT_EQ(linesOf(logsPath(day)).size(), 2);

    // The next line arms a fresh timer.
    m_log->info(QStringLiteral("c"), QStringLiteral("three"));
    m_clock->advance(1999);
    EXPECT_EQ(linesOf(logsPath(day)).size(), 2);
    m_clock->advance(1);
    EXPECT_EQ(linesOf(logsPath(day)).size(), 3);
}

TEST_F(AppLogTest, FlushPutsEveryEarlierLineOnDiskAcrossAFileSwitch)
{
    initLog();
    // Quotes, tabs and characters outside ASCII must be escaped or encoded so that each record
    // stays on one line and reads back the same.
    for (int i = 0; i < 3; ++i)
        m_log->info(QStringLiteral("c"), QStringLiteral("day \"one\"\t%1 \u00e9\U0001F3AC").arg(i),
                    Json{{"i", i}, {"t", "tab\there"}});
    m_clock->jumpWall(kDayMs); // only the wall clock: no timer fires
    for (int i = 0; i < 2; ++i)
        m_log->warn(QStringLiteral("c"), QStringLiteral("day two %1").arg(i));
    // The records are split over two day files and none is on disk through a timer. One flush has
    // to finish the first file as well as the second, and leave no timer behind.
    test::run(m_log->flush());
    EXPECT_EQ(m_clock->pendingCount(), 0u);

    const auto recent = m_log->recent();
    const auto one = linesOf(logsPath(QStringLiteral("ombla-20260120.log")));
    const auto two = linesOf(logsPath(QStringLiteral("ombla-20260121.log")));
    ASSERT_EQ(one.size(), 3);
    ASSERT_EQ(two.size(), 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(one[i].toStdString(), recent[i].toJson().dump());
    // The ring is not split by day: the second day's records follow the three of the first.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(two[i].toStdString(), recent[3 + i].toJson().dump());
}

TEST_F(AppLogTest, OrderlyExitFlushes)
{
    initLog();
    m_log->info(QStringLiteral("app"), QStringLiteral("bye"));
    // The signal is private to Qt and cannot be emitted from here, so it is invoked by name. The
    // direct connection means its handlers have run before the file is read.
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit",
                                          Qt::DirectConnection));
    EXPECT_EQ(linesOf(logsPath(QStringLiteral("ombla-20260120.log"))).size(), 1);
}

TEST_F(AppLogTest, DayFilesFollowTheLocalDate)
{
    initLog();
    m_clock->setWallMs(1'768'453'199'900); // 2026-01-15T04:59:59.900Z = 23:59:59.900 EST
    m_log->info(QStringLiteral("c"), QStringLiteral("late"));
    m_clock->advance(200); // 00:00:00.100 EST, still the same UTC day
    m_log->info(QStringLiteral("c"), QStringLiteral("early"));
    test::run(m_log->flush());

    EXPECT_EQ(logNames(), (QStringList{"ombla-20260114.log", "ombla-20260115.log"}));
    const auto late = linesOf(logsPath(QStringLiteral("ombla-20260114.log")));
    const auto early = linesOf(logsPath(QStringLiteral("ombla-20260115.log")));
    ASSERT_EQ(late.size(), 1);
    ASSERT_EQ(early.size(), 1);
    EXPECT_TRUE(late[0].startsWith(R"({"time":"2026-01-15T04:59:59.900Z","level":"info")"));
    EXPECT_TRUE(early[0].startsWith(R"({"time":"2026-01-15T05:00:00.100Z","level":"info")"));
}

TEST_F(AppLogTest, FullDayFileContinuesAtTheFirstPartWithoutAFile)
{
    QDir().mkpath(logsPath());
    // The day's first file is exactly full. Parts 2 and 3 have plenty of room, yet a new start
    // does not append to them: it takes the first free number, 4, and both lines go there.
    makeFile(logsPath(QStringLiteral("ombla-20260120.log")), AppLog::kMaxFileBytes);
    makeFile(logsPath(QStringLiteral("ombla-20260120-2.log")), 10);
    makeFile(logsPath(QStringLiteral("ombla-20260120-3.log")), 10);
    initLog();
    m_log->info(QStringLiteral("c"), QStringLiteral("first after start"));
    m_log->info(QStringLiteral("c"), QStringLiteral("second"));
    test::run(m_log->flush());

    EXPECT_EQ(sizeOf(QStringLiteral("ombla-20260120.log")), AppLog::kMaxFileBytes);
    EXPECT_EQ(sizeOf(QStringLiteral("ombla-20260120-2.log")), 10);
    EXPECT_EQ(sizeOf(QStringLiteral("ombla-20260120-3.log")), 10);
    EXPECT_EQ(linesOf(logsPath(QStringLiteral("ombla-20260120-4.log"))).size(), 2);
}

TEST_F(AppLogTest, PartRollsOverOnlyWhenTheLineWouldPassFiveMiB)
{
    // Measures the line the test is about to log: same time, component and message, with the level
    // left at its default. The extra byte is the newline. The clock stands still, so both real
    // lines have this size.
    LogRecord probe;
    probe.timeUs = kStartMs * 1000;
    probe.component = QStringLiteral("c");
    probe.msg = QStringLiteral("x");
    const qint64 lineSize = static_cast<qint64>(probe.toJson().dump().size()) + 1;

    QDir().mkpath(logsPath());
    // Leaves room for exactly one line. The limit may be reached but not passed, so the first line
    // still fits and the second opens part 2.
    makeFile(logsPath(QStringLiteral("ombla-20260120.log")), AppLog::kMaxFileBytes - lineSize);
    initLog();
    m_log->info(QStringLiteral("c"), QStringLiteral("x")); // fills the file to the byte
    m_log->info(QStringLiteral("c"), QStringLiteral("x")); // one line too many
    test::run(m_log->flush());

    EXPECT_EQ(sizeOf(QStringLiteral("ombla-20260120.log")), AppLog::kMaxFileBytes);
    EXPECT_EQ(sizeOf(QStringLiteral("ombla-20260120-2.log")), lineSize);
}

TEST_F(AppLogTest, CleanupDropsOldFilesThenTheOldestPastThirtyMiB)
{
    const qint64 now = kStartMs;
    QDir().mkpath(logsPath());
    // Eight days is too old and six is not. other.log is far older but stays, because its name
    // does not begin like the log's own files.
    makeFile(logsPath(QStringLiteral("ombla-20251201.log")), 1024, now - 8 * kDayMs);
    makeFile(logsPath(QStringLiteral("other.log")), 1024, now - 30 * kDayMs);
    makeFile(logsPath(QStringLiteral("ombla-notes.txt")), 0, now);
    // Parts sort by number: -10 is the newest part of its day.
    for (const char* name : {"ombla-20260110.log", "ombla-20260110-2.log", "ombla-20260110-10.log"})
        makeFile(logsPath(QString::fromLatin1(name)), 5 * kMiB, now - 6 * kDayMs);
    // With the three parts above this makes eight files of 5 MiB, 40 in all. The two oldest must
    // go to get down to 30, which are the first file of the 10th and its part 2. Sorted as text,
    // part 10 would go before part 2.
    for (int day = 11; day <= 15; ++day)
        makeFile(logsPath(QStringLiteral("ombla-202601%1.log").arg(day)), 5 * kMiB, now - kDayMs);

    initLog();
    EXPECT_EQ(logNames(),
              (QStringList{"ombla-20260110-10.log", "ombla-20260111.log", "ombla-20260112.log",
                           "ombla-20260113.log", "ombla-20260114.log", "ombla-20260115.log",
                           "ombla-notes.txt", "other.log"}));
    const auto files = test::run(m_log->files());
    // The six remaining log files and ombla-notes.txt, which is listed because of its prefix.
    // other.log is left out.
    ASSERT_EQ(files.size(), 7);
    EXPECT_EQ(QFileInfo(files.front()).fileName(), QStringLiteral("ombla-20260110-10.log"));
    EXPECT_EQ(QFileInfo(files.back()).fileName(), QStringLiteral("ombla-notes.txt"));
}

TEST_F(AppLogTest, ValueWithoutJsonFormIsAnnouncedAndKeptButNotWritten)
{
    initLog();
    int announced = 0;
    m_log->listen(nullptr, [&](const LogRecord&) { ++announced; });
    // JSON has no form for NaN or infinity. The second record hides its value inside an array, so
    // a check of the top level alone would miss it.
    m_log->info(QStringLiteral("c"), QStringLiteral("nan"),
                Json{{"x", std::numeric_limits<double>::quiet_NaN()}});
    m_log->info(QStringLiteral("c"), QStringLiteral("inf"),
                Json{{"deep", Json::array({std::numeric_limits<double>::infinity()})}});
    m_log->info(QStringLiteral("c"), QStringLiteral("fine"), Json{{"x", 1.5}});
    // The flush settles what is on disk and the drain delivers the records to the listener. Both
    // are needed before counting.
    test::run(m_log->flush());
    drainEvents();

    EXPECT_EQ(announced, 3);
    EXPECT_EQ(m_log->recent().size(), 3);
    const auto lines = linesOf(logsPath(QStringLiteral("ombla-20260120.log")));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QLatin1String(R"("msg":"fine")")));
}

TEST_F(AppLogTest, InitFailureLeavesTheLogInMemory)
{
    // The folder cannot be created, and init() must finish without throwing and carry on with the
    // ring alone.
    makeFile(logsPath(), 0); // a file where the folder should be
    initLog();
    EXPECT_TRUE(m_log->folder().isEmpty());
    m_log->info(QStringLiteral("c"), QStringLiteral("kept"));
    EXPECT_EQ(m_log->recent().size(), 1);
    EXPECT_TRUE(test::run(m_log->files()).isEmpty());
    // An invalid date sets no lower limit, so the whole ring is returned.
    EXPECT_EQ(test::run(m_log->read(QDateTime())).size(), 1);
}

TEST_F(AppLogTest, FileThatWillNotOpenIsRetriedAfterAFlushPeriod)
{
    initLog();
    const QString day = logsPath(QStringLiteral("ombla-20260120.log"));
    ASSERT_TRUE(QDir().mkpath(day)); // a folder in the file's place
    m_log->info(QStringLiteral("c"), QStringLiteral("lost from disk"));
    test::run(m_log->flush());
    EXPECT_EQ(m_log->recent().size(), 1);

    ASSERT_TRUE(QDir().rmdir(day));
    // The folder is out of the way, but no time has passed since the failed open, so this line
    // does not reach the disk either. Only after kFlushDelayMs is the file tried again, and the
    // two earlier lines are not written afterwards.
    m_log->info(QStringLiteral("c"), QStringLiteral("too soon"));
    m_clock->advance(AppLog::kFlushDelayMs);
    m_log->info(QStringLiteral("c"), QStringLiteral("written"));
    test::run(m_log->flush());
    const auto lines = linesOf(day);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QLatin1String(R"("msg":"written")")));
}

TEST_F(AppLogTest, ReadBackUsesTheFilesAndSkipsWhatDoesNotParse)
{
    // Logged before there is a folder, so it exists only in the ring. Its time lies within the
    // range read below, and its absence there shows that read() uses the files once there are any.
    m_log->info(QStringLiteral("c"), QStringLiteral("memory only"));
    QDir().mkpath(logsPath());
    {
        QFile f(logsPath(QStringLiteral("ombla-20260119.log")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Of these four lines one survives. The first is older than the limit of 15 January, the
        // second is not JSON and the last has no valid time. "kept" has an unknown level, read as
        // Info, no component, read as "app", and a carriage return that must not spoil it.
        f.write(R"({"time":"2026-01-01T00:00:00.000Z","level":"info","component":"c","msg":"old"})"
                "\n"
                "not json at all\n"
                R"({"time":"2026-01-19T10:00:00.000Z","level":"fatal","msg":"kept"})"
                "\r\n"
                R"({"time":"soon","level":"info","msg":"bad time"})"
                "\n");
    }
    initLog();
    m_clock->advance(10);
    m_log->warn(QStringLiteral("c"), QStringLiteral("after init"));

    const auto records = test::run(m_log->read(utc(kStartMs - 5 * kDayMs)));
    // "after init" was never flushed by the test, so read() has to bring waiting lines to disk or
    // include them itself.
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].msg, QStringLiteral("kept"));
    EXPECT_EQ(records[0].level, LogLevel::Info);
    EXPECT_EQ(records[0].component, QStringLiteral("app"));
    EXPECT_EQ(records[1].msg, QStringLiteral("after init"));
    EXPECT_EQ(records[1].timeUs, (kStartMs + 10) * 1000);
}

TEST_F(AppLogTest, RecordFromAWorkerThreadIsMadeOnTheLoopThread)
{
    std::thread worker([this]() { m_log->info(QStringLiteral("worker"), QStringLiteral("hi")); });
    // After the join the call has returned on the worker. The drain then lets the loop thread make
    // the record, with the time of the virtual clock.
    worker.join();
    drainEvents();
    const auto recent = m_log->recent();
    ASSERT_EQ(recent.size(), 1);
    EXPECT_EQ(recent[0].component, QStringLiteral("worker"));
    EXPECT_EQ(recent[0].timeUs, kStartMs * 1000);
}

TEST_F(AppLogTest, GlobalLogOutlivesTheVirtualClockOfATest)
{
    // The process-wide log arms its flush timer on whatever scheduler is
    // installed; a test's clock dying with that timer pending must neither
    // leave the log calling into it nor stop later flushes.
    QTemporaryDir other;
    {
        // Takes the place of m_clock until the end of the block, then goes with the flush timer
        // still pending.
        ScopedVirtualScheduler shortLived{kStartMs};
        AppLog& global = appLog();
        test::run(global.init(other.path()));
        global.info(QStringLiteral("c"), QStringLiteral("armed on the short clock"));
        EXPECT_EQ(shortLived->pendingCount(), 1u);
    }
    appLog().info(QStringLiteral("c"), QStringLiteral("armed again"));
    // A log that still believed its old timer was running would arm nothing here, and the count
    // would be 0.
    EXPECT_EQ(m_clock->pendingCount(), 1u);
    m_clock->advance(AppLog::kFlushDelayMs);
    const auto names = QDir(other.filePath(QStringLiteral("logs"))).entryList(QDir::Files);
    ASSERT_EQ(names.size(), 1);
    // Both lines arrive, so the one waiting when the short clock went away was not lost.
    EXPECT_EQ(linesOf(other.filePath(QStringLiteral("logs/")) + names[0]).size(), 2);
    test::run(appLog().init(QString())); // back to memory only for later tests
}

} // namespace
