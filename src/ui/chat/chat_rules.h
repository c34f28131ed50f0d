#pragma once

// The rules of the chat views: message times, the typing line, runs of one
// sender in the thread, the text a composer sends, the pieces a message is
// drawn from, and the emoji picker's tabs and cells.

#include "api/models/chat_models.h"
#include "api/models/emoji_table.h"
#include "api/models/pack_models.h"

#include <QFont>
#include <QObject>
#include <QTextLayout>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace ombla {

// "1:07 PM" in local time; empty for none.
QString chatTime(const std::optional<QDateTime>& time);
// "Ann & Bob are typing".
QString typingLine(const QList<models::UserRef>& users);

struct ChatRow
{
    Q_GADGET
    Q_PROPERTY(ombla::models::ChatMessage message MEMBER message)
    Q_PROPERTY(bool mine MEMBER mine)
    Q_PROPERTY(bool firstOfRun MEMBER firstOfRun)
    Q_PROPERTY(bool lastOfRun MEMBER lastOfRun)
    Q_PROPERTY(bool emojiOnly MEMBER emojiOnly)
public:
    models::ChatMessage message;
    bool mine = false;
    bool firstOfRun = false;
    bool lastOfRun = false;
    bool emojiOnly = false;
    bool operator==(const ChatRow&) const = default;
};
// Oldest first, as the messages come; a run is a stretch of one sender.
// The time under a run's last is left to the row that shows it: a thread
// shows a few of its rows, and each local time costs a look at the
// system's zone.
QList<ChatRow> chatRows(const QList<models::ChatMessage>& messages, std::optional<qint64> myId);

// Short codes before sending: pack codes stay tokens (and win over a
// built-in code of the same name), built-in codes become their emoji.
QString prepareChatText(const QString& text, const models::PacksCatalog& catalog);

// One run of a drawn message: plain text (shown as typed, never as markup)
// or a known pack emoji's picture.
struct EmojiPiece
{
    Q_GADGET
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(bool picture MEMBER picture)
    Q_PROPERTY(ombla::models::PackItem item MEMBER item)
    Q_PROPERTY(QString key MEMBER key)
public:
    QString text;
    bool picture = false;
    models::PackItem item;
    // "inline-emoji-<code>-<offset>" for a picture.
    QString key;
    bool operator==(const EmojiPiece&) const = default;
};
// Word runs (each keeping the white space after it, so a line can wrap
// between them) and pictures; one plain run when no token is known.
QList<EmojiPiece> emojiTextPieces(const QString& text, const models::PacksCatalog& catalog);
// The app's font at a pixel size, as a text item of that size draws.
QFont chatFont(double pixelSize);

// A known pack emoji's place in a laid-out message, from its top left.
struct EmojiPicture
{
    Q_GADGET
    Q_PROPERTY(ombla::models::PackItem item MEMBER item)
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(double x MEMBER x)
    Q_PROPERTY(double y MEMBER y)
public:
    models::PackItem item;
    // "inline-emoji-<code>-<offset>".
    QString key;
    double x = 0;
    double y = 0;
    bool operator==(const EmojiPicture&) const = default;
};

// A message as one plain text and the pictures drawn over it: each known
// token becomes a run of no-break spaces as wide as its picture, and the
// text is laid out as a text item lays it out (the same font, wrapping at
// `wrapWidth`, lines of `lineHeight`), so one text item draws every word
// and the pictures stand in the gaps. Without a known token the text is
// left as it is (`plain`), for the text item to wrap by itself.
struct EmojiTextLayout
{
    Q_GADGET
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(bool plain MEMBER plain)
    Q_PROPERTY(QVariantList pictures READ pictureList)
    Q_PROPERTY(double pictureSize MEMBER pictureSize)
    Q_PROPERTY(double wrapWidth MEMBER wrapWidth)
    Q_PROPERTY(double lineHeight MEMBER lineHeight)
    Q_PROPERTY(int lineCount MEMBER lineCount)
    Q_PROPERTY(double width MEMBER width)
    Q_PROPERTY(double height MEMBER height)
public:
    QString text;
    bool plain = true;
    QList<EmojiPicture> pictures;
    double pictureSize = 0;
    double wrapWidth = 0;
    double lineHeight = 0;
    int lineCount = 0;
    // The widest line and all lines (laid-out texts only).
    double width = 0;
    double height = 0;
    QVariantList pictureList() const;
    bool operator==(const EmojiTextLayout&) const = default;
};
// Pictures are 1.4 times the font's pixel size.
EmojiTextLayout layoutEmojiText(const QString& text, const models::PacksCatalog& catalog,
                                const QFont& font, double maxWidth);
// The same, laid out into `layout` for a view that draws the text itself:
// a plain text is laid out too (`plain` still says it has no picture), in
// lines of their own height; `width` and `height` are then what a text
// item of that text would take.
EmojiTextLayout layoutEmojiTextInto(QTextLayout& layout, const QString& text,
                                    const models::PacksCatalog& catalog, const QFont& font,
                                    double maxWidth);
// The app's own picture of a built-in pack emoji (a resource path), or
// empty for any other item: the path comes from the app's table, never
// from what a server or a message says.
QString builtinEmojiPicture(const models::PackItem& item);

// Every emoji pack item that has a short code, in pack and item order.
QList<models::PackItem> packEmoji(const models::PacksCatalog& catalog);

struct PickerTab
{
    QString name;
    QString icon;
    // "recent", "category" or "ours".
    QString kind;
};
QList<PickerTab> pickerTabs(const QStringList& recent, const models::PacksCatalog& catalog);
// The remembered position held to the tabs there are.
int clampPickerTab(int tab, int count);
QVariantList pickerCells(const PickerTab& tab, const QStringList& recent,
                         const models::PacksCatalog& catalog);

// The text cut to at most `most` characters as the user sees them
// (grapheme clusters: an emoji of several code points counts one).
QString fitToGraphemes(const QString& text, int most);

// The messages of a chat state (any value with a list of them as its
// `messages`) or of a list handed over by a view.
QList<models::ChatMessage> chatMessagesOf(const QVariant& value);

class ChatRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString time(const QVariant& createdAt) const;
    Q_INVOKABLE QString typingLine(const QVariant& users) const;
    Q_INVOKABLE QString prepare(const QString& text, const QVariant& catalog) const;
    Q_INVOKABLE bool emojiOnly(const QString& text) const { return models::isEmojiOnly(text); }
    // An EmojiTextLayout in the app's font at this pixel size.
    Q_INVOKABLE QVariant layout(const QString& text, const QVariant& catalog, double pixelSize,
                                double maxWidth) const;
    Q_INVOKABLE bool isToken(const QString& text) const { return models::isCustomToken(text); }
    // The pack emoji of a token, or undefined.
    Q_INVOKABLE QVariant emojiFor(const QString& token, const QVariant& catalog) const;
    // The picture of a pack emoji: a built-in one from the app's own
    // resources, a server one through the art cache; empty for none.
    Q_INVOKABLE QString pictureOf(const QVariant& item) const;
    // [{name, icon, kind}]
    Q_INVOKABLE QVariantList tabs(const QVariant& recent, const QVariant& catalog) const;
    Q_INVOKABLE int clampTab(int tab, int count) const { return clampPickerTab(tab, count); }
    // [{key, text, label, glyph, item}] of the tab at a position.
    Q_INVOKABLE QVariantList cells(int tab, const QVariant& recent, const QVariant& catalog) const;
    Q_INVOKABLE QString fitField(const QString& text, int most) const
    {
        return fitToGraphemes(text, most);
    }
    // An empty catalogue: what views drawn outside the registry get.
    Q_INVOKABLE QVariant emptyCatalog() const;
};

} // namespace ombla

Q_DECLARE_METATYPE(ombla::ChatRow)
Q_DECLARE_METATYPE(ombla::EmojiPiece)
Q_DECLARE_METATYPE(ombla::EmojiPicture)
Q_DECLARE_METATYPE(ombla::EmojiTextLayout)
