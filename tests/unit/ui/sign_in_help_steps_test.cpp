// The sign-in page's help steps (asking for access, resetting a password)
// on the virtual clock with scripted seams: every sentence and where each
// action leads.
#include "sign_in_steps_world.h"

using namespace ombla;
using namespace ombla::signin_test;

namespace {

// Checks the wording and the moves of the sign-in page's help steps. Apart from the first test,
// which calls helpError directly, each test builds a World, takes a page from it, fills in fields
// and starts an action. World holds the scripted outcomes (helpError, resetAnswer, loginSays) and
// records each request as text, its name and values joined by "|". Requests finish only when
// settle() has run, so it comes before the checks on their outcome; the page's own field checks
// show their error without it.
TEST(SignInHelpSteps, HelpErrorSentences)
{
    const QString fallback = QStringLiteral("That didn't go through. Please try again.");
    // The wait is rounded up to whole minutes: 61 seconds reads as 2 minutes, 60 as 1, and no
    // given time as 15. A server's own message is shown below status 500, so 499 keeps its words
    // while 500 and 503 get the fallback, which keeps a stack trace off the page. A 400 without a
    // message also gets the fallback. The "network" code has its own sentence, whatever the
    // message says.
    const std::pair<ApiException, QString> cases[] = {
        {err(std::nullopt, "network", "Can't reach the Ombla server."),
         QStringLiteral("Can't reach the server. Check your connection and try again.")},
        {err(429, "too_many_attempts", "Slow down.", 61),
         QStringLiteral("Too many tries. Please wait 2 minutes.")},
        {err(429, "too_many_attempts", "Slow down.", 60),
         QStringLiteral("Too many tries. Please wait 1 minute.")},
        {err(429, "too_many_attempts", "Slow down."),
         QStringLiteral("Too many tries. Please wait 15 minutes.")},
        {err(400, "bad_request", "No such user."), QStringLiteral("No such user.")},
        {err(499, "x", "Almost five hundred."), QStringLiteral("Almost five hundred.")},
        {err(400, "bad_request"), fallback},
        {err(500, "http_500", "Traceback (most recent call last)"), fallback},
        {err(503, "unavailable", "Down for repairs."), fallback},
    };
    for (const auto& [e, want] : cases) {
        SCOPED_TRACE(e.toString().toStdString());
        EXPECT_EQ(SignInPage::helpError(e, fallback), want);
    }
}

TEST(SignInHelpSteps, ForgotFollowsTheResetMode)
{
    struct Case
    {
        const char* name;
        // With no value the page is opened without any probe result, and it must then behave as in
        // "admin" mode, offering no emailed code.
        std::optional<QString> mode; // none: no server facts
        QString label, button, next;
    };
    const Case cases[] = {
        {"email", QStringLiteral("email"), "Username or email", "Send code", "reset"},
        {"admin", QStringLiteral("admin"), "Username", "Tell my admin", "resetAsked"},
        {"no facts", std::nullopt, "Username", "Tell my admin", "resetAsked"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        auto p =
            c.mode ? signedOutAt(w, Probe{std::nullopt, QStringLiteral("Den"), *c.mode}) : w.page();
        p->go(int(LoginStep::forgot));
        EXPECT_EQ(p->forgotLabel(), c.label);
        EXPECT_EQ(p->forgotButton(), c.button);
        p->setWho(QStringLiteral("  ada@example.com "));
        p->forgot();
        w.settle();
        // The blanks typed around the name are gone by the time the request is made.
        EXPECT_EQ(w.calls.back(), QStringLiteral("forgot|ada@example.com"));
        EXPECT_EQ(p->stepName(), c.next);
    }
    World w;
    auto p = signedOutAt(w, Probe{std::nullopt, QStringLiteral("Den"), "email"});
    EXPECT_EQ(p->forgotText(), QStringLiteral("Enter your username or email and we'll send you a "
                                              "code to choose a new one."));
    // The sentence quotes the name without its surrounding blanks, as it is sent.
    p->setWho(QStringLiteral(" ada "));
    EXPECT_EQ(p->resetText(),
              QStringLiteral("If \"ada\" has an email address here, a code is on its way. It "
                             "works once, for 30 minutes. No email on the account? Your admin "
                             "has been told instead."));
}

// A failed help request leaves the user on the same step with the typed values intact, so they can
// correct one field and try again.
TEST(SignInHelpSteps, HelpRequestsFailInPlace)
{
    struct Case
    {
        const char* name;
        LoginStep step;
        // An exception_ptr lets one table hold ApiExceptions and other exception types; those
        // others must end in the general kWrong text instead of a sentence about the server.
        std::exception_ptr error;
        QString shown;
    };
    // make_exception_ptr keeps the static type of its argument, so taking an ApiException by value
    // here means the page can catch it as one.
    const auto e = [](ApiException x) { return std::make_exception_ptr(x); };
    const Case cases[] = {
        {"forgot, refused", LoginStep::forgot, e(err(400, "x", "No such user.")), "No such user."},
        {"forgot, server broke", LoginStep::forgot, e(err(500, "x", "boom")),
         "That didn't go through. Please try again."},
        {"forgot, not the server's", LoginStep::forgot,
         std::make_exception_ptr(std::runtime_error("x")), kWrong},
        {"reset, bad code", LoginStep::reset, e(err(400, "invalid_code")),
         "That code didn't work. Please try again."},
        {"reset, too many", LoginStep::reset, e(err(429, "too_many_attempts", "", 61)),
         "Too many tries. Please wait 2 minutes."},
        {"reset, not the server's", LoginStep::reset,
         std::make_exception_ptr(std::runtime_error("x")), kWrong},
        {"request, offline", LoginStep::request, e(err(std::nullopt, "network")),
         "Can't reach the server. Check your connection and try again."},
        {"request, server broke", LoginStep::request, e(err(502, "x", "Bad gateway")),
         "Your request didn't go through. Please try again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        auto p = signedOutAt(w, Probe{std::nullopt, QStringLiteral("Den"), "email"});
        w.helpError = c.error;
        p->go(int(c.step));
        // The fields of all three steps are filled with acceptable values, whichever step the case
        // uses. Otherwise the page's own checks would stop the action before the scripted error
        // could occur.
        p->setWho(QStringLiteral("ada"));
        p->setResetCode(QStringLiteral("ABCD-EFGH"));
        p->setNewPassword(QStringLiteral("brand new pw"));
        p->setRequestName(QStringLiteral("Ada"));
        p->setRequestUsername(QStringLiteral("ada"));
        p->setRequestPassword(QStringLiteral("brand new pw"));
        if (c.step == LoginStep::forgot)
            p->forgot();
        else if (c.step == LoginStep::reset)
            p->reset();
        else
            p->request();
        w.settle();
        // The busy state must end on failure too, or the step could not be tried again.
        EXPECT_FALSE(p->busy());
        EXPECT_EQ(p->loginStep(), c.step);
        EXPECT_EQ(p->error(), QVariant(c.shown));
        // A failed reset must not go on to the automatic sign-in.
        EXPECT_EQ(w.count(QStringLiteral("login")), 0);
        EXPECT_EQ(p->resetCode(), QStringLiteral("ABCD-EFGH"));
        EXPECT_EQ(p->requestPassword(), QStringLiteral("brand new pw"));
    }
}

// A successful reset signs in at once with the new password. The user name comes from the server's
// answer if it is text there, otherwise from what was typed, trimmed. If that sign-in is refused,
// the password has still been changed, so the page moves to the sign-in step with a note saying
// so, not an error.
TEST(SignInHelpSteps, ResetThenSignIn)
{
    const QString changed = QStringLiteral("Your password was changed. Sign in with the new one.");
    struct Case
    {
        const char* name;
        Json answer;
        // Without a value the scripted sign-in succeeds; with one it is refused with these words.
        std::optional<QString> loginSays;
        QString signedInAs;
        // After a successful sign-in the step is still "reset", as nothing moves the page to
        // another step; only a refusal leads to "signIn".
        QString step;
        QVariant note;
    };
    const Case cases[] = {
        {"the answer names the user", {{"username", "ada"}}, {}, "ada", "reset", {}},
        {"no user name: the typed one", Json::object(), {}, "ada@example.com", "reset", {}},
        {"a user name that is no text", {{"username", 7}}, {}, "ada@example.com", "reset", {}},
        {"the sign-in is refused", Json::object(), QStringLiteral("That isn't right."),
         "ada@example.com", "signIn", changed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        auto p = signedOutAt(w, Probe{std::nullopt, QStringLiteral("Den"), "email"});
        w.resetAnswer = c.answer;
        w.loginSays = c.loginSays;
        p->setWho(QStringLiteral(" ada@example.com "));
        // An old password typed earlier must play no part: the sign-in uses the new one, and a
        // refusal leaves the field empty.
        p->setPassword(QStringLiteral("old"));
        p->forgot();
        w.settle();
        ASSERT_EQ(p->stepName(), QStringLiteral("reset"));
        p->setResetCode(QStringLiteral(" abcd-efgh "));
        // The leading blank is part of the password and has to reach both the reset and the
        // sign-in unchanged, while the user name is trimmed.
        p->setNewPassword(QStringLiteral(" new pw 1"));
        p->reset();
        w.settle();
        EXPECT_FALSE(p->busy());
        // Looking at the last two calls also checks their order: the reset comes directly before
        // the sign-in.
        EXPECT_EQ(w.calls[w.calls.size() - 2], QStringLiteral("reset| new pw 1| abcd-efgh "));
        EXPECT_EQ(w.calls.back(),
                  QStringLiteral("login|") + c.signedInAs + QStringLiteral("| new pw 1"));
        EXPECT_EQ(p->stepName(), c.step);
        EXPECT_EQ(p->note(), c.note);
        EXPECT_FALSE(p->error().isValid()); // the sign-in's own words are not shown
        // The server is remembered only once a sign-in has worked.
        EXPECT_EQ(w.prefs.recentServers.size(), c.loginSays ? 0 : 1);
        if (c.loginSays) {
            EXPECT_EQ(p->username(), c.signedInAs);
            EXPECT_EQ(p->password(), QString());
        }
    }
}

// The code is checked before the password, and neither failed check sends a request.
TEST(SignInHelpSteps, ResetStepChecksAndAsksAgain)
{
    World w;
    auto p = signedOutAt(w, Probe{std::nullopt, QStringLiteral("Den"), "email"});
    p->setWho(QStringLiteral("ada"));
    p->go(int(LoginStep::reset));
    // Eight characters is the shortest password accepted, so the missing code is the only thing
    // wrong here. The seven characters further down fail on length.
    p->setNewPassword(QStringLiteral("12345678"));
    p->reset();
    EXPECT_EQ(p->error(), QVariant(QStringLiteral("Enter the code from the email.")));
    p->setResetCode(QStringLiteral("ABCD-EFGH"));
    p->setNewPassword(QStringLiteral("1234567"));
    p->reset();
    EXPECT_EQ(p->error(), QVariant(QStringLiteral("Choose a password of at least 8 characters.")));
    EXPECT_EQ(w.count(QStringLiteral("reset")), 0);
    // "Send a new code": the same user name again, a fresh step, the code kept.
    p->forgot();
    w.settle();
    // The page still holds the name typed before the reset step, so a new code can be requested
    // without entering it again.
    EXPECT_EQ(w.calls.back(), QStringLiteral("forgot|ada"));
    EXPECT_EQ(p->stepName(), QStringLiteral("reset"));
    EXPECT_FALSE(p->error().isValid());
    EXPECT_EQ(p->resetCode(), QStringLiteral("ABCD-EFGH"));
}

// Name and user name come first, then the password's length, then the address. An address may be
// left blank. Otherwise, once trimmed, it needs one "@" with text before it, no blanks inside, and
// a dot in the domain that is neither its first nor its last character.
TEST(SignInHelpSteps, AccessRequestChecksBeforeSending)
{
    struct Case
    {
        const char* name;
        QString fullName, username, password, email;
        std::optional<QString> error; // none: sent
    };
    const QString names = QStringLiteral("Enter your name and pick a username.");
    const QString shortPw = QStringLiteral("Choose a password of at least 8 characters.");
    const QString badEmail = QStringLiteral("That email address doesn't look right.");
    const Case cases[] = {
        {"no name", " ", "ada", "12345678", "", names},
        {"no user name", "Ada", " ", "12345678", "", names},
        {"seven characters", "Ada", "ada", "1234567", "", shortPw},
        {"no dot after the at", "Ada", "ada", "12345678", "ada@example", badEmail},
        {"nothing after the dot", "Ada", "ada", "12345678", "ada@example.", badEmail},
        {"nothing before the at", "Ada", "ada", "12345678", "@example.com", badEmail},
        {"two ats", "Ada", "ada", "12345678", "a@b@example.com", badEmail},
        {"a blank inside", "Ada", "ada", "12345678", "ada lovelace@example.com", badEmail},
        {"a good address", "Ada", "ada", "12345678", " ada@mail.example.com ", {}},
        {"the dot right after the at", "Ada", "ada", "12345678", "ada@.com", badEmail},
        {"no address", "Ada", "ada", "12345678", "   ", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        auto p = signedOutAt(w);
        p->go(int(LoginStep::request));
        p->setRequestName(c.fullName);
        p->setRequestUsername(c.username);
        p->setRequestPassword(c.password);
        p->setRequestEmail(c.email);
        p->request();
        w.settle();
        // An invalid QVariant means no error, which is what an accepted form must leave behind.
        EXPECT_EQ(p->error(), c.error ? QVariant(*c.error) : QVariant());
        // A refused form must not reach the server at all, and an accepted one is sent exactly
        // once.
        EXPECT_EQ(w.count(QStringLiteral("request")), c.error ? 0 : 1);
        EXPECT_EQ(p->stepName(), c.error ? QStringLiteral("request") : QStringLiteral("requested"));
    }
}

TEST(SignInHelpSteps, ASentRequestPreparesTheSignIn)
{
    World w;
    auto p = signedOutAt(w);
    EXPECT_EQ(p->requestText(),
              QStringLiteral("Ask the people who run Den for an account. Pick your username and "
                             "password now; they'll work once you are approved."));
    // This password belongs to an earlier attempt. It must be cleared once the request is sent, so
    // that it is not used with the newly chosen user name.
    p->setPassword(QStringLiteral("typed before"));
    p->go(int(LoginStep::request));
    p->setRequestName(QStringLiteral(" Ada "));
    p->setRequestUsername(QStringLiteral(" ada "));
    p->setRequestPassword(QStringLiteral("12345678"));
    p->setRequestNote(QStringLiteral(" hi "));
    p->request();
    w.settle();
    // The values are handed over as typed, blanks included; the empty one is the field this test
    // leaves unset.
    EXPECT_EQ(w.calls.back(), QStringLiteral("request|| hi | Ada |12345678| ada "));
    EXPECT_EQ(p->stepName(), QStringLiteral("requested"));
    // The sign-in form is prepared with the trimmed user name, ready for when the account is
    // approved.
    EXPECT_EQ(p->username(), QStringLiteral("ada"));
    EXPECT_EQ(p->password(), QString());
    EXPECT_EQ(p->requestedText(),
              QStringLiteral("An admin will take a look. Once you're approved, sign in as "
                             "\"ada\" with the password you chose."));

    // A page with no server facts has no name to show, so the sentence says "this server" instead
    // of "Den".
    World bare;
    EXPECT_EQ(bare.page()->requestText(),
              QStringLiteral("Ask the people who run this server for an account. Pick your "
                             "username and password now; they'll work once you are approved."));
}

} // namespace
