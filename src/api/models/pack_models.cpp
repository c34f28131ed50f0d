/*
 * Reads the server's JSON for emoji and sound packs into Pack and PackItem values, and holds the
 * packs and reaction tray compiled into the app. PacksCatalog::fromJson drives the reading: each
 * pack goes through Pack::fromJson, which passes its items to PackItem::fromJson. Lookups go
 * through allEmoji and allSounds, which put the app's own pack first, so it wins when an id or
 * shortcode occurs twice. Reactions are plain strings, either a glyph or a ":shortcode:" token
 * that emojiFor resolves.
 */
#include "api/models/pack_models.h"

#include <algorithm>

namespace ombla::models {

using reading::Fields;

std::optional<PackKind> parsePackKind(const Json& value)
{
    // get_ref needs a value that really holds a string, so other types are turned away first.
    if (!value.is_string())
        return std::nullopt;
    return packKindWire.find(value.get_ref<const std::string&>());
}

QString label(PackKind k)
{
    switch (k) {
    case PackKind::sounds:
        return QStringLiteral("Sounds");
    case PackKind::emoji:
        return QStringLiteral("Emoji");
    case PackKind::reactions:
        return QStringLiteral("Reactions");
    case PackKind::avatars:
        return QStringLiteral("Avatars");
    }
    // Reached only by a value outside the enumerators. Leaving out a default case lets the
    // compiler warn when a new kind has no label.
    return {};
}

std::optional<QString> packText(const Json& value)
{
    // Accepting numbers lets an id sent as 42 match one sent as "42", since ids are compared as
    // text.
    if (value.is_string() || value.is_number())
        return reading::printedText(value);
    return std::nullopt;
}

std::optional<QString> packTextNonEmpty(const Json& value)
{
    auto s = packText(value);
    if (s && s->isEmpty())
        return std::nullopt;
    return s;
}

namespace {

// Removes every colon, not just the outer pair: ":party:" gives "party" and "a:b" gives "ab".
// PackItem::token relies on this when it adds its own pair.
std::optional<QString> _withoutColons(const std::optional<QString>& s)
{
    if (!s)
        return std::nullopt;
    QString out = *s;
    out.remove(u':');
    if (out.isEmpty()) // nothing but colons names no shortcode
        return std::nullopt;
    return out;
}

} // namespace

PackItem PackItem::fromJson(const Json& object, const QString& packId)
{
    Q_UNUSED(packId);
    const Fields f(object);
    PackItem i;
    i.id = packText(f["id"]).value_or(QString());
    i.name = packText(f["name"]).value_or(QString());
    i.shortcode = _withoutColons(packTextNonEmpty(f["shortcode"]));
    i.url = packTextNonEmpty(f["url"]);
    // An empty "url" counts as absent here, so the art address also replaces "".
    if (!i.url)
        i.url = packTextNonEmpty(f["art_url"]);
    i.audioUrl = packTextNonEmpty(f["audio_url"]);
    i.emojiIcon = packTextNonEmpty(f["emoji_icon"]);
    // A missing length stays absent instead of being filled in here; duration() supplies the
    // fallback, and QML can still tell that none was given.
    i.durationMs = f.whole("duration_ms");
    i.sort = f.whole("sort").value_or(0);
    return i;
}

std::optional<QString> PackItem::token() const
{
    if (!shortcode)
        return std::nullopt;
    return u':' + *shortcode + u':';
}

std::chrono::milliseconds PackItem::duration() const
{
    return std::chrono::milliseconds(durationMs.value_or(3000));
}

Pack Pack::fromJson(const Json& object, std::optional<PackKind> kind)
{
    const Fields f(object);
    Pack p;
    p.id = packText(f["id"]).value_or(QString());
    // An unreadable kind counts as none: a pack of an unknown kind in the "sounds" list becomes a
    // sounds pack, and with no list kind either it becomes emoji.
    p.kind = parsePackKind(f["kind"]).value_or(kind.value_or(PackKind::emoji));
    p.name = packText(f["name"]).value_or(QString());
    // An empty "items" array still wins; "avatars" is consulted only when "items" is null.
    const Json& items = f["items"].is_null() ? f["avatars"] : f["items"];
    for (const Json& o : reading::objects(items))
        p.items.push_back(PackItem::fromJson(o, p.id));
    // Items without a "sort" all carry 0, so the sort must be stable to keep them in the order
    // sent. Sorts 2, 0, 0 come out as the two zeros in their old order, then the 2.
    std::stable_sort(p.items.begin(), p.items.end(),
                     [](const PackItem& a, const PackItem& b) { return a.sort < b.sort; });
    p.isStandard = f.flag("is_standard");
    return p;
}

namespace {

// One row of a built-in sound table. The code ends up in both the item id and the asset file name,
// so changing it changes both.
struct BuiltinSound
{
    const char* code;
    const char* name;
    const char* glyph;
    qint64 durationMs;
    bool on;
};

// The shortcode also forms the id and the file name: "couch" gives id "std:couch" and asset
// "assets/emoji/couch.png".
PackItem _builtinEmoji(const char* shortcode, const char* name)
{
    PackItem i;
    const QString code = QString::fromLatin1(shortcode);
    i.id = QStringLiteral("std:") + code;
    i.name = QString::fromUtf8(name);
    i.shortcode = code;
    i.asset = QStringLiteral("assets/emoji/") + code + QStringLiteral(".png");
    return i;
}

// Sets no shortcode, so a sound has no token and emojiFor can't match it. With the prefix "std+:"
// and the plus folder, "party_tada" gets id "std+:party_tada" and file
// "assets/sounds/plus/party_tada.m4a".
PackItem _builtinSound(const BuiltinSound& s, const char* idPrefix, const char* folder)
{
    PackItem i;
    const QString code = QString::fromLatin1(s.code);
    i.id = QString::fromLatin1(idPrefix) + code;
    i.name = QString::fromUtf8(s.name);
    i.asset = QString::fromLatin1(folder) + code + QStringLiteral(".m4a");
    i.emojiIcon = QString::fromUtf8(s.glyph);
    i.durationMs = s.durationMs;
    i.on = s.on;
    return i;
}

Pack _standardPack(const char* id, PackKind kind, const char* name)
{
    Pack p;
    p.id = QString::fromLatin1(id);
    p.kind = kind;
    p.name = QString::fromUtf8(name);
    p.isStandard = true;
    return p;
}

// Items stay in the order of the table; their sort is left at 0 and nothing here reorders them.
Pack _soundPack(const char* id, const char* name, std::initializer_list<BuiltinSound> sounds,
                const char* idPrefix, const char* folder)
{
    Pack p = _standardPack(id, PackKind::sounds, name);
    for (const auto& s : sounds)
        p.items.push_back(_builtinSound(s, idPrefix, folder));
    return p;
}

} // namespace

const Pack& builtinEmojiPack()
{
    // The lambda fills the pack step by step while the static itself stays const. The language
    // makes concurrent first calls wait until it is finished.
    static const Pack pack = [] {
        Pack p = _standardPack("std:emoji", PackKind::emoji, "Built in");
        p.items = {_builtinEmoji("popcorn_cat", "Popcorn cat"), _builtinEmoji("couch", "Couch"),
                   _builtinEmoji("heart_eyes_tv", "Heart-eyes TV")};
        return p;
    }();
    return pack;
}

const Pack& builtinSoundPack()
{
    // Airhorn is the one row with on set to false: it can be found by id but is not on the
    // soundboard by default.
    static const Pack pack = _soundPack("std:sounds", "Built in",
                                        {
                                            {"ba_dum_tss", "Ba-dum-tss", "🥁", 2100, true},
                                            {"laugh_track", "Laugh track", "😂", 3500, true},
                                            {"aww", "Aww", "🥹", 1800, true},
                                            {"gasp", "Gasp", "😱", 1200, true},
                                            {"boo", "Boo", "👎", 3000, true},
                                            {"applause", "Applause", "👏", 4000, true},
                                            {"crickets", "Crickets", "🦗", 4000, true},
                                            {"dramatic_sting", "Dramatic sting", "🎻", 3550, true},
                                            {"sad_trombone", "Sad trombone", "🎺", 4000, true},
                                            {"airhorn", "Airhorn", "📣", 1900, false},
                                        },
                                        "std:", "assets/sounds/");
    return pack;
}

// These packs are not part of allSounds; a catalogue offers them through plusSounds, and sound()
// searches them last.
const QList<Pack>& builtinPlusSoundPacks()
{
    static const QList<Pack> packs = {
        _soundPack("std+:spooky", "Spooky 🎃",
                   {
                       {"spooky_creaky_door", "Creaky door", "🚪", 1800, true},
                       {"spooky_evil_laugh", "Evil laugh", "😈", 4170, true},
                       {"spooky_wolf_howl", "Wolf howl", "🐺", 4500, true},
                       {"spooky_thunder", "Thunder", "🌩\uFE0F", 3850, true},
                       {"spooky_witch_cackle", "Witch cackle", "🧙", 3250, true},
                       {"spooky_scream", "Scream", "😨", 3980, true},
                   },
                   "std+:", "assets/sounds/plus/"),
        _soundPack("std+:party", "Party 🥳",
                   {
                       {"party_drumroll", "Drumroll", "🪘", 4500, true},
                       {"party_tada", "Ta-da", "🎉", 1350, true},
                       {"party_horn", "Party horn", "🥳", 1000, true},
                       {"party_record_scratch", "Record scratch", "💿", 1140, true},
                       {"party_cheer", "Woo!", "🙌", 2600, true},
                   },
                   "std+:", "assets/sounds/plus/"),
    };
    return packs;
}

const QStringList& defaultReactionTray()
{
    // The heart is U+2764 followed by the emoji selector U+FE0F. normaliseTray compares exact
    // strings, so a bare U+2764 from the server would count as a different entry. The eight
    // entries must stay distinct for the tray to fill up.
    static const QStringList tray = {
        QStringLiteral("\u2764\uFE0F"),
        QStringLiteral("😂"),
        QStringLiteral("😱"),
        QStringLiteral("😭"),
        QStringLiteral("😍"),
        QStringLiteral("🔥"),
        QStringLiteral("👀"),
        QStringLiteral("🤯"),
    };
    return tray;
}

const QRegularExpression& shortcodePattern()
{
    // Matches lower case only, 2 to 32 characters between the colons. A match proves the form, not
    // that the emoji exists: "12:30:45" contains ":30:".
    static const QRegularExpression pattern(QStringLiteral(":([a-z0-9_+\\-]{2,32}):"));
    return pattern;
}

// Looser than shortcodePattern, as it only separates tokens from glyphs: ":A b:" passes, while
// "::" is too short.
bool isCustomToken(const QString& text)
{
    return text.size() > 2 && text.startsWith(u':') && text.endsWith(u':');
}

namespace {

// Either mark is enough. An id starting with "std+:" does not match the "std:" prefix.
bool _isServerStandard(const Pack& p)
{
    return p.isStandard || p.id.startsWith(QStringLiteral("std:"));
}

// Returns the first match in pack order, then item order. The pointer leads into packs, so that
// list must outlive its use.
const PackItem* _findItem(const QList<Pack>& packs, auto&& match)
{
    for (const auto& p : packs) {
        for (const auto& i : p.items) {
            if (match(i))
                return &i;
        }
    }
    return nullptr;
}

// Detaches the found item from its list, which in the lookups below is often a local about to be
// destroyed.
std::optional<PackItem> _copy(const PackItem* item)
{
    return item ? std::optional<PackItem>(*item) : std::nullopt;
}

} // namespace

PacksCatalog PacksCatalog::fromJson(const Json& answer)
{
    const Fields f(answer);
    PacksCatalog c;
    for (PackKind kind : packKinds) {
        const std::string wire = wireName(kind).toStdString();
        QList<Pack> found;
        for (const Json& o : reading::objects(f[wire]))
            found.push_back(Pack::fromJson(o, kind));
        // Mixed lists name each pack's kind; a pack without one belongs to
        // no kind there.
        for (const char* key : {"items", "packs"}) {
            for (const Json& o : reading::objects(f[key])) {
                // The raw kind is compared before Pack::fromJson runs, because that would turn a
                // missing kind into emoji.
                const Json& k = json::member(o, "kind");
                if (k.is_string() && k.get_ref<const std::string&>() == wire)
                    found.push_back(Pack::fromJson(o));
            }
        }
        found.removeIf(_isServerStandard);
        if (kind == PackKind::emoji)
            c.emoji = found;
        else if (kind == PackKind::sounds)
            c.sounds = found;
        // Avatar and reaction packs are read the same way and not kept.
    }
    // Resolving reactions needs only the emoji packs, as reactionGlyph asks the catalogue for
    // nothing but emojiById. This has to follow the loop that fills them. A reference to
    // "std:couch" resolves through the app's own pack to ":couch:".
    PacksCatalog emojiOnly;
    emojiOnly.emoji = c.emoji;
    c.reactions = parseReactionRefs(f["reactions"], emojiOnly);
    return c;
}

QList<Pack> PacksCatalog::allEmoji() const
{
    QList<Pack> out{builtinEmojiPack()};
    out += emoji;
    return out;
}

QList<Pack> PacksCatalog::allSounds() const
{
    QList<Pack> out{builtinSoundPack()};
    out += sounds;
    return out;
}

std::optional<PackItem> PacksCatalog::sound(const QString& id) const
{
    const auto byId = [&id](const PackItem& i) { return i.id == id; };
    // Kept in a named local so that the pointer from _findItem stays valid until the item is
    // copied.
    const QList<Pack> packs = allSounds();
    if (const PackItem* i = _findItem(packs, byId))
        return *i;
    return _copy(_findItem(builtinPlusSoundPacks(), byId));
}

std::optional<PackItem> PacksCatalog::emojiById(const QString& id) const
{
    const QList<Pack> packs = allEmoji();
    return _copy(_findItem(packs, [&id](const PackItem& i) { return i.id == id; }));
}

std::optional<PackItem> PacksCatalog::emojiFor(const QString& token) const
{
    QString code = token;
    code.remove(u':');
    const QList<Pack> packs = allEmoji();
    // An item without a shortcode never equals a string, not even an empty one, so a token of
    // nothing but colons finds nothing.
    return _copy(_findItem(packs, [&code](const PackItem& i) { return i.shortcode == code; }));
}

QStringList PacksCatalog::normaliseTray(const std::optional<QStringList>& list) const
{
    QStringList tray;
    for (const QString& entry : list.value_or(QStringList())) {
        // Only tokens are looked up; glyphs pass unchecked.
        if (isCustomToken(entry) && !emojiFor(entry))
            continue;
        tray.push_back(entry);
    }
    if (tray.isEmpty())
        return defaultReactionTray();
    // With ":gone:" unknown, a list of ":gone:" and 🔥 leaves 🔥, followed by the seven other
    // defaults in their order. Repeats within the server's own list are kept.
    for (const QString& glyph : defaultReactionTray()) {
        if (tray.size() >= 8)
            break;
        if (!tray.contains(glyph))
            tray.push_back(glyph);
    }
    // The loop above only adds, so a longer server list is cut to its first eight here.
    return tray.mid(0, 8);
}

std::optional<QString> reactionGlyph(const Json& element, const PacksCatalog& catalog)
{
    if (element.is_string()) {
        return reading::nonEmptyText(element);
    }
    if (!element.is_object())
        return std::nullopt;
    const Fields f(element);
    // A shortcode is not checked against the catalogue at this point; normaliseTray drops unknown
    // ones later.
    if (auto code = _withoutColons(packTextNonEmpty(f["shortcode"])))
        return u':' + *code + u':';
    if (auto glyph = packTextNonEmpty(f["emoji"]))
        return glyph;
    if (auto glyph = packTextNonEmpty(f["text"]))
        return glyph;
    if (auto id = packTextNonEmpty(f["id"])) {
        // An item found by id but lacking a shortcode gives none, since token() has nothing to
        // wrap.
        if (auto item = catalog.emojiById(*id))
            return item->token();
    }
    return std::nullopt;
}

std::optional<QStringList> parseReactionRefs(const Json& value, const PacksCatalog& catalog)
{
    const Json& list = value.is_object() ? json::member(value, "items") : value;
    if (!list.is_array())
        return std::nullopt;
    QStringList out;
    for (const Json& e : list) {
        // An unusable entry is skipped without losing the rest of the tray.
        if (auto glyph = reactionGlyph(e, catalog))
            out.push_back(*glyph);
    }
    if (out.isEmpty())
        return std::nullopt;
    return out;
}

} // namespace ombla::models

#include "moc_pack_models.cpp"
