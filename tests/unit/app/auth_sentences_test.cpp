// Which sentence each failure of an account operation shows.

#include "auth_fixture.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// retryAfter is in seconds. Leaving message empty stands for a server that sent no words of its
// own.
ApiException err(std::optional<int> status, const char* code, const char* message = "",
                 std::optional<qint64> retryAfter = std::nullopt)
{
    return ApiException(status, QString::fromLatin1(code), QString::fromLatin1(message),
                        retryAfter);
}

const char* const kWrongLogin = "That username or password isn't right. Please try again.";
const char* const kOffline =
    "Can't reach the Ombla server. Check your internet connection and try again.";
const char* const kWrong = "Something went wrong. Please try again.";

// Puts each failure through both functions, because the same code can need different words on the
// sign-in screen and in account settings.
TEST(AuthSentences, ByCodeForSignInAndAccountChanges)
{
    struct Row
    {
        ApiException e;
        const char* login;
        const char* account;
    };
    // A code the function knows wins over the server's message, an unknown code shows that
    // message, and an empty message falls back to kWrong. So "wrong_password" with "x" gives "x"
    // at sign-in but a fixed sentence for account changes. Waits round up to whole minutes: 61
    // seconds reads as 2 minutes, 60 as 1 minute, and no wait at all as 15 minutes.
    const Row rows[] = {
        {err(401, "invalid_credentials", "nope"), kWrongLogin, "nope"},
        {err(401, "unauthorized"), kWrongLogin, kWrong},
        {err(403, "wrong_password", "x"), "x", "That password isn't right. Please try again."},
        {err(400, "password_required"), kWrong, "Enter your current password to make this change."},
        {err(429, "too_many_attempts", "", 61),
         "Too many attempts. Please wait 2 minutes and try again.",
         "Too many attempts. Please wait 2 minutes and try again."},
        {err(429, "too_many_attempts", "", 60),
         "Too many attempts. Please wait 1 minute and try again.",
         "Too many attempts. Please wait 1 minute and try again."},
        {err(429, "too_many_attempts"), "Too many attempts. Please wait 15 minutes and try again.",
         "Too many attempts. Please wait 15 minutes and try again."},
        {err(std::nullopt, "network", "Can't reach the Ombla server."), kOffline, kOffline},
        {err(500, "http_500", "The server broke."), "The server broke.", "The server broke."},
        {err(500, "boom"), kWrong, kWrong},
    };
    for (const Row& r : rows) {
        // Names the failing row, since the expectations below share the same source lines for the
        // whole table.
        SCOPED_TRACE(r.e.toString().toStdString());
        EXPECT_EQ(AuthController::friendlyLoginError(r.e), QString::fromUtf8(r.login));
        EXPECT_EQ(AuthController::friendlyAccountError(r.e), QString::fromUtf8(r.account));
    }
}

TEST(AuthSentences, AvatarByStatus)
{
    // The code and message passed below are the same for each row, so the status alone picks the
    // sentence. No status means the server was not reached, and 500 and 401 share the general
    // sentence.
    const std::pair<std::optional<int>, const char*> rows[] = {
        {std::nullopt, kOffline},
        {413, "That photo is too big. Please pick one under 15 MB."},
        {400, "That picture didn't work. Try a JPEG, PNG, WebP or GIF image."},
        {500, "Couldn't update your profile picture. Please try again."},
        {401, "Couldn't update your profile picture. Please try again."},
    };
    for (const auto& [status, sentence] : rows)
        EXPECT_EQ(AuthController::friendlyAvatarError(err(status, "x", "server words")),
                  QString::fromUtf8(sentence));
}

// One operation failing with one failure, through the controller.
struct OpCase
{
    // Used twice: as the key in the API's answers and as the name runOp turns into a controller
    // call, so it must match both.
    const char* op;
    ScriptedApi::Answer answer;
    const char* sentence;
};

// Returns the sentence the operation shows, or nullopt when it succeeded. The arguments have to
// get past the controller's own checks to reach the scripted failure: "long enough" has 11
// characters, above the minimum of 8 for a new password.
std::optional<QString> runOp(AuthKit& kit, const std::string& op)
{
    auto& a = kit.auth();
    if (op == "login")
        return run(a.login(QStringLiteral("ada"), QStringLiteral("pw")));
    if (op == "setup")
        return run(
            a.setup(QStringLiteral("c"), {}, QStringLiteral("pw"), false, {}, QStringLiteral("o")));
    if (op == "join")
        return run(a.join(QStringLiteral("c"), {}, QStringLiteral("pw"), QStringLiteral("u")));
    if (op == "changePassword")
        return run(a.changePassword(QStringLiteral("old"), QStringLiteral("long enough")));
    if (op == "setMyEmail")
        return run(a.setMyEmail(QStringLiteral("a@b"), QStringLiteral("pw")));
    if (op == "uploadAvatar")
        return run(a.uploadAvatar(QStringLiteral("/tmp/me.png")));
    if (op == "setAvatarPreset")
        return run(a.setAvatarPreset(QStringLiteral("fox")));
    // An unknown name throws, so a typing mistake in the table fails the test and cannot pass for
    // a result.
    throw std::logic_error(op);
}

TEST(AuthSentences, EachOperationTurnsEveryFailureIntoASentence)
{
    using S = ScriptedApi;
    // Setup shows a fixed sentence for too many attempts and ignores the 120 seconds sent with it.
    // Join prefers the server's words when there are some: "username_taken" with an empty message
    // gives the built-in sentence, with "Taken, sorry." it gives that. The avatar preset case has
    // the code "bad_response" but no status, and the missing status is what makes it read as
    // offline.
    const OpCase cases[] = {
        {"setup", S::failing(err(403, "wrong_code", "server words")),
         "That setup code isn't right. It's in the server's log (docker logs)."},
        {"setup", S::failing(err(410, "already_set_up", "server words")),
         "This server is already set up. Sign in instead."},
        {"setup", S::failing(err(429, "too_many_attempts", "server words", 120)),
         "Too many tries. Please wait a few minutes and try again."},
        {"setup", S::failing(err(std::nullopt, "network")), kOffline},
        {"setup", S::failing(err(400, "bad_request", "Choose a password.")), "Choose a password."},
        {"join", S::failing(err(404, "invalid_invite", "")),
         "That invite code isn't valid or has already been used."},
        {"join", S::failing(err(410, "invite_used", "Already used.")), "Already used."},
        {"join", S::failing(err(400, "bad_request", "")),
         "That invite code isn't valid or has already been used."},
        {"join", S::failing(err(409, "username_taken", "")),
         "That username is taken. Please pick another."},
        {"join", S::failing(err(409, "username_taken", "Taken, sorry.")), "Taken, sorry."},
        {"join", S::failing(err(std::nullopt, "network")), kOffline},
        {"join", S::failing(err(401, "invalid_credentials")), kWrongLogin},
        {"login", S::failing(err(401, "invalid_credentials")), kWrongLogin},
        {"setMyEmail", S::failing(err(403, "wrong_password")),
         "That password isn't right. Please try again."},
        {"uploadAvatar", S::failing(err(413, "too_big")),
         "That photo is too big. Please pick one under 15 MB."},
        {"setAvatarPreset",
         S::failing(err(std::nullopt, "bad_response", "Couldn't update your profile.")), kOffline},
        // Failures that are not the server's still end the screen's wait.
        {"login", S::failing(std::runtime_error("disk on fire")), kWrong},
        {"setup", S::failing(std::runtime_error("disk on fire")), kWrong},
        {"join", S::failing(std::runtime_error("disk on fire")), kWrong},
        {"changePassword", S::failing(std::runtime_error("disk on fire")), kWrong},
        {"setMyEmail", S::failing(std::runtime_error("disk on fire")), kWrong},
        {"uploadAvatar", S::failing(std::runtime_error("disk on fire")),
         "Couldn't update your profile picture. Please try again."},
    };
    for (const OpCase& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " -> " + c.sentence);
        // A new kit for each case, so no answer, recorded call or sign-in state carries over to
        // the next.
        AuthKit kit;
        // Only this operation gets an answer. Another call to one of the scripted operations would
        // fail as offline.
        kit.api->answers[c.op] = c.answer;
        EXPECT_EQ(runOp(kit, c.op), QString::fromUtf8(c.sentence));
        // The kit starts without a token, so this checks that a failed login, setup or join does
        // not leave a half-made sign-in behind.
        EXPECT_FALSE(kit.state().signedIn());
    }
}

// The limit is inclusive: 7 characters are turned down by the controller itself, 8 are sent.
TEST(AuthSentences, NewPasswordNeedsEightCharactersBeforeAnythingIsSent)
{
    AuthKit kit;
    kit.api->answers["changePassword"] = ScriptedApi::value(Json::object());
    EXPECT_EQ(run(kit.auth().changePassword(QStringLiteral("old"), QStringLiteral("1234567"))),
              QStringLiteral("Use at least 8 characters."));
    // Calls are counted whether or not they succeed, so zero means the request was never made.
    EXPECT_EQ(kit.api->count("changePassword"), 0);
    EXPECT_EQ(run(kit.auth().changePassword(QStringLiteral("old"), QStringLiteral("12345678"))),
              std::nullopt);
    // One in total, which is the second attempt; the first added nothing.
    EXPECT_EQ(kit.api->count("changePassword"), 1);
}

TEST(AuthSentences, JoinCodeIsTrimmedAndUpperCased)
{
    AuthKit kit;
    // The answer has a token but no user record, and the check at the end shows that the token
    // alone is enough to be signed in.
    kit.api->answers["join"] = ScriptedApi::value(Json{{"token", "t"}});
    // Spaces around the code and the username are typing slips and are removed. The password keeps
    // its leading space, because a space can be part of a password.
    run(kit.auth().join(QStringLiteral("  ab12cd34 "), QStringLiteral(" Ada "),
                        QStringLiteral(" pw"), QStringLiteral(" ada ")));
    // Join must be the first call made. The reference points into the calls vector, so it holds
    // only while no further call is recorded.
    const Json& args = kit.api->calls.front().second;
    EXPECT_EQ(args["code"], "AB12CD34");
    EXPECT_EQ(args["username"], "ada");
    EXPECT_EQ(args["password"], " pw");
    EXPECT_TRUE(kit.state().signedIn());
}

} // namespace
} // namespace ombla::test
