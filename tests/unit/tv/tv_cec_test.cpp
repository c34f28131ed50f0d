// The television over HDMI-CEC: the tool's traffic lines as frames and
// events, the remote's keys with their holds and repeats on the virtual
// clock, and the link to a stand-in `cec-client` first on the search path
// (which records its arguments and input, prints what the test feeds it,
// and can exit at once or ignore "q"): restarts, stop, wake.

#include "core/scheduler.h"
#include "support/wait_until.h"
#include "tv/tv_cec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>

namespace ombla::test {
namespace {

TEST(CecFrame, TrafficLinesFramesAndEvents)
{
    // The first byte holds two addresses, one per nibble: 01 gives initiator 0 and destination 1.
    // The second byte is the opcode, and whatever follows becomes the operands, here the single
    // byte 01.
    const auto frame =
        CecFrame::fromCecClient(QStringLiteral("TRAFFIC: [          451]\t>> 01:44:01"));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->initiator, 0);
    EXPECT_EQ(frame->destination, 1);
    EXPECT_EQ(frame->opcode, 0x44);
    EXPECT_EQ(frame->operands, std::vector<std::uint8_t>{0x01});
    EXPECT_EQ(frame->text(), "01:44:01");
    // Direction matters: the same bytes after "<<" are refused, as is a bare frame without the
    // traffic prefix, which parse itself would accept.
    EXPECT_FALSE(CecFrame::fromCecClient(QStringLiteral("TRAFFIC: [ 451] << 01:44:01")));
    EXPECT_FALSE(CecFrame::fromCecClient(QStringLiteral("01:44:01")));

    // Parsing and meaning are checked apart. "01:44" is a sound frame that lacks the operand
    // naming a key, so it yields no event, and "0F" is a frame with a header alone. The sender and
    // receiver count too: 36 is a standby from 0 or 4 to f but not from 4 to 1, and 90:01 is one
    // from 0 but not from 4.
    const struct
    {
        const char* text;
        bool frame;
        std::optional<CecEvent> event;
    } table[] = {
        {"01:44:01", true, CecKeyDown{0x01}},
        {"01:44", true, std::nullopt},
        {"01:45", true, CecKeyUp{}},
        {"0f:36", true, CecStandby{}},
        {"4f:36", true, CecStandby{}},
        {"41:36", true, std::nullopt},
        {"01:90:00", true, std::nullopt},
        {"01:90:01", true, CecStandby{}},
        {"01:90:03", true, CecStandby{}},
        {"41:90:01", true, std::nullopt},
        {"4f:82:10:00", true, CecSourceLost{}},
        {"0F", true, std::nullopt},
        {"01:4:01", false, std::nullopt},
        {"01:4g", false, std::nullopt},
        {"", false, std::nullopt},
        {"01::44", false, std::nullopt},
    };
    for (const auto& row : table) {
        const auto parsed = CecFrame::parse(QString::fromLatin1(row.text));
        EXPECT_EQ(parsed.has_value(), row.frame) << row.text;
        // A row that must not parse has no frame to ask about, so its event column goes unread.
        if (parsed)
            EXPECT_EQ(cecEventOf(*parsed), row.event) << row.text;
    }
}

// A key reader on the virtual clock: "action@ms", "digit:N@ms", "power@ms".
struct CecReaderKit
{
    // Members are built in declaration order and destroyed in reverse, so the virtual clock is in
    // place before the reader exists and outlasts it.
    ScopedVirtualScheduler clock;
    QStringList sent;
    // The callbacks hold the kit's own address, so a kit has to stay where it was built.
    CecKeyReader reader{[this](TvAction a) { note(tvAction::name(a)); },
                        [this](int d) { note(QStringLiteral("digit:%1").arg(d)); },
                        [this]() { note(QStringLiteral("power")); }};
    void note(const QString& what)
    {
        // Each entry carries the virtual time of the callback, which lets one list comparison
        // check what was sent, in which order and when.
        sent << QStringLiteral("%1@%2").arg(what).arg(clock->monotonicMs());
    }
    void down(std::uint8_t code) { reader.add(CecKeyDown{code}); }
    void up() { reader.add(CecKeyUp{}); }
    // Press frames every `every` ms for `forMs`, from now.
    void hold(std::uint8_t code, qint64 forMs, qint64 every)
    {
        // The clock moves after each frame, so a hold ends one full gap after its last frame.
        // hold(0x00, 1500, 500) sends frames at 0, 500 and 1000 and returns at 1500.
        for (qint64 t = 0; t < forMs; t += every) {
            down(code);
            clock->advance(every);
        }
    }
};

TEST(CecKeyReader, PressesHoldsRepeatsAndDigits)
{
    {
        CecReaderKit kit;
        // Nothing can be sent at the press itself, since the key may still turn into a hold. The
        // release at 100 decides it, and the 2000 ms after it show that no timer adds a second
        // action.
        kit.down(0x00);
        kit.clock->advance(100);
        kit.up();
        kit.clock->advance(2000);
        EXPECT_EQ(kit.sent, QStringList({"select@100"})) << "short select acts on release";
    }
    {
        CecReaderKit kit;
        // The menu comes at 700, between the frames at 500 and 1000, so a timer raises it and not
        // a frame. The release at 1500 must then not add a select.
        kit.hold(0x00, 1500, 500);
        kit.up();
        kit.clock->advance(2000);
        EXPECT_EQ(kit.sent, QStringList({"menu@700"})) << "held select is menu, once";
    }
    {
        CecReaderKit kit;
        kit.down(0x00);
        // With no second frame the press is taken as over at 600, before the 700 that would make
        // it a menu. Frames 500 ms apart, as in the case above, arrive soon enough to keep the key
        // held.
        kit.clock->advance(2000);
        EXPECT_EQ(kit.sent, QStringList({"select@600"})) << "a lone press ends by the timer";
    }
    {
        CecReaderKit kit;
        // One hold passes two thresholds and sends an action at each. Frames fall on multiples of
        // 400, so neither 1000 nor 5000 coincides with one; timers send both.
        kit.hold(0x0D, 6000, 400);
        kit.up();
        EXPECT_EQ(kit.sent, QStringList({"home@1000", "power@5000"}));
    }
    {
        CecReaderKit kit;
        kit.hold(0x01, 900, 300);
        // The hold ended at 900, so this brings the clock to 1900, the time expected for play
        // below. The pause is also longer than the 600 ms after which a silent key counts as
        // released.
        kit.clock->advance(1000);
        EXPECT_EQ(kit.sent, QStringList({"up@0", "up@300", "up@600"}))
            << "a move acts on every repeat frame";
        kit.sent.clear();
        kit.hold(0x44, 900, 300);
        EXPECT_EQ(kit.sent, QStringList({"play@1900"})) << "play does not repeat";
    }
    {
        CecReaderKit kit;
        kit.down(0x01);
        kit.clock->advance(100);
        kit.down(0x02);
        kit.clock->advance(100);
        // Select is still undecided when the next code arrives at 300. Its release is handled
        // before the new press, so select@300 stands ahead of up@300.
        kit.down(0x00);
        kit.clock->advance(100);
        kit.down(0x01);
        EXPECT_EQ(kit.sent, QStringList({"up@0", "down@100", "select@300", "up@300"}))
            << "another code releases the held key first";
    }
    {
        CecReaderKit kit;
        kit.hold(0x25, 2000, 200);
        // This key goes down at 2000 and is still held when the source is lost. The wait
        // afterwards gives any timer left over from it the time to fire.
        kit.down(0x2B);
        kit.reader.add(CecSourceLost{});
        kit.clock->advance(2000);
        EXPECT_EQ(kit.sent, QStringList({"digit:5@0"}))
            << "a digit once however long; a lost source drops the held key silently";
    }
}

// ---- the link --------------------------------------------------------------

// The stand-in tool. It appends its arguments as one line to "args",
// every input line to "stdin", its process id to "pid"; prints the bytes
// appended to "feed"; ends at once when "exit" exists, and on "q" unless
// "ignore-q" exists.
constexpr char kFakeTool[] = R"(#!/bin/sh
d=$(dirname "$0")
(IFS='|'; printf '%s\n' "$*") >> "$d/args"
echo $$ > "$d/pid"
[ -e "$d/exit" ] && exit 3
touch "$d/feed"
tail -c +1 -s 0.05 --pid=$$ -f "$d/feed" &
printf 'log noise\n' >&2
while IFS= read -r line; do
  printf '%s\n' "$line" >> "$d/stdin"
  [ "$line" = q ] && [ ! -e "$d/ignore-q" ] && exit 0
done
exec sleep 600
)";

struct CecLinkKit
{
    // Declared first so that it is removed last, after the link and the clock are gone; the tool
    // keeps its files here.
    QTemporaryDir dir;
    QByteArray oldPath = qgetenv("PATH");
    // A null value means the variable was not set, which differs from set but empty. The
    // destructor relies on this to choose between unsetting and restoring.
    QByteArray oldPort = qgetenv("OMBLA_CEC_PORT");
    // Only the link's own timers follow this clock. The tool is a real process, so tests poll for
    // its effects with until and move the clock for retries and the close wait.
    ScopedVirtualScheduler clock;
    QStringList sent;
    int standbys = 0;
    std::unique_ptr<TvCec> cec;

    // With the tool when `installed`, else with a search path without it.
    explicit CecLinkKit(
        bool installed = true, std::function<bool()> probe = [] { return true; })
    {
        if (installed) {
            QFile tool(dir.filePath(QStringLiteral("cec-client")));
            tool.open(QIODevice::WriteOnly);
            tool.write(kFakeTool);
            tool.close();
            tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", dir.path().toUtf8() + ":" + oldPath);
        if (!installed)
            qputenv("PATH", dir.path().toUtf8());
        cec = std::make_unique<TvCec>(std::move(probe));
    }
    ~CecLinkKit()
    {
        // Zero means no tool ever wrote its id. The wait below must then be skipped, as kill with
        // process 0 addresses the caller's own group and would keep succeeding until the time
        // limit.
        const qint64 p = pid();
        cec.reset();
        // The tool is asked to quit; one that ignores it is killed after 3 s.
        clock->advance(CecClientLink::kCloseWaitMs);
        if (p > 0)
            waitUntil([p]() { return ::kill(p, 0) != 0; }, 10000);
        // Objects handed to deleteLater normally wait for an event loop. They are deleted here
        // while the kit's clock still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qputenv("PATH", oldPath);
        if (oldPort.isNull())
            qunsetenv("OMBLA_CEC_PORT");
        else
            qputenv("OMBLA_CEC_PORT", oldPort);
    }
    void start()
    {
        TvCec::Callbacks c;
        c.onAction = [this](TvAction a) { sent << tvAction::name(a); };
        c.onDigit = [this](int d) { sent << QStringLiteral("digit:%1").arg(d); };
        c.onPowerMenu = [this]() { sent << QStringLiteral("power"); };
        c.onStandby = [this]() { ++standbys; };
        cec->start(std::move(c));
    }
    // A missing file reads as empty, so pid and runs give 0 until the tool has written something.
    QByteArray file(const char* name) const
    {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void touch(const char* name) const
    {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        f.open(QIODevice::WriteOnly);
    }
    // Appending is required: the tool follows the file with tail and prints what is added at its
    // end.
    void feed(const QByteArray& bytes) const
    {
        QFile f(dir.filePath(QStringLiteral("feed")));
        f.open(QIODevice::Append);
        f.write(bytes);
    }
    qint64 pid() const { return file("pid").toLongLong(); }
    int runs() const { return file("args").count('\n'); }
    bool running() const
    {
        const qint64 p = pid();
        return p > 0 && ::kill(p, 0) == 0;
    }
    bool until(const std::function<bool()>& done) { return waitUntil(done, 10000); }
};

TEST(TvCecLink, ArgumentsFramesAndWake)
{
    for (const char* port : {"", "/dev/cec1"}) {
        CecLinkKit kit;
        // The kit has already saved the old value, so it can be changed here, but it has to be set
        // before start launches the tool.
        qputenv("OMBLA_CEC_PORT", port);
        kit.start();
        // The state can turn on before the script has written its arguments, hence the wait for
        // both.
        ASSERT_TRUE(kit.until([&]() { return kit.cec->state() == CecState::on && kit.runs(); }));
        const QByteArray want = *port ? QByteArray("-t|p|-o|Ombla|-d|8|/dev/cec1\n")
                                      : QByteArray("-t|p|-o|Ombla|-d|8\n");
        EXPECT_EQ(kit.file("args"), want);
    }

    CecLinkKit kit;
    kit.start();
    ASSERT_TRUE(kit.until([&]() { return kit.cec->state() == CecState::on; }));
    // A malformed byte only spoils its own line; the next frame still acts.
    kit.feed("TRAFFIC: [  1] >> 01:44:\xff\xfe\n"
             "TRAFFIC: [  2] >> 01:44:01\n");
    ASSERT_TRUE(kit.until([&]() { return kit.sent == QStringList{"up"}; }));
    kit.feed("TRAFFIC: [  3] >> 01:44:25\nTRAFFIC: [  4] >> 01:45\n");
    ASSERT_TRUE(kit.until([&]() { return kit.sent.size() == 2; }));
    EXPECT_EQ(kit.sent.last(), "digit:5");
    kit.feed("TRAFFIC: [  5] >> 4f:82:10:00\n");
    ASSERT_TRUE(kit.until([&]() { return kit.standbys == 1; })) << "another source pauses";

    kit.cec->wake();
    ASSERT_TRUE(kit.until([&]() { return kit.file("stdin") == "on 0\nas\n"; }));

    kit.cec->stop();
    EXPECT_EQ(kit.cec->state(), CecState::off);
    ASSERT_TRUE(kit.until([&]() { return !kit.running(); })) << "\"q\" ends it";
    // The script records a line before acting on it, so once the process is gone the file is
    // complete, with "q" as its last line.
    EXPECT_EQ(kit.file("stdin"), "on 0\nas\nq\n");
    kit.cec->wake(); // without a tool: nothing, and no crash
}

TEST(TvCecLink, RestartsFiveTimesThenFailsAndStartsAgainFromZero)
{
    // A program that cannot be found and one that exits at once must follow the same schedule;
    // just the number of recorded runs differs.
    for (bool installed : {false, true}) {
        CecLinkKit kit(installed);
        if (installed)
            kit.touch("exit"); // the tool ends at once
        kit.start();
        // The wait grows by 5 s with each failure: 5 s after the first, 20 s after the fourth. The
        // fifth has no entry because it ends in failed.
        const qint64 waits[] = {5000, 10'000, 15'000, 20'000};
        for (int run = 1; run <= 5; ++run) {
            ASSERT_TRUE(kit.until([&]() {
                return kit.cec->retries() == run && kit.runs() == (installed ? run : 0);
            })) << installed
                << " run " << run;
            EXPECT_EQ(kit.cec->state(), run == 5 ? CecState::failed : CecState::starting);
            if (run < 5) {
                // Stopping 1 ms short and then adding it pins each wait exactly; 4999 must not
                // start a run and 5000 must.
                kit.clock->advance(waits[run - 1] - 1);
                EXPECT_EQ(kit.cec->retries(), run) << "not before its time";
                kit.clock->advance(1);
            }
        }
        kit.clock->advance(60'000);
        EXPECT_EQ(kit.runs(), installed ? 5 : 0) << "no sixth run";
        kit.cec->stop();
        kit.start();
        ASSERT_TRUE(kit.until([&]() { return kit.cec->retries() == 1; }));
        // Had the count survived stop, the next wait would be longer than these 5 s.
        kit.clock->advance(5000 - 1);
        EXPECT_EQ(kit.cec->retries(), 1);
        kit.clock->advance(1);
        EXPECT_TRUE(kit.until([&]() { return kit.cec->retries() == 2; })) << "counted from zero";
    }
}

TEST(TvCecLink, StopKillsAToolThatIgnoresQAndWinsOverAStartInFlight)
{
    {
        CecLinkKit kit;
        kit.touch("ignore-q");
        kit.start();
        // The process id is needed as well, since running would otherwise report false for a tool
        // that has not yet written it.
        ASSERT_TRUE(kit.until([&]() { return kit.cec->state() == CecState::on && kit.pid(); }));
        kit.cec->stop();
        ASSERT_TRUE(kit.until([&]() { return kit.file("stdin") == "q\n"; }));
        // Real time spent polling does not move the virtual clock, so the tool stays alive up to
        // the last millisecond of the close wait. Even with its input closed the script lives on,
        // as it turns into a sleep under the same process id.
        kit.clock->advance(CecClientLink::kCloseWaitMs - 1);
        EXPECT_TRUE(kit.running());
        kit.clock->advance(1);
        EXPECT_TRUE(kit.until([&]() { return !kit.running(); })) << "killed after 3 s";
    }
    {
        CecLinkKit kit;
        kit.start();
        kit.cec->stop(); // before the tool has started
        EXPECT_EQ(kit.cec->state(), CecState::off);
        // The launch is not cancelled: the tool does run once, and "q" is the whole of its input.
        // The state checked next must not flip to on because of this late start.
        ASSERT_TRUE(kit.until([&]() { return kit.runs() == 1 && kit.file("stdin") == "q\n"; }))
            << "the late tool is closed at once";
        EXPECT_EQ(kit.cec->state(), CecState::off);
    }
    {
        // As on Windows: the probe says no, nothing runs, stop keeps it so.
        CecLinkKit kit(true, [] { return false; });
        kit.start();
        EXPECT_EQ(kit.cec->state(), CecState::unavailable);
        kit.cec->stop();
        EXPECT_EQ(kit.cec->state(), CecState::unavailable);
        // Long enough to cover the first two retry waits of 5 and 10 s, had the refusal been
        // treated as a failed run.
        kit.clock->advance(30'000);
        EXPECT_EQ(kit.runs(), 0);
    }
}

} // namespace
} // namespace ombla::test
