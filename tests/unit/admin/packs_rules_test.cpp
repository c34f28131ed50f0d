// What the packs page accepts and sends: the shortcode check, the text
// dialog's save, an item edit's body, a move's two sort writes, the lines
// of cards and of the new avatar pack dialog, the tray the reactions tab
// shows, its scopes and picker, and the sound preview's volume.
#include "services/together/soundboard_prefs.h"
#include "support/async_test.h"
#include "together/sound_output.h"
#include "ui/admin/packs_rules.h"
#include "ui/admin/packs_views.h"

#include <gtest/gtest.h>

namespace ombla {
namespace {

using models::PackItem;
using models::PacksCatalog;

TEST(PacksRules, ShortcodeCheckAndTextSave)
{
    const QString refusal = QStringLiteral("2–32 lowercase letters, digits or _");
    struct Case
    {
        QString typed;
        QString check;
        TextSave expected;
    };
    using O = TextSave::Outcome;
    // Surrounding blanks go first. The shortcode check then allows one pair of colons around 2 to
    // 32 characters, so 32 letters pass while 1 or 33 are refused, as is a doubled colon. The
    // answer keeps its colons; itemEditBody takes them off later. With no check named, any text
    // that isn't blank is accepted.
    const Case cases[] = {
        {"  :wave:  ", "shortcode", {O::answer, ":wave:"}},
        {"wave", "shortcode", {O::answer, "wave"}},
        {"ok_2", "shortcode", {O::answer, "ok_2"}},
        {QString(32, u'a'), "shortcode", {O::answer, QString(32, u'a')}},
        {"a", "shortcode", {O::refuse, refusal}},
        {"Wave", "shortcode", {O::refuse, refusal}},
        {QString(33, u'a'), "shortcode", {O::refuse, refusal}},
        {"wa ve", "shortcode", {O::refuse, refusal}},
        {"::wave", "shortcode", {O::refuse, refusal}},
        // Blank does nothing and says nothing, whatever the check.
        {"   ", "shortcode", {O::stay, ""}},
        {"", "", {O::stay, ""}},
        {" Party Time ", "", {O::answer, "Party Time"}},
        {"A", "", {O::answer, "A"}},
    };
    // The whole result is compared, so a refusal is checked for its sentence and an answer for its
    // trimmed text.
    for (const auto& c : cases)
        EXPECT_EQ(textSave(c.typed, c.check), c.expected) << c.typed.toStdString();
}

TEST(PacksRules, ItemEditsSendOneKeyOnlyWhenTheAnswerChanged)
{
    PackItem item;
    item.id = QStringLiteral("7");
    item.name = QStringLiteral("Wave");
    item.shortcode = QStringLiteral("wave");
    // The field's key selects the dialog's title, label, starting text and check. A key that isn't
    // edited through this dialog, such as sort, yields no dialog at all.
    const auto shortcode = itemFieldDialog(item, QStringLiteral("shortcode"));
    ASSERT_TRUE(shortcode);
    EXPECT_EQ(shortcode->title, QStringLiteral("Shortcode"));
    EXPECT_EQ(shortcode->initial, QStringLiteral("wave"));
    EXPECT_EQ(shortcode->check, QStringLiteral("shortcode"));
    const auto icon = itemFieldDialog(item, QStringLiteral("emoji_icon"));
    EXPECT_EQ(icon->label, QStringLiteral("Emoji"));
    EXPECT_EQ(icon->initial, QString()) << "no icon starts empty";
    EXPECT_FALSE(itemFieldDialog(item, QStringLiteral("sort")));

    // The arguments are the field, its present value and the typed answer. The colons come off
    // before sending, so ":wave:" goes out as "wave". An unchanged value, or a field that can't be
    // edited this way, gives no body.
    EXPECT_EQ(itemEditBody("shortcode", "", ":wave:"), (Json{{"shortcode", "wave"}}));
    EXPECT_EQ(itemEditBody("name", "Wave", "Hello"), (Json{{"name", "Hello"}}));
    EXPECT_EQ(itemEditBody("emoji_icon", "", "🔔"), (Json{{"emoji_icon", "🔔"}}));
    EXPECT_FALSE(itemEditBody("name", "Wave", "Wave"));
    EXPECT_FALSE(itemEditBody("sort", "1", "2"));

    // The new name is trimmed before it is compared, so "  Fun " counts as the same name, and a
    // blank one is never sent.
    EXPECT_TRUE(renameSends("Fun", "More fun"));
    EXPECT_FALSE(renameSends("Fun", "Fun"));
    EXPECT_FALSE(renameSends("Fun", "  Fun "));
    EXPECT_FALSE(renameSends("Fun", "   "));
}

TEST(PacksRules, AMoveWritesRowPlacesNotOldSorts)
{
    QList<PackItem> items;
    // The old sorts are 10, 20 and 30 so that they can't be mistaken for the row numbers 0 to 2
    // which a move writes.
    for (const auto& [id, sort] : {std::pair{"a", 10}, {"b", 20}, {"c", 30}}) {
        PackItem i;
        i.id = QString::fromLatin1(id);
        i.sort = sort;
        items << i;
    }
    // The moved item comes first in the pair and its neighbour second. Moving c from row 2 up
    // gives c the place 1 and b the place 2.
    const auto up = moveWrites(items, 2, -1);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->first, (SortWrite{"c", 1}));
    EXPECT_EQ(up->second, (SortWrite{"b", 2}));
    const auto down = moveWrites(items, 0, 1);
    EXPECT_EQ(down->first, (SortWrite{"a", 1}));
    EXPECT_EQ(down->second, (SortWrite{"b", 0}));
    // A move past the top or the bottom has no neighbour to swap with and writes nothing, which
    // also covers a list of one.
    EXPECT_FALSE(moveWrites(items, 0, -1));
    EXPECT_FALSE(moveWrites(items, 2, 1));
    EXPECT_FALSE(moveWrites(items.mid(0, 1), 0, 1));
}

TEST(PacksRules, CardAndDialogLines)
{
    EXPECT_EQ(packCardTitle("Built in", 10), QStringLiteral("Built in · 10"));
    // Lengths come in milliseconds and are shown in seconds with one decimal, so 2100 reads 2.1 s.
    // An unknown length gives empty text, not zero.
    EXPECT_EQ(clipLengthText(2100), QStringLiteral("2.1 s"));
    EXPECT_EQ(clipLengthText(4000), QStringLiteral("4.0 s"));
    EXPECT_EQ(clipLengthText(std::nullopt), QString());
    EXPECT_EQ(deletePackTitle("Fun"), QStringLiteral("Delete \"Fun\"?"));
    EXPECT_EQ(deletePackMessage(2), QStringLiteral("Its 2 items go too."));
    EXPECT_EQ(
        deleteAvatarPackMessage(3),
        QStringLiteral("Its 3 pictures go too. People using one keep it until they change it."));

    // With nothing chosen the line explains what is accepted; from one picture on it counts them,
    // with a singular form for one.
    EXPECT_EQ(pictureCountLine(0),
              QStringLiteral("PNG, JPG, WebP or GIF, up to 5 MB each. They are cropped square."));
    EXPECT_EQ(pictureCountLine(1), QStringLiteral("1 picture chosen"));
    EXPECT_EQ(pictureCountLine(2), QStringLiteral("2 pictures chosen"));

    const QString missing = QStringLiteral("Give it a name and choose some pictures.");
    // A missing name and missing pictures share one sentence, and a name of blanks counts as
    // missing. 200 pictures is the last number accepted, and nullopt means there is no error.
    EXPECT_EQ(newAvatarPackError("Cats", 0), missing);
    EXPECT_EQ(newAvatarPackError("   ", 3), missing);
    EXPECT_EQ(newAvatarPackError("Cats", 200), std::nullopt);
    EXPECT_EQ(newAvatarPackError("Cats", 201), QStringLiteral("Up to 200 pictures per pack."));

    // Both kinds of slash separate folders, even mixed in one path, and trailing ones are skipped,
    // so each of these ends in Cats. A bare root has no last part and gives an empty name.
    for (const char* path : {"/home/olive/Cats", "/home/olive/Cats/", "C:\\Pics\\Cats\\", "Cats",
                             "/home\\olive/Cats//"})
        EXPECT_EQ(folderName(QString::fromUtf8(path)), QStringLiteral("Cats")) << path;
    EXPECT_EQ(folderName("/"), QString());
}

PacksCatalog adminCatalogOf(Json answer)
{
    return PacksCatalog::fromJson(answer);
}

TEST(PacksRules, TheTrayShownTheScopesAndThePicker)
{
    // The pack has one item with a shortcode and one without, and the reactions name one token,
    // ":gone:", that matches neither.
    const auto catalog = adminCatalogOf(
        {{"emoji",
          Json::array({{{"id", "pk-1"},
                        {"name", "Fun"},
                        {"items", Json::array({{{"id", 5}, {"name", "Wave"}, {"shortcode", "wave"}},
                                               {{"id", 6}, {"name", "Nameless"}}})}}})},
         {"reactions", Json::array({"🎉", ":wave:", ":gone:"})}});
    // The tray always has eight slots here although the server named three reactions. The first
    // two keep their places, and the heart takes the third in place of ":gone:".
    const QStringList server = catalog.tray();
    ASSERT_EQ(server.size(), 8);
    EXPECT_EQ(server.mid(0, 3), (QStringList{"🎉", ":wave:", "\u2764\uFE0F"}))
        << "an unknown token's slot is filled from the standard set";

    const QStringList circle{"👀", "👀", "👀", "👀", "👀", "👀", "👀", "👀"};
    const QStringList edited = withSlot(circle, 1, QStringLiteral(":couch:"));
    EXPECT_EQ(edited[1], QStringLiteral(":couch:"));
    // Slots run from 0 to 7, so slot 8 leaves the tray as it was.
    EXPECT_EQ(withSlot(circle, 8, "x"), circle);
    // The order of preference is the edited tray, then the circle's own, then the server's.
    EXPECT_EQ(currentTray(edited, circle, catalog), edited);
    EXPECT_EQ(currentTray(std::nullopt, circle, catalog), circle);
    EXPECT_EQ(currentTray(std::nullopt, std::nullopt, catalog), server);

    const QList<models::Circle> circles{
        models::Circle::fromJson({{"id", 1}, {"name", "Everyone"}, {"is_default", true}}),
        models::Circle::fromJson({{"id", 4}, {"name", "Family"}, {"emoji", "🏠"}}),
        models::Circle::fromJson({{"id", 9}, {"name", " Film club "}}),
    };
    // The default circle gets no scope of its own, so three circles give two entries. An emoji
    // goes before the name, and the name is trimmed.
    const auto scopes = trayScopes(circles);
    ASSERT_EQ(scopes.size(), 2);
    EXPECT_EQ(scopes[0], (std::pair<QString, qint64>{"🏠 Family", 4}));
    EXPECT_EQ(scopes[1], (std::pair<QString, qint64>{"Film club", 9}));
    // With only the default circle there is nothing to choose between, and the list is empty.
    EXPECT_TRUE(trayScopes(circles.mid(0, 1)).isEmpty());

    EXPECT_EQ(pickerGlyphs().size(), 24);
    EXPECT_EQ(pickerGlyphs().mid(0, 8), models::defaultReactionTray());
    EXPECT_EQ(pickerGlyphs().last(), QStringLiteral("😮"));
    QStringList custom;
    // The token is read without a check, which relies on pickerCustomEmoji leaving out every item
    // that has none.
    for (const auto& item : pickerCustomEmoji(catalog))
        custom << *item.token();
    EXPECT_EQ(custom.size(), 4) << custom.join(u' ').toStdString();
    EXPECT_EQ(custom.mid(1, 1), QStringList{":couch:"}) << "the built-in pack comes first";
    EXPECT_EQ(custom.last(), QStringLiteral(":wave:")) << "items without a shortcode are left out";
}

// A prepared sound that only notes the volume it was played at. It borrows the output's list, so
// the output must outlive it.
class PreviewPrepared : public PreparedSound
{
public:
    explicit PreviewPrepared(std::vector<double>* volumes) : m_volumes(volumes) {}
    QCoro::Task<void> play(double volume) override
    {
        m_volumes->push_back(volume);
        co_return;
    }

private:
    std::vector<double>* m_volumes;
};

class PreviewOutput : public SoundOutput
{
public:
    std::vector<double> volumes;
    // The id "silent" stands for a clip that can't be prepared: the task succeeds but carries a
    // null sound.
    QCoro::Task<std::shared_ptr<PreparedSound>> prepare(PackItem item) override
    {
        if (item.id == u"silent")
            co_return std::shared_ptr<PreparedSound>();
        co_return std::make_shared<PreviewPrepared>(&volumes);
    }
};

TEST(PacksRules, APreviewPlaysAtTheSoundboardVolumeWhateverItsModeAndMute)
{
    auto output = std::make_shared<PreviewOutput>();
    // Mode and mute are both set to values that would silence the soundboard, so a preview that
    // respected either would leave the volume list empty.
    SoundboardPrefs prefs;
    prefs.volume = 0.35;
    prefs.mode = SoundboardMode::off;
    prefs.muted = true;
    reg::Registry r({reg::overrideValue(soundOutputProvider, std::shared_ptr<SoundOutput>(output)),
                     reg::overrideValue(soundboardPrefsProvider, prefs)});
    PackItem clip;
    clip.id = QStringLiteral("9");
    EXPECT_TRUE(test::run(previewPackSound(&r, clip)));
    PackItem silent;
    silent.id = QStringLiteral("silent");
    EXPECT_FALSE(test::run(previewPackSound(&r, silent)));
    // Exactly one entry proves both halves: the first clip played once at the set volume, and the
    // silent one never reached play.
    EXPECT_EQ(output->volumes, std::vector<double>{0.35});
}

} // namespace
} // namespace ombla
