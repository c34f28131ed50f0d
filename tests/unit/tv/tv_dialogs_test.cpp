// The PIN pad's rules: four digits at most, a refusal clears the dots and
// shows its line until the next digit, Backspace deletes or passes on, and
// while the profile's pad waits after too many wrong PINs digits are
// ignored under a line that counts down by itself.

#include "core/json_file.h"
#include "core/scheduler.h"
#include "state/paths_entries.h"
#include "support/async_test.h"
#include "tv/profiles.h"
#include "tv/tv_dialogs.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// Plays both sides of the PIN pad: the kit saves one profile with the PIN 2580 and types digits,
// while a coroutine asks for the PIN and hands the answer out through pointers. Both tests start
// that coroutine first, since the dialog they read must be open, and then check what is shown
// after each step. The countdown moves when a test advances the kit's virtual clock.
struct PadKit
{
    PadKit()
    {
        JsonFile::writeSync(AppPaths(dir.path()).prefsFile(), Json{{"server_url", "http://s"}});
        JsonFile::writeSync(
            AppPaths(dir.path()).profilesFile(),
            Json{{"profiles", {{{"key", "u1"}, {"server", "http://s"}, {"user", {{"id", 1}}}}}}});
        profiles().setPin("u1", QStringLiteral("2580"));
    }
    ProfilesController& profiles() { return registry.holder(profilesProvider); }
    TvDialogs& pad() { return registry.holder(tvDialogsProvider); }
    // Dereferences without a check, so a dialog must be open; after an accepted PIN the provider
    // reads empty.
    TvDialog shown() { return *registry.read(tvDialogsProvider); }
    void type(const char* digits)
    {
        for (const char* d = digits; *d; ++d)
            pad().pinDigit(QString(QLatin1Char(*d)));
    }

    ScopedVirtualScheduler clock;
    QTemporaryDir dir;
    // Stays last: its override takes dir's path while it is constructed, and it is destroyed
    // before the folder and the clock.
    reg::Registry registry{{reg::overrideValue(appPathsProvider, AppPaths(dir.path()))}};
};

// The caller's variables must outlive the task, which writes the answer first and done second, so
// a test that sees done can read the answer.
QCoro::Task<int> asked(reg::Registry* r, std::optional<QString>* out, bool* done)
{
    auto& p = r->holder(profilesProvider);
    *out = co_await tvPinPad(
        r, QStringLiteral("Olive's PIN"), std::nullopt,
        [&p](const QString& pin) { return p.checkPin(QStringLiteral("u1"), pin); },
        [&p]() { return p.pinLockedFor(QStringLiteral("u1")); });
    *done = true;
    co_return 0;
}

TEST(TvPinPad, RefusalBackspaceAndAcceptance)
{
    PadKit kit;
    std::optional<QString> got;
    bool done = false;
    Pending<int> pending(asked(&kit.registry, &got, &done));
    EXPECT_EQ(kit.shown().kind, "pin");
    EXPECT_EQ(kit.shown().title, "Olive's PIN");
    kit.type("123");
    EXPECT_EQ(kit.shown().enteredCount(), 3);
    EXPECT_TRUE(kit.pad().pinKey(QString(), true)) << "Backspace deletes one";
    EXPECT_EQ(kit.shown().enteredCount(), 2);
    // Two digits were left, so these make four and the pad checks 1299 by itself.
    kit.type("99");
    EXPECT_EQ(kit.shown().enteredCount(), 0) << "the refusal clears the dots";
    EXPECT_TRUE(kit.shown().wrong);
    EXPECT_EQ(kit.shown().errorLine, "That PIN isn't right.");
    EXPECT_FALSE(kit.pad().pinKey(QString(), true)) << "Backspace with nothing entered is Back's";
    EXPECT_TRUE(kit.pad().pinKey(QStringLiteral("2"), false));
    EXPECT_FALSE(kit.shown().wrong) << "the next digit hides the line";
    EXPECT_EQ(kit.shown().errorLine, "");
    EXPECT_EQ(kit.shown().enteredCount(), 1);
    EXPECT_FALSE(kit.pad().pinKey(QStringLiteral("x"), false));
    // The 2 typed through pinKey still counts, so these three complete 2580.
    kit.type("580");
    ASSERT_TRUE(waitUntil([&] { return done; }, 5000));
    EXPECT_EQ(got, "2580");
    EXPECT_FALSE(kit.registry.read(tvDialogsProvider));
}

TEST(TvPinPad, TheWaitAfterTooManyWrongPins)
{
    PadKit kit;
    std::optional<QString> got;
    bool done = false;
    Pending<int> pending(asked(&kit.registry, &got, &done));
    for (int i = 0; i < 5; ++i)
        kit.type("0000");
    EXPECT_EQ(kit.shown().errorLine, "Too many wrong PINs. Try again in 0:30.");
    kit.type("2");
    EXPECT_EQ(kit.shown().enteredCount(), 0) << "digits are ignored while the pad waits";
    kit.clock->advance(1000);
    EXPECT_EQ(kit.shown().errorLine, "Too many wrong PINs. Try again in 0:29.");
    // 29,500 ms have passed and 500 ms remain, yet the line says 0:01: the seconds left are
    // rounded up.
    kit.clock->advance(28'500);
    EXPECT_EQ(kit.shown().errorLine, "Too many wrong PINs. Try again in 0:01.");
    kit.clock->advance(500);
    EXPECT_EQ(kit.shown().errorLine, "That PIN isn't right.") << "the wait is over";
    kit.type("2580");
    ASSERT_TRUE(waitUntil([&] { return done; }, 5000));
    EXPECT_EQ(got, "2580");

    // Closing the pad gives nothing.
    done = false;
    // The answer still holds 2580 from the first round, so reading nullopt below proves that
    // closing the pad overwrote it.
    Pending<int> again(asked(&kit.registry, &got, &done));
    kit.pad().dismiss();
    ASSERT_TRUE(waitUntil([&] { return done; }, 5000));
    EXPECT_EQ(got, std::nullopt);
}

} // namespace
} // namespace ombla::test
