// Approving a new device's code: only a six-digit code is ever looked up,
// what the look-up and the approval show, and the TV's rendezvous first.

#include "growth/link_approve.h"
#include "links_fakes.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// Stands in for the server and the TV, and records what the flow asks of them. The seams hold a
// pointer to this object, so it must not be moved or copied once open() has run. flow is declared
// last and is therefore destroyed first, while the lists its callbacks write to still exist.
struct ApproveFixture
{
    std::vector<QString> lookups;
    std::vector<QString> approvals;
    // Failures and answers have to be set before open() when the arguments carry a code or a TV,
    // since the flow makes its calls while opening.
    std::optional<ApiException> lookupFailure;
    std::optional<ApiException> approveFailure;
    Json lookupAnswer = Json{{"code", "123456"}, {"device", {{"name", "Kitchen laptop"}}}};
    // The TV's answer, or its failure (a sentence or another error).
    std::optional<RendezvousAnswer> tv = RendezvousAnswer{QStringLiteral("654321"), std::nullopt};
    // An exception_ptr can hold an error of any type, which the case with a plain runtime_error
    // needs. When set, it wins over tv.
    std::exception_ptr tvFailure;
    std::vector<std::pair<LinkRendezvous, QString>> rendezvous;
    QString who = QStringLiteral("Olive");
    // Gets one entry for each finished signal, holding the result it reported.
    std::vector<bool> closes;
    std::unique_ptr<LinkApproveFlow> flow;

    // A static function taking the fixture as a parameter keeps the pointer in the coroutine's own
    // frame. A lambda written as a coroutine would read its captures from the lambda object, which
    // may be gone by the time it resumes.
    static QCoro::Task<Json> lookup(ApproveFixture* f, QString code)
    {
        // Recorded before the failure is thrown, so refused look-ups count too.
        f->lookups.push_back(code);
        if (f->lookupFailure)
            throw *f->lookupFailure;
        Json answer = f->lookupAnswer; // co_return moves from what it is given
        co_return answer;
    }
    static QCoro::Task<void> approve(ApproveFixture* f, QString code)
    {
        f->approvals.push_back(code);
        if (f->approveFailure)
            throw *f->approveFailure;
        // With no co_await in the body, this co_return is what makes the function a coroutine.
        co_return;
    }
    static QCoro::Task<RendezvousAnswer> meet(ApproveFixture* f, LinkRendezvous link, QString server)
    {
        f->rendezvous.emplace_back(link, server);
        if (f->tvFailure)
            std::rethrow_exception(f->tvFailure);
        // Needs tv to hold a value; a test without an answer sets tvFailure, which leaves before
        // this point.
        RendezvousAnswer answer = *f->tv;
        co_return answer;
    }

    // Returns the flow after its opening work has finished, so a test with a code in the arguments
    // starts with the look-up already done. The reference stays good until the next open() or the
    // end of the fixture.
    LinkApproveFlow& open(LinkApproveArgs args = {})
    {
        LinkApproveSeams seams;
        seams.lookup = [this](QString c) { return lookup(this, c); };
        seams.approve = [this](QString c) { return approve(this, c); };
        seams.rendezvous = [this](LinkRendezvous l, QString s) { return meet(this, l, s); };
        seams.server = []() { return QStringLiteral("https://home.example"); };
        // Reads who at each call, so the name set by a test before or after open() is the one
        // used.
        seams.who = [this]() { return who; };
        flow = std::make_unique<LinkApproveFlow>(seams, std::move(args));
        // Connected before opened() runs, so that a finish during the opening would be recorded as
        // well.
        QObject::connect(flow.get(), &LinkApproveFlow::finished,
                         [this](bool ok) { closes.push_back(ok); });
        run(flow->opened());
        return *flow;
    }
};

// Typed text is checked before anything is sent: a refused code has to reach neither the look-up
// nor the approval.
TEST(LinkApprove, OnlyASixDigitCodeIsEverLookedUp)
{
    struct Case
    {
        QString typed;
        // The code the server should receive, or empty when nothing may be sent.
        std::optional<QString> sent;
    };
    // Outer blanks are dropped, so " 123456 " is sent as 123456. The Arabic digits are there
    // because QChar::isDigit accepts them; a check for 0 to 9 does not.
    const std::vector<Case> cases = {
        {QStringLiteral("123456"), QStringLiteral("123456")},
        {QStringLiteral(" 123456 "), QStringLiteral("123456")},
        {QStringLiteral("12345"), std::nullopt},
        {QStringLiteral("1234567"), std::nullopt},
        {QStringLiteral("12a456"), std::nullopt},
        {QStringLiteral("12/456"), std::nullopt},
        {QStringLiteral("١٢٣٤٥٦"), std::nullopt}, // digits, but not 0-9
        {QString(), std::nullopt},
    };
    for (const auto& c : cases) {
        ApproveFixture f;
        // Opened without a code or TV, so the opening sends nothing and the look-up recorded below
        // comes from the typed text.
        auto& flow = f.open();
        flow.setCode(c.typed);
        run(flow.lookup());
        // Approving without a device found must do nothing. For the good codes, the single entry
        // in lookups also shows that approving does not look the code up again.
        run(flow.approve());
        if (c.sent) {
            EXPECT_EQ(f.lookups, std::vector<QString>{*c.sent}) << c.typed.toStdString();
        } else {
            EXPECT_TRUE(f.lookups.empty()) << c.typed.toStdString();
            EXPECT_TRUE(f.approvals.empty()) << c.typed.toStdString();
            EXPECT_EQ(flow.error(), LinkApproveFlow::kWrongCode) << c.typed.toStdString();
            EXPECT_FALSE(flow.busy());
        }
    }
}

// The arguments carry a code, so open() alone triggers the look-up. Each row ends with either a
// device name or an error, not both.
TEST(LinkApprove, TheLookUpNamesTheDeviceOrSaysWhyNot)
{
    struct Case
    {
        const char* what;
        LinkApproveArgs args;
        // Left empty in the failure rows, because the look-up throws before it reads the answer.
        Json answer;
        std::optional<ApiException> failure;
        std::optional<QString> device;
        std::optional<QString> error;
    };
    LinkApproveArgs named;
    named.code = QStringLiteral("123456");
    named.deviceName = QStringLiteral("Den TV");
    LinkApproveArgs plain;
    plain.code = QStringLiteral("123456");
    LinkApproveArgs other = plain;
    // Capitals, port and path are there on purpose: the sentence shown to the user names just the
    // host, in lower case.
    other.otherServer = QStringLiteral("https://Cabin.example:8443/ombla");
    const Json nameless = Json{{"device", {{"platform", "tv"}}}};
    // The name is taken from the server first, then from the link, then falls back to "a device";
    // a number is shown as text, so 42 becomes "42". For failures, the 404 text of the server is
    // replaced, and the sentence depends on whether the link named another server. The two 403
    // rows differ by error code, not status. Other failures show the server's own message, or a
    // general sentence if that is empty.
    const std::vector<Case> cases = {
        {"the server's name wins",
         named,
         Json{{"device", {{"name", "Kitchen laptop"}}}},
         {},
         QStringLiteral("Kitchen laptop"),
         {}},
        {"a number as the name",
         plain,
         Json{{"device", {{"name", 42}}}},
         {},
         QStringLiteral("42"),
         {}},
        {"the link's name", named, nameless, {}, QStringLiteral("Den TV"), {}},
        {"no name at all", plain, nameless, {}, QStringLiteral("a device"), {}},
        {"device is not an object",
         plain,
         Json{{"device", "x"}},
         {},
         QStringLiteral("a device"),
         {}},
        {"unknown code",
         plain,
         {},
         apiError(404, "not_found", "That code isn't known."),
         {},
         LinkApproveFlow::kWrongCode},
        {"unknown code of another server",
         other,
         {},
         apiError(404, "not_found"),
         {},
         QStringLiteral(
             "That TV uses another Ombla server (cabin.example). Sign in to it here first.")},
        {"no answer",
         plain,
         {},
         apiError(std::nullopt, "network", "No connection"),
         {},
         QStringLiteral("Can't reach the server right now.")},
        {"no right",
         plain,
         {},
         apiError(403, "forbidden", "Only admins can do that."),
         {},
         QStringLiteral("You don't have permission to do that.")},
        {"not at home",
         plain,
         {},
         apiError(403, "forbidden_network", "Home only."),
         {},
         QStringLiteral("Admin is only available on your home network.")},
        {"server message",
         plain,
         {},
         apiError(500, "server_error", "Disk full."),
         {},
         QStringLiteral("Disk full.")},
        {"empty message",
         plain,
         {},
         apiError(500, "server_error", ""),
         {},
         QStringLiteral("Something went wrong. Please try again.")},
    };
    for (const auto& c : cases) {
        ApproveFixture f;
        f.lookupAnswer = c.answer;
        f.lookupFailure = c.failure;
        auto& flow = f.open(c.args);
        // One look-up even when it fails: the flow does not try again by itself.
        EXPECT_EQ(f.lookups.size(), 1u) << c.what;
        EXPECT_EQ(flow.deviceName(), c.device) << c.what;
        EXPECT_EQ(flow.error(), c.error) << c.what;
        EXPECT_FALSE(flow.busy()) << c.what;
        // The button only offers to sign in once a device is known; after a failed look-up it
        // still leads to the next step.
        EXPECT_EQ(flow.nextLabel(),
                  c.device ? QStringLiteral("Sign it in") : QStringLiteral("Next"))
            << c.what;
    }
}

// Follows the good path to its end: question, approval, closing line, and the result reported on
// closing.
TEST(LinkApprove, ApprovingSignsTheDeviceInAsTheUser)
{
    ApproveFixture f;
    f.who = QStringLiteral("olive");
    LinkApproveArgs args;
    args.code = QStringLiteral("123456");
    auto& flow = f.open(args);
    EXPECT_EQ(flow.question(), QStringLiteral("Sign in Kitchen laptop as olive?"));
    run(flow.approve());
    EXPECT_EQ(f.approvals, std::vector<QString>{QStringLiteral("123456")});
    EXPECT_TRUE(flow.approved());
    // busy stays set after a success, unlike after the failure in the next test, so it is not a
    // sign that a call is still running.
    EXPECT_TRUE(flow.busy());
    EXPECT_EQ(flow.doneLine(), QStringLiteral("Kitchen laptop is signed in as olive."));
    // Closing the dialog in any way after the approval reports it as done.
    flow.cancel();
    // Exactly one entry: approving and then cancelling together report a single result.
    EXPECT_EQ(f.closes, std::vector<bool>{true});
}

// A refusal must not lose the device that was found, so the user can try again or leave.
TEST(LinkApprove, AFailedApprovalStaysOnTheQuestion)
{
    ApproveFixture f;
    f.approveFailure = apiError(403, "forbidden");
    LinkApproveArgs args;
    args.code = QStringLiteral("123456");
    auto& flow = f.open(args);
    run(flow.approve());
    EXPECT_FALSE(flow.approved());
    EXPECT_FALSE(flow.busy());
    EXPECT_EQ(flow.deviceName(), QStringLiteral("Kitchen laptop"));
    EXPECT_EQ(flow.error(), QStringLiteral("You don't have permission to do that."));
    flow.cancel();
    // Without an approval, the same cancel() reports false.
    EXPECT_EQ(f.closes, std::vector<bool>{false});
}

// The TV supplies the code, and the flow goes on to look it up with no typing. The server answers
// without a device name here, so the name shown has to be the one the TV sent.
TEST(LinkApprove, TheTvsCodeIsLookedUpOnceItAnswers)
{
    ApproveFixture f;
    f.tv = RendezvousAnswer{QStringLiteral("654321"), QStringLiteral("Den TV")};
    f.lookupAnswer = Json{{"device", Json::object()}};
    LinkApproveArgs args;
    args.rendezvous = LinkRendezvous{QStringLiteral("192.168.1.9:8095"), QString(32, u'a')};
    auto& flow = f.open(args);
    // ASSERT, because the next line reads the first entry.
    ASSERT_EQ(f.rendezvous.size(), 1u);
    // The TV is told the server this app uses, taken from the server seam.
    EXPECT_EQ(f.rendezvous[0].second, QStringLiteral("https://home.example"));
    EXPECT_EQ(f.lookups, std::vector<QString>{QStringLiteral("654321")});
    EXPECT_EQ(flow.code(), QStringLiteral("654321"));
    EXPECT_EQ(flow.deviceName(), QStringLiteral("Den TV"));
}

// A TV that fails is not the end of the flow: it shows why, goes idle and accepts a typed code.
TEST(LinkApprove, AnUnreachableTvLeavesTheCodeToTheUser)
{
    struct Case
    {
        const char* what;
        std::exception_ptr failure;
        QString shown;
    };
    // A RendezvousFailure carries a sentence meant for the user and is shown as it is. Other
    // errors get a fixed sentence, so "boom" never appears.
    const std::vector<Case> cases = {
        {"sentence", std::make_exception_ptr(RendezvousFailure(rendezvous::kUnreachable)),
         rendezvous::kUnreachable},
        {"other error", std::make_exception_ptr(std::runtime_error("boom")),
         LinkApproveFlow::kNoTv},
    };
    for (const auto& c : cases) {
        ApproveFixture f;
        f.tvFailure = c.failure;
        LinkApproveArgs args;
        args.rendezvous = LinkRendezvous{QStringLiteral("192.168.1.9:8095"), QString(32, u'a')};
        auto& flow = f.open(args);
        EXPECT_FALSE(flow.busy()) << c.what;
        EXPECT_EQ(flow.error(), c.shown) << c.what;
        EXPECT_EQ(flow.code(), QString()) << c.what;
        EXPECT_TRUE(f.lookups.empty()) << c.what;
        // Typed into the same flow, so this also shows that the earlier error does not block the
        // look-up.
        flow.setCode(QStringLiteral("111222"));
        run(flow.lookup());
        EXPECT_EQ(f.lookups, std::vector<QString>{QStringLiteral("111222")}) << c.what;
    }
}

// Checks the state straight after construction. opened() is not run, which is why the seams can
// stay empty.
TEST(LinkApprove, StartsBusyOnlyWhileTheTvIsAsked)
{
    ApproveFixture f;
    LinkApproveSeams seams;
    LinkApproveArgs withTv;
    withTv.rendezvous = LinkRendezvous{QStringLiteral("10.0.0.2:1"), QString(32, u'b')};
    EXPECT_TRUE(LinkApproveFlow(seams, withTv).busy());
    EXPECT_FALSE(LinkApproveFlow(seams, {}).busy());
}

} // namespace
} // namespace ombla::test
