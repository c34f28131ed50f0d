// Keys as TV actions: the map and its file, the reader's holds, repeats
// and typing rules on the virtual clock, and the media keys' channel.

#include "core/json_file.h"
#include "core/scheduler.h"
#include "state/paths_entries.h"
#include "tv/tv_keys.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// Follows a key from its code to a TV action. A map pairs codes with actions and lays learned keys
// over the defaults; the reader looks keys up in it and decides by press, hold and repeat when the
// action is sent, or whether the key is left to a text field or the system. The media keys arrive
// by name through a host instead. Holds and repeats are timed on the virtual clock, so each limit
// can be tested to the millisecond.
const qint64 kEnter = tvKey::fromQt(Qt::Key_Return);
const qint64 kDown = tvKey::fromQt(Qt::Key_Down);
const qint64 kLeft = tvKey::fromQt(Qt::Key_Left);

TEST(TvKeyMap, DefaultsLearningAndTheFileForm)
{
    EXPECT_EQ(TvKeyMap::defaults().size(), 35u);
    // Printable keys use their lowercase character code, so A is 97 rather than Qt's 65. Backspace
    // and Escape are their control codes 8 and 27 plus 4294967296, which keeps them apart from
    // characters.
    EXPECT_EQ(tvKey::fromQt(Qt::Key_A), 97);
    EXPECT_EQ(tvKey::fromQt(Qt::Key_Space), 32);
    EXPECT_EQ(tvKey::fromQt(Qt::Key_Backspace), 4294967304);
    EXPECT_EQ(tvKey::fromQt(Qt::Key_Escape), 4294967323);
    EXPECT_NE(tvKey::fromQt(Qt::Key_Enter), kEnter) << "Numpad Enter apart from Enter";
    EXPECT_EQ(tvKey::name(tvKey::kBackspace), "Backspace");
    EXPECT_EQ(tvKey::name(97), "a");

    TvKeyMap map;
    EXPECT_TRUE(map.isDefault());
    EXPECT_EQ(map.actionFor(tvKey::kBackspace), TvAction::back);
    EXPECT_EQ(map.actionFor(tvKey::fromQt(Qt::Key_Enter)), TvAction::select);
    EXPECT_EQ(map.actionFor(98), std::nullopt);
    const auto back = map.keysFor(TvAction::back);
    EXPECT_EQ(back.first(), tvKey::kEscape);
    EXPECT_TRUE(back.contains(tvKey::kBackspace));

    // learn returns a changed map and the result must be assigned. Giving a key a new action also
    // takes it away from its old one.
    map = map.learn(tvKey::kBackspace, TvAction::menu).learn(98, TvAction::back);
    EXPECT_EQ(map.actionFor(tvKey::kBackspace), TvAction::menu);
    EXPECT_FALSE(map.keysFor(TvAction::back).contains(tvKey::kBackspace));
    EXPECT_EQ(map.keysFor(TvAction::back).last(), 98) << "learned keys after the defaults";
    EXPECT_EQ(map.keysFor(TvAction::menu).last(), tvKey::kBackspace);
    // A learned none is an entry of its own that hides the default; it does not bring Back back.
    map = map.learn(tvKey::kBackspace, std::nullopt);
    EXPECT_EQ(map.actionFor(tvKey::kBackspace), std::nullopt) << "a learned none silences it";
    EXPECT_EQ(map.learned().size(), 2u) << "replaced in place";
    EXPECT_EQ(json::dump(map.toJson()).toStdString(), R"({"4294967304":null,"98":"back"})");

    const TvKeyMap read = TvKeyMap::fromJson(Json::parse(
        R"({"4294967304": null, "abc": "up", "0x62": "menu", "99": "bogus", "100": 5, "-3": "up"})"));
    EXPECT_EQ(read.actionFor(tvKey::kBackspace), std::nullopt);
    EXPECT_EQ(read.actionFor(98), TvAction::menu) << "hexadecimal names are read";
    EXPECT_EQ(read.actionFor(99), std::nullopt);
    EXPECT_EQ(read.actionFor(100), std::nullopt);
    EXPECT_EQ(read.actionFor(-3), TvAction::up);
    // The five are Backspace, 98 (written 0x62), 99, 100 and -3. An unknown action or a value that
    // is no string is kept as a learned none, not dropped.
    EXPECT_EQ(read.learned().size(), 5u) << "the name that is no number is skipped";
    EXPECT_TRUE(TvKeyMap::fromJson(Json::array()).isDefault());
}

TEST(TvKeyMap, LearnedKeysLiveBesideThePreferences)
{
    QTemporaryDir dir;
    const AppPaths paths(dir.path());
    JsonFile::writeSync(paths.tvPrefsFile(),
                        Json{{"start_in_tv", true}, {"keys", {{"98", "up"}}}, {"extra", 1}});
    reg::Registry registry({reg::overrideValue(appPathsProvider, paths)});
    EXPECT_EQ(registry.read(tvKeyMapProvider).actionFor(98), TvAction::up);
    auto& keys = registry.holder(tvKeyMapProvider);
    keys.learn(tvKey::kBackspace, TvAction::menu);
    // Two holders write the same file, so each must keep the other's entries as well as ones
    // neither knows, such as "extra".
    registry.holder(tvPrefsProvider).update([](TvPrefs p) { return p.copyWith({.cec = false}); });
    Json file = *JsonFile::readSync(paths.tvPrefsFile());
    EXPECT_EQ(file["keys"], Json({{"98", "up"}, {"4294967304", "menu"}}));
    EXPECT_EQ(file["cec"], false);
    EXPECT_EQ(file["start_in_tv"], true);
    EXPECT_EQ(file["extra"], 1);
    keys.reset();
    file = *JsonFile::readSync(paths.tvPrefsFile());
    EXPECT_EQ(file["keys"], Json::object()) << "an empty keys object";
    EXPECT_EQ(file["cec"], false);
    EXPECT_EQ(file["extra"], 1);
    EXPECT_EQ(file.size(), 8u);
}

// The reader asks for player, map and typing through callbacks, so a test can change these fields
// between keys without building a new reader.
struct ReaderKit
{
    ScopedVirtualScheduler clock;
    QStringList got;
    bool typing = false;
    bool player = false;
    TvKeyMap map;
    TvKeyReader reader{{
        [this](TvAction a) { got << tvAction::name(a); },
        [this] { return player; },
        [this] { return map; },
        [this] { got << QStringLiteral("power"); },
        [this] { return typing; },
    }};
    bool key(TvKeyEvent::Kind kind, qint64 key) { return reader.onKey({kind, key}); }
    bool down(qint64 k) { return key(TvKeyEvent::Kind::Down, k); }
    bool repeat(qint64 k) { return key(TvKeyEvent::Kind::Repeat, k); }
    bool up(qint64 k) { return key(TvKeyEvent::Kind::Up, k); }
};

TEST(TvKeyReader, HoldsActOnReleaseOrWhenTheyLast)
{
    ReaderKit k;
    EXPECT_TRUE(k.down(kEnter));
    EXPECT_TRUE(k.got.isEmpty()) << "a short press acts on release";
    k.clock->advance(699);
    EXPECT_TRUE(k.up(kEnter));
    EXPECT_EQ(k.got, QStringList{"select"});

    k.got.clear();
    k.down(kEnter);
    k.clock->advance(700);
    EXPECT_EQ(k.got, QStringList{"menu"});
    k.up(kEnter);
    EXPECT_EQ(k.got, QStringList{"menu"}) << "nothing more on release";

    k.got.clear();
    k.down(tvKey::kEscape);
    k.clock->advance(1000);
    EXPECT_EQ(k.got, QStringList{"home"});
    // Counted from the press: 1,000 + 4,000 ms makes the power menu's 5,000. Home has already been
    // sent by then and the hold goes on.
    k.clock->advance(4000);
    EXPECT_EQ(k.got, (QStringList{"home", "power"}));
    k.up(tvKey::kEscape);
    // Neither the release nor the time after it may add a "back", because the hold has already
    // acted.
    k.clock->advance(10000);
    EXPECT_EQ(k.got, (QStringList{"home", "power"}));
    EXPECT_FALSE(k.up(98)) << "a key that was not held";
}

TEST(TvKeyReader, OneRepeatPer80MsForAllKeys)
{
    ReaderKit k;
    k.down(kDown);
    EXPECT_EQ(k.got, QStringList{"down"});
    // Left and Down alternate to show that they share one limit. Repeats pass at 30, 120, 210 and
    // 300 ms; with a limit for each key, 30, 150, 270 and 60, 180, 300 would pass, six instead of
    // four. The first press does not start the 80 ms.
    for (int i = 0; i < 10; ++i) {
        k.clock->advance(30);
        EXPECT_TRUE(k.repeat(i % 2 ? kDown : kLeft)) << "used even when dropped";
    }
    // 300 ms of repeats every 30 ms: at 30, 120, 210, 300 ... at most one per 80 ms.
    EXPECT_EQ(k.got.size(), 1 + 4) << k.got.join(',').toStdString();
    k.got.clear();
    k.repeat(kEnter);
    EXPECT_TRUE(k.got.isEmpty()) << "select never repeats";
}

TEST(TvKeyReader, TypingAndVolumeRules)
{
    ReaderKit k;
    k.typing = true;
    // False means the reader did not use the key, so it can go on to the text field.
    for (qint64 key : {kLeft, tvKey::fromQt(Qt::Key_Right), kEnter, qint64(32), tvKey::kBackspace})
        EXPECT_FALSE(k.down(key)) << tvKey::name(key).toStdString() << " is the field's";
    EXPECT_TRUE(k.down(kDown));
    EXPECT_TRUE(k.down(tvKey::fromQt(Qt::Key_Up)));
    EXPECT_TRUE(k.down(tvKey::fromQt(Qt::Key_MediaTogglePlayPause)));
    // Escape has a hold, so its "back" comes with the release on the next line.
    EXPECT_TRUE(k.down(tvKey::kEscape));
    k.up(tvKey::kEscape);
    EXPECT_EQ(k.got, (QStringList{"down", "up", "playPause", "back"}));

    k.typing = false;
    k.got.clear();
    const qint64 volume = tvKey::fromQt(Qt::Key_VolumeUp);
    EXPECT_FALSE(k.down(volume)) << "outside the player the system keeps its volume keys";
    k.player = true;
    EXPECT_TRUE(k.down(volume));
    EXPECT_TRUE(k.down(tvKey::fromQt(Qt::Key_VolumeMute)));
    EXPECT_EQ(k.got, (QStringList{"volumeUp", "mute"}));

    // A key learned meanwhile acts at once.
    k.got.clear();
    k.map = k.map.learn(98, TvAction::pageDown);
    k.down(98);
    EXPECT_EQ(k.got, QStringList{"pageDown"});
}

class FakeHost final : public MediaKeysHost
{
public:
    QStringList calls;
    void setActive(bool active) override { calls << QStringLiteral("active %1").arg(active); }
    void nowPlaying(const Json& s) override
    {
        calls << QStringLiteral("now ") + json::qstr(s.dump());
    }
};

TEST(MediaKeys, OneMessagePerChangeAndKeyNames)
{
    ScopedVirtualScheduler clock;
    auto host = std::make_shared<FakeHost>();
    MediaKeys keys(host);
    // Nothing is sent while inactive, so this title and the last one leave no trace in the calls.
    // The second setActive(true) changes nothing and is dropped too.
    keys.nowPlaying(Json{{"title", "x"}});
    keys.setActive(true);
    keys.setActive(true);
    keys.nowPlaying(nullptr);
    keys.setActive(false);
    keys.nowPlaying(Json{{"title", "x"}});
    EXPECT_EQ(host->calls, (QStringList{"active 1", "now null", "active 0"}));

    QStringList got;
    auto sub = keys.actions().listen([&](const TvAction& a) { got << tvAction::name(a); });
    // The host's names differ from the actions' own: "toggle" becomes playPause and "rewind"
    // seekBack. The unknown "what" is passed over without stopping "home" after it.
    for (const char* name : {"toggle", "volume_up", "rewind", "what", "home"})
        host->onKey(QString::fromLatin1(name));
    clock->runDue();
    EXPECT_EQ(got, (QStringList{"playPause", "volumeUp", "seekBack", "home"}));
}

} // namespace
} // namespace ombla::test
