// Reading device links: which texts are links of which kind, and when two
// server addresses are the same server.

#include "growth/device_link.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <ostream>

namespace ombla {
namespace {

// The expected requests carry this exact text, mixed case included, so parsing has to hand the rid
// back without changing its letters.
const QString kRid = QStringLiteral("0123456789abcdef0123456789ABCDEF");

// An empty expected means the whole text is refused; otherwise kind, fields and name all have to
// match.
struct ParseCase
{
    const char* what;
    QString text;
    std::optional<DeviceLinkRequest> expected;
};

// The rid is not a parameter: it is fixed to kRid, so this only fits links that were built with
// kRid.
DeviceLinkRequest rendezvous(QString tv, std::optional<QString> name = std::nullopt)
{
    return {LinkRendezvous{std::move(tv), kRid}, std::move(name)};
}
// The server is given as parsing should return it, with any path already cut off, not as it stands
// in the link.
DeviceLinkRequest approve(QString server, QString code, std::optional<QString> name = {})
{
    return {LinkApprove{std::move(server), std::move(code)}, std::move(name)};
}
// A remote request is expected without a name, so a name wrongly filled in would fail the
// comparison.
DeviceLinkRequest remote(QString server, QString code)
{
    return {RemotePairRequest{std::move(server), std::move(code)}, std::nullopt};
}

TEST(DeviceLinkParse, ReadsEachKindAndRefusesTheRest)
{
    // Each case fills %1 through arg(). A name such as Den%20TV is appended afterwards, because
    // arg() would read %20 as a place marker as well.
    const QString link = QStringLiteral("ombla://link?tv=%1&rid=") + kRid;
    const std::vector<ParseCase> cases = {
        {"private IPv4 TV", link.arg(QStringLiteral("192.168.1.20:8095")),
         rendezvous(QStringLiteral("192.168.1.20:8095"))},
        {"10/8 with a name",
         link.arg(QStringLiteral("10.0.0.7:80")) + QStringLiteral("&name=Den%20TV"),
         rendezvous(QStringLiteral("10.0.0.7:80"), QStringLiteral("Den TV"))},
        {"172.16/12 upper edge", link.arg(QStringLiteral("172.31.255.1:9000")),
         rendezvous(QStringLiteral("172.31.255.1:9000"))},
        {"link-local IPv4", link.arg(QStringLiteral("169.254.3.4:1")),
         rendezvous(QStringLiteral("169.254.3.4:1"))},
        {"IPv6 unique local", link.arg(QStringLiteral("[fd12::5]:8095")),
         rendezvous(QStringLiteral("[fd12::5]:8095"))},
        {"IPv6 link-local", link.arg(QStringLiteral("[FE80::1]:8095")),
         rendezvous(QStringLiteral("[FE80::1]:8095"))},
        {"public TV address", link.arg(QStringLiteral("8.8.8.8:8095")), std::nullopt},
        {"172.32 is public", link.arg(QStringLiteral("172.32.0.1:8095")), std::nullopt},
        {"loopback TV", link.arg(QStringLiteral("127.0.0.1:8095")), std::nullopt},
        {"host name TV", link.arg(QStringLiteral("tv.local:8095")), std::nullopt},
        {"short IPv4 form", link.arg(QStringLiteral("10.1:8095")), std::nullopt},
        {"port 0", link.arg(QStringLiteral("192.168.1.20:0")), std::nullopt},
        {"port too big", link.arg(QStringLiteral("192.168.1.20:65536")), std::nullopt},
        {"no port", link.arg(QStringLiteral("192.168.1.20")), std::nullopt},
        {"rid too short", QStringLiteral("ombla://link?tv=10.0.0.7:80&rid=abc"), std::nullopt},
        {"public TV falls through to approve",
         link.arg(QStringLiteral("8.8.8.8:80")) +
             QStringLiteral("&server=https://h.example&code=123456"),
         approve(QStringLiteral("https://h.example"), QStringLiteral("123456"))},
        {"approve",
         QStringLiteral(
             "ombla://link?server=https://home.example:8443/x/y/&code=042133&name=Phone"),
         approve(QStringLiteral("https://home.example:8443"), QStringLiteral("042133"),
                 QStringLiteral("Phone"))},
        {"approve, trailing punctuation",
         QStringLiteral("Open (ombla://link?server=http://10.0.0.2:8080&code=123456)."),
         approve(QStringLiteral("http://10.0.0.2:8080"), QStringLiteral("123456"))},
        {"scheme and kind in capitals",
         QStringLiteral("OMBLA://LINK?server=http://h.example/&code=123456"),
         approve(QStringLiteral("http://h.example"), QStringLiteral("123456"))},
        {"kind as a path", QStringLiteral("ombla:///link?server=http://h.example&code=123456"),
         approve(QStringLiteral("http://h.example"), QStringLiteral("123456"))},
        {"five digits", QStringLiteral("ombla://link?server=http://h.example&code=12345"),
         std::nullopt},
        {"a letter in the code", QStringLiteral("ombla://link?server=http://h.example&code=12a456"),
         std::nullopt},
        {"approve without server", QStringLiteral("ombla://link?code=123456"), std::nullopt},
        {"server of another scheme",
         QStringLiteral("ombla://link?server=ftp://h.example&code=123456"), std::nullopt},
        {"server without host", QStringLiteral("ombla://link?server=https://&code=123456"),
         std::nullopt},
        {"remote", QStringLiteral("ombla://remote?server=https://h.example&code=%20AB12%20"),
         remote(QStringLiteral("https://h.example"), QStringLiteral("AB12"))},
        {"remote, twelve characters",
         QStringLiteral("ombla://remote?server=https://h.example&code=ABCDEFGHIJKL"),
         remote(QStringLiteral("https://h.example"), QStringLiteral("ABCDEFGHIJKL"))},
        {"remote, thirteen characters",
         QStringLiteral("ombla://remote?server=https://h.example&code=ABCDEFGHIJKLM"),
         std::nullopt},
        {"remote, blanks only",
         QStringLiteral("ombla://remote?server=https://h.example&code=%20%20"), std::nullopt},
        {"remote without server", QStringLiteral("ombla://remote?code=AB12"), std::nullopt},
        {"an invite is not a device link", QStringLiteral("ombla://join?code=ABCD-EFGH"),
         std::nullopt},
        {"no link at all", QStringLiteral("just some words"), std::nullopt},
        {"another scheme", QStringLiteral("https://link?server=https://h.example&code=123456"),
         std::nullopt},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the label tells
    // which row failed.
    for (const auto& c : cases)
        EXPECT_EQ(DeviceLinkRequest::parse(c.text), c.expected) << c.what;
}

TEST(DeviceLinkParse, NamesItsKind)
{
    EXPECT_EQ(rendezvous(QStringLiteral("10.0.0.1:1")).kindName(),
              QStringLiteral("LinkRendezvous"));
    EXPECT_EQ(approve(QStringLiteral("http://h"), QStringLiteral("123456")).kindName(),
              QStringLiteral("LinkApprove"));
    EXPECT_EQ(remote(QStringLiteral("http://h"), QStringLiteral("A")).kindName(),
              QStringLiteral("RemotePairRequest"));
}

// Links and settings may spell one server differently, so equality is decided on the parts that
// choose the server, not on the text.
TEST(DeviceLinkSameServer, ComparesSchemeHostAndPortOnly)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool same;
    };
    // A missing port counts as the default of the scheme: 443 for https, 80 for http. User, path,
    // query, outer blanks and the case of the host make no difference. Texts that are no address
    // are the same only if they match each other, so two unreadable values are not a mismatch, but
    // one never equals a real server.
    const std::vector<Case> cases = {
        {"https://Home.Example", "https://home.example", true},
        {"https://home.example:443", "https://home.example", true},
        {"http://home.example:80/", "http://home.example", true},
        {"https://home.example/ombla?x=1", "https://user@home.example", true},
        {" https://home.example ", "https://home.example", true},
        {"http://home.example", "https://home.example", false},
        {"https://home.example:8443", "https://home.example", false},
        {"https://home.example", "https://other.example", false},
        {"not an address", "not an address", true},
        {"not an address", "https://home.example", false},
    };
    for (const auto& c : cases) {
        // Both orders are checked, because a rule applied to one side only, such as trimming or
        // filling in the port, would pass in one direction and fail in the other.
        EXPECT_EQ(deviceLink::sameServer(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.same)
            << c.a << " vs " << c.b;
        EXPECT_EQ(deviceLink::sameServer(QString::fromUtf8(c.b), QString::fromUtf8(c.a)), c.same)
            << c.b << " vs " << c.a;
    }
}

} // namespace
} // namespace ombla
