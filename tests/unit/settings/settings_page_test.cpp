// The settings page against a real registry: every change is in its file
// at once, the sections follow the sign-in, and one picture change runs at
// a time.

#include "ui/settings/settings_page.h"

#include "core/json_file.h"
#include "services/together/together_prefs.h"
#include "state/paths_entries.h"
#include "tv/tv_prefs.h"
#include "unit/app/auth_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// Installs the kit's registry as the current one for as long as the object lives, because
// SettingsPage takes no arguments and has to find its state there. Declare it before the page, so
// that the page is destroyed while the registry is still current.
struct PageKit
{
    // Passing std::nullopt keeps the token "tok" but leaves out the user record.
    explicit PageKit(std::optional<Json> user = userJson(3, "ada"))
        : kit(QStringLiteral("tok"), user)
    {
        reg::Registry::setCurrent(kit.registry.get());
    }
    // The destructor body runs before the members go, so the current pointer is cleared while the
    // registry in kit still exists.
    ~PageKit() { reg::Registry::setCurrent(nullptr); }
    // Reads from disk on each call, so a test sees what was written and not what the page
    // remembers. When nothing can be read the result is a null Json, and the comparison fails
    // instead of the test crashing.
    Json file(const char* name) const
    {
        return JsonFile::readSync(kit.dir.filePath(name)).value_or(Json());
    }
    AuthKit kit;
};

TEST(SettingsPage, EveryChangeIsWrittenAtOnce)
{
    PageKit pk;
    // Seeded before the page exists with a key the page doesn't set, so the check after the loop
    // shows that writing start_in_tv merges into the file instead of replacing it.
    JsonFile::writeSync(pk.kit.dir.filePath("tv.json"), Json{{"learned_keys", {1, 2}}});
    SettingsPage page;
    struct Case
    {
        const char* name;
        std::function<void()> change;
        const char* file;
        const char* key;
        Json value;
    };
    // The cases run in order on one page and share its files. prefs.json already holds 3 when 9 is
    // asked for, so that row fails if the 9 gets through.
    const std::vector<Case> cases = {
        {"simultaneous downloads", [&] { page.setMaxConcurrent(3); }, "prefs.json",
         "max_concurrent", 3},
        {"more than three is held to three", [&] { page.setMaxConcurrent(9); }, "prefs.json",
         "max_concurrent", 3},
        {"auto delete", [&] { page.setAutoDeleteWatched(true); }, "prefs.json",
         "auto_delete_watched", true},
        {"subtitles", [&] { page.setSubtitlePref("th"); }, "prefs.json", "subtitle_pref", "th"},
        {"subtitle size", [&] { page.setSubtitleSize("l"); }, "prefs.json", "subtitle_size", "l"},
        {"intro", [&] { page.setTogetherIntro(false); }, "together-prefs.json", "play_intro",
         false},
        {"rewinds", [&] { page.setAutoAcceptRewinds(true); }, "together-prefs.json",
         "auto_accept_rewinds", true},
        {"seats", [&] { page.setSeats("hidden"); }, "together-prefs.json", "seats", "hidden"},
        {"guess the year", [&] { page.setGuessYear(false); }, "together-prefs.json", "guess_year",
         false},
        {"solo reactions", [&] { page.setSoloReactions(false); }, "together-prefs.json",
         "solo_reactions", false},
        {"start in TV", [&] { page.setStartInTv(true); }, "tv.json", "start_in_tv", true},
    };
    for (const auto& c : cases) {
        // No event loop turn happens between the change and the read, so a setter that put off its
        // write would fail here.
        c.change();
        EXPECT_EQ(pk.file(c.file)[c.key], c.value) << c.name;
    }
    // TV mode's own keys stay in tv.json.
    EXPECT_EQ(pk.file("tv.json")["learned_keys"], Json({1, 2}));
    EXPECT_EQ(page.seats(), "hidden");
    EXPECT_TRUE(page.startInTv());
}

TEST(SettingsPage, FolderChangeStoresOnlyAnotherFolder)
{
    PageKit pk;
    SettingsPage page;
    const QString current = page.downloadDir();
    // folderPicked answers whether the choice differs from the folder in use: false for the
    // current path, true for /media/new. The path is in prefs.json once useFolder has been called
    // with it.
    EXPECT_FALSE(page.folderPicked(current));
    page.useFolder(current);
    EXPECT_TRUE(page.folderPicked("/media/new"));
    page.useFolder("/media/new");
    EXPECT_EQ(pk.file("prefs.json")["download_dir"], "/media/new");
}

TEST(SettingsPage, SectionsFollowTheUserRecord)
{
    // A token whose user is not loaded yet counts as signed out here.
    PageKit pk(std::nullopt);
    SettingsPage page;
    // Asks the page for its sections again on each call, so the same lambda serves before and
    // after the user arrives.
    auto titles = [&] {
        QStringList out;
        for (const auto& s : page.sectionList())
            out << s.title;
        return out;
    };
    EXPECT_FALSE(titles().contains("Account"));
    QSignalSpy changed(&page, &SettingsPage::changed);
    // The token was there from the start. Setting the user record is the one thing that changes
    // between the two title checks.
    pk.kit.auth().setUser(models::User::fromJson(userJson(3, "ada")));
    QCoreApplication::processEvents();
    // At least one signal is required, not an exact number, since several updates may follow from
    // one new user.
    EXPECT_GT(changed.count(), 0);
    EXPECT_TRUE(titles().contains("Account"));
    EXPECT_EQ(page.userName(), "ada");
}

TEST(SettingsPage, OnePictureChangeAtATime)
{
    // Declared first, so the kit and the page are built under the virtual clock and destroyed
    // before it.
    ScopedVirtualScheduler clock;
    PageKit pk;
    pk.kit.api->answers["setAvatarPreset"] =
        ScriptedApi::after(2000, Json{{"id", 3}, {"username", "ada"}, {"avatar", "preset:moon"}});
    SettingsPage page;
    QSignalSpy snack(&page, &SettingsPage::snack);
    // The page must be busy as soon as this returns, before any event is processed. The two
    // requests after it are dropped, not queued: once the answer is in, the counts are still one
    // preset call and no upload.
    page.pickAvatar("preset:moon");
    EXPECT_TRUE(page.avatarBusy());
    page.pickAvatar("preset:sun");
    page.uploadAvatar("/tmp/photo.png");
    // Reaches the scripted delay of 2000 ms exactly. The event loop turn after it lets the
    // remaining queued work run.
    clock->advance(2000);
    QCoreApplication::processEvents();
    EXPECT_FALSE(page.avatarBusy());
    EXPECT_EQ(pk.kit.api->count("setAvatarPreset"), 1);
    EXPECT_EQ(pk.kit.api->count("uploadAvatar"), 0);
    EXPECT_EQ(page.avatar().toString(), "preset:moon");
    // Neither the success nor the two dropped requests may show a message.
    EXPECT_EQ(snack.count(), 0);

    // A failure is told and the old picture stays.
    pk.kit.api->answers["setAvatarPreset"] =
        ScriptedApi::failing(ApiException(413, "http_413", ""));
    // An empty QVariant goes through the same setAvatarPreset call, which is why the failure
    // scripted under that name is the one reported. The sentence follows from status 413, although
    // no file was picked here.
    page.pickAvatar(QVariant());
    // Bounded at 100 turns, so a page that stays busy ends in a failed check and not in a hang.
    for (int i = 0; i < 100 && page.avatarBusy(); ++i)
        QCoreApplication::processEvents();
    // ASSERT stops the test here, because at(0) on an empty spy would be out of range.
    ASSERT_EQ(snack.count(), 1);
    EXPECT_EQ(snack.at(0).at(0).toString(), "That photo is too big. Please pick one under 15 MB.");
    EXPECT_EQ(page.avatar().toString(), "preset:moon");
}

// Answers the e-mail question from a script and counts the questions.
class EmailApi final : public HttpOmblaApi
{
public:
    EmailApi() : HttpOmblaApi(nullptr) {}
    // Called anew for each question, so its result may change between loads, and it may throw to
    // play a failed load. Set it before the page asks: calling an empty std::function throws
    // std::bad_function_call.
    std::function<Json()> answer;
    int asked = 0;
    QCoro::Task<Json> myNotifications() override
    {
        // Counted before the answer is made, so a question that fails still counts.
        ++asked;
        co_return answer();
    }
};

struct EmailKit
{
    explicit EmailKit(bool withUser)
    {
        // The preferences are saved before the registry is created, so nothing in it can read the
        // file without the user. The token is "tok" either way; withUser alone decides whether
        // there is an account.
        PrefsStore store(AppPaths(dir.path()).prefsFile());
        AppPrefs prefs = store.load();
        if (withUser)
            prefs.cachedUser = userJson(3, "ada");
        store.save(prefs);
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
            reg::overrideValue(bootTokenProvider, std::optional<QString>("tok")),
            reg::overrideValue(apiProvider, std::shared_ptr<OmblaApi>(api)),
        });
        reg::Registry::setCurrent(registry.get());
    }
    ~EmailKit() { reg::Registry::setCurrent(nullptr); }
    void settle()
    {
        // There is no flag to wait on, so a fixed 20 turns let the load and its follow-up steps
        // finish.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
    // Declared before the registry and so destroyed after it: the folder exists for as long as
    // something in the registry may use its paths.
    QTemporaryDir dir;
    std::shared_ptr<EmailApi> api = std::make_shared<EmailApi>();
    std::unique_ptr<reg::Registry> registry;
};

TEST(SettingsPage, EmailRowLoadsOnlyForAnAccount)
{
    struct Case
    {
        const char* name;
        std::function<Json()> answer;
        QString subtitle;
        bool known;
    };
    const std::vector<Case> cases = {
        {"an address",
         [] {
             return Json{{"email", "ada@example.org"}};
         },
         "ada@example.org", true},
        {"an empty address is none",
         [] {
             return Json{{"email", ""}};
         },
         "None yet. It lets you reset a forgotten password.", true},
        {"a failed load", []() -> Json { throw ApiException(std::nullopt, "network", "offline"); },
         "Couldn't load your email right now.", false},
    };
    for (const auto& c : cases) {
        // A new kit for each case, so no address loaded by an earlier case can be shown again.
        EmailKit kit(true);
        kit.api->answer = c.answer;
        SettingsPage page;
        kit.settle();
        EXPECT_EQ(page.emailSubtitle(), c.subtitle) << c.name;
        EXPECT_EQ(page.emailKnown(), c.known) << c.name;
    }
    // Without a user record there are no account rows and nothing is asked.
    EmailKit kit(false);
    kit.api->answer = [] { return Json::object(); };
    SettingsPage page;
    kit.settle();
    // The token is present here too, so a page that looked at the token alone would have asked.
    EXPECT_EQ(kit.api->asked, 0);
}

TEST(SettingsPage, EmailSavedReloadsTheAddress)
{
    EmailKit kit(true);
    QString address = "old@example.org";
    // Captures the variable by reference, so assigning to address changes what the next question
    // is answered with.
    kit.api->answer = [&] { return Json{{"email", address.toStdString()}}; };
    SettingsPage page;
    kit.settle();
    EXPECT_EQ(page.email().toString(), "old@example.org");
    QSignalSpy snack(&page, &SettingsPage::snack);
    address = "new@example.org";
    // The page still holds the old address at this point. It can learn the new one only by asking
    // again, which is what emailSaved must cause along with the message.
    page.emailSaved();
    kit.settle();
    EXPECT_EQ(page.email().toString(), "new@example.org");
    ASSERT_EQ(snack.count(), 1);
    EXPECT_EQ(snack.at(0).at(0).toString(), "Email updated");
}

} // namespace
} // namespace ombla::test
