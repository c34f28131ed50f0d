/*
 * Checks how a server's description of itself and its admin request lists are read from JSON.
 * ServerInfo::tryParse turns away an answer that does not identify the server and otherwise
 * replaces odd fields with defaults. AccessRequest and ResetRequest are stricter: a field of the
 * wrong type throws ModelReadError. parseItems reads both kinds of list, so one bad object costs
 * the caller the whole list, while elements that are not objects are skipped.
 */
#include "api/models/server_info_models.h"

#include "model_test_util.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ombla;
using namespace ombla::models;
using ombla::test::js;

namespace {

TEST(ServerInfoModel, RecognisesTheProductAndReadsTolerantly)
{
    struct Case
    {
        const char* json;
        bool ours;
        const char* name;
        const char* passwordReset;
    };
    // Either a boolean true in ok or a product spelled exactly "Ombla" is enough, so ok wins over
    // product "Other", while the string "true" and lower-case "ombla" do not count. The refused
    // rows leave the last two columns empty because they are not compared.
    const Case cases[] = {
        {R"({"product":"Ombla","name":"  Den  "})", true, "Den", "admin"},
        {R"({"ok":true,"name":"   "})", true, "Ombla", "admin"},
        {R"({"ok":true,"product":"Other","name":7})", true, "Ombla", "admin"},
        {R"({"ok":true,"password_reset":"email"})", true, "Ombla", "email"},
        {R"({"ok":true,"password_reset":"EMAIL"})", true, "Ombla", "admin"},
        {R"({"ok":true,"password_reset":"sms"})", true, "Ombla", "admin"},
        {R"({"product":"Other"})", false, "", ""},
        {R"({"ok":"true"})", false, "", ""},
        {R"({"product":"ombla"})", false, "", ""},
        {"[]", false, "", ""},
    };
    for (const auto& c : cases) {
        const auto info = ServerInfo::tryParse(js(c.json));
        ASSERT_EQ(info.has_value(), c.ours) << c.json;
        if (!info)
            continue;
        EXPECT_EQ(info->name, c.name) << c.json;
        EXPECT_EQ(info->passwordReset, c.passwordReset) << c.json;
    }
    const auto bare = ServerInfo::tryParse(js(R"({"ok":true})"));
    ASSERT_TRUE(bare);
    // With only ok given, the reader must arrive at the same defaults as a default-constructed
    // ServerInfo.
    EXPECT_EQ(*bare, ServerInfo{});

    const auto full = ServerInfo::tryParse(js(
        R"({"product":"Ombla","icon":" preset:house ","access_requests":true,"setup_needed":1})"));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->icon, "preset:house");
    EXPECT_TRUE(full->accessRequests);
    // The number 1 is not a boolean true, so the flag stays off.
    EXPECT_FALSE(full->setupNeeded);
    EXPECT_EQ(ServerInfo::tryParse(js(R"({"ok":true,"icon":"  "})"))->icon, std::nullopt);
}

TEST(AdminRequestModels, StrictReadingsAndResetNames)
{
    const auto a = AccessRequest::fromJson(js(R"({"id":7.9,"name":"","username":null,
        "email":"a@b","created_at":"not a time"})"));
    // The fraction is cut, not rounded: 7.9 gives 7. A time string that cannot be parsed becomes
    // none, whereas a time that is not a string throws in the list test below.
    EXPECT_EQ(a.id, 7);
    EXPECT_EQ(a.name, "");
    EXPECT_EQ(a.username, "");
    EXPECT_EQ(a.email, "a@b");
    EXPECT_EQ(a.message, std::nullopt);
    EXPECT_EQ(a.createdAt, std::nullopt);

    const auto r = ResetRequest::fromJson(
        js(R"({"id":3,"username":"ana","user":{"id":12,"avatar":"preset:fox"}})"));
    // The id comes from the nested user, not from the request's own id 3. The outer username fills
    // in only when the nested user has no display_name.
    EXPECT_EQ(r.userId, 12);
    EXPECT_EQ(r.displayName, "ana");
    EXPECT_EQ(r.username, "ana");
    EXPECT_EQ(r.avatar, "preset:fox");
    const auto named =
        ResetRequest::fromJson(js(R"({"username":"ana","user":{"id":12,"display_name":"Ana B"}})"));
    EXPECT_EQ(named.displayName, "Ana B");
    EXPECT_EQ(ResetRequest::fromJson(js(R"({"user":"ana","id":1})")).userId, 0);
}

TEST(AdminRequestModels, WrongTypeFailsTheWholeList)
{
    using Reader = std::function<void(const Json&)>;
    const Reader access = [](const Json& a) { parseItems<AccessRequest>(a); };
    const Reader reset = [](const Json& a) { parseItems<ResetRequest>(a); };
    struct Case
    {
        const char* answer;
        Reader read;
    };
    // The first row has a good entry before the bad one, and the good one does not survive. A
    // digit string such as "7" is a wrong type here.
    const Case cases[] = {
        {R"({"items":[{"id":1},{"id":"7"}]})", access},
        {R"({"items":[{"name":5}]})", access},
        {R"({"items":[{"created_at":[]}]})", access},
        {R"({"items":[{"email":false}]})", access},
        {R"({"items":[{"user":{"id":"12"}}]})", reset},
        {R"({"items":[{"user":{"display_name":3},"username":"ana"}]})", reset},
        {R"({"items":[{"created_at":5}]})", reset},
    };
    for (const auto& c : cases)
        EXPECT_THROW(c.read(js(c.answer)), ModelReadError) << c.answer;
}

TEST(AdminRequestModels, ParseItemsShape)
{
    EXPECT_TRUE(parseItems<AccessRequest>(js(R"({"items":{"id":1}})")).isEmpty());
    EXPECT_TRUE(parseItems<AccessRequest>(js("{}")).isEmpty());
    EXPECT_TRUE(parseItems<AccessRequest>(js("[1]")).isEmpty());
    // The bare 4 is skipped, and the rest keep the server's order: 2 stays before 1.
    const auto list = parseItems<AccessRequest>(js(R"({"items":[4,{"id":2},{"id":1}]})"));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].id, 2);
    EXPECT_EQ(list[1].id, 1);
}

} // namespace
