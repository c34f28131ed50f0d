/*
 * Checks the rules for links and media key names that need no channel or running engine. A text is
 * first recognised by its scheme alone; a handoff between processes must also keep to a length
 * limit and be valid UTF-8. The tables put accepted and refused inputs side by side, mostly at the
 * edges of a rule. The key names are checked by turning each into an action and back.
 */
#include "host/common/links.h"
#include "host/common/method_codec.h"

#include <gtest/gtest.h>

#include <string>

using namespace ombla::host;

TEST(Links, WhatCountsAsALink)
{
    const std::vector<std::pair<std::string, bool>> table = {
        {"ombla:", true}, // 6 bytes is enough
        {"ombla", false}, // 5 bytes never is
        {"OMBLA:join?code=ABC", true},
        {"oMbLa:x", true},
        {"--tv", false},
        {"", false},
        {"ombla;x", false},
        {" ombla:x", false},
        {"omblax:y", false},
        {"\xc3\x96mbla:x", false}, // only ASCII case is ignored
    };
    // Only the start of the text decides: a bare "ombla:" passes, while a leading space fails.
    for (const auto& [arg, link] : table)
        EXPECT_EQ(isOmblaLink(arg), link) << arg;
}

TEST(Links, Utf8Validation)
{
    const std::vector<std::pair<std::string, bool>> table = {
        {"", true},
        {"ombla:join?name=Zo\xc3\xab", true},
        {"\xf0\x9f\x98\x80", true},     // U+1F600
        {"\xf4\x8f\xbf\xbf", true},     // U+10FFFF
        {"\xef\xbf\xbf", true},         // U+FFFF
        {std::string("a\0b", 3), true}, // NUL is a character
        {"\xff", false},                // never in UTF-8
        {"\x80", false},                // lone continuation
        {"\xc3", false},                // truncated
        {"\xe2\x82", false},            // truncated
        {"\xc0\xaf", false},            // overlong "/"
        {"\xe0\x80\xaf", false},        // overlong
        {"\xf0\x80\x80\xaf", false},    // overlong
        {"\xed\xa0\x80", false},        // encoded surrogate U+D800
        {"\xf4\x90\x80\x80", false},    // above U+10FFFF
        {"\xf5\x80\x80\x80", false},
        {"\xe2\x28\xa1", false}, // bad continuation
    };
    for (const auto& [text, valid] : table)
        EXPECT_EQ(isValidUtf8(text), valid)
            << toHex(ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

TEST(Links, HandoffLimits)
{
    // Builds plain ASCII, so that only the length can decide in the first four checks.
    auto bytes = [](std::size_t n) { return Bytes(n, 'a'); };
    EXPECT_FALSE(isAcceptableHandoff(bytes(0)));
    EXPECT_TRUE(isAcceptableHandoff(bytes(1)));
    EXPECT_TRUE(isAcceptableHandoff(bytes(kMaxLinkBytes - 1)));
    EXPECT_FALSE(isAcceptableHandoff(bytes(kMaxLinkBytes)));
    Bytes bad = bytes(10);
    // The length of 10 is fine; the single 0xff alone makes the text invalid.
    bad[5] = 0xff;
    EXPECT_FALSE(isAcceptableHandoff(bad));
    EXPECT_EQ(kHandoffTag, 0x4F4D424Cu);
    // Shifting 0x4F4D424C right by 24 bits leaves 0x4F, the ASCII code of 'O'.
    EXPECT_EQ(kHandoffTag >> 24, static_cast<std::uint32_t>('O'));
}

TEST(Links, MediaKeyNamesRoundTrip)
{
    const std::vector<std::string> names = {"back",   "home", "next",  "previous", "stop",
                                            "toggle", "play", "pause", "forward",  "rewind"};
    for (const std::string& n : names) {
        // The name must survive both directions, so two names mapped to one action would fail
        // here.
        std::optional<MediaKeyAction> a = parseMediaKeyAction(n);
        ASSERT_TRUE(a) << n;
        EXPECT_EQ(mediaKeyActionName(*a), n);
    }
    // Names are matched with their case, unlike the link scheme.
    EXPECT_FALSE(parseMediaKeyAction("Toggle"));
    EXPECT_FALSE(parseMediaKeyAction(""));
}
