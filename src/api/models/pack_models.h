#pragma once

// Emoji and sound packs: the server's catalogue, the packs built into the
// app, the reaction tray, and the custom emoji tokens (":shortcode:") that
// chat messages, reactions and the tray carry.

#include "api/models/model_reading.h"

#include <QObject>
#include <QRegularExpression>

#include <chrono>

namespace ombla::models {

enum class PackKind { sounds, emoji, reactions, avatars };
inline constexpr std::array<PackKind, 4> packKinds{PackKind::sounds, PackKind::emoji,
                                                   PackKind::reactions, PackKind::avatars};
// Compared exactly; the fallback is never used (see parsePackKind).
inline constexpr WireEnum<PackKind, 4> packKindWire{
    {{{PackKind::sounds, "sounds"},
      {PackKind::emoji, "emoji"},
      {PackKind::reactions, "reactions"},
      {PackKind::avatars, "avatars"}}},
    PackKind::emoji,
};
std::optional<PackKind> parsePackKind(const Json& value);
inline QString wireName(PackKind k)
{
    return packKindWire.wire(k);
}
// "Sounds", "Emoji", "Reactions", "Avatars".
QString label(PackKind k);

// Pack text: a string unchanged or a number in its printed form; anything
// else is absent. The non-empty form also counts "" as absent.
std::optional<QString> packText(const Json& value);
std::optional<QString> packTextNonEmpty(const Json& value);

struct PackItem
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QVariant shortcode READ qmlShortcode)
    Q_PROPERTY(QVariant url READ qmlUrl)
    Q_PROPERTY(QVariant audioUrl READ qmlAudioUrl)
    Q_PROPERTY(QVariant asset READ qmlAsset)
    Q_PROPERTY(QVariant emojiIcon READ qmlEmojiIcon)
    Q_PROPERTY(QVariant durationMs READ qmlDurationMs)
    Q_PROPERTY(qint64 sort MEMBER sort)
    Q_PROPERTY(bool on MEMBER on)
    Q_PROPERTY(QVariant token READ qmlToken)
public:
    QString id;
    QString name;
    // Without colons: "party", never ":party:".
    std::optional<QString> shortcode;
    std::optional<QString> url;
    std::optional<QString> audioUrl;
    // Built-in items only: the item's file among the app's assets.
    std::optional<QString> asset;
    // The glyph a sound item shows.
    std::optional<QString> emojiIcon;
    std::optional<qint64> durationMs;
    qint64 sort = 0;
    // Shown on the soundboard by default.
    bool on = true;

    // The pack id is what the item belongs to; the record keeps no copy.
    static PackItem fromJson(const Json& object, const QString& packId = {});

    std::optional<QString> token() const;
    // durationMs, or 3 s when the server gave none.
    std::chrono::milliseconds duration() const;

    QVariant qmlShortcode() const { return qmlOptional(shortcode); }
    QVariant qmlUrl() const { return qmlOptional(url); }
    QVariant qmlAudioUrl() const { return qmlOptional(audioUrl); }
    QVariant qmlAsset() const { return qmlOptional(asset); }
    QVariant qmlEmojiIcon() const { return qmlOptional(emojiIcon); }
    QVariant qmlDurationMs() const { return qmlOptional(durationMs); }
    QVariant qmlToken() const { return qmlOptional(token()); }
    bool operator==(const PackItem&) const = default;
};

struct Pack
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString kind READ kindWire)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QList<ombla::models::PackItem> items MEMBER items)
    Q_PROPERTY(bool isStandard MEMBER isStandard)
public:
    QString id;
    PackKind kind = PackKind::emoji;
    QString name;
    // Ordered by sort, smallest first; equal sorts keep the server's order.
    QList<PackItem> items;
    // One of the server's own built-in packs.
    bool isStandard = false;

    // kind is the kind of the list the pack was found in; the pack's own
    // "kind" wins when it names one.
    static Pack fromJson(const Json& object, std::optional<PackKind> kind = std::nullopt);
    QString kindWire() const { return wireName(kind); }
    bool operator==(const Pack&) const = default;
};

// The packs built into the app, built once on first use and shared.
const Pack& builtinEmojiPack();
const Pack& builtinSoundPack();
// Spooky then Party.
const QList<Pack>& builtinPlusSoundPacks();
// ❤️ 😂 😱 😭 😍 🔥 👀 🤯
const QStringList& defaultReactionTray();

// A custom emoji token inside a text; the shortcode is group 1.
const QRegularExpression& shortcodePattern();
// Longer than two characters, beginning and ending with ":".
bool isCustomToken(const QString& text);

struct PacksCatalog
{
    Q_GADGET
    Q_PROPERTY(QList<ombla::models::Pack> sounds MEMBER sounds)
    Q_PROPERTY(QList<ombla::models::Pack> emoji MEMBER emoji)
    Q_PROPERTY(QVariant reactions READ qmlReactions)
    Q_PROPERTY(QList<ombla::models::Pack> allEmoji READ allEmoji)
    Q_PROPERTY(QList<ombla::models::Pack> allSounds READ allSounds)
    Q_PROPERTY(QList<ombla::models::Pack> plusSounds READ plusSounds)
    Q_PROPERTY(QStringList tray READ tray)
public:
    // The server's packs only: built-in packs of the server are dropped,
    // the app's own are added in front by allEmoji and allSounds.
    QList<Pack> sounds;
    QList<Pack> emoji;
    // The tray as the server sets it; none lets the default stand.
    std::optional<QStringList> reactions;

    static PacksCatalog fromJson(const Json& answer);

    QList<Pack> allEmoji() const;
    QList<Pack> allSounds() const;
    QList<Pack> plusSounds() const { return builtinPlusSoundPacks(); }
    QStringList tray() const { return normaliseTray(reactions); }

    std::optional<PackItem> sound(const QString& id) const;
    std::optional<PackItem> emojiById(const QString& id) const;
    // The emoji item whose shortcode is the token without its colons.
    std::optional<PackItem> emojiFor(const QString& token) const;
    // Eight tray entries: the server's (unknown custom tokens dropped),
    // topped up from the default tray.
    QStringList normaliseTray(const std::optional<QStringList>& list) const;

    QVariant qmlReactions() const { return qmlOptional(reactions); }
    bool operator==(const PacksCatalog&) const = default;
};

// The text of one tray entry as the server sends it: a glyph, or an object
// naming a shortcode, a glyph or an emoji item by id; none when unusable.
std::optional<QString> reactionGlyph(const Json& element, const PacksCatalog& catalog);
// A server tray (a list, or an object with "items"); none when it names
// nothing usable.
std::optional<QStringList> parseReactionRefs(const Json& value, const PacksCatalog& catalog);

} // namespace ombla::models
