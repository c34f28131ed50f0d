// The e-mail and password dialogs against the app's AuthController with a
// scripted server: what reaches the server and every sentence the user
// can see.

#include "ui/settings/account_dialog.h"

#include "support/wait_until.h"
#include "unit/app/auth_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// Runs the dialog state for changing an e-mail address or password against a server whose answers
// are set beforehand. Each case fills in the fields, calls save, lets events run until the dialog
// is idle or finished, then compares the error line, the typed texts and the recorded calls. A
// success is seen through the finished signal carrying true, a failure through the error text with
// the dialog still open. The registry kit must exist before the dialog and outlive it.
ApiException apiError(std::optional<int> status, const char* code, const char* message = "",
                      std::optional<qint64> retryAfter = std::nullopt)
{
    return ApiException(status, QString::fromLatin1(code), QString::fromUtf8(message), retryAfter);
}

// AccountDialogState is built without a registry argument, so the kit's registry is made the
// current one. The kit member is constructed before the constructor body runs, and the destructor
// clears the pointer before the registry goes away. Declare this ahead of the dialog, so that the
// dialog is destroyed first.
struct DialogKit
{
    DialogKit() { reg::Registry::setCurrent(kit.registry.get()); }
    ~DialogKit() { reg::Registry::setCurrent(nullptr); }
    AuthKit kit;
};

// One dialog run and its outcome. With neither an answer nor a sent body, the test demands that no
// call was made at all. With an answer but no sent body, only the outcome on screen is compared,
// not what was sent.
struct MessageCase
{
    const char* name;
    const char* kind;
    QString value;
    QString current;
    // The server's answer; none means the operation is not answered at all.
    std::optional<ScriptedApi::Answer> answer;
    // The error line afterwards; none when the dialog closed with true.
    std::optional<QString> error;
    // The call that reached the server, or none.
    std::optional<Json> sent;
};

TEST(AccountDialog, MessagesAndWhatIsSent)
{
    const QString wait2 = "Too many attempts. Please wait 2 minutes and try again.";
    // An address is trimmed before sending, so one of only blanks goes out as an empty string,
    // which removes it. Passwords are neither trimmed nor refused for being blank: " 234567 "
    // counts as eight characters with its blanks and is sent like that. Waiting times round up to
    // whole minutes: 60 s gives 1, 61 s gives 2, and a missing value is shown as 15. A code
    // without a sentence of its own shows the server's message, or a general one if that is empty.
    const std::vector<MessageCase> cases = {
        {"empty current password is refused locally", "email", "a@b.c", "", std::nullopt,
         "Enter your current password.", std::nullopt},
        {"a blank current password is sent unchanged", "email", " ada@example.org ", " ",
         ScriptedApi::value(Json::object()), std::nullopt,
         Json{{"email", "ada@example.org"}, {"password", " "}}},
        {"only blanks remove the address", "email", "   ", "pw", ScriptedApi::value(Json::object()),
         std::nullopt, Json{{"email", ""}, {"password", "pw"}}},
        {"seven characters stay local", "password", "1234567", "old", std::nullopt,
         "Use at least 8 characters.", std::nullopt},
        {"eight characters reach the server, untrimmed", "password", " 234567 ", "old ",
         ScriptedApi::value(Json::object()), std::nullopt,
         Json{{"current", "old "}, {"next", " 234567 "}}},
        {"wrong password", "password", "12345678", "old",
         ScriptedApi::failing(apiError(401, "wrong_password")),
         "That password isn't right. Please try again.", std::nullopt},
        {"password required", "email", "a@b.c", "pw",
         ScriptedApi::failing(apiError(400, "password_required")),
         "Enter your current password to make this change.", std::nullopt},
        {"61 s to wait is two minutes", "email", "a@b.c", "pw",
         ScriptedApi::failing(apiError(429, "too_many_attempts", "", 61)), wait2, std::nullopt},
        {"60 s is one minute", "password", "12345678", "old",
         ScriptedApi::failing(apiError(429, "too_many_attempts", "", 60)),
         "Too many attempts. Please wait 1 minute and try again.", std::nullopt},
        {"no retry-after is fifteen minutes", "password", "12345678", "old",
         ScriptedApi::failing(apiError(429, "too_many_attempts")),
         "Too many attempts. Please wait 15 minutes and try again.", std::nullopt},
        {"no answer", "email", "a@b.c", "pw",
         ScriptedApi::failing(apiError(std::nullopt, "network", "Can't reach the Ombla server.")),
         "Can't reach the Ombla server. Check your internet connection and try again.",
         std::nullopt},
        {"another code shows the server's message", "email", "a@b.c", "pw",
         ScriptedApi::failing(apiError(409, "email_taken", "That address is in use.")),
         "That address is in use.", std::nullopt},
        {"another code without a message", "password", "12345678", "old",
         ScriptedApi::failing(apiError(500, "http_500")), "Something went wrong. Please try again.",
         std::nullopt},
    };
    for (const auto& c : cases) {
        // A new kit for each row starts with an empty call list, so the counts below belong to
        // this row alone.
        DialogKit dk;
        // The scripted server looks up answers and counts calls by operation name, so this must
        // match the call the dialog makes for its kind.
        const std::string op = QString(c.kind) == "email" ? "setMyEmail" : "changePassword";
        if (c.answer)
            dk.kit.api->answers[op] = *c.answer;
        AccountDialogState dialog;
        dialog.setKind(c.kind);
        dialog.setValue(c.value);
        dialog.setCurrentPassword(c.current);
        // Connected before save, so that a signal sent during the call itself is not missed.
        QSignalSpy finished(&dialog, &AccountDialogState::finished);
        dialog.save();
        // At most 200 rounds, so an answer that never comes ends in a failed check and not in a
        // hang. A refusal that leaves the dialog idle skips the loop.
        for (int i = 0; i < 200 && dialog.busy() && finished.isEmpty(); ++i)
            ombla::test::waitForEvents(5);
        if (c.error) {
            EXPECT_FALSE(dialog.busy()) << c.name;
            EXPECT_EQ(dialog.error().toString(), *c.error) << c.name;
            EXPECT_EQ(finished.count(), 0) << c.name;
            // The typed texts stay for another try.
            EXPECT_EQ(dialog.value(), c.value) << c.name;
            EXPECT_EQ(dialog.currentPassword(), c.current) << c.name;
        } else {
            // An ASSERT, because the next line reads the first signal and needs one to be there.
            ASSERT_EQ(finished.count(), 1) << c.name;
            EXPECT_TRUE(finished.at(0).at(0).toBool()) << c.name;
        }
        // Compares the whole body, so an extra or missing field fails too.
        if (c.sent) {
            ASSERT_EQ(dk.kit.api->count(op), 1) << c.name;
            EXPECT_EQ(dk.kit.api->calls.back().second, *c.sent) << c.name;
        } else if (!c.answer) {
            // Counts calls of every operation, not just the expected one.
            EXPECT_EQ(dk.kit.api->calls.size(), 0u) << c.name << ": nothing is sent";
        }
    }
}

TEST(AccountDialog, SaveWhileBusyDoesNothingAndTheLateAnswerCloses)
{
    // Comes first so that the delayed answer is timed by the virtual clock and the test does not
    // really wait three seconds.
    ScopedVirtualScheduler clock;
    DialogKit dk;
    dk.kit.api->answers["changePassword"] = ScriptedApi::after(3000, Json::object());
    AccountDialogState dialog;
    // No kind is set here; the calls counted below show that a new dialog changes the password.
    // Twelve characters pass the minimum of eight, so the save goes on to the server.
    dialog.setValue("new-password");
    dialog.setCurrentPassword("old");
    QSignalSpy finished(&dialog, &AccountDialogState::finished);
    dialog.save();
    // The clock has not moved, so the answer is still outstanding and the second save falls into
    // the busy time.
    ASSERT_TRUE(dialog.busy());
    dialog.save(); // Enter pressed again while the save runs
    clock->advance(3000);
    // Runs what the advanced clock has queued, so the answer reaches the dialog before the checks.
    QCoreApplication::processEvents();
    // One call and one finished signal: the second save was ignored, not put off until the first
    // had ended.
    EXPECT_EQ(dk.kit.api->count("changePassword"), 1);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_TRUE(finished.at(0).at(0).toBool());
}

} // namespace
} // namespace ombla::test
