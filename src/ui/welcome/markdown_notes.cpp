/*
 * Turns release notes text into blocks, and blocks into rich text that QML can show. blocks()
 * walks the text line by line, gathers plain lines into paragraphs and sends the text of each
 * block through inlineRuns(), which cuts it into styled runs. markdownBlocks() then passes those
 * runs to runsHtml() and packs each block into a map. No state is kept between calls apart from
 * the compiled patterns.
 */
#include "ui/welcome/markdown_notes.h"

#include "core/format.h"

#include <QRegularExpression>
#include <QStringList>
#include <QVariantMap>

namespace ombla::notes {

namespace {

// The white space that trimming removes, as the notes' authors' tools see it.
bool isTrimSpace(QChar c)
{
    // The range ends at 0x200A, so a zero-width space (0x200B) is kept as text, while 0xFEFF is
    // trimmed and a byte order mark before a first heading does not hide it.
    const char16_t u = c.unicode();
    return (u >= 0x09 && u <= 0x0D) || u == 0x20 || u == 0x85 || u == 0xA0 || u == 0x1680 ||
           (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x202F ||
           u == 0x205F || u == 0x3000 || u == 0xFEFF;
}

QString trimEnd(const QString& s)
{
    qsizetype end = s.size();
    while (end > 0 && isTrimSpace(s.at(end - 1)))
        --end;
    return s.left(end);
}

qsizetype leadingSpaces(const QString& s)
{
    qsizetype n = 0;
    while (n < s.size() && isTrimSpace(s.at(n)))
        ++n;
    return n;
}

// At least one blank must follow the hashes: "#Title" and a line with seven hashes both end up as
// paragraph text. The Unicode option lets \s match blanks beyond ASCII, such as a no-break space.
const QRegularExpression& headingPattern()
{
    static const QRegularExpression re(QStringLiteral("^(#{1,6})\\s+(.*)$"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}
const QRegularExpression& numberedPattern()
{
    static const QRegularExpression re(QStringLiteral("^([0-9]+)[.)]\\s+(.*)$"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}
// The blank after the sign keeps a line like "**Bold** text" from being read as a bullet.
const QRegularExpression& bulletPattern()
{
    static const QRegularExpression re(QStringLiteral("^[-*+]\\s+(.*)$"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}
const QRegularExpression& inlinePattern()
{
    // The double signs must come before the single ones: tried first, the single star would match
    // "**a*" in "**a**" and capture "*a". Groups 1 and 2 are strong, 3 is code, 4 and 5 are a
    // link's label and target, 6 and 7 are emphasis; inlineRuns() relies on these numbers.
    static const QRegularExpression re(
        QStringLiteral("\\*\\*(.+?)\\*\\*|__(.+?)__|`([^`]+)`|\\[([^\\]]+)\\]\\(([^)]+)\\)|"
                       "\\*(.+?)\\*|_(.+?)_"));
    return re;
}

} // namespace

// Matches are taken left to right, with "at" marking the end of the last one, so the text between
// them becomes plain runs. "a **b** c" gives plain "a ", strong "b" and plain " c"; an empty line
// gives no runs.
QList<Run> inlineRuns(const QString& line)
{
    QList<Run> runs;
    qsizetype at = 0;
    auto it = inlinePattern().globalMatch(line);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.capturedStart() > at)
            runs.push_back({line.mid(at, m.capturedStart() - at), RunStyle::Plain});
        if (m.hasCaptured(1))
            runs.push_back({m.captured(1), RunStyle::Strong});
        else if (m.hasCaptured(2))
            runs.push_back({m.captured(2), RunStyle::Strong});
        else if (m.hasCaptured(3))
            runs.push_back({m.captured(3), RunStyle::Code});
        else if (m.hasCaptured(4))
            runs.push_back({m.captured(4), RunStyle::Link});
        else if (m.hasCaptured(6))
            runs.push_back({m.captured(6), RunStyle::Emphasis});
        else
            runs.push_back({m.captured(7), RunStyle::Emphasis});
        at = m.capturedEnd();
    }
    if (at < line.size())
        runs.push_back({line.mid(at), RunStyle::Plain});
    return runs;
}

QList<Block> blocks(const QString& text)
{
    QList<Block> out;
    QStringList paragraph;
    // Closes the paragraph gathered so far, if there is one. It has to run before a heading or
    // item is added, or the blocks would come out in the wrong order. "One", "two" and "- three"
    // on separate lines give the paragraph "One two", then the item "three".
    auto endParagraph = [&]() {
        if (paragraph.isEmpty())
            return;
        Block b;
        b.kind = Block::Paragraph;
        b.runs = inlineRuns(paragraph.join(QLatin1Char(' ')));
        b.spaceAbove = 10;
        out.push_back(b);
        paragraph.clear();
    };
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = normalized.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString right = trimEnd(raw);
        // Counts characters, not columns, so a single leading tab is an indent of 1.
        const qsizetype indent = leadingSpaces(right);
        const QString line = right.mid(indent);
        if (line.isEmpty()) {
            endParagraph();
            continue;
        }
        if (const auto m = headingPattern().match(line); m.hasMatch()) {
            endParagraph();
            Block b;
            b.kind = Block::Heading;
            const qsizetype level = m.capturedLength(1);
            b.fontSize = level == 1 ? 20 : level == 2 ? 17 : 15;
            // Tested after endParagraph(), so a paragraph that was still open counts as a block
            // above and the heading gets 18, not 4.
            b.spaceAbove = out.isEmpty() ? 4 : 18;
            b.runs = inlineRuns(m.captured(2));
            out.push_back(b);
            continue;
        }
        const auto numbered = numberedPattern().match(line);
        // A default-constructed match reports no match, so a line that is already a numbered item
        // is not tested as a bullet.
        const auto bullet =
            numbered.hasMatch() ? QRegularExpressionMatch() : bulletPattern().match(line);
        if (numbered.hasMatch() || bullet.hasMatch()) {
            endParagraph();
            Block b;
            b.kind = Block::Item;
            b.spaceAbove = 6;
            b.indent = indent >= 2 ? 18 : 0;
            if (numbered.hasMatch()) {
                // The number is kept as written, with no renumbering, and the sign after it
                // becomes a dot: "3)" gives "3.".
                b.marker = numbered.captured(1) + QLatin1Char('.');
                b.runs = inlineRuns(numbered.captured(2));
            } else {
                b.bullet = true;
                b.runs = inlineRuns(bullet.captured(1));
            }
            out.push_back(b);
            continue;
        }
        // A plain line right after an item starts a new paragraph; it does not continue the item.
        // Its indent has already been cut off.
        paragraph << line;
    }
    // Text that does not end in a blank line still has its last paragraph open here.
    endParagraph();
    return out;
}

QString runsHtml(const QList<Run>& runs)
{
    QString html;
    for (const Run& r : runs) {
        // Escaped before the spans are added, so "<b>" in the notes shows as those three
        // characters while the tags added below keep working.
        const QString t = r.text.toHtmlEscaped();
        switch (r.style) {
        case RunStyle::Plain:
            html += t;
            break;
        case RunStyle::Strong:
            html += QStringLiteral("<span style=\"color:#ffffff; font-weight:700\">") + t +
                    QStringLiteral("</span>");
            break;
        case RunStyle::Code:
            html += QStringLiteral("<span style=\"font-family:'Consolas','Menlo','Roboto'; "
                                   "font-size:13.5px; background-color:#22ffffff\">") +
                    t + QStringLiteral("</span>");
            break;
        case RunStyle::Link:
            html += QStringLiteral("<span style=\"color:#ffffff; text-decoration:underline\">") +
                    t + QStringLiteral("</span>");
            break;
        case RunStyle::Emphasis:
            html += QStringLiteral("<i>") + t + QStringLiteral("</i>");
            break;
        }
    }
    return html;
}

} // namespace ombla::notes

namespace ombla {

QVariantList NotesRules::markdownBlocks(const QString& text) const
{
    QVariantList out;
    for (const notes::Block& b : notes::blocks(text)) {
        // Indexed by Block::Kind, so the names must stay in the order of that enum: Heading, Item,
        // Paragraph.
        static const char* kKinds[] = {"heading", "item", "paragraph"};
        out.push_back(QVariantMap{{QStringLiteral("kind"), QString::fromLatin1(kKinds[b.kind])},
                                  {QStringLiteral("html"), notes::runsHtml(b.runs)},
                                  {QStringLiteral("spaceAbove"), b.spaceAbove},
                                  {QStringLiteral("fontSize"), b.fontSize},
                                  {QStringLiteral("indent"), b.indent},
                                  {QStringLiteral("marker"), b.marker},
                                  {QStringLiteral("bullet"), b.bullet}});
    }
    return out;
}

QString NotesRules::releaseDate(const QVariant& createdAt) const
{
    return createdAt.isValid() ? longDate(createdAt.toDateTime()) : QString();
}

} // namespace ombla

#include "moc_markdown_notes.cpp"
