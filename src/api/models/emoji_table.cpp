/*
 * Unpacks a compact text table of emoji into categories and serves lookups from it. Three shared
 * lists build on one another at first use: the categories come from the table, the flat list from
 * the categories, and the code lookup from the flat list. Replacing codes in a message uses the
 * lookup, and the search walks the flat list, whose order settles ties. The emoji-only test does
 * not consult the table; it judges each code point by fixed ranges.
 */
#include "api/models/emoji_table.h"

#include <QRegularExpression>

#include <algorithm>

namespace ombla::models {
namespace {

// UTF-8 bytes as they stand in the source; _readTable turns them into QStrings.
struct _CategoryText
{
    const char* name;
    const char* icon;
    const char* entries;
};

// One text per category: entries split by "|", each the emoji, a space and
// its codes split by ",".
const _CategoryText _table[] = {
    {"Smileys", "😀",
     "😀 grinning|😃 smiley|😄 smile|😁 grin|😆 laughing,satisfied|😅 sweat_smile|🤣 "
     "rofl,rolling_on_the_floor_laughing|😂 joy,lol|🙂 slightly_smiling_face|🙃 "
     "upside_down_face|😉 wink|😊 blush|😇 innocent|🥰 smiling_face_with_hearts|😍 heart_eyes|🤩 "
     "star_struck|😘 kissing_heart|😗 kissing|😚 kissing_closed_eyes|😋 yum|😛 stuck_out_tongue|😜 "
     "stuck_out_tongue_winking_eye|🤪 zany_face|🤑 money_mouth_face|🤗 hugs,hug|🤭 "
     "hand_over_mouth|🤫 shushing_face,shh|🤔 thinking|🤨 raised_eyebrow|😐 neutral_face|😑 "
     "expressionless|😶 no_mouth|😏 smirk|😒 unamused|🙄 roll_eyes,eyeroll|😬 grimacing|😌 relieved|😔 "
     "pensive|😪 sleepy|🤤 drooling_face|😴 sleeping|🥱 yawning_face,yawn|😷 mask|🤒 "
     "face_with_thermometer|🤢 nauseated_face|🤮 vomiting_face|🥵 hot_face|🥶 "
     "cold_face|🥴 woozy_face|😵 dizzy_face|🤯 exploding_head,mind_blown|🤠 "
     "cowboy_hat_face|🥳 partying_face,party|😎 sunglasses,cool_face|🤓 nerd_face|🧐 "
     "monocle_face|😕 confused|😟 worried|🙁 slightly_frowning_face|😮 open_mouth|😯 hushed|😲 "
     "astonished|😳 flushed|🥺 pleading_face,puppy_eyes|😦 frowning|😧 anguished|😨 fearful|😰 "
     "cold_sweat|😥 disappointed_relieved|😢 cry|😭 sob|😱 scream|😖 confounded|😣 persevere|😞 "
     "disappointed|😓 sweat|😩 weary|😫 tired_face|😤 triumph,huff|😡 rage|😠 angry|🤬 cursing_face|😈 "
     "smiling_imp|💀 skull,dead|🤡 clown_face|👻 ghost|👽 alien|🤖 robot|💩 poop|😺 smiley_cat|😹 "
     "joy_cat|😻 heart_eyes_cat|🙀 scream_cat|😿 crying_cat_face|🙈 see_no_evil|🙉 hear_no_evil|🙊 "
     "speak_no_evil"},
    {"Love & hands", "❤️",
     "❤️ heart,love|🧡 orange_heart|💛 yellow_heart|💚 green_heart|💙 blue_heart|💜 "
     "purple_heart|🖤 black_heart|🤍 white_heart|🤎 brown_heart|💔 broken_heart|💕 "
     "two_hearts|💞 revolving_hearts|💓 heartbeat|💗 heartpulse|💖 sparkling_heart|💘 cupid|💝 "
     "gift_heart|💌 love_letter|💋 kiss|👍 +1,thumbsup,thumbs_up|👎 -1,thumbsdown,thumbs_down|👏 clap|🙌 "
     "raised_hands|👐 open_hands|🤲 palms_up_together|🤝 handshake|🙏 pray,please,thanks|👋 "
     "wave,hi,bye|🤞 crossed_fingers|✌️ v,peace|🤟 love_you_gesture|🤘 metal|👌 "
     "ok_hand|🤏 pinching_hand|👈 point_left|👉 point_right|👆 point_up_2|👇 point_down|☝️ "
     "point_up|✋ raised_hand,hand|🤚 raised_back_of_hand|🖐️ "
     "raised_hand_with_fingers_splayed|🖖 vulcan_salute|🤙 call_me_hand|💪 muscle,strong|🦾 "
     "mechanical_arm|✍️ writing_hand|👀 eyes|👁️ eye|🧠 brain|👄 lips|💏 couplekiss|💑 "
     "couple_with_heart"},
    {"Movie night", "🍿",
     "🍿 popcorn|🎬 clapper,movie|🎥 movie_camera|📺 tv|🎞️ film_strip,film|🎟️ tickets|🎫 "
     "ticket|📽️ film_projector|🛋️ couch_and_lamp,sofa|🛏️ bed|🕯️ candle|🌙 "
     "crescent_moon,moon|⭐ star|🌟 star2,glowing_star|✨ sparkles|🔥 fire,lit|💯 100|🎉 tada,hooray|🎊 "
     "confetti_ball|🎈 balloon|🎁 gift|🏆 trophy|👑 crown|🥇 first_place_medal|💤 zzz|💥 boom|💫 "
     "dizzy|💡 bulb,idea|🔮 crystal_ball|🎵 musical_note|🎶 notes,music|🎤 microphone|🎧 headphones|🎮 "
     "video_game|🎲 game_die|🧩 jigsaw|🍕 pizza|🍔 hamburger,burger|🍟 fries|🌭 hotdog|🌮 "
     "taco|🌯 burrito|🍣 sushi|🍜 ramen,noodles|🍝 spaghetti|🍛 curry|🥟 dumpling|🍗 "
     "poultry_leg|🥨 pretzel|🧀 cheese|🍫 chocolate_bar,chocolate|🍬 candy|🍭 lollipop|🍩 "
     "doughnut,donut|🍪 cookie|🎂 birthday|🍰 cake|🧁 cupcake|🍦 icecream|🍨 ice_cream|🍉 watermelon|🍓 "
     "strawberry|🥭 mango|🍷 wine_glass,wine|🍺 beer|🍻 beers,cheers|🥂 clinking_glasses|🍸 "
     "cocktail|🥤 cup_with_straw,soda|🧃 beverage_box|☕ coffee|🍵 tea|🧊 ice_cube"},
    {"Animals & nature", "🐶",
     "🐶 dog|🐱 cat|🐭 mouse|🐹 hamster|🐰 rabbit,bunny|🦊 fox|🐻 bear|🐼 panda|🐨 koala|🐯 tiger|🦁 "
     "lion|🐮 cow|🐷 pig|🐸 frog|🐵 monkey_face|🐒 monkey|🐔 chicken|🐧 penguin|🐦 bird|🦆 duck|🦉 "
     "owl|🦄 unicorn|🐝 bee|🦋 butterfly|🐌 snail|🐢 turtle|🐍 snake|🦖 t-rex,dinosaur|🐙 "
     "octopus|🦀 crab|🐬 dolphin|🐳 whale|🦈 shark|🐘 elephant|🦒 giraffe|🦥 sloth|🐾 "
     "feet,paw_prints|🌸 cherry_blossom|🌹 rose|🌻 sunflower|🌷 tulip|🌵 cactus|🌴 palm_tree|🍀 "
     "four_leaf_clover|🍁 maple_leaf|🌈 rainbow|☀️ sunny,sun|⛅ partly_sunny|🌧️ "
     "cloud_with_rain,rain|⛈️ cloud_with_lightning_and_rain,storm|❄️ snowflake|☃️ snowman|🌊 "
     "ocean,wave_water|🌍 earth_africa,world|🌏 earth_asia"},
    {"Symbols", "✅",
     "✅ white_check_mark,check|✔️ heavy_check_mark|❌ x|❎ negative_squared_cross_mark|❓ "
     "question|❔ grey_question|❗ exclamation|‼️ bangbang|⁉️ interrobang|💬 speech_balloon|💭 "
     "thought_balloon|🗯️ right_anger_bubble|🆗 ok|🆒 cool|🆕 new|🆓 free|🔁 repeat|🔂 "
     "repeat_one|⏸️ pause_button,pause|▶️ arrow_forward,play|⏩ fast_forward|⏪ rewind|⏭️ "
     "next_track_button|🔜 soon|🔙 back|🔝 top|🕒 clock3|⏰ alarm_clock|⌛ hourglass|📅 date,calendar|📌 "
     "pushpin|📍 round_pushpin|🔔 bell|🔕 no_bell|🔊 loud_sound|🔇 mute|📣 mega|📢 loudspeaker|💤 "
     "sleep|♾️ infinity|➕ heavy_plus_sign,plus|➖ heavy_minus_sign,minus|💲 heavy_dollar_sign|🔴 "
     "red_circle|🟠 orange_circle|🟡 yellow_circle|🟢 green_circle|🔵 large_blue_circle|🟣 "
     "purple_circle|⚫ black_circle|⚪ white_circle"},
};

// Neighbouring literals join into one text before the split, so where a source line breaks has no
// effect. A new entry needs its "|" even when it starts a new source line, or it runs into the
// entry before it.
QList<EmojiCategory> _readTable()
{
    QList<EmojiCategory> out;
    for (const _CategoryText& c : _table) {
        EmojiCategory cat;
        cat.name = QString::fromUtf8(c.name);
        cat.icon = QString::fromUtf8(c.icon);
        const QStringList entries = QString::fromUtf8(c.entries).split(u'|');
        for (const QString& raw : entries) {
            const QString e = raw.trimmed();
            if (e.isEmpty())
                continue;
            // The first space ends the emoji. For "😂 joy,lol" the left part is 😂 and the rest
            // splits into joy and lol, joy being the main code.
            const qsizetype space = e.indexOf(u' ');
            EmojiEntry entry;
            entry.emoji = e.left(space);
            entry.codes = e.mid(space + 1).split(u',', Qt::SkipEmptyParts);
            cat.entries.push_back(entry);
        }
        out.push_back(cat);
    }
    return out;
}

// Both ends of each range count. Skin tones lie inside the first range, so isEmojiOnly has to skip
// them before it asks here. The two single values are ‼ and ⁉, which no range covers.
bool _countedEmoji(char32_t c)
{
    return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) ||
           (c >= 0x2190 && c <= 0x21FF) || (c >= 0x2B00 && c <= 0x2BFF) || c == 0x203C ||
           c == 0x2049;
}

} // namespace

const QList<EmojiCategory>& emojiCategories()
{
    // A local static is set up once, even when several threads arrive together, and the returned
    // reference stays valid until the program ends.
    static const QList<EmojiCategory> categories = _readTable();
    return categories;
}

// Keeps the table's order, category after category. An emoji can appear twice, as 💤 does under zzz
// and under sleep.
const QList<EmojiEntry>& allEmoji()
{
    static const QList<EmojiEntry> all = [] {
        QList<EmojiEntry> out;
        for (const EmojiCategory& c : emojiCategories())
            out.append(c.entries);
        return out;
    }();
    return all;
}

const QHash<QString, QString>& emojiShortcodes()
{
    static const QHash<QString, QString> codes = [] {
        QHash<QString, QString> out;
        // An insert replaces an earlier value, so if two entries shared a code, the later one in
        // the table would win.
        for (const EmojiEntry& e : allEmoji())
            for (const QString& code : e.codes)
                out.insert(code, e.emoji);
        return out;
    }();
    return codes;
}

const QRegularExpression& codeInTextPattern()
{
    // The plus, the minus and the digits are there for codes such as +1, -1, t-rex and 100. A code
    // in the table with other characters, or longer than 40, could not be typed in a message.
    static const QRegularExpression pattern(QStringLiteral(":([a-z0-9_+\\-]{1,40}):"));
    return pattern;
}

// Copies the text piece by piece, with "from" marking the end of what is already handled. In "hi
// :joy:!" the match spans 3 to 8: "hi " is copied, 😂 added, "from" becomes 8, and the tail "!"
// follows after the loop.
QString replaceEmojiShortcodes(const QString& text)
{
    if (!text.contains(u':'))
        return text;
    QString out;
    qsizetype from = 0;
    auto it = codeInTextPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(from, m.capturedStart() - from);
        const auto found = emojiShortcodes().constFind(m.captured(1));
        // An unknown code is copied with both colons, and the next match starts after them. So
        // ":nope:smile:" stays whole, because the colon before "smile" is already used up.
        out += found != emojiShortcodes().constEnd() ? *found : m.captured(0);
        from = m.capturedEnd();
    }
    out += QStringView(text).mid(from);
    return out;
}

bool isEmojiOnly(const QString& text)
{
    const QString t = text.trimmed();
    // The size counts UTF-16 units, not emoji: most emoji take two, and a skin tone adds two more,
    // so three toned thumbs make 12.
    if (t.isEmpty() || t.size() > 24)
        return false;
    // Lets ordinary words fail early, before the conversion to whole code points below. That
    // conversion is needed because an emoji above 0xFFFF is split over two QChars.
    for (QChar ch : t) {
        const char16_t u = ch.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9'))
            return false;
    }
    int count = 0;
    for (char32_t c : t.toUcs4()) {
        // These would fail the range test, so they are passed over without counting. Of all white
        // space only the plain space is allowed between emoji; a line break makes the answer
        // false.
        if (c == 0xFE0F || c == 0x200D || c == 0x20)
            continue;
        // Without this skip 👍🏽 would count as two.
        if (c >= 0x1F3FB && c <= 0x1F3FF)
            continue;
        if (!_countedEmoji(c))
            return false;
        ++count;
    }
    // The lower bound matters for text made only of skipped characters, such as a lone skin tone,
    // which ends with a count of 0.
    return count >= 1 && count <= 3;
}

// Scores each entry by its best matching code, then sorts by score. For "heart" the codes heart
// (5) and heartbeat (9) come first, then heart_eyes and heartpulse (10 each, in table order).
QList<EmojiEntry> searchEmoji(const QString& query)
{
    const QString q = query.toLower();
    // Every code contains the empty text, so without this an empty query would return the six
    // shortest codes.
    if (q.isEmpty())
        return {};
    struct Scored
    {
        qsizetype score;
        qsizetype order;
    };
    std::vector<Scored> scored;
    const QList<EmojiEntry>& all = allEmoji();
    for (qsizetype i = 0; i < all.size(); ++i) {
        qsizetype best = -1;
        for (const QString& code : all[i].codes) {
            if (!code.contains(q))
                continue;
            // Lower is better. The 1000 puts a match inside a code behind every match at its
            // start, as long as codes stay shorter than that: blue_heart scores 1010 for "heart",
            // heart_eyes_cat 14.
            const qsizetype s = code.size() + (code.startsWith(q) ? 0 : 1000);
            if (best < 0 || s < best)
                best = s;
        }
        // A best of -1 means that no code matched. The index is stored to find the entry again
        // after sorting.
        if (best >= 0)
            scored.push_back({best, i});
    }
    // Stable, so equal scores keep table order.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const Scored& a, const Scored& b) { return a.score < b.score; });
    QList<EmojiEntry> out;
    for (size_t i = 0; i < scored.size() && i < 6; ++i)
        out.push_back(all[scored[i].order]);
    return out;
}

} // namespace ombla::models

#include "moc_emoji_table.cpp"
