// The release-note renderer's two passes: lines into blocks, and one line
// into styled runs; and the rich text the views get from them.
#include "ui/welcome/markdown_notes.h"

#include <gtest/gtest.h>

using namespace ombla::notes;

namespace {

// A compact picture of a block: kind letter, size, space above, indent,
// marker or "•", then the runs' text with style letters.
std::string picture(const Block& b)
{
    static const char kKind[] = {'H', 'I', 'P'};
    static const char kStyle[] = {'p', 's', 'c', 'l', 'e'};
    std::string s;
    s += kKind[b.kind];
    s += " " + std::to_string(b.fontSize) + " " + std::to_string(b.spaceAbove) + " " +
         std::to_string(b.indent);
    if (b.bullet)
        s += " •";
    else if (!b.marker.isEmpty())
        s += " " + b.marker.toStdString();
    for (const ombla::notes::Run& r : b.runs)
        s += std::string(" ") + kStyle[int(r.style)] + ":" + r.text.toStdString();
    return s;
}

std::vector<std::string> pictures(const QString& text)
{
    std::vector<std::string> out;
    for (const Block& b : blocks(text))
        out.push_back(picture(b));
    return out;
}

} // namespace

TEST(MarkdownNotes, Blocks)
{
    using V = std::vector<std::string>;
    const struct
    {
        const char* text;
        V expected;
    } cases[] = {
        {"# Title", {"H 20 4 0 p:Title"}},
        {"## Two\n### Three\n###### Six",
         {"H 17 4 0 p:Two", "H 15 18 0 p:Three", "H 15 18 0 p:Six"}},
        {"####### seven", {"P 15 10 0 p:####### seven"}},
        {"#Title", {"P 15 10 0 p:#Title"}},
        {"First\nsecond line", {"P 15 10 0 p:First second line"}},
        {"First\n\nSecond", {"P 15 10 0 p:First", "P 15 10 0 p:Second"}},
        {"Intro\n# Later", {"P 15 10 0 p:Intro", "H 20 18 0 p:Later"}},
        {"  - indented\n - one blank\n- none",
         {"I 15 6 18 • p:indented", "I 15 6 0 • p:one blank", "I 15 6 0 • p:none"}},
        {"* star\n+ plus", {"I 15 6 0 • p:star", "I 15 6 0 • p:plus"}},
        {"3) third\n10. tenth", {"I 15 6 0 3. p:third", "I 15 6 0 10. p:tenth"}},
        // An item is one line; what follows is a paragraph.
        {"- item\ncontinued", {"I 15 6 0 • p:item", "P 15 10 0 p:continued"}},
        {"-nospace\n1.nospace", {"P 15 10 0 p:-nospace 1.nospace"}},
        {"\r\n  Trailing   \r\n\r\n", {"P 15 10 0 p:Trailing"}},
        // Unicode blanks count as white space around a line.
        {"\u00A0\u3000- wide\uFEFF", {"I 15 6 18 • p:wide"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pictures(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(MarkdownNotes, InlineRuns)
{
    const auto P = RunStyle::Plain, S = RunStyle::Strong, C = RunStyle::Code, L = RunStyle::Link,
               E = RunStyle::Emphasis;
    const struct
    {
        const char* line;
        QList<ombla::notes::Run> expected;
    } cases[] = {
        {"plain", {{"plain", P}}},
        {"a **bold** b", {{"a ", P}, {"bold", S}, {" b", P}}},
        {"__bold__", {{"bold", S}}},
        {"use `my_var_name` here", {{"use ", P}, {"my_var_name", C}, {" here", P}}},
        {"my_var_name", {{"my", P}, {"var", E}, {"name", P}}},
        {"see [the docs](https://example.com) now", {{"see ", P}, {"the docs", L}, {" now", P}}},
        {"*soft* and _soft_", {{"soft", E}, {" and ", P}, {"soft", E}}},
        // Markup does not nest: the inner asterisks stay in the strong run.
        {"**a *b* c**", {{"a *b* c", S}}},
        // Unmatched markers stay plain.
        {"2 ** 3 and a ` tick", {{"2 ** 3 and a ` tick", P}}},
        {"[label](", {{"[label](", P}}},
        {"****", {{"*", E}, {"*", P}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(inlineRuns(QString::fromUtf8(c.line)), c.expected) << c.line;
}

TEST(MarkdownNotes, RichTextEscapesTheNotes)
{
    const QString html =
        runsHtml(inlineRuns(QStringLiteral("<b>x</b> & **<img src=a>** [go](javascript:x)")));
    EXPECT_FALSE(html.contains(QStringLiteral("<b>")));
    EXPECT_FALSE(html.contains(QStringLiteral("<img")));
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt; &amp; ")));
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;img src=a&gt;")));
    // Links show their label only; the target never reaches the view.
    EXPECT_TRUE(html.contains(QStringLiteral(">go</span>")));
    EXPECT_FALSE(html.contains(QStringLiteral("javascript")));
    EXPECT_FALSE(html.contains(QStringLiteral("href")));
}
