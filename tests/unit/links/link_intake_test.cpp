// Routing of link texts from the start arguments, the host's links and
// later hand-overs, and what a device link does once the app is up.

#include "core/scheduler.h"
#include "growth/device_link_handler.h"
#include "growth/invite_links_start.h"
#include "growth/invite_preview.h"
#include "growth/native_bridge.h"
#include "links_fakes.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

using host::MethodCall;
using host::MethodResult;
using host::Value;

// Plays the platform's side of the link channel: it answers the question for the first links and
// keeps the callback, so that a test can hand over links later.
class HostChannel final : public LinkChannel
{
public:
    QStringList initial;
    std::function<void(const MethodCall&)> handler;
    QCoro::Task<MethodResult> invoke(QString method, Value) override
    {
        // Only initialLinks has an answer; other calls get the reply a platform without that
        // method would give.
        if (method != u"initialLinks")
            co_return MethodResult::notImplemented();
        host::ValueList list;
        for (const auto& l : initial)
            list.emplace_back(l.toStdString());
        co_return MethodResult::success(Value(std::move(list)));
    }
    void setCallHandler(std::function<void(const MethodCall&)> h) override
    {
        handler = std::move(h);
    }
};

// The app as a device link sees it, recorded.
struct FakeApp
{
    // Read through the host's callbacks at each call, so a test can change them while a link is
    // waiting and the handler sees the new state.
    bool up = true;
    bool signedIn = true;
    QString server = QStringLiteral("https://home.example");
    std::vector<QString> snacks;
    std::vector<LinkApproveArgs> approvals;
    std::vector<QString> pairCodes;
    std::optional<ApiException> pairFailure;
    std::vector<qint64> paired;

    static QCoro::Task<bool> approve(FakeApp* a, LinkApproveArgs args)
    {
        a->approvals.push_back(std::move(args));
        co_return true;
    }
    static QCoro::Task<qint64> pair(FakeApp* a, QString code)
    {
        // Recorded before a failure is thrown, so a refused pairing still leaves its code here.
        a->pairCodes.push_back(code);
        if (a->pairFailure)
            throw *a->pairFailure;
        // A fixed id, which lets a test check that the result of the pairing is the value passed
        // on to paired.
        co_return 9;
    }
    // The callbacks point back to this object, so it has to outlive every user of the host.
    std::shared_ptr<DeviceLinkHost> host()
    {
        auto h = std::make_shared<DeviceLinkHost>();
        h->interfaceUp = [this]() { return up; };
        h->signedIn = [this]() { return signedIn; };
        h->currentServer = [this]() { return server; };
        h->snack = [this](QString t, int ms) {
            // Checks the display time of every notice in passing, so the tests need only compare
            // texts.
            EXPECT_EQ(ms, 4000);
            snacks.push_back(t);
        };
        h->approve = [this](LinkApproveArgs args) { return approve(this, std::move(args)); };
        h->remotePair = [this](QString c) { return pair(this, c); };
        h->paired = [this](qint64 id) { paired.push_back(id); };
        return h;
    }
};

// The order of the members matters. registry is built from app.host(), so app comes before it; on
// the way out registry goes first, while app is still there for the callbacks it holds.
struct IntakeFixture
{
    ScopedVirtualScheduler clock;
    FakeApp app;
    std::shared_ptr<HostChannel> channel = std::make_shared<HostChannel>();
    reg::Registry registry{{reg::overrideValue(deviceLinkHostProvider, app.host())}};

    // Channel and current registry are global, so only one of these fixtures may be alive at a
    // time.
    IntakeFixture()
    {
        NativeBridge::setChannel(channel);
        reg::Registry::setCurrent(&registry);
    }
    // Runs before the members are destroyed, so the globals do not keep pointing to a registry
    // that is gone when the next test starts.
    ~IntakeFixture()
    {
        reg::Registry::setCurrent(nullptr);
        NativeBridge::setChannel(nullptr);
    }
    std::optional<InviteLink> pending() { return registry.read(pendingInviteProvider); }
    void settle() { clock->runDue(); }
};

// Names the same server as FakeApp does by default, so its approval carries no otherServer.
const QString kApprove = QStringLiteral("ombla://link?server=https://home.example&code=123456");

// Of the three arguments, only the one with the scheme counts, even in capitals. The code itself
// is put in upper case: abcd-efgh is stored as ABCD-EFGH.
TEST(LinkIntake, StartArgumentsNeedTheSchemeAndKeepTheirCase)
{
    IntakeFixture f;
    const QString invite =
        QStringLiteral("OMBLA://JOIN?code=abcd-efgh&server=https://home.example");
    run(startInviteLinks(f.registry,
                         {QStringLiteral("--tv"), invite, QStringLiteral("ABCD-EFGH-not-a-link")}));
    ASSERT_TRUE(f.pending().has_value());
    EXPECT_EQ(f.pending()->code, QStringLiteral("ABCD-EFGH"));
    EXPECT_EQ(f.pending()->server, QStringLiteral("https://home.example"));
    // A bare code among the arguments is not a link: only the link above counted.
    f.registry.holder(pendingInviteProvider).clear();
    run(startInviteLinks(f.registry, {QStringLiteral("WXYZ-2345")}));
    EXPECT_FALSE(f.pending().has_value());
}

// Both sources are used in one start: the argument is a device link, the host supplies a bare
// invite code. The pending invite must come from the host, and the device link must not replace
// it.
TEST(LinkIntake, DeviceLinksGoToTheHandlerAndNeverBecomeInvites)
{
    IntakeFixture f;
    f.channel->initial = {QStringLiteral("WXYZ-2345")}; // the host's links skip the prefix test
    run(startInviteLinks(f.registry, {kApprove}));
    f.settle();
    ASSERT_EQ(f.app.approvals.size(), 1u);
    EXPECT_EQ(f.app.approvals[0].code, QStringLiteral("123456"));
    ASSERT_TRUE(f.pending().has_value());
    EXPECT_EQ(f.pending()->code, QStringLiteral("WXYZ-2345"));
}

TEST(LinkIntake, ALinkHandedOverLaterIsRoutedOnce)
{
    IntakeFixture f;
    run(startInviteLinks(f.registry, {}));
    // The callback has to be registered even when the app started without a link, or later ones
    // would have nowhere to go.
    ASSERT_TRUE(f.channel->handler);
    f.channel->handler({"open", Value(kApprove.toStdString())});
    f.channel->handler({"open", Value("ombla://join?code=WXYZ-2345")});
    // The byte 0xFF cannot occur in UTF-8. Whatever becomes of this text, the pending code must
    // still be plain WXYZ-2345.
    f.channel->handler({"open", Value(std::string("ombla://join?code=WXYZ-2345\xFF"))});
    f.settle();
    EXPECT_EQ(f.app.approvals.size(), 1u);
    EXPECT_EQ(f.pending()->code, QStringLiteral("WXYZ-2345"));

    // The Linux hand-over: the same routing, the same size limit.
    f.registry.holder(pendingInviteProvider).clear();
    // The front part has 30 characters, which makes 4100 with the filler. It is dropped for its
    // length although the invite in it is well formed.
    openHandedLink(f.registry,
                   QStringLiteral("ombla://join?code=ABCD-EFGH&x=") + QString(4070, u'a'));
    EXPECT_FALSE(f.pending().has_value());
    // An empty text is ignored and does not keep the next link from being taken.
    openHandedLink(f.registry, QString());
    openHandedLink(f.registry, QStringLiteral("ombla://join?code=ABCD-EFGH"));
    EXPECT_EQ(f.pending()->code, QStringLiteral("ABCD-EFGH"));
}

// The link is accepted at once, but its effect waits for a sign-in. Time is counted from the
// hand-over: the interface is up at 3000 ms, nothing is shown by 9000, and the notice is there at
// 10000.
TEST(DeviceLinkDispatch, NobodySignedInGetsTheNoticeOnceTheInterfaceIsUp)
{
    IntakeFixture f;
    f.app.up = false;
    f.app.signedIn = false;
    EXPECT_TRUE(handleDeviceLink(f.registry, kApprove));
    f.clock->advance(3000);
    f.app.up = true; // the interface comes up after a while; still nobody signed in
    f.clock->advance(6000);
    EXPECT_TRUE(f.app.snacks.empty());
    f.clock->advance(1000);
    EXPECT_EQ(f.app.snacks, std::vector<QString>{deviceLinks::kSignInFirst});
    EXPECT_TRUE(f.app.approvals.empty());
    // Another minute shows that the wait has ended: the notice does not come again.
    f.clock->advance(60000);
    EXPECT_EQ(f.app.snacks.size(), 1u);
}

// The return value says that the text was a device link, not that anything was shown, so it is
// true here too.
TEST(DeviceLinkDispatch, WithoutAnInterfaceTheLinkIsDroppedSilently)
{
    IntakeFixture f;
    f.app.up = false;
    EXPECT_TRUE(handleDeviceLink(f.registry, kApprove));
    f.clock->advance(60000);
    EXPECT_TRUE(f.app.snacks.empty());
    EXPECT_TRUE(f.app.approvals.empty());
}

// The wait ends early: signed in at 1000 ms, the dialog is open by 1200, well before the notice
// would be due.
TEST(DeviceLinkDispatch, ASignInDuringTheWaitOpensTheDialog)
{
    IntakeFixture f;
    f.app.signedIn = false;
    EXPECT_TRUE(handleDeviceLink(f.registry, kApprove + QStringLiteral("&name=Kitchen")));
    f.clock->advance(1000);
    f.app.signedIn = true;
    f.clock->advance(200);
    ASSERT_EQ(f.app.approvals.size(), 1u);
    EXPECT_EQ(f.app.approvals[0].deviceName, QStringLiteral("Kitchen"));
    EXPECT_EQ(f.app.approvals[0].otherServer, std::nullopt);
}

// Each block has its own fixture, whose destructor resets the globals before the next one sets
// them.
TEST(DeviceLinkDispatch, EachKindOpensWhatItNeeds)
{
    {
        IntakeFixture f;
        // Another spelling of home.example: the default port and the capitals must not make
        // kApprove look like a link for another server.
        f.app.server = QStringLiteral("https://HOME.example:443/");
        handleDeviceLink(f.registry,
                         QStringLiteral("ombla://link?server=https://cabin.example&code=654321"));
        handleDeviceLink(f.registry, kApprove);
        f.settle();
        ASSERT_EQ(f.app.approvals.size(), 2u);
        EXPECT_EQ(f.app.approvals[0].otherServer, QStringLiteral("https://cabin.example"));
        EXPECT_EQ(f.app.approvals[1].otherServer, std::nullopt);
    }
    {
        IntakeFixture f;
        const QString rid(32, u'c');
        handleDeviceLink(f.registry, QStringLiteral("ombla://link?tv=10.1.2.3:8095&rid=") + rid +
                                         QStringLiteral("&name=Den"));
        f.settle();
        ASSERT_EQ(f.app.approvals.size(), 1u);
        // The extra parentheses are needed: braces do not protect a comma inside a macro argument.
        EXPECT_EQ(f.app.approvals[0].rendezvous,
                  (LinkRendezvous{QStringLiteral("10.1.2.3:8095"), rid}));
        EXPECT_EQ(f.app.approvals[0].deviceName, QStringLiteral("Den"));
        // No code yet, since the TV gives it during the rendezvous.
        EXPECT_EQ(f.app.approvals[0].code, std::nullopt);
    }
    {
        IntakeFixture f;
        // The link names cabin.example while the app uses home.example. Pairing is tried all the
        // same; the difference only matters for the sentence after a failure.
        handleDeviceLink(f.registry,
                         QStringLiteral("ombla://remote?server=https://cabin.example&code=TV42"));
        f.settle();
        EXPECT_EQ(f.app.pairCodes, std::vector<QString>{QStringLiteral("TV42")});
        EXPECT_EQ(f.app.paired, std::vector<qint64>{9});
        EXPECT_TRUE(f.app.snacks.empty());
    }
}

// The same 404 gives two sentences, chosen by whether the link's server is the current one. The
// other server is named by host alone, without its port 8443.
TEST(DeviceLinkDispatch, AFailedPairingNamesTheOtherServer)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("https://home.example"), deviceLinks::kPairFailed},
        {QStringLiteral("https://cabin.example:8443"),
         QStringLiteral("That TV uses another Ombla server (cabin.example).")},
    };
    for (const auto& [server, sentence] : cases) {
        IntakeFixture f;
        f.app.pairFailure = apiError(404, "not_found");
        handleDeviceLink(f.registry, QStringLiteral("ombla://remote?code=TV42&server=") + server);
        f.settle();
        EXPECT_EQ(f.app.snacks, std::vector<QString>{sentence});
        EXPECT_TRUE(f.app.paired.empty());
    }
}

// The second text has the right kind but no server, so it does not parse as a device link and is
// turned down like the invite.
TEST(DeviceLinkDispatch, OtherTextsAreNotDeviceLinks)
{
    IntakeFixture f;
    EXPECT_FALSE(handleDeviceLink(f.registry, QStringLiteral("ombla://join?code=ABCD-EFGH")));
    EXPECT_FALSE(handleDeviceLink(f.registry, QStringLiteral("ombla://link?code=123456")));
    // Goes well past the ten seconds a waiting link may take, so a late dialog or notice would
    // show up.
    f.clock->advance(20000);
    EXPECT_TRUE(f.app.approvals.empty());
    EXPECT_TRUE(f.app.snacks.empty());
}

} // namespace
} // namespace ombla::test
