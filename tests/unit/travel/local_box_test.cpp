// The local box badge's readings: a hello as the badge reads it, which of
// the machine's addresses it lists, and the port they carry.
#include "travel/local_box.h"

#include <gtest/gtest.h>

namespace ombla {
namespace {

// Checks the parts the local box badge is made from. Hellos with missing or wrongly typed members
// must still give a usable status, network interfaces are reduced to the addresses worth showing,
// and a port is taken from the box's URL. A badge without an address stays hidden and has empty
// texts.
TEST(LocalBox, ReadsAHello)
{
    const auto paired = LocalBoxStatus::fromHello(
        Json{{"name", "Cabin"}, {"state", "paired"}, {"home", {{"name", "Olive's"}}}});
    EXPECT_TRUE(paired.paired);
    EXPECT_EQ(paired.homeName, "Olive's");
    EXPECT_FALSE(paired.pairingOpen);

    // The name is missing and gets the default, and a home that is not an object gives no home
    // name.
    const auto bare =
        LocalBoxStatus::fromHello(Json{{"state", "unpaired"}, {"pairing_open", 1}, {"home", "x"}});
    EXPECT_EQ(bare.name, "Ombla Box");
    EXPECT_FALSE(bare.paired);
    EXPECT_FALSE(bare.homeName);
    EXPECT_FALSE(bare.pairingOpen) << "only a true opens it";
    EXPECT_EQ(bare.emoji, "");

    // Numbers are turned into text, but a null home name counts as absent.
    const auto odd = LocalBoxStatus::fromHello(Json{{"name", 42},
                                                    {"fingerprint", {{"code", 7}}},
                                                    {"pairing_open", true},
                                                    {"home", {{"name", nullptr}}}});
    EXPECT_EQ(odd.name, "42");
    EXPECT_EQ(odd.code, "7");
    EXPECT_EQ(odd.emoji, "");
    EXPECT_TRUE(odd.pairingOpen);
    EXPECT_FALSE(odd.homeName);
}

TEST(LocalBox, AddressesToPairBy)
{
    const auto a = [](const char* s) { return QHostAddress(QString::fromLatin1(s)); };
    // The third member marks loopback. Link-local and IPv6 addresses drop out, and the docker
    // interfaces go by their name, since their addresses look like any private one.
    const QList<LocalInterface> interfaces = {
        {"lo", {a("127.0.0.1"), a("::1")}, true},
        {"eth0", {a("192.168.1.4"), a("fe80::1"), a("169.254.3.3")}, false},
        {"docker0", {a("172.17.0.1")}, false},
        {"dockerbr", {a("172.18.0.1")}, false},
        {"wlan0", {a("10.0.0.2"), a("2001:db8::2")}, false},
    };
    EXPECT_EQ(pairingAddresses(interfaces), (QStringList{"192.168.1.4", "10.0.0.2"}));
    EXPECT_TRUE(pairingAddresses({interfaces[0]}).isEmpty()) << "only loopback";
}

TEST(LocalBox, PortOfTheBoxAddress)
{
    EXPECT_EQ(localBoxPort("https://127.0.0.1:9443"), 9443);
    EXPECT_EQ(localBoxPort("https://box.local"), 443);
    EXPECT_EQ(localBoxPort("http://box.local"), 80);
    // Text that is no URL falls back to 8443, while a URL without a port gets its scheme's
    // default.
    EXPECT_EQ(localBoxPort("::not a url::"), 8443);
}

TEST(LocalBox, NothingWithoutAnAddress)
{
    LocalBoxBadgeModel badge(std::nullopt);
    EXPECT_FALSE(badge.shown());
    EXPECT_EQ(badge.message(), "");
    EXPECT_EQ(badge.addressLine(), "");
}

} // namespace
} // namespace ombla
