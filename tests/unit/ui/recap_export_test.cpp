// Saving a recap as pictures: the new folder and its files, never over
// anything already there; the streak read with its limit; how a folder is
// shown; and the control's export with its message.

#include "core/json.h"
#include "core/scheduler.h"
#include "registry/registry.h"
#include "services/feature_flags.h"
#include "services/streak_entry.h"
#include "support/async_test.h"
#include "support/test_files.h"
#include "ui/recap/recap_export.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

using recap::RecapPicture;
using recap::saveRecapCards;

// These tests follow a recap from its cards to files in a new folder, then to the message the
// control shows. First come the parts on their own: folder naming, saving, how a folder is opened,
// and the wait for the streak. The control tests then run the whole export with the folder dialog,
// the rendering and the opening of the folder replaced, while files are really written to a
// temporary directory. Time comes from a virtual scheduler, which must exist before a timed step
// starts and is moved on by hand.
TEST(RecapExportRules, FolderNamesAreMadeSafe)
{
    const struct
    {
        const char* title;
        const char* folder;
    } cases[] = {
        {"Our Year · Friends", "Ombla Our Year · Friends 2027"},
        {"Movies: Ana/Ben", "Ombla Movies  Ana Ben 2027"},
        {R"(a\b*c?d"e<f>g|h)", "Ombla a b c d e f g h 2027"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(recap::safeFolderName(recap::recapFolderName(QString::fromUtf8(c.title), 2027)),
                  QString::fromUtf8(c.folder))
            << c.title;
    // Spaces at either end are removed after the replacement, so the ones left by the colon and
    // the bar go as well.
    EXPECT_EQ(recap::safeFolderName(QStringLiteral(" :Year| ")), QStringLiteral("Year"));
}

TEST(RecapExportRules, EachSaveMakesANewFolderAndNeverOverwrites)
{
    QTemporaryDir dir;
    // Each picture is a file name and its bytes; short texts are enough here, since saving does
    // not look at the content.
    const QList<RecapPicture> two{{"01-cover.png", "cover"}, {"02-square.png", "square"}};
    const QString name = QStringLiteral("Ombla Our Year 2027");

    const QString first = run(saveRecapCards(dir.path(), name, two));
    EXPECT_EQ(first, QDir(dir.path()).filePath(name));
    EXPECT_EQ(fileBytes(first + "/01-cover.png"), "cover");
    EXPECT_EQ(fileBytes(first + "/02-square.png"), "square");
    // The task returns the folder it really used, which callers need because the name may have
    // gained a number.
    EXPECT_EQ(run(saveRecapCards(dir.path(), name, two)), first + " (2)");
    // A file where the next folder would go is passed over as a folder is.
    putFile(first + " (3)", "someone's file");
    EXPECT_EQ(run(saveRecapCards(dir.path(), name, two)), first + " (4)");
    EXPECT_EQ(fileBytes(first + " (3)"), "someone's file");
    EXPECT_EQ(fileBytes(first + "/01-cover.png"), "cover") << "the first folder is untouched";

    // A file already there is never replaced: the save fails at it and
    // what was written before it stays.
    const QList<RecapPicture> twice{{"01-cover.png", "one"}, {"01-cover.png", "two"}};
    EXPECT_THROW(run(saveRecapCards(dir.path(), QStringLiteral("Twice"), twice)),
                 std::runtime_error);
    EXPECT_EQ(fileBytes(dir.path() + "/Twice/01-cover.png"), "one");

    // A chosen folder that can't be made (a file is in its way).
    putFile(dir.path() + "/plain", "x");
    // A directory cannot be made below a plain file, so the error must reach the caller and not
    // end as a returned path.
    EXPECT_THROW(run(saveRecapCards(dir.path() + "/plain/below", name, two)), std::runtime_error);
}

TEST(RecapExportRules, FoldersAreShownWithoutAShell)
{
    // The folder is passed on as a file URL with no program, so the semicolon and "$(year)" remain
    // plain characters of its name.
    const auto onLinux = recap::revealStep(QStringLiteral("/home/a/My; $(year)"), false, {});
    EXPECT_EQ(onLinux.address, QUrl::fromLocalFile(QStringLiteral("/home/a/My; $(year)")));
    EXPECT_TRUE(onLinux.program.isEmpty());

    // On Windows, slashes become backslashes and the path is a single entry in the argument list,
    // quotes and ampersand included. The system directory ends in a backslash here, and the
    // program path must not double it.
    const auto windows = recap::revealStep(QStringLiteral("C:/Users/a/Ombla \"Our\" & Year"), true,
                                           QStringLiteral("C:\\Windows\\"));
    EXPECT_TRUE(windows.address.isEmpty());
    EXPECT_EQ(windows.program, QStringLiteral("C:\\Windows\\explorer.exe"));
    EXPECT_EQ(windows.arguments, QStringList{"C:\\Users\\a\\Ombla \"Our\" & Year"});

    EXPECT_EQ(recap::fallbackRecapFolder("/d", "/e"), QString("/d"));
    EXPECT_EQ(recap::fallbackRecapFolder("", "/e"), QString("/e"));
    EXPECT_EQ(recap::fallbackRecapFolder("", ""), std::nullopt);
}

// A streak entry whose value the test gives when it likes.
class HeldStreak : public StreakNotifier
{
public:
    reg::AsyncValue<models::Streak> build(reg::Ref&) override
    {
        // Staying in the loading state keeps the reader waiting until give is called or the time
        // limit passes.
        return reg::AsyncValue<models::Streak>::loading();
    }
    // setState publishes the value to whoever is watching, so a test can settle the entry with
    // data or with a failure.
    void give(reg::AsyncValue<models::Streak> value) { setState(std::move(value)); }

protected:
    QCoro::Task<models::Streak> fetchNow() override { co_return models::Streak{}; }
};

FeatureFlags streaksOn(bool on)
{
    FeatureFlags flags;
    flags.flags.insert(QStringLiteral("streaks"), on);
    return flags;
}

reg::Registry streakRegistry(bool on)
{
    // The factory makes a new HeldStreak for each registry, so a value given in one block of a
    // test cannot leak into the next.
    return reg::Registry(
        {reg::overrideValue(featureFlagsProvider, streaksOn(on)),
         reg::overrideWith(streakProvider, std::function<std::unique_ptr<StreakNotifier>()>(
                                               [] { return std::make_unique<HeldStreak>(); }))});
}

TEST(RecapExportRules, TheStreakIsWaitedForAtMostThreeSeconds)
{
    // With virtual time the full limit can pass without the test really waiting.
    ScopedVirtualScheduler clock;
    {
        reg::Registry off = streakRegistry(false);
        EXPECT_EQ(run(recap::recapStreak(&off)), std::nullopt);
        // Reading the flag first matters: merely touching the provider would create the entry, and
        // contains would then be true.
        EXPECT_FALSE(off.contains(streakProvider))
            << "no streak is asked for while streaks are off";
    }
    {
        reg::Registry held = streakRegistry(true);
        Pending<std::optional<models::Streak>> read(recap::recapStreak(&held));
        // One millisecond before the limit the read must still be open, and the next one ends it,
        // which pins the limit exactly.
        clock->advance(recap::kRecapStreakLimitMs - 1);
        EXPECT_FALSE(read.done);
        clock->advance(1);
        ASSERT_TRUE(read.done && read.value);
        // Running out of time counts as having no streak, so an export goes on without it and does
        // not fail.
        EXPECT_FALSE(read.value->has_value());
    }
    {
        reg::Registry given = streakRegistry(true);
        Pending<std::optional<models::Streak>> read(recap::recapStreak(&given));
        clock->advance(1000);
        models::Streak streak;
        streak.best = 6;
        // The cast holds because the override in streakRegistry makes every streak entry a
        // HeldStreak.
        static_cast<HeldStreak&>(given.holder(streakProvider))
            .give(reg::AsyncValue<models::Streak>::data(streak));
        // The registry passes changes on when it is flushed, so the waiting read is checked only
        // after this.
        given.flush();
        ASSERT_TRUE(read.done);
        ASSERT_TRUE(read.value && *read.value);
        EXPECT_EQ((*read.value)->best, 6);
    }
    {
        reg::Registry failing = streakRegistry(true);
        Pending<std::optional<models::Streak>> read(recap::recapStreak(&failing));
        // A failed streak ends the wait at once, without the clock moving, and gives no streak
        // rather than an exception.
        static_cast<HeldStreak&>(failing.holder(streakProvider))
            .give(reg::AsyncValue<models::Streak>::failure(
                std::make_exception_ptr(std::runtime_error("offline"))));
        failing.flush();
        ASSERT_TRUE(read.done && read.value);
        EXPECT_FALSE(read.value->has_value());
    }
}

// The three outside steps replaced for one test, and put back after it.
struct FakeExportSteps
{
    // Left empty, this acts as a cancelled folder dialog; a test sets it to choose a folder.
    std::optional<QString> folder;
    QStringList revealed;
    int rendered = 0;
    // The real steps are copied by these initialisers, which run before the constructor body
    // replaces them. The destructor relies on that to put them back.
    recap::PickRecapFolder pick = recap::pickRecapFolder;
    recap::RenderRecapPictures render = recap::renderRecapPictures;
    recap::RevealFolder reveal = recap::revealFolder;

    FakeExportSteps()
    {
        // The replacements capture this object, so it has to outlive any export that may still
        // call them. The tests declare it before the control for that reason.
        recap::pickRecapFolder = [this]() -> QCoro::Task<std::optional<QString>> {
            // A copy: a task moves the value it is given out of its place.
            std::optional<QString> answer = folder;
            co_return answer;
        };
        recap::renderRecapPictures = [this](QQmlEngine*, QList<recap::RecapCard> cards,
                                            QList<ArtImage>) -> QCoro::Task<QList<RecapPicture>> {
            ++rendered;
            QList<RecapPicture> out;
            // One small picture per card, under its real file name, so the saved folder shows
            // which cards the control built.
            for (int i = 0; i < cards.size(); ++i)
                out << RecapPicture{recap::recapCardFileName(i, cards[i].stem), "png"};
            co_return out;
        };
        recap::revealFolder = [this](QString path) -> QCoro::Task<void> {
            revealed << path;
            co_return;
        };
    }
    ~FakeExportSteps()
    {
        // The steps are global, so leaving the fakes in place would hand later tests functions
        // that point to a destroyed object.
        recap::pickRecapFolder = pick;
        recap::renderRecapPictures = render;
        recap::revealFolder = reveal;
    }
};

TEST(RecapExportControl, SavesShowsTheFolderAndTellsForFiveSeconds)
{
    ScopedVirtualScheduler clock;
    QTemporaryDir dir;
    FakeExportSteps steps;
    RecapExport control;
    control.setRecap(QVariant::fromValue(models::Recap::fromJson(
        Json::parse(R"({"people":[{"user":{"id":1,"username":"olive"},"minutes_watched":0}]})"),
        2027)));
    control.setProperty("title", QStringLiteral("Our Year"));

    // A cancelled dialog changes nothing.
    QSignalSpy changes(&control, &RecapExport::changed);
    run(control.run());
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(steps.rendered, 0);

    steps.folder = dir.path();
    run(control.run());
    const QString saved = dir.path() + "/Ombla Our Year 2027";
    EXPECT_EQ(control.message(), QStringLiteral("Saved 2 pictures"));
    EXPECT_FALSE(control.busy());
    // The folder shown must be the one the save returned, not the one chosen in the dialog.
    EXPECT_EQ(steps.revealed, QStringList{saved});
    EXPECT_EQ(QDir(saved).entryList(QDir::Files), (QStringList{"01-cover.png", "02-square.png"}));

    // A second export within the five seconds starts them again.
    clock->advance(3000);
    run(control.run());
    EXPECT_EQ(steps.revealed.last(), saved + " (2)");
    clock->advance(recap::kRecapMessageMs - 1);
    EXPECT_EQ(control.message(), QStringLiteral("Saved 2 pictures"));
    clock->advance(1);
    EXPECT_EQ(control.message(), QString());

    // A folder that can't be written: the failure is told and nothing is
    // shown.
    putFile(dir.path() + "/plain", "x");
    // The chosen folder is really a file, so the save throws. The control turns that into a
    // message, stops being busy and leaves the two earlier reveals as the only ones.
    steps.folder = dir.path() + "/plain";
    run(control.run());
    EXPECT_EQ(control.message(), QStringLiteral("Couldn't save them"));
    EXPECT_FALSE(control.busy());
    EXPECT_EQ(steps.revealed.size(), 2);
}

TEST(RecapExportControl, AnExportOutlivingItsControlStillSaves)
{
    ScopedVirtualScheduler clock;
    QTemporaryDir dir;
    FakeExportSteps steps;
    steps.folder = dir.path();
    // The held streak keeps the export suspended, which gives the test a moment to destroy the
    // control in the middle of it.
    reg::Registry registry = streakRegistry(true);
    // The current registry is global and this one is local to the test, so the previous one is
    // kept and set again at the end.
    reg::Registry* before = reg::Registry::current();
    reg::Registry::setCurrent(&registry);
    auto control = std::make_unique<RecapExport>();
    control->setRecap(QVariant::fromValue(models::Recap::fromJson(
        Json::parse(R"({"people":[{"user":{"id":1,"username":"olive"},"minutes_watched":0}]})"),
        2027)));
    control->setProperty("title", QStringLiteral("Our Year"));
    // The wrapper turns a task without a result into one that gives a bool for Pending to hold.
    // The task is passed as a parameter, which the coroutine keeps in its own frame; a capture
    // would be gone with the temporary lambda.
    Pending<bool> exporting([](QCoro::Task<void> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    }(control->run()));
    // Waiting on the streak, which never comes.
    EXPECT_TRUE(control->busy());
    // From here on the running export may use only what it holds itself, since the control's
    // members no longer exist.
    control.reset();
    // Reaching the limit ends the wait for the streak, and the rest of the export runs through to
    // showing the folder.
    clock->advance(recap::kRecapStreakLimitMs);
    EXPECT_TRUE(exporting.done);
    EXPECT_EQ(steps.revealed, QStringList{dir.path() + "/Ombla Our Year 2027"});
    reg::Registry::setCurrent(before);
}

} // namespace
} // namespace ombla::test
