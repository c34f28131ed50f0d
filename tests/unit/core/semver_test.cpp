// Version parsing and precedence, as the updater and the compatibility
// check rely on them.
#include "core/semver.h"

#include <QSet>

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace ombla;

namespace {

std::optional<QString> opt(const char* s)
{
    return s ? std::optional<QString>(QString::fromUtf8(s)) : std::nullopt;
}

TEST(SemVer, Parse)
{
    const struct
    {
        const char* text;
        const char* parsed; // toString, or nullptr when it must not parse
    } cases[] = {
        {"1.2.3", "1.2.3"},
        {"v2.1", "2.1.0"},
        {"3", "3.0.0"},
        {"  1.4.0-beta.2+77 \n", "1.4.0-beta.2"},
        {"v1.2-rc.1+9", "1.2.0-rc.1"},
        {"1.2.3+build.5", "1.2.3"},
        {"1.2.3-", nullptr},
        {"1.2.3.4", nullptr},
        {"V1.2.3", nullptr},
        {"1.2.3-beta_1", nullptr},
        {"nightly", nullptr},
        {"", nullptr},
        {"1..2", nullptr},
        {"١.٢.٣", nullptr}, // digits of another script are no version numbers
        {"9223372036854775807.0.0", "9223372036854775807.0.0"},
        // Past 64 bits a number cannot be kept, so the text is no version.
        {"9223372036854775808.0.0", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto v = SemVer::tryParse(QString::fromUtf8(c.text));
        ASSERT_EQ(v.has_value(), c.parsed != nullptr);
        if (v) {
            EXPECT_EQ(v->toString().toStdString(), c.parsed);
        }
    }
}

TEST(SemVer, Order)
{
    // sign of compareVersions(a, b)
    const struct
    {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"1.2", "1.2.0", 0},
        {"1.2", "v1.2.0+5", 0},
        {"1.10.0", "1.9.9", 1},
        {"2.0.0", "10.0.0", -1},
        {"1.0.0-rc.1", "1.0.0", -1},
        {"1.0.0-alpha", "1.0.0-alpha.1", -1},
        {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1}, // a number is below a word
        {"1.0.0-beta.2", "1.0.0-beta.11", -1},     // numbers compare as numbers
        {"1.0.0-beta.11", "1.0.0-rc.1", -1},
        {"1.0.0-rc.01", "1.0.0-rc.1", 0},
        {"1.0.0-Beta", "1.0.0-beta", -1}, // by character codes
        {"1.0.0-rc.99999999999999999999", "1.0.0-rc.100000000000000000000", -1},
        {"nightly", "0.0.1", -1},
        {"nightly", "weekly", 0},
        {nullptr, "0.0.1", -1},
        {nullptr, "junk", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a ? c.a : "(none)") + " vs " + c.b);
        const int ab = compareVersions(opt(c.a), opt(c.b));
        const int ba = compareVersions(opt(c.b), opt(c.a));
        EXPECT_EQ((ab > 0) - (ab < 0), c.sign);
        EXPECT_EQ((ba > 0) - (ba < 0), -c.sign);
    }
}

TEST(SemVer, EqualValuesHashAlike)
{
    const auto a = SemVer::tryParse(QStringLiteral("1.2-rc.01+4"));
    const auto b = SemVer::tryParse(QStringLiteral("v1.2.0-rc.1"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(qHash(*a), qHash(*b));
    QSet<SemVer> set{*a, *b};
    EXPECT_EQ(set.size(), 1);
}

} // namespace
