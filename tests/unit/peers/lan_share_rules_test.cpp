// The share's settings file as other versions and hands may leave it, and
// which of the machine's addresses the home server is told about.
#include "peers/lan_share.h"

#include <gtest/gtest.h>

using namespace ombla;

namespace {

// Only a JSON boolean counts. Text and numbers are not converted: "false" and 0 leave enabled on,
// just as "true" and 1 leave connections off.
TEST(LanShareSettings, OnUnlessSaidOffConnectionsOffUnlessSaidOn)
{
    struct Row
    {
        const char* name;
        std::optional<Json> file;
        LanShareSettings expected;
    };
    const Row rows[] = {
        {"no file", std::nullopt, {true, false}},
        {"not an object", Json::array({false}), {true, false}},
        {"empty object", Json::object(), {true, false}},
        {"both written", Json{{"enabled", false}, {"connections", true}}, {false, true}},
        {"enabled as text", Json{{"enabled", "false"}, {"connections", "true"}}, {true, false}},
        {"enabled as 0", Json{{"enabled", 0}, {"connections", 1}}, {true, false}},
        {"nulls", Json{{"enabled", nullptr}, {"connections", nullptr}}, {true, false}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(LanShareSettings::fromJson(r.file), r.expected) << r.name;
    EXPECT_EQ(json::dump((LanShareSettings{false, true}).toJson()),
              R"({"enabled":false,"connections":true})");
}

TEST(LanShareAddrs, OnlyPrivateIpv4RangesInTheirOrder)
{
    QList<QHostAddress> all;
    for (const char* a : {"192.168.8.20", "127.0.0.1", "100.64.1.2", "169.254.3.4", "10.0.0.5",
                          "172.15.0.1", "172.16.0.1", "172.31.255.254", "172.32.0.1", "192.169.0.1",
                          "fd00::1", "8.8.8.8", "11.0.0.1"})
        all << QHostAddress(QString::fromLatin1(a));
    EXPECT_EQ(privateAddrs(all),
              (QStringList{"192.168.8.20", "10.0.0.5", "172.16.0.1", "172.31.255.254"}));
    EXPECT_TRUE(privateAddrs({QHostAddress("100.64.1.2"), QHostAddress("169.254.3.4")}).isEmpty())
        << "a machine with only shared and link-local addresses has none to offer";
}

} // namespace
