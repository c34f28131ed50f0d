#pragma once

// The built-in emoji with their short codes, and the three rules around
// them: short codes turned into emoji before a message goes out, the test
// for a message of a few emoji only (shown large), and the search behind the
// short-code suggestions.

#include <QHash>
#include <QList>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace ombla::models {

struct EmojiEntry
{
    Q_GADGET
    Q_PROPERTY(QString emoji MEMBER emoji)
    Q_PROPERTY(QStringList codes MEMBER codes)
    Q_PROPERTY(QString code READ code)
public:
    QString emoji;
    // The first is the main code: the picker names and keys the entry by it.
    QStringList codes;

    QString code() const { return codes.value(0); }
    bool operator==(const EmojiEntry&) const = default;
};

struct EmojiCategory
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(QList<ombla::models::EmojiEntry> entries MEMBER entries)
public:
    QString name;
    QString icon;
    QList<EmojiEntry> entries;
    bool operator==(const EmojiCategory&) const = default;
};

// Built once on first use and shared.
const QList<EmojiCategory>& emojiCategories();
const QList<EmojiEntry>& allEmoji();
// Every code to its entry's emoji.
const QHash<QString, QString>& emojiShortcodes();

// ":([a-z0-9_+\-]{1,40}):", case-sensitive.
const QRegularExpression& codeInTextPattern();

// Every built-in code between colons replaced by its emoji; an unknown one
// stays as typed and keeps its closing colon to itself.
QString replaceEmojiShortcodes(const QString& text);
// One to three emoji and nothing else (spaces aside; skin tones, joiners and
// the presentation selector not counted).
bool isEmojiOnly(const QString& text);
// At most six built-in emoji whose codes contain the query, best first.
QList<EmojiEntry> searchEmoji(const QString& query);

} // namespace ombla::models
