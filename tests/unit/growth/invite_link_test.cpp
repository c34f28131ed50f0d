// Finding invites in texts, and the small texts around invites.
#include "growth/invite_link.h"
#include "growth/invite_words.h"

#include <gtest/gtest.h>

#include <QSet>

#include <optional>

using namespace ombla;

namespace {

struct InviteParseCase
{
    const char* text;
    std::optional<const char*> server; // meaningful only when code is set
    std::optional<const char*> code;   // none: no invite
};

} // namespace

TEST(InviteLink, ParseFindsEachFormAndRefusesTheRest)
{
    const InviteParseCase cases[] = {
        // Bare codes.
        {"abcd-efgh", {}, "ABCD-EFGH"},
        {"ABCD EFGH", {}, "ABCD-EFGH"},
        {"  abcdefgh\n", {}, "ABCD-EFGH"},
        {"abcd-ef01", {}, {}},  // the pattern matches, six alphabet characters remain
        {"abcd--efgh", {}, {}}, // two separators
        {"abcdefghj", {}, {}},  // nine characters are no bare code
        {"", {}, {}},
        {"   ", {}, {}},
        // Web invite addresses.
        {"https://tv.example.com/join/ABCD-EFGH", "https://tv.example.com", "ABCD-EFGH"},
        {"Join me: HTTPS://TV.Example.com:443/join/abcdefgh tonight", "https://tv.example.com",
         "ABCD-EFGH"},
        {"http://10.0.0.2:8096/join/ABCD-EFGH", "http://10.0.0.2:8096", "ABCD-EFGH"},
        // Nine characters, one of them outside the alphabet.
        {"https://tv.example.com/join/ABCDEFGH1", "https://tv.example.com", "ABCD-EFGH"},
        // A path prefix stays in the server, its trailing "/" removed.
        {"https://example.com/media//join/ABCD-EFGH", "https://example.com/media", "ABCD-EFGH"},
        {"https://example.com/a/b/join/ABCD-EFGH?x=1", "https://example.com/a/b", "ABCD-EFGH"},
        // Found, but with a bad code: no fall back to the bare form.
        {"https://tv.example.com/join/ABCD-EF01", {}, {}},
        // The code runs on into a further letter.
        {"https://tv.example.com/join/ABCDEFGHJK", {}, {}},
        // Deep links.
        {"ombla://join?code=abcd-efgh&server=https%3A%2F%2Ftv.example.com%2F",
         "https://tv.example.com", "ABCD-EFGH"},
        {"ombla:///join?code=ABCDEFGH", {}, "ABCD-EFGH"},
        {"OMBLA://JOIN?code=ABCD-EFGH", {}, "ABCD-EFGH"},
        {"Tap ombla://join?code=ABCD-EFGH&server=http://tv.lan:8096!", "http://tv.lan:8096",
         "ABCD-EFGH"},
        {"(ombla://join?code=ABCD-EFGH).", {}, "ABCD-EFGH"},
        {"ombla://join?CODE=ABCD-EFGH", {}, {}}, // the key is "code" in lower case
        {"ombla://join?code=ABCD", {}, {}},
        // A server that does not clean still gives an invite.
        {"ombla://join?code=ABCD-EFGH&server=https://me:pw@tv.example.com", {}, "ABCD-EFGH"},
        {"ombla://join?code=ABCD-EFGH&server=ftp://tv.example.com", {}, "ABCD-EFGH"},
        {"ombla://join?code=ABCD-EFGH&server=tv.example.com", {}, "ABCD-EFGH"},
        // Other link kinds win over a web invite address in the same text.
        {"ombla://link?code=ABCD-EFGH https://tv.example.com/join/ABCD-EFGH", {}, {}},
        {"ombla://remote?pair=1 ABCD-EFGH", {}, {}},
    };
    for (const InviteParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = InviteLink::parse(QString::fromUtf8(c.text));
        if (!c.code) {
            EXPECT_FALSE(got.has_value()) << got->toString().toStdString();
            continue;
        }
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->code, QString::fromUtf8(*c.code));
        if (c.server)
            EXPECT_EQ(got->server, QString::fromUtf8(*c.server));
        else
            EXPECT_EQ(got->server, std::nullopt);
    }
}

TEST(InviteLink, TextsOverTheLimitAreRefusedEvenWithAnInvite)
{
    const QString invite = QStringLiteral("https://tv.example.com/join/ABCD-EFGH ");
    const QString at = invite + QString(InviteLink::kMaxText - invite.size(), QLatin1Char('x'));
    ASSERT_EQ(at.size(), 2048);
    EXPECT_TRUE(InviteLink::parse(at).has_value());
    EXPECT_FALSE(InviteLink::parse(at + QLatin1Char('x')).has_value());
}

TEST(InviteLink, EqualityHashAndLogForm)
{
    const InviteLink a{QStringLiteral("https://a.example"), QStringLiteral("ABCD-EFGH")};
    const InviteLink bare{std::nullopt, QStringLiteral("ABCD-EFGH")};
    EXPECT_EQ(a, (InviteLink{QStringLiteral("https://a.example"), QStringLiteral("ABCD-EFGH")}));
    EXPECT_NE(a, bare);
    const QSet<InviteLink> set{a, bare, a};
    EXPECT_EQ(set.size(), 2);
    EXPECT_EQ(a.toString(), QStringLiteral("InviteLink(https://a.example, ABCD-EFGH)"));
    EXPECT_EQ(bare.toString(), QStringLiteral("InviteLink(-, ABCD-EFGH)"));
}

TEST(InviteWords, UsernameForADisplayName)
{
    const std::pair<const char*, const char*> cases[] = {
        {"  Ada    Lovelace  ", "ada.lovelace"},
        {"Zoë O'Brien", "zo.obrien"},
        {"!!! ???", ""},
        {"", ""},
        {"Mary . . Jane", "mary.jane"},
        {".dot_name-x.", "dot_name-x"},
        {"abcdefghijklmnopqrstuvwxyz0123456789", "abcdefghijklmnopqrstuvwxyz012345"},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(usernameFor(QString::fromUtf8(name)), QString::fromUtf8(expected));
    }
}

TEST(InviteWords, FirstNameAndCurrentServerName)
{
    EXPECT_EQ(firstName(QStringLiteral("  Ada  King Lovelace ")), QStringLiteral("Ada"));
    EXPECT_EQ(firstName(QString()), QString());

    AppPrefs prefs;
    prefs.serverUrl = QStringLiteral("https://tv.example.com");
    prefs.recentServers = {{QStringLiteral("https://other.example"), QStringLiteral("Other"), {}},
                           {QStringLiteral("https://tv.example.com"), QStringLiteral("Ombla"), {}}};
    EXPECT_EQ(currentServerName(prefs), std::nullopt);
    prefs.recentServers.append(
        {QStringLiteral("https://tv.example.com"), QStringLiteral("Den"), {}});
    EXPECT_EQ(currentServerName(prefs), QStringLiteral("Den"));
    prefs.serverUrl = QStringLiteral("https://tv.example.com/");
    EXPECT_EQ(currentServerName(prefs), std::nullopt);
}
