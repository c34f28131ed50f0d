// Framing of the live event stream: chunks cut anywhere, line endings,
// comments, fields, and what the data becomes.
#include "services/sse_parser.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace ombla {
// Placed in the namespace of LiveEvent because googletest finds it by argument-dependent lookup.
// Failed comparisons then print the event in its text form.
inline void PrintTo(const LiveEvent& e, std::ostream* os)
{
    *os << e.toString().toStdString();
}
} // namespace ombla

using namespace ombla;

namespace {

// The expected data is parsed, so events compare by JSON value and not by spacing.
LiveEvent ev(const char* type, const char* dataJson)
{
    return LiveEvent{QString::fromUtf8(type), Json::parse(dataJson)};
}

struct Case
{
    const char* name;
    std::vector<const char*> chunks;
    // Events after each chunk, in order.
    std::vector<std::vector<LiveEvent>> after;
};

TEST(SseParser, Frames)
{
    // An object becomes the data itself, other JSON goes under value, and text that is not JSON
    // goes under raw. In the carriage return row the joined line is a, two carriage returns and a
    // line feed; one return belongs to the line ending and the other stays in the data.
    const Case cases[] = {
        {"split inside the word data",
         {"event: chat\nda", "ta: {\"a\":1}\n\n"},
         {{}, {ev("chat", R"({"a":1})")}}},
        {"crlf like lf", {"event: chat\r\ndata: {\"a\":1}\r\n\r\n"}, {{ev("chat", R"({"a":1})")}}},
        {"two data lines join with a line feed, no JSON",
         {"data: 1\ndata: 2\n\n"},
         {{ev("message", R"({"raw":"1\n2"})")}}},
        {"scalar JSON under value", {"data: 5\n\n"}, {{ev("message", R"({"value":5})")}}},
        {"array JSON under value",
         {"data: [1,\"x\"]\n\n"},
         {{ev("message", R"({"value":[1,"x"]})")}}},
        {"no event line is a message", {"data: {}\n\n"}, {{ev("message", "{}")}}},
        {"event without data gives nothing and does not carry over",
         {"event: nope\n\ndata: \"x\"\n\n"},
         {{ev("message", R"({"value":"x"})")}}},
        {"a comment gives nothing", {": keep-alive\n\n"}, {{}}},
        {"one leading space only",
         {"data:x\n\n", "data: x\n\n", "data:  x\n\n"},
         {{ev("message", R"({"raw":"x"})")},
          {ev("message", R"({"raw":"x"})")},
          {ev("message", R"({"raw":" x"})")}}},
        {"a later event line wins", {"event: a\nevent: b\ndata: {}\n\n"}, {{ev("b", "{}")}}},
        {"id, retry and unknown fields are ignored",
         {"id: 7\nretry: 10\nfoo: bar\nevent: t\ndata: {}\n\n"},
         {{ev("t", "{}")}}},
        {"a field without colon", {"data\n\n"}, {{ev("message", R"({"raw":""})")}}},
        {"a lone carriage return ends no line",
         {"data: a\r", "\r\n\n"},
         {{}, {ev("message", R"({"raw":"a\r"})")}}},
        {"several frames in one chunk, rest kept",
         {"data: 1\n\nevent: x\ndata: 2\n\ndata: 3", "\n\n"},
         {{ev("message", R"({"value":1})"), ev("x", R"({"value":2})")},
          {ev("message", R"({"value":3})")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new parser for each row, since it keeps the unfinished rest between calls to add().
        SseParser parser;
        ASSERT_EQ(c.chunks.size(), c.after.size());
        for (size_t i = 0; i < c.chunks.size(); ++i)
            EXPECT_EQ(parser.add(QString::fromUtf8(c.chunks[i])), c.after[i]) << "chunk " << i;
        EXPECT_FALSE(parser.overflowed());
    }
}

TEST(SseParser, TextForm)
{
    EXPECT_EQ(ev("chat", R"({"a":1})").toString(), QStringLiteral("LiveEvent(chat, {\"a\":1})"));
}

// A line or a frame's data past 1 MiB stops the parser instead of growing.
TEST(SseParser, OversizedInputOverflows)
{
    // Exactly the limit in one-byte characters; the rows cut it down to stand just at or just past
    // it.
    const QString big(SseParser::kMaxBytes, QLatin1Char('x'));
    const struct
    {
        const char* name;
        // The pending line counts with its field name: 6 bytes of "data: " plus the limit less 6
        // just fits. Seventeen pieces of 64 KiB make 1,088 KiB, over the 1,024 allowed. Two lines
        // of 600,000 bytes overflow within one frame, but a blank line between them starts the
        // count again.
        std::vector<QString> chunks;
        bool overflows;
    } cases[] = {
        {"pending line at the limit",
         {QStringLiteral("data: "), big.left(SseParser::kMaxBytes - 6)},
         false},
        {"pending line one past",
         {QStringLiteral("data: "), big.left(SseParser::kMaxBytes - 5)},
         true},
        {"many small pieces of one line", std::vector<QString>(17, big.left(64 * 1024)), true},
        {"a whole long line", {QStringLiteral(": ") + big + QLatin1Char('\n')}, true},
        {"multi-byte text counts in UTF-8 bytes",
         {QString(SseParser::kMaxBytes / 2, QChar(0x00e9))}, // 2 bytes each: exactly the limit
         false},
        {"multi-byte text one past",
         {QString(SseParser::kMaxBytes / 2, QChar(0x00e9)), QStringLiteral("x")},
         true},
        {"data lines of one frame together",
         {QStringLiteral("data: ") + big.left(600'000) + QLatin1Char('\n'),
          QStringLiteral("data: ") + big.left(600'000) + QLatin1Char('\n')},
         true},
        {"data lines of separate frames",
         {QStringLiteral("data: ") + big.left(600'000) + QStringLiteral("\n\n"),
          QStringLiteral("data: ") + big.left(600'000) + QStringLiteral("\n\n")},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SseParser parser;
        for (const auto& chunk : c.chunks)
            parser.add(chunk);
        EXPECT_EQ(parser.overflowed(), c.overflows);
        if (c.overflows) { // nothing more comes out of a stopped parser
            // The leading line feed would end a pending line, and a complete frame follows, so a
            // parser still running would return an event here.
            EXPECT_TRUE(parser.add(QStringLiteral("\ndata: 1\n\n")).empty());
        }
    }
}

// Events completed before the oversized part still come out.
TEST(SseParser, EventsBeforeOverflowSurvive)
{
    SseParser parser;
    const QString big(SseParser::kMaxBytes + 1, QLatin1Char('x'));
    // One call both returns an event and overflows, so a caller has to handle the returned events
    // even when overflowed() is true afterwards.
    const auto events = parser.add(QStringLiteral("data: 1\n\ndata: ") + big + QLatin1Char('\n'));
    EXPECT_EQ(events, std::vector<LiveEvent>{ev("message", R"({"value":1})")});
    EXPECT_TRUE(parser.overflowed());
}

} // namespace
