// The host's session settings: what a change sends, what the user reads
// afterwards and the sentences of a failed save.

#include "services/together/session_settings.h"
#include "together_rig.h"

#include <gtest/gtest.h>

using namespace ombla;
using namespace ombla::test;

namespace {

// Checks how a settings change becomes a request body, how the settings provider follows the
// session and how a save ends. saveInto runs a save as a task and stores its result through out,
// whose two levels must be kept apart: the outer one stays empty until the save has finished, the
// inner one is empty when there is no sentence to show. hosted builds a session with the user as
// host, used both as the starting session and as the server's answer.
QCoro::Task<void> saveInto(reg::Registry* r, SettingsChange change,
                           std::optional<std::optional<QString>>* out)
{
    *out = co_await saveSessionSettings(r, std::move(change));
}

Json hosted(qint64 seq, Json settings, const char* theme = nullptr)
{
    Json s = sessionJson("s1", seq, "joined");
    s["host"] = Json{{"id", kMe}, {"display_name", "Me"}};
    s["settings"] = std::move(settings);
    if (theme)
        s["theme"] = theme;
    return s;
}

} // namespace

TEST(SessionSettings, BodyHoldsOnlyTheChangedKeys)
{
    struct Case
    {
        const char* name;
        SettingsChange change;
        const char* body;
    };
    // Starts from an empty change and lets the row set its own fields, so every field a row does
    // not mention stays unset.
    const auto with = [](auto fn) {
        SettingsChange c;
        fn(c);
        return c;
    };
    // Unset and false are different values: the empty change gives {}, while reactionsMuted =
    // false sends "on". Treating false as unset would make it impossible to unmute.
    const Case cases[] = {
        {"nothing", {}, "{}"},
        {"control", with([](auto& c) { c.control = models::ControlMode::vote; }),
         R"({"control":"vote"})"},
        {"mute", with([](auto& c) { c.reactionsMuted = true; }), R"({"reactions":"muted"})"},
        {"unmute", with([](auto& c) { c.reactionsMuted = false; }), R"({"reactions":"on"})"},
        {"soundboard off", with([](auto& c) { c.soundboardOn = false; }),
         R"({"soundboard":"off"})"},
        {"soundboard on", with([](auto& c) { c.soundboardOn = true; }), R"({"soundboard":"on"})"},
        {"theme", with([](auto& c) { c.theme = QStringLiteral("drive_in"); }),
         R"({"theme":"drive_in"})"},
        {"None wins over an id", with([](auto& c) {
             // Clearing needs its own flag because an unset theme already means that no theme key
             // is sent, whereas this sends the key with null.
             c.clearTheme = true;
             c.theme = QStringLiteral("velvet");
         }),
         R"({"theme":null})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(json::dump(settingsBody(c.change)), c.body) << c.name;
}

TEST(SessionSettings, ProviderFollowsTheSessionAndDefaultsWithout)
{
    TogetherRig rig;
    EXPECT_EQ(rig.registry->read(sessionSettingsProvider), models::SessionSettings{});
    rig.together().applySession(sessionOf(
        hosted(3, Json{{"control", "host"}, {"reactions", "muted"}, {"soundboard", "off"}})));
    const auto s = rig.registry->read(sessionSettingsProvider);
    EXPECT_EQ(s.control, models::ControlMode::host);
    EXPECT_TRUE(s.reactionsMuted);
    EXPECT_FALSE(s.soundboardOn);
}

TEST(SessionSettings, SaveAppliesTheAnswerOrWordsTheFailure)
{
    struct Case
    {
        const char* name;
        std::optional<int> status; // none: no answer at all
        std::optional<QString> want;
    };
    const Case cases[] = {
        {"saved", 200, std::nullopt},
        {"offline", std::nullopt, kSettingsOffline},
        {"not the host", 403, kSettingsHostOnly},
        {"server failure", 500, kSettingsFailed},
    };
    for (const auto& c : cases) {
        TogetherRig rig;
        rig.together().applySession(sessionOf(hosted(3, Json{{"control", "anyone"}})));
        // An empty optional never equals 200, so the offline row takes the failure branch and gets
        // an exception without a status.
        if (c.status == 200)
            rig.api->queue("settings",
                           TogetherAnswer{hosted(4, Json{{"control", "vote"}}), nullptr, 0});
        else
            rig.api->queue(
                "settings",
                answerFailing(c.status
                                  ? ApiException(*c.status, QString(), QStringLiteral("no"))
                                  : ApiException(std::nullopt, QString(), QStringLiteral("down"))));
        SettingsChange change;
        change.control = models::ControlMode::vote;
        std::optional<std::optional<QString>> out;
        rig.finish(saveInto(rig.registry.get(), change, &out));
        // Stops here if the save never finished, since *out below may not be read while out is
        // empty.
        ASSERT_TRUE(out.has_value()) << c.name;
        EXPECT_EQ(*out, c.want) << c.name;
        EXPECT_EQ(rig.api->calls.back().args["body"], Json({{"control", "vote"}})) << c.name;
        // The expected control follows from want: without a sentence the answer's "vote" has been
        // applied, with one the session still holds the "anyone" it started with.
        EXPECT_EQ(rig.registry->read(sessionSettingsProvider).control,
                  c.want ? models::ControlMode::anyone : models::ControlMode::vote)
            << c.name << ": the controls follow only the server's answer";
    }
}

TEST(SessionSettings, WithoutASessionNothingIsSent)
{
    TogetherRig rig;
    std::optional<std::optional<QString>> out;
    rig.finish(saveInto(rig.registry.get(), SettingsChange{}, &out));
    ASSERT_TRUE(out.has_value());
    // The save finishes without a sentence, just as a successful one does, so only the call count
    // below shows that nothing was sent.
    EXPECT_FALSE(out->has_value());
    EXPECT_EQ(rig.api->count("settings"), 0);
}

TEST(SessionSettings, ALateAnswerDoesNotBringBackALeftSession)
{
    TogetherRig rig;
    rig.together().applySession(sessionOf(hosted(3, Json{{"control", "anyone"}})));
    rig.api->queue("settings", TogetherAnswer{hosted(4, Json{{"control", "vote"}}), nullptr, 500});
    SettingsChange change;
    change.control = models::ControlMode::vote;
    std::optional<std::optional<QString>> out;
    // Detached so that leave() can run while the answer is still 500 ms away. out has to outlive
    // the task, which writes through the pointer at the end.
    detach(saveInto(rig.registry.get(), change, &out), QStringLiteral("test"));
    rig.finish(rig.together().leave());
    ASSERT_FALSE(rig.state().session.has_value());
    // 600 ms is more than the answer's 500 ms delay, and the check on out proves that the save
    // really ended before the session is looked at.
    rig.clock->advance(600);
    ASSERT_TRUE(out.has_value());
    EXPECT_FALSE(rig.state().session.has_value()) << "the answer came after leaving";
}
