#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace ombla::notes {

// The small Markdown subset of release notes, turned into blocks of styled
// runs. Markup never nests and malformed markup stays plain text.
enum class RunStyle { Plain, Strong, Code, Link, Emphasis };

struct Run
{
    QString text;
    RunStyle style = RunStyle::Plain;
    bool operator==(const Run&) const = default;
};

// One line of text as runs: **strong**, __strong__, `code`, [label](target)
// (the label only), *emphasis* and _emphasis_.
QList<Run> inlineRuns(const QString& line);

struct Block
{
    enum Kind { Heading, Item, Paragraph };
    Kind kind = Paragraph;
    QList<Run> runs;
    // Logical pixels of space above the block.
    int spaceAbove = 10;
    // 20, 17 or 15 for headings; 15 otherwise.
    int fontSize = 15;
    // Items written with two or more leading blanks sit 18 further right.
    int indent = 0;
    // A numbered item's marker ("3."); empty for bullets and other blocks.
    QString marker;
    bool bullet = false;
    bool operator==(const Block&) const = default;
};

QList<Block> blocks(const QString& text);

// The runs as escaped rich text for a text view: nothing the notes say can
// become markup of its own, and links are shown but lead nowhere.
QString runsHtml(const QList<Run>& runs);

} // namespace ombla::notes

namespace ombla {

class NotesRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // Each block as {kind, html, spaceAbove, fontSize, indent, marker, bullet}.
    Q_INVOKABLE QVariantList markdownBlocks(const QString& text) const;
    // A release's creation time as the sheet dates it: the long date of the
    // app's locale without the weekday; empty when the release has none.
    Q_INVOKABLE QString releaseDate(const QVariant& createdAt) const;
};

} // namespace ombla
