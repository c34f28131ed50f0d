/*
 * Checks how emoji and sound packs are read from JSON, combined with the built-in packs, looked up
 * by id or shortcode, and turned into reaction glyphs and trays. Literals pass through js() into a
 * fromJson reader, and the malformed entries in them matter as much as the good ones. PacksCatalog
 * joins the parts: even a default-constructed one resolves built-in items, which the reaction
 * tests rely on. The last test opens the bundled asset files and compares their real clip lengths
 * with the listed ones.
 */
#include "api/models/pack_models.h"

#include "model_test_util.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace ombla;
using namespace ombla::models;
using ombla::test::js;

namespace {

// Reducing packs to ids in list order lets one comparison cover membership, order and repeats.
QStringList packIds(const QList<Pack>& packs)
{
    QStringList out;
    for (const auto& p : packs)
        out.push_back(p.id);
    return out;
}

TEST(PackItemModel, PackTextShortcodeAndDuration)
{
    // Numeric id and name become text, and the text duration becomes a number. The shortcode is
    // stored without its colons, as "party", and token() puts them back.
    const auto item = PackItem::fromJson(js(R"({"id":12,"name":7.5,"shortcode":":party:",
                                               "art_url":"/a.png","duration_ms":"1500"})"));
    EXPECT_EQ(item.id, "12");
    EXPECT_EQ(item.name, "7.5");
    EXPECT_EQ(item.shortcode, QString("party"));
    EXPECT_EQ(item.token(), QString(":party:"));
    EXPECT_EQ(item.url, QString("/a.png")) << "art_url stands in for url";
    EXPECT_EQ(item.duration(), std::chrono::milliseconds(1500));
    EXPECT_TRUE(item.on);
    EXPECT_EQ(item.asset, std::nullopt);

    // Unusable values fall back field by field: an empty url reads as absent, and a missing
    // duration_ms gives 3000 ms.
    const auto bare =
        PackItem::fromJson(js(R"({"id":true,"shortcode":"::","url":"","name":null})"));
    EXPECT_EQ(bare.id, "") << "a boolean is no pack text";
    EXPECT_EQ(bare.shortcode, std::nullopt) << "colons alone name no shortcode";
    EXPECT_EQ(bare.token(), std::nullopt);
    EXPECT_EQ(bare.url, std::nullopt);
    EXPECT_EQ(bare.duration(), std::chrono::milliseconds(3000));
    EXPECT_EQ(PackItem::fromJson(js(R"({"shortcode":7})")).token(), QString(":7:"));
}

TEST(PackModel, KindItemsAndSort)
{
    // Item n has no sort and z has the text "0". They keep their arrival order ahead of a (1) and
    // b (2), although b came first in the list.
    const auto p = Pack::fromJson(js(R"({"id":3,"items":[{"id":"b","sort":2},{"id":"n"},
                                        {"id":"a","sort":1},{"id":"z","sort":"0"}],
                                        "is_standard":1})"),
                                  PackKind::sounds);
    EXPECT_EQ(p.id, "3");
    EXPECT_EQ(p.kind, PackKind::sounds);
    EXPECT_FALSE(p.isStandard) << "only the literal true";
    QStringList order;
    for (const auto& i : p.items)
        order.push_back(i.id);
    EXPECT_EQ(order, QStringList({"n", "z", "a", "b"})) << "stable by sort";

    // A recognised kind in the JSON beats the fallback argument. Matching is case-sensitive, so
    // "Sounds" is unknown and the fallback avatars applies; with neither, the kind is emoji.
    EXPECT_EQ(Pack::fromJson(js(R"({"kind":"emoji"})"), PackKind::sounds).kind, PackKind::emoji);
    EXPECT_EQ(Pack::fromJson(js(R"({"kind":"Sounds"})"), PackKind::avatars).kind,
              PackKind::avatars);
    EXPECT_EQ(Pack::fromJson(js("{}")).kind, PackKind::emoji);
    // The avatars key stands in when items is missing or null. An items value of the wrong type,
    // such as {}, blocks that fallback and leaves the pack empty.
    EXPECT_EQ(Pack::fromJson(js(R"({"avatars":[{"id":1}]})")).items.size(), 1);
    EXPECT_EQ(Pack::fromJson(js(R"({"items":null,"avatars":[{"id":1}]})")).items.size(), 1);
    EXPECT_TRUE(Pack::fromJson(js(R"({"items":{},"avatars":[{"id":1}]})")).items.isEmpty());
    EXPECT_EQ(label(PackKind::avatars), "Avatars");
}

TEST(PacksCatalogModel, CollectsDropsStandardAndListsDuplicates)
{
    // The entry 5 is not an object, std:sounds carries a built-in id, and x is flagged as
    // standard, so all three are dropped. The pack nokind reaches neither list, although
    // Pack::fromJson alone would call it emoji.
    const auto c = PacksCatalog::fromJson(js(R"({
        "emoji": [{"id":"e1","name":"Cats"}, 5],
        "sounds": [{"id":"s1"}, {"id":"std:sounds","name":"server copy"}],
        "items": [{"id":"e1","kind":"emoji"}, {"id":"nokind"}, {"id":"s2","kind":"sounds"},
                  {"id":"x","kind":"emoji","is_standard":true}],
        "packs": [{"id":"e2","kind":"emoji"}, {"id":"a1","kind":"avatars"}],
        "avatars": [{"id":"a2"}]
    })"));
    // Packs are gathered from the emoji key, then items, then packs. Nothing is merged by id, so
    // e1, listed under two keys, appears twice.
    EXPECT_EQ(packIds(c.emoji), QStringList({"e1", "e1", "e2"}));
    EXPECT_EQ(packIds(c.sounds), QStringList({"s1", "s2"}));
    // The built-in pack goes in front of the server's packs. The plus packs stay out of
    // allSounds() and have their own accessor.
    EXPECT_EQ(packIds(c.allEmoji()), QStringList({"std:emoji", "e1", "e1", "e2"}));
    EXPECT_EQ(packIds(c.allSounds()), QStringList({"std:sounds", "s1", "s2"}));
    EXPECT_EQ(packIds(c.plusSounds()), QStringList({"std+:spooky", "std+:party"}));
    EXPECT_EQ(c.reactions, std::nullopt);

    // A section of the wrong type counts as empty, while the built-in pack remains available.
    const auto odd = PacksCatalog::fromJson(js(R"({"emoji":{"id":"e"},"items":"x","packs":null})"));
    EXPECT_TRUE(odd.emoji.isEmpty());
    EXPECT_EQ(packIds(odd.allEmoji()), QStringList({"std:emoji"}));
    EXPECT_TRUE(PacksCatalog::fromJson(js("[]")).sounds.isEmpty());
}

TEST(PacksCatalogModel, BuiltinPacksAndLookups)
{
    // The server's couch shortcode collides deliberately with a built-in one, and x1 has no name,
    // asset or duration, which exposes the defaults.
    const auto c = PacksCatalog::fromJson(js(R"({"sounds":[{"id":"s","items":[{"id":"x1"}]}],
        "emoji":[{"id":"e","items":[{"id":"p1","shortcode":"party"},{"id":"c2","shortcode":"couch"}]}]})"));
    struct SoundCase
    {
        const char* id;
        const char* name;
        std::optional<QString> asset;
        qint64 duration;
        bool on;
    };
    // The ids cover a plus pack, the standard pack and a server pack, all reached through the same
    // sound() call. Airhorn is the row that is switched off.
    const SoundCase sounds[] = {
        {"std+:party_tada", "Ta-da", QString("assets/sounds/plus/party_tada.m4a"), 1350, true},
        {"std:airhorn", "Airhorn", QString("assets/sounds/airhorn.m4a"), 1900, false},
        {"std:ba_dum_tss", "Ba-dum-tss", QString("assets/sounds/ba_dum_tss.m4a"), 2100, true},
        {"x1", "", std::nullopt, 3000, true},
    };
    for (const auto& s : sounds) {
        const auto item = c.sound(s.id);
        ASSERT_TRUE(item) << s.id;
        EXPECT_EQ(item->name, s.name) << s.id;
        EXPECT_EQ(item->asset, s.asset) << s.id;
        EXPECT_EQ(item->duration().count(), s.duration) << s.id;
        EXPECT_EQ(item->on, s.on) << s.id;
    }
    EXPECT_EQ(c.sound("std:popcorn_cat"), std::nullopt);
    EXPECT_EQ(c.sound("std+:spooky_thunder")->emojiIcon, QString("🌩\uFE0F"));

    // emojiFor() takes a shortcode with or without its colons, while emojiById() takes the item
    // id.
    EXPECT_EQ(c.emojiFor(":popcorn_cat:")->asset, QString("assets/emoji/popcorn_cat.png"));
    EXPECT_EQ(c.emojiFor(":couch:")->id, "std:couch") << "the built-in pack comes first";
    EXPECT_EQ(c.emojiFor("party")->id, "p1");
    EXPECT_EQ(c.emojiFor(":nope:"), std::nullopt);
    EXPECT_EQ(c.emojiById("std:heart_eyes_tv")->name, "Heart-eyes TV");
    EXPECT_EQ(c.emojiById("x1"), std::nullopt) << "sound items are no emoji";

    EXPECT_EQ(builtinSoundPack().items.size(), 10);
    EXPECT_EQ(builtinPlusSoundPacks()[0].items.size() + builtinPlusSoundPacks()[1].items.size(),
              11);
    // Comparing addresses, not values, shows that both calls return the same object; two equal
    // copies would fail here.
    EXPECT_EQ(&builtinEmojiPack(), &builtinEmojiPack()) << "built once and shared";
}

TEST(ReactionRefs, GlyphsFromEveryForm)
{
    const PacksCatalog c;
    // Eight references give five glyphs: the empty string, 5 and the unknown id are skipped.
    // "::hi::" is stripped to hi and rewrapped as ":hi:", std:couch resolves although the
    // catalogue is empty, and an empty emoji falls through to text.
    const Json refs = js(R"(["🎉", "", {"shortcode":"::hi::"}, {"emoji":"🔥"},
                            {"id":"std:couch"}, 5, {"id":"nope"}, {"text":"ok","emoji":""}])");
    const QStringList expected = {"🎉", ":hi:", "🔥", ":couch:", "ok"};
    EXPECT_EQ(parseReactionRefs(refs, c), expected);
    Json wrapped = Json::object();
    wrapped["items"] = refs;
    EXPECT_EQ(parseReactionRefs(wrapped, c), expected);

    // Input that yields no glyph gives nullopt, not an empty list. A bare string is not taken as a
    // list of one.
    for (const char* none : {"[]", R"(["",""])", R"({"items":"x"})", "\"🎉\"", "null"})
        EXPECT_EQ(parseReactionRefs(js(none), c), std::nullopt) << none;

    // The catalogue's tray resolves ids against the server's emoji packs.
    const auto fromServer = PacksCatalog::fromJson(js(R"({
        "emoji":[{"id":"e","items":[{"id":9,"shortcode":"wave"}]}],
        "reactions":[{"id":9},{"id":"std:couch"}]})"));
    EXPECT_EQ(fromServer.reactions, QStringList({":wave:", ":couch:"}));
}

TEST(ReactionTray, Normalise)
{
    const auto c = PacksCatalog::fromJson(js(R"({"emoji":[{"items":[{"shortcode":"wave"}]}]})"));
    const QStringList& def = defaultReactionTray();
    ASSERT_EQ(def.size(), 8);
    // Spelling out the UTF-8 bytes of U+2764 and U+FE0F keeps the invisible variation selector
    // visible in the source.
    EXPECT_EQ(def[0], QString::fromUtf8("\xE2\x9D\xA4\xEF\xB8\x8F"));

    const QStringList ten = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    struct Case
    {
        const char* name;
        std::optional<QStringList> in;
        QStringList out;
    };
    // A tray holds eight glyphs. Gaps are filled from the defaults in order, skipping those
    // already present: "🔥" and "😂" take two slots, and the six defaults other than def[1] and
    // def[5] fill the rest. Repeats in the input are kept, unknown tokens are dropped, and ten
    // glyphs are cut to the first eight.
    const Case cases[] = {
        {"none", std::nullopt, def},
        {"empty", QStringList(), def},
        {"one glyph", QStringList({"🎉"}), QStringList({"🎉"}) + def.mid(0, 7)},
        {"unknown token only", QStringList({":ghost:"}), def},
        {"known tokens kept", QStringList({":wave:", ":couch:", ":ghost:"}),
         QStringList({":wave:", ":couch:"}) + def.mid(0, 6)},
        {"defaults not repeated", QStringList({"🔥", "😂"}),
         QStringList({"🔥", "😂", def[0], def[2], def[3], def[4], def[6], def[7]})},
        {"duplicates stay", QStringList({"🎉", "🎉"}), QStringList({"🎉", "🎉"}) + def.mid(0, 6)},
        {"ten glyphs", ten, ten.mid(0, 8)},
        {"two colons are no token", QStringList({"::"}), QStringList({"::"}) + def.mid(0, 7)},
    };
    for (const auto& k : cases)
        EXPECT_EQ(c.normaliseTray(k.in), k.out) << k.name;
    EXPECT_EQ(PacksCatalog{}.tray(), def);
}

TEST(CustomTokens, RecogniseAndFind)
{
    struct Case
    {
        const char* text;
        bool token;
    };
    // A token needs a colon at both ends and at least one character between them. That character
    // may itself be a colon, so ":::" counts.
    const Case cases[] = {
        {":ab:", true}, {"::", false}, {":ab", false}, {":::", true}, {"ab", false}};
    for (const auto& c : cases)
        EXPECT_EQ(isCustomToken(c.text), c.token) << c.text;

    // The pattern is stricter than isCustomToken(): one letter, capitals and a run of 33 letters
    // are not matched. Capture 1 is the name without colons.
    QStringList found;
    auto it = shortcodePattern().globalMatch(
        "hi :popcorn_cat: and :a: :UP: :ok+1-x: :" + QString(33, 'a') + ":");
    while (it.hasNext())
        found.push_back(it.next().captured(1));
    EXPECT_EQ(found, QStringList({"popcorn_cat", "ok+1-x"}));
}

// The length of an MP4 file in milliseconds, from its movie header.
std::optional<qint64> mp4DurationMs(const QByteArray& file)
{
    // Offsets count from the first letter of the box type: version at +4, timescale at +16,
    // duration at +20. The last field ends at +24, hence the size check. Version 1 headers have
    // wider time fields, which would shift these offsets.
    const qsizetype at = file.indexOf("mvhd");
    if (at < 0 || file.size() < at + 24 || file[at + 4] != 0) // version 0 headers only
        return std::nullopt;
    // Reads four bytes, most significant first. The quint8 cast matters where char is signed,
    // because a byte from 0x80 up would otherwise sign-extend over the higher bits.
    const auto u32 = [&file](qsizetype i) {
        return (quint32(quint8(file[i])) << 24) | (quint32(quint8(file[i + 1])) << 16) |
               (quint32(quint8(file[i + 2])) << 8) | quint32(quint8(file[i + 3]));
    };
    const quint32 timescale = u32(at + 16);
    if (timescale == 0)
        return std::nullopt;
    // Widening before the multiplication avoids 32-bit overflow. With a timescale of 44100, a
    // duration of 59535 gives 59535000 / 44100 = 1350 ms.
    return qint64(u32(at + 20)) * 1000 / timescale;
}

TEST(BuiltinPacks, EveryAssetIsInTheResources)
{
    QList<Pack> packs = {builtinEmojiPack(), builtinSoundPack()};
    packs += builtinPlusSoundPacks();
    // Counting the visited items keeps the test from passing on empty packs. The final sum is
    // three emoji, ten standard sounds and eleven plus sounds.
    int checked = 0;
    for (const auto& pack : packs) {
        for (const auto& item : pack.items) {
            ASSERT_TRUE(item.asset) << item.id.toStdString();
            const std::string path = item.asset->toStdString();
            // The ":/" prefix makes QFile read from the resources compiled into the binary, not
            // from disk.
            QFile file(QStringLiteral(":/") + *item.asset);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path;
            const QByteArray bytes = file.readAll();
            if (item.asset->endsWith(u".png")) {
                EXPECT_TRUE(bytes.startsWith("\x89PNG")) << path;
            } else {
                // An MP4 file opens with a four-byte box size, so the type "ftyp" sits at bytes 4
                // to 7.
                EXPECT_EQ(bytes.mid(4, 4), "ftyp") << path << ": an MP4 file";
                // The soundboard lays clips out by the listed length.
                const auto ms = mp4DurationMs(bytes);
                ASSERT_TRUE(ms) << path;
                // The tolerance is 25 ms either way, so a clip listed at 1350 may really last from
                // 1325 to 1375.
                EXPECT_NEAR(double(*ms), double(*item.durationMs), 25) << path;
            }
            ++checked;
        }
    }
    EXPECT_EQ(checked, 3 + 10 + 11);
}

} // namespace
