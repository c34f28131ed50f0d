// The app's end of the host's link channel on a fake channel, and the
// scheme registration through a recording process runner.

#include "core/app_log.h"
#include "growth/native_bridge.h"
#include "links_fakes.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <deque>

namespace ombla::test {
namespace {

using host::MethodCall;
using host::MethodResult;
using host::Value;

// Answers calls from a script (or throws), records them, and lets the test
// call the app as the host would.
class FakeChannel final : public LinkChannel
{
public:
    std::vector<MethodCall> calls;
    std::deque<MethodResult> answers;
    bool throwOther = false;
    std::function<void(const MethodCall&)> handler;

    QCoro::Task<MethodResult> invoke(QString method, Value arguments) override
    {
        // Recorded before the throw, so a call that fails still shows up in calls.
        calls.push_back({method.toStdString(), arguments});
        if (throwOther)
            throw std::runtime_error("channel gone");
        // With nothing scripted the channel answers like a host that doesn't know the method. The
        // answer is copied before pop_front destroys it.
        MethodResult r = answers.empty() ? MethodResult::notImplemented() : answers.front();
        if (!answers.empty())
            answers.pop_front();
        co_return r;
    }
    void setCallHandler(std::function<void(const MethodCall&)> h) override
    {
        handler = std::move(h);
    }
};

// The log records of one component and message written since it was made.
struct LogWatch
{
    // Marks the log's length when the watch is made, so records from earlier steps don't count.
    // Make the watch before the call it is meant to observe.
    qsizetype start = appLog().recent().size();
    QList<LogRecord> of(const char* component, const char* msg) const
    {
        QList<LogRecord> out;
        const auto all = appLog().recent();
        for (qsizetype i = start; i < all.size(); ++i)
            if (all[i].component == QLatin1String(component) && all[i].msg == QLatin1String(msg))
                out.push_back(all[i]);
        return out;
    }
    // Counts records of any component and level, so 0 means that nothing at all was logged.
    qsizetype count() const { return appLog().recent().size() - start; }
};

// Installs a fresh fake for one block and takes it out again at the end, because the bridge's
// channel is static and would otherwise carry over into the next block or test. The shared pointer
// lets the test read the calls while the bridge uses the same object.
struct ChannelScope
{
    std::shared_ptr<FakeChannel> channel = std::make_shared<FakeChannel>();
    ChannelScope() { NativeBridge::setChannel(channel); }
    ~ChannelScope() { NativeBridge::setChannel(nullptr); }
};

TEST(NativeBridge, InitialLinksInEachOutcomeOfTheChannel)
{
    {
        ChannelScope s;
        LogWatch log;
        // Nothing is scripted, so the host answers "not implemented". That counts as a host
        // without links and not as a failure: an empty list and no log record.
        EXPECT_EQ(run(NativeBridge::listen({})), QStringList{});
        EXPECT_EQ(log.count(), 0);
        EXPECT_EQ(s.channel->calls.at(0).method, "initialLinks");
        EXPECT_TRUE(s.channel->calls.at(0).arguments.isNull());
    }
    {
        ChannelScope s;
        LogWatch log;
        // An error from the host also gives an empty list, but with one warning that joins code
        // and message as "clipboard: busy".
        s.channel->answers = {MethodResult::error("clipboard", std::string("busy"))};
        EXPECT_EQ(run(NativeBridge::listen({})), QStringList{});
        const auto warned = log.of("links", "initial links failed");
        ASSERT_EQ(warned.size(), 1);
        EXPECT_EQ(warned[0].level, LogLevel::Warn);
        EXPECT_EQ(warned[0].fields.at("error"), "clipboard: busy");
    }
    {
        ChannelScope s;
        // An entry that isn't text is turned into text and kept in its place: the number 7 comes
        // out as "7".
        s.channel->answers = {MethodResult::success(
            Value(host::ValueList{Value("ombla://join?code=ABCD-EFGH"), Value(std::int32_t(7))}))};
        EXPECT_EQ(
            run(NativeBridge::listen({})),
            (QStringList{QStringLiteral("ombla://join?code=ABCD-EFGH"), QStringLiteral("7")}));
    }
    {
        ChannelScope s;
        // A success that carries no value reads as no links.
        s.channel->answers = {MethodResult::success()};
        EXPECT_EQ(run(NativeBridge::listen({})), QStringList{});
    }
    {
        ChannelScope s;
        // An exception other than the host's own error answer isn't swallowed; it reaches the
        // caller of listen.
        s.channel->throwOther = true;
        EXPECT_THROW(run(NativeBridge::listen({})), std::runtime_error);
    }
}

TEST(NativeBridge, OpenPassesOnlyALinkSizedValidText)
{
    ChannelScope s;
    QStringList opened;
    // The handler is in place after listen even though this fake answers the request for initial
    // links with "not implemented".
    run(NativeBridge::listen([&](QString t) { opened.push_back(t); }));
    ASSERT_TRUE(s.channel->handler);
    const auto call = [&](const char* method, Value v) {
        s.channel->handler({method, std::move(v)});
    };

    call("open", Value("ombla://link?server=https://h&code=123456"));
    call("open", Value(std::string("ombla://caf\xC3\xA9")));               // valid UTF-8
    call("open", Value(std::string("ombla://caf\xE9")));                   // Latin-1 byte
    call("open", Value(std::string("ombla://\xED\xA0\x80")));              // an encoded surrogate
    call("open", Value(std::string("ombla://") + std::string(4087, 'a'))); // 4095 bytes
    call("open", Value(std::string("ombla://") + std::string(4088, 'a'))); // 4096 bytes
    // Empty text, a value that isn't text and a method other than "open" are dropped without
    // reaching the callback.
    call("open", Value(std::string()));
    call("open", Value(std::int32_t(5)));
    call("initialLinks", Value("ombla://join?code=ABCD-EFGH"));

    // Of the nine calls three come through: the plain link, the valid UTF-8 one and the one of
    // 4095 bytes.
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[0], QStringLiteral("ombla://link?server=https://h&code=123456"));
    EXPECT_EQ(opened[1], QStringLiteral("ombla://café"));
    EXPECT_EQ(opened[2].size(), 4095);
}

TEST(NativeBridge, CopyImageSendsTheBitmapOnlyWhenGiven)
{
    ChannelScope s;
    // False because the unscripted host doesn't know the method; the arguments it was sent are
    // still recorded.
    EXPECT_FALSE(run(NativeBridge::copyImage(QByteArray("PNG"))));
    const auto* args = s.channel->calls.at(0).arguments.get<host::ValueMap>();
    ASSERT_NE(args, nullptr);
    // Without a bitmap the "dib" key is left out altogether instead of being sent with an empty
    // value.
    ASSERT_EQ(args->size(), 1u);
    EXPECT_EQ(args->at(0).first, Value("png"));
    EXPECT_EQ(args->at(0).second, Value(host::Bytes{'P', 'N', 'G'}));

    s.channel->answers = {MethodResult::success(Value(true))};
    EXPECT_TRUE(run(NativeBridge::copyImage(QByteArray("PNG"), QByteArray("DIB"))));
    const auto* both = s.channel->calls.at(1).arguments.get<host::ValueMap>();
    ASSERT_EQ(both->size(), 2u);
    EXPECT_EQ(both->at(1).first, Value("dib"));

    struct Case
    {
        MethodResult answer;
        bool placed;
        int warnings;
    };
    // Only a boolean true counts as placed: the text "true" and a missing value don't. An error
    // answer is worth a warning, while a host that lacks the method is not.
    const std::vector<Case> cases = {
        {MethodResult::success(Value(false)), false, 0},
        {MethodResult::success(Value("true")), false, 0},
        {MethodResult::success(), false, 0},
        {MethodResult::error("clipboard"), false, 1},
        {MethodResult::notImplemented(), false, 0},
    };
    for (const auto& c : cases) {
        // A new watch for each case keeps the warning of an earlier case out of this one's count.
        LogWatch log;
        s.channel->answers = {c.answer};
        EXPECT_EQ(run(NativeBridge::copyImage(QByteArray("x"))), c.placed);
        EXPECT_EQ(log.of("links", "copy image failed").size(), c.warnings);
    }
    // As with listen, an exception that isn't a host answer goes on to the caller.
    s.channel->throwOther = true;
    EXPECT_THROW(run(NativeBridge::copyImage(QByteArray("x"))), std::runtime_error);
}

TEST(NativeBridge, PeerAnnouncementsFailQuietlyWithoutAHostSide)
{
    {
        NativeBridge::setChannel(nullptr); // the launcher's channel: no host at all
        LogWatch log;
        EXPECT_FALSE(
            run(NativeBridge::announcePeer(8123, {{QStringLiteral("v"), QStringLiteral("1")}})));
        EXPECT_FALSE(run(NativeBridge::copyImage(QByteArray("PNG"))));
        EXPECT_EQ(run(NativeBridge::listen({})), QStringList{});
        // Returns nothing to check, so the test is that it neither throws nor logs without a
        // channel.
        run(NativeBridge::stopPeer());
        EXPECT_EQ(log.count(), 0);
    }
    ChannelScope s;
    // Taken in order: the first announcement gets true, the second the error.
    s.channel->answers = {MethodResult::success(Value(true)), MethodResult::error("mdns", "off")};
    const QMap<QString, QString> txt{{QStringLiteral("v"), QStringLiteral("1")},
                                     {QStringLiteral("server"), QStringLiteral("https://h")}};
    EXPECT_TRUE(run(NativeBridge::announcePeer(8123, txt)));
    const auto* args = s.channel->calls.at(0).arguments.get<host::ValueMap>();
    ASSERT_EQ(args->size(), 2u);
    // The arguments are ordered pairs: the port as a 32-bit integer first, then the text records
    // as a nested map.
    EXPECT_EQ(args->at(0), std::make_pair(Value("port"), Value(std::int32_t(8123))));
    const auto* sent = args->at(1).second.get<host::ValueMap>();
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->size(), 2u);
    LogWatch log;
    EXPECT_FALSE(run(NativeBridge::announcePeer(8123, txt)));
    EXPECT_EQ(log.of("peers", "announce failed").size(), 1);
    // The same exception that copyImage and listen let through must be kept inside stopPeer.
    s.channel->throwOther = true;
    run(NativeBridge::stopPeer()); // never fails
}

// ---- scheme registration ---------------------------------------------------

struct Recorder
{
    std::vector<QStringList> runs;
    SchemeHost::Run queryAnswer;
    bool cannotStart = false;

    static QCoro::Task<SchemeHost::Run> run(Recorder* r, QString program, QStringList args)
    {
        EXPECT_EQ(program, QStringLiteral("reg"));
        // Noted before the throw, so an attempt that couldn't start is counted as well.
        r->runs.push_back(args);
        if (r->cannotStart)
            throw std::runtime_error("reg not found");
        if (args.front() == u"query") {
            SchemeHost::Run answer = r->queryAnswer;
            co_return answer;
        }
        co_return SchemeHost::Run{0, {}};
    }
    SchemeHost host(QString exe)
    {
        SchemeHost h;
        h.executable = std::move(exe);
        // The lambda points back at this recorder, which must outlive the use of the returned
        // host.
        h.run = [this](QString p, QStringList a) { return run(this, p, a); };
        return h;
    }
};

const QString kExe = QStringLiteral("C:\\Users\\Nia\\AppData\\Local\\Ombla\\Ombla.exe");
const QString kCommandKey = QStringLiteral("HKCU\\Software\\Classes\\ombla\\shell\\open\\command");

TEST(WindowsScheme, AlreadyPointingHereWritesNothing)
{
    Recorder r;
    // Imitates what reg prints for the default value: exit code 0 and a command made of the quoted
    // program path and the quoted "%1", which Windows replaces with the opened link.
    r.queryAnswer = {
        0, QByteArray("\r\nHKEY_CURRENT_USER\\Software\\Classes\\ombla\\shell\\open\\command\r\n"
                      "    (Default)    REG_SZ    \"") +
               kExe.toUtf8() + "\" \"%1\"\r\n"};
    LogWatch log;
    run(registerWindowsScheme(r.host(kExe)));
    // The query is the only run. A needless rewrite would show up as further "add" runs.
    ASSERT_EQ(r.runs.size(), 1u);
    EXPECT_EQ(r.runs[0],
              (QStringList{QStringLiteral("query"), kCommandKey, QStringLiteral("/ve")}));
    EXPECT_EQ(log.count(), 0);
}

TEST(WindowsScheme, AnotherPathOrNoKeyWritesTheFourValuesInOrder)
{
    // Three reasons to write: the command names another program, the query finds no key, or the
    // query fails although its output holds the right path.
    const std::vector<SchemeHost::Run> answers = {
        {0, QByteArray("    (Default)    REG_SZ    \"D:\\Old\\Ombla.exe\" \"%1\"")},
        {1, QByteArray()},
        // The path is there but the query failed: not trusted.
        {1, kExe.toUtf8()},
    };
    for (const auto& answer : answers) {
        Recorder r;
        r.queryAnswer = answer;
        LogWatch log;
        run(registerWindowsScheme(r.host(kExe)));
        const QString root = QStringLiteral("HKCU\\Software\\Classes\\ombla");
        // One query and then four adds, compared as a whole, so a missing, extra or reordered run
        // fails the test. The /f makes reg overwrite without asking, and the quotes keep a path
        // with spaces in one piece.
        const std::vector<QStringList> expected = {
            {QStringLiteral("query"), kCommandKey, QStringLiteral("/ve")},
            {QStringLiteral("add"), root, QStringLiteral("/ve"), QStringLiteral("/d"),
             QStringLiteral("URL:Ombla"), QStringLiteral("/f")},
            {QStringLiteral("add"), root, QStringLiteral("/v"), QStringLiteral("URL Protocol"),
             QStringLiteral("/d"), QString(), QStringLiteral("/f")},
            {QStringLiteral("add"), root + QStringLiteral("\\DefaultIcon"), QStringLiteral("/ve"),
             QStringLiteral("/d"), QLatin1Char('"') + kExe + QStringLiteral("\",0"),
             QStringLiteral("/f")},
            {QStringLiteral("add"), kCommandKey, QStringLiteral("/ve"), QStringLiteral("/d"),
             QLatin1Char('"') + kExe + QStringLiteral("\" \"%1\""), QStringLiteral("/f")},
        };
        EXPECT_EQ(r.runs, expected);
        EXPECT_EQ(log.of("links", "ombla links registered").size(), 1);
    }
}

TEST(WindowsScheme, AProgramThatCannotStartIsLoggedNotThrown)
{
    Recorder r;
    r.cannotStart = true;
    LogWatch log;
    run(registerWindowsScheme(r.host(kExe)));
    // The failed query ends the registration: none of the four adds is tried, and the exception
    // becomes a warning with its text.
    EXPECT_EQ(r.runs.size(), 1u);
    const auto warned = log.of("links", "registering ombla links failed");
    ASSERT_EQ(warned.size(), 1);
    EXPECT_EQ(warned[0].fields.at("error"), "reg not found");
}

} // namespace
} // namespace ombla::test
