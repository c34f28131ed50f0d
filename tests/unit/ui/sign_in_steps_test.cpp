// The sign-in page's sign-in and join steps and the opening of invites, on
// the virtual clock with scripted seams: every sentence and where each
// action leads.
#include "sign_in_steps_world.h"

using namespace ombla;
using namespace ombla::signin_test;

namespace {

// signIn() has two gates before the login call: a user name that is empty once trimmed, or an
// empty password, gives the page's own sentence and sends nothing. After that the server's refusal
// text is shown as it came, and a failure of another kind becomes kWrong.
TEST(SignInSteps, SignInChecksSendsAndShowsWhatCameBack)
{
    struct Case
    {
        const char* name;
        QString username, password;
        std::optional<QString> says;
        bool throws;
        std::optional<QString> error; // none: signed in
        QString sent;                 // the login call, empty when none
    };
    // Trimming is only for the check. The user name " ada " with the password " " passes it, and
    // both go out with their blanks, as the expected "login| ada | " shows.
    const Case cases[] = {
        {"empty user name",
         QStringLiteral("  "),
         QStringLiteral("pw"),
         {},
         false,
         QStringLiteral("Enter your username and password."),
         ""},
        {"empty password",
         QStringLiteral("ada"),
         QString(),
         {},
         false,
         QStringLiteral("Enter your username and password."),
         ""},
        {"a blank password is sent as typed",
         QStringLiteral(" ada "),
         QStringLiteral(" "),
         {},
         false,
         std::nullopt,
         "login| ada | "},
        {"refused", QStringLiteral("ada"), QStringLiteral("pw"), QStringLiteral("Nope."), false,
         QStringLiteral("Nope."), "login|ada|pw"},
        {"a failure that is not the server's",
         QStringLiteral("ada"),
         QStringLiteral("pw"),
         {},
         true,
         kWrong,
         "login|ada|pw"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        auto p = signedOutAt(w);
        w.loginSays = c.says;
        if (c.throws)
            w.loginError = std::make_exception_ptr(std::runtime_error("disk on fire"));
        p->setUsername(c.username);
        p->setPassword(c.password);
        p->signIn();
        w.settle();
        EXPECT_FALSE(p->busy());
        EXPECT_EQ(p->signInError(), c.error ? QVariant(*c.error) : QVariant());
        EXPECT_EQ(w.calls.empty() ? QString() : w.calls.back(), c.sent);
        // Only a sign-in that worked puts the server in the recent list.
        EXPECT_EQ(w.prefs.recentServers.size(), c.error ? 0 : 1);
        // Every field stays as typed.
        EXPECT_EQ(p->username(), c.username);
        EXPECT_EQ(p->password(), c.password);
    }
}

// Walks one page through its life on the sign-in step: placeholder facts, a real probe, a login in
// flight, then the links. The order matters, since each stage starts from the state the last one
// left.
TEST(SignInSteps, SignInStepBannerLinksAndBusy)
{
    World w;
    w.prefs.recentServers = {{QStringLiteral("http://den:1"), QStringLiteral("Den"), {}}};
    w.notice = QStringLiteral("Please sign in again.");
    w.prefs.serverUrl = QStringLiteral("http://den:1");
    w.servers[w.prefs.serverUrl] = Probe{std::nullopt, QStringLiteral("Den"), "email", true};
    auto p = w.page();
    // The placeholder facts of a recent server never offer access requests.
    EXPECT_TRUE(p->hasInfo());
    EXPECT_FALSE(p->takesAccessRequests());
    EXPECT_EQ(p->signInError(), QVariant(QStringLiteral("Please sign in again.")));
    p->refreshInfo();
    w.settle();
    EXPECT_TRUE(p->takesAccessRequests());

    // Enter while a sign-in runs starts nothing, and the links do nothing.
    p->setUsername(QStringLiteral(" ada "));
    p->setPassword(QStringLiteral("pw"));
    // Set after the refresh has settled and before signIn(), because the seam reads delayMs when
    // it is called. With 1000 ms to wait, 10 ms of clock leaves the login pending.
    w.delayMs = 1000;
    p->signIn();
    w.clock->advance(10);
    EXPECT_TRUE(p->busy());
    p->signIn();
    p->toForgot();
    p->toRequest();
    p->pasteInvite();
    EXPECT_EQ(p->stepName(), QStringLiteral("signIn"));
    w.settle();
    EXPECT_EQ(w.count(QStringLiteral("login")), 1);

    // The links carry the trimmed user name along.
    p->toForgot();
    EXPECT_EQ(p->stepName(), QStringLiteral("forgot"));
    EXPECT_EQ(p->who(), QStringLiteral("ada"));
    p->back();
    p->toRequest();
    EXPECT_EQ(p->stepName(), QStringLiteral("request"));
    EXPECT_EQ(p->requestUsername(), QStringLiteral("ada"));
}

TEST(SignInSteps, PasswordsShowTogetherAndHideAgainOnEveryStepChange)
{
    World w;
    auto p = signedOutAt(w);
    EXPECT_EQ(p->passwordToggleTip(), QStringLiteral("Show password"));
    p->togglePassword();
    EXPECT_TRUE(p->showPassword());
    EXPECT_EQ(p->passwordToggleTip(), QStringLiteral("Hide password"));
    // showPassword() is one flag for the whole page, so without a reset on the step change the
    // join step would open with its password readable.
    p->go(int(LoginStep::join));
    EXPECT_FALSE(p->showPassword());
}

// join() reports the arrival through joinedWithInvite before it calls the server, and takes it
// back with joinFailed when the join is refused. The whole log is compared, so the order of these
// calls is part of the rule.
TEST(SignInSteps, JoinChecksMarksTheArrivalAndUndoesIt)
{
    struct Case
    {
        const char* name;
        QString code, username, password;
        std::optional<QString> says;
        std::optional<QString> error;
        // Each entry is a seam's name and its arguments joined with bars. The "-" is an unnamed
        // inviter, as no invite was opened, and Den is the server's name from its facts. In the
        // join entry the password comes before the user name.
        std::vector<QString> calls;
    };
    const std::vector<QString> none;
    const Case cases[] = {
        {"no code",
         QStringLiteral(" "),
         QStringLiteral("nia"),
         QStringLiteral("12345678"),
         {},
         QStringLiteral("Enter the invite code you were sent."),
         none},
        {"no user name",
         QStringLiteral("ABCD-EFGH"),
         QStringLiteral(" "),
         QStringLiteral("12345678"),
         {},
         QStringLiteral("Choose a username and a password (at least 8 characters)."),
         none},
        {"seven characters",
         QStringLiteral("ABCD-EFGH"),
         QStringLiteral("nia"),
         QStringLiteral("1234567"),
         {},
         QStringLiteral("Choose a username and a password (at least 8 characters)."),
         none},
        {"eight characters join",
         QStringLiteral("ABCD-EFGH"),
         QStringLiteral("nia"),
         QStringLiteral("12345678"),
         {},
         {},
         {"joinedWithInvite|-|Den", "join|ABCD-EFGH|Nia|12345678|nia"}},
        {"a refused join is undone",
         QStringLiteral("ABCD-EFGH"),
         QStringLiteral("nia"),
         QStringLiteral("12345678"),
         QStringLiteral("That username is taken."),
         QStringLiteral("That username is taken."),
         {"joinedWithInvite|-|Den", "join|ABCD-EFGH|Nia|12345678|nia", "joinFailed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        auto p = signedOutAt(w);
        w.calls.clear();
        w.joinSays = c.says;
        p->go(int(LoginStep::join));
        p->setCode(c.code);
        // The name goes in before the user name because it suggests one, here "nia". The case's
        // own value has to come last to replace it, or the blank user name would be tested with a
        // suggestion in the field.
        p->setName(QStringLiteral("Nia"));
        p->setUsername(c.username);
        p->setPassword(c.password);
        p->join();
        w.settle();
        EXPECT_FALSE(p->busy());
        EXPECT_EQ(p->error(), c.error ? QVariant(*c.error) : QVariant());
        EXPECT_EQ(w.calls, c.calls);
        EXPECT_EQ(w.prefs.recentServers.size(), !c.error ? 1 : 0);
    }
}

// Closing the page must not strand the arrival that join() has already reported. The undo
// therefore has to run from the pending join itself, through seams that still work once the page
// is gone; here they point at w, which outlives it.
TEST(SignInSteps, AJoinFailingAfterThePageIsGoneIsStillUndone)
{
    World w;
    auto p = signedOutAt(w);
    w.delayMs = 1000;
    w.joinSays = QStringLiteral("That invite code was already used.");
    p->setCode(QStringLiteral("ABCD-EFGH"));
    p->setUsername(QStringLiteral("nia"));
    p->setPassword(QStringLiteral("12345678"));
    p->join();
    w.clock->advance(10);
    // The join is 10 ms into its 1000 ms wait, so the page goes away before the refusal arrives.
    p.reset();
    w.settle();
    EXPECT_EQ(w.count(QStringLiteral("joinFailed")), 1);
}

// The suggestion is the name in lower case with a run of spaces turned into one dot, so "Ada
// Lovelace" gives ada.lovelace. It follows the name while the field holds a suggestion, stops once
// a user name is typed, and starts again when the field is emptied.
TEST(SignInSteps, NameSuggestsAUserNameUntilOneIsTypedByHand)
{
    World w;
    auto p = signedOutAt(w);
    p->setName(QStringLiteral("Ada  Lovelace"));
    EXPECT_EQ(p->username(), QStringLiteral("ada.lovelace"));
    p->setName(QStringLiteral("Ada King"));
    EXPECT_EQ(p->username(), QStringLiteral("ada.king"));
    p->setUsername(QStringLiteral("countess"));
    p->setName(QStringLiteral("Ada K."));
    EXPECT_EQ(p->username(), QStringLiteral("countess"));
    p->setUsername(QString());
    p->setName(QStringLiteral("Ada"));
    EXPECT_EQ(p->username(), QStringLiteral("ada"));
}

// Covers an invite that was already waiting when the page was made. If it names a server, that
// server is probed, and success saves it and opens the join step. A bare code goes to the chosen
// server, or stays on the server step until an address is entered.
TEST(SignInSteps, OpeningAnInvite)
{
    const QString den = QStringLiteral("http://den:1");
    const QString far = QStringLiteral("https://far.example");
    // noHost and noExpiry each leave out one value of both, so a change in the outcome can be
    // traced to that value: no host drops "with Mara" from the title, and no expiry adds the
    // warning in used.
    InvitePreview both{QStringLiteral("Mara"), QStringLiteral("Far Home"),
                       QDateTime::fromSecsSinceEpoch(2'000'000'000, Qt::UTC)};
    InvitePreview noHost{std::nullopt, QStringLiteral("Far Home"), both.expiresAt};
    InvitePreview noExpiry{QStringLiteral("Mara"), QStringLiteral("Far Home"), std::nullopt};
    const QString used = QStringLiteral(
        "This invite may have been used or ended. If joining doesn't work, ask for a new one.");
    struct Case
    {
        const char* name;
        bool fresh;   // no server chosen yet
        LoginStep at; // the step when the invite arrives
        std::optional<QString> server;
        // What the invite's server replies. Probe{} succeeds under the name Den, Probe{0} fails
        // without a status and reads as unreachable, and Probe{200} fails with a status and reads
        // as the wrong kind of server.
        std::optional<Probe> answers;
        std::optional<InvitePreview> preview;
        QString step;
        QVariant note, error;
        QString title;
        QString savedServer;
    };
    // Titles take the server's name from the preview if there is one, else from its facts: with
    // both it is Far Home although the probe said Den, and without a preview it is Den. After a
    // failed probe the page is on the server step and the saved address is still the default, so a
    // bad invite does not replace it.
    const Case cases[] = {
        {"a bare code on the server step asks for the address",
         true,
         LoginStep::server,
         {},
         {},
         {},
         "server",
         QStringLiteral("Got your code. Now enter the address of the server it is for."),
         {},
         "Join with an invite",
         QString::fromLatin1(kDefaultServerUrl)},
        {"a bare code on the sign-in step joins the chosen server",
         false,
         LoginStep::signIn,
         {},
         {},
         {},
         "join",
         {},
         {},
         "Join Den",
         den},
        {"inviter and server named",
         true,
         LoginStep::server,
         far,
         Probe{},
         both,
         "join",
         {},
         {},
         "Join Far Home with Mara",
         far},
        {"no inviter",
         true,
         LoginStep::server,
         far,
         Probe{},
         noHost,
         "join",
         {},
         {},
         "Join Far Home",
         far},
        {"no expiry: maybe used",
         true,
         LoginStep::server,
         far,
         Probe{},
         noExpiry,
         "join",
         used,
         {},
         "Join Far Home with Mara",
         far},
        {"no preview at all",
         true,
         LoginStep::server,
         far,
         Probe{},
         {},
         "join",
         {},
         {},
         "Join Den",
         far},
        {"the invite's server is silent",
         true,
         LoginStep::signIn,
         far,
         Probe{0},
         {},
         "server",
         {},
         QStringLiteral("Can't reach the server in this invite (far.example) right now. Check "
                        "your internet, or ask whoever sent it."),
         "Join with an invite",
         QString::fromLatin1(kDefaultServerUrl)},
        {"the invite's server is not ours",
         true,
         LoginStep::signIn,
         far,
         Probe{200},
         {},
         "server",
         {},
         QStringLiteral("The invite's server doesn't look like a Ombla server."),
         "Join with an invite",
         QString::fromLatin1(kDefaultServerUrl)},
        {"the chosen server itself",
         false,
         LoginStep::forgot,
         den,
         Probe{},
         both,
         "join",
         {},
         {},
         "Join Far Home with Mara",
         den},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        // Saved before page() is called, because the page picks its start step from the prefs.
        if (!c.fresh)
            w.prefs.serverUrl = den;
        w.servers[den] = Probe{};
        if (c.answers && c.server)
            w.servers[*c.server] = *c.answers;
        w.preview = c.preview;
        w.waiting = InviteLink{c.server, QStringLiteral("ABCD-EFGH")};
        auto p = w.page();
        // A chosen server also needs its facts, since "Join Den" takes the name from them.
        if (!c.fresh) {
            p->refreshInfo();
            w.settle();
        }
        p->go(int(c.at));
        p->openWaitingInvite();
        w.settle();
        // The invite is taken out of the app's keeping exactly once, also when its server fails,
        // so it is not opened again later.
        EXPECT_EQ(w.count(QStringLiteral("clear")), 1);
        EXPECT_FALSE(p->busy());
        EXPECT_FALSE(p->checking());
        EXPECT_FALSE(p->inviteQuestion().isValid());
        EXPECT_EQ(p->stepName(), c.step);
        EXPECT_EQ(p->note(), c.note);
        EXPECT_EQ(p->error(), c.error);
        // The code and where it came from stay, also after a failed invite.
        EXPECT_EQ(p->code(), QStringLiteral("ABCD-EFGH"));
        EXPECT_TRUE(p->fromInvite());
        EXPECT_EQ(p->joinTitle(), c.title);
        EXPECT_EQ(w.prefs.serverUrl, c.savedServer);
        if (c.server && !c.error.isValid()) {
            EXPECT_TRUE(p->connected());
        }
    }
}

// An invite arriving while the page is open comes through the callback the page gave to
// watchInvites. When it names another server than the chosen one, the page holds it and asks. Yes
// probes and saves that server and opens the join step; no leaves server and step alone.
TEST(SignInSteps, AnInviteForAnotherServerAsksBeforeSwitching)
{
    const QString far = QStringLiteral("https://far.example:8443");
    for (bool use : {true, false}) {
        SCOPED_TRACE(use ? "use that server" : "keep the chosen one");
        World w;
        auto p = signedOutAt(w);
        w.servers[far] = Probe{std::nullopt, QStringLiteral("Far Home")};
        p->go(int(LoginStep::forgot));
        w.invites(InviteLink{far, QStringLiteral("ABCD-EFGH")});
        w.settle();
        // Nothing switched yet: the question waits on the step the user is on.
        EXPECT_EQ(
            p->inviteQuestion(),
            QVariant(QStringLiteral("This invite is for far.example:8443. Use that server?")));
        EXPECT_EQ(p->stepName(), QStringLiteral("forgot"));
        EXPECT_EQ(w.prefs.serverUrl, QStringLiteral("http://den:1"));
        // The code must not go to the other server before the user agrees.
        EXPECT_EQ(w.count(QStringLiteral("preview")), 0);
        // Cleared as soon as the question is up: from here on the page holds the invite, not the
        // app.
        EXPECT_EQ(w.count(QStringLiteral("clear")), 1);
        p->answerInviteQuestion(use);
        w.settle();
        EXPECT_FALSE(p->inviteQuestion().isValid());
        EXPECT_EQ(p->stepName(), use ? QStringLiteral("join") : QStringLiteral("forgot"));
        EXPECT_EQ(w.prefs.serverUrl, use ? far : QStringLiteral("http://den:1"));
        EXPECT_EQ(p->fromInvite(), use);
        EXPECT_EQ(p->serverName(), use ? QStringLiteral("Far Home") : QStringLiteral("Den"));
    }
}

TEST(SignInSteps, PastingAnInvite)
{
    const QString noInvite = QStringLiteral("There's no invite on your clipboard. Copy the link or "
                                            "code you were sent, then try again.");
    World w;
    auto p = w.page();
    ASSERT_EQ(p->stepName(), QStringLiteral("server"));
    // An empty clipboard and text without a valid code share one sentence, and neither marks the
    // page as coming from an invite.
    for (const auto& text :
         {std::optional<QString>(),
          std::optional<QString>(QStringLiteral("https://far.example/join/nope"))}) {
        w.clipboard = text;
        p->pasteInvite();
        EXPECT_EQ(p->error(), QVariant(noInvite));
        EXPECT_FALSE(p->fromInvite());
    }
    // A bare code keeps the server step; the next successful probe opens the join step.
    w.clipboard = QStringLiteral("abcd efgh");
    p->pasteInvite();
    EXPECT_EQ(p->stepName(), QStringLiteral("server"));
    EXPECT_EQ(p->note(), QVariant(QStringLiteral(
                             "Got your code. Now enter the address of the server it is for.")));
    w.servers[QStringLiteral("http://den:1")] = Probe{};
    p->connectServer(QStringLiteral("http://den:1"));
    w.settle();
    EXPECT_EQ(p->stepName(), QStringLiteral("join"));
    // The pasted "abcd efgh" was put in upper case and its space became a hyphen.
    EXPECT_EQ(p->code(), QStringLiteral("ABCD-EFGH"));
    EXPECT_EQ(p->joinText(), QStringLiteral("Pick a name and a password. That's all."));
    // Going back keeps the invite: the server step leads to the join step again.
    p->back();
    // back() leads from join to signIn and changeServer() from there to the server step, so the
    // invite has to survive two step changes.
    p->changeServer();
    p->connectServer(QStringLiteral("http://den:1"));
    w.settle();
    EXPECT_EQ(p->stepName(), QStringLiteral("join"));
}

} // namespace
