// The account operations exactly as they reach the server: method, path,
// body keys in order, and what each hands back.

#include "api/ombla_api.h"
#include "integration/api/server_client_kit.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace ombla::test {
namespace {

using Api = HttpOmblaApi;

// Brings the differing result types down to Json, so that one table can hold every operation. A
// User is turned into Json by its own method, the other types by Json's constructor. A failure
// keeps its error and leaves the value empty.
template <typename T> Outcome<Json> asJson(QCoro::Task<T> task)
{
    auto o = outcomeOf(std::move(task));
    Outcome<Json> out{std::nullopt, o.error};
    if (o.value) {
        if constexpr (std::is_same_v<T, models::User>)
            out.value = o.value->toJson();
        else
            out.value = Json(*o.value);
    }
    return out;
}

// Operations that return nothing hand back the text "done" as their sign of success. If the task
// throws, the co_return is not reached and the outcome holds the error instead. For a void task
// this overload is chosen over the template.
Outcome<Json> asJson(QCoro::Task<void> task)
{
    // The task is passed by value so that the coroutine owns it while it waits.
    auto wrap = [](QCoro::Task<void> t) -> QCoro::Task<Json> {
        co_await std::move(t);
        co_return Json("done");
    };
    return outcomeOf(wrap(std::move(task)));
}

// Used both as the argument and inside the expected bodies, so a case fails if the client changes,
// drops or reorders a field of the description.
Json device()
{
    return Json{{"device_uid", "D1"},        {"name", "Den"},          {"platform", "linux"},
                {"os_version", "Debian 12"}, {"app_version", "1.4.0"}, {"group_uid", "D1"}};
}

// One call and the request it must produce. Without a check function the call has to succeed; with
// one, that function alone judges the outcome, which is how cases that expect an error are
// written.
struct WireCase
{
    const char* name;
    std::function<Outcome<Json>(Api&)> act;
    const char* method;
    const char* path;
    // The body as sent, key order included; null for no JSON body.
    Json body;
    // What the operation handed back, when it matters.
    std::function<void(const Outcome<Json>&)> check = {};
};

// The fixture's server already has its owner.
std::function<void(const Outcome<Json>&)> expectStatus(int status)
{
    // The status is copied into the function, since the function stays in the table long after
    // this call has returned.
    return [status](const Outcome<Json>& o) {
        // A fatal assertion only leaves this function. It still keeps the next line from reading
        // an error that isn't there.
        ASSERT_TRUE(o.error);
        EXPECT_EQ(o.error->status(), status);
    };
}

QString qs(const char* s)
{
    return QString::fromUtf8(s);
}

// Built at the first call and kept, so the caller can hold references to the cases. Their order
// carries no meaning, because the test resets the server before each.
const std::vector<WireCase>& wireCases()
{
    static const std::vector<WireCase> all = {
        {"login sends the description unchanged",
         [](Api& a) { return asJson(a.login(qs("olive"), qs(" olive-pw"), device())); }, "POST",
         "/api/auth/login",
         Json{{"username", "olive"}, {"password", " olive-pw"}, {"device", device()}},
         [](const Outcome<Json>& o) { EXPECT_TRUE(o.error) << "the password is not trimmed"; }},
        {"join trims the code and the display name",
         [](Api& a) {
             // Only the code and the display name lose their outer spaces. The password goes out
             // as " pw ", since spaces may be part of it.
             return asJson(a.join(qs(" JOIN-1 "), device(), qs("  Nia "), qs(" pw "), qs("nia")));
         },
         "POST", "/api/auth/join",
         Json{{"code", "JOIN-1"},
              {"username", "nia"},
              {"password", " pw "},
              {"display_name", "Nia"},
              {"device", device()}},
         [](const Outcome<Json>& o) {
             ASSERT_TRUE(o.value);
             EXPECT_TRUE((*o.value)["token"].is_string());
         }},
        {"join with a blank display name leaves it out",
         [](Api& a) {
             // Three spaces trim to nothing, and the key is then left out rather than sent as an
             // empty string.
             return asJson(a.join(qs("JOIN-1"), device(), qs("   "), qs("pw"), qs("nia")));
         },
         "POST", "/api/auth/join",
         Json{{"code", "JOIN-1"}, {"username", "nia"}, {"password", "pw"}, {"device", device()}}},
        {"setupStatus", [](Api& a) { return asJson(a.setupStatus()); }, "GET", "/api/setup", Json(),
         [](const Outcome<Json>& o) {
             // No set-up is needed because the server already has an owner. The two set-up cases
             // below get a 410 for the same reason, but their requests are still recorded and
             // compared.
             ASSERT_TRUE(o.value);
             EXPECT_EQ((*o.value)["needed"], false);
         }},
        {"setup with everything",
         [](Api& a) {
             // The code and the name are trimmed. The zone and the referral are optional and take
             // their places around the device, with the referral last.
             return asJson(a.setup(qs(" 123456 "), device(), qs(" Owen "), qs("pw"), true,
                                   qs("Europe/Oslo"), qs("owen")));
         },
         "POST", "/api/setup",
         Json{{"code", "123456"},
              {"username", "owen"},
              {"password", "pw"},
              {"display_name", "Owen"},
              {"timezone", "Europe/Oslo"},
              {"device", device()},
              {"referred", true}},
         expectStatus(410)},
        {"setup leaves out blank name, empty zone and a false referral",
         [](Api& a) {
             // The blank name, the empty zone and the false referral each drop their key, so the
             // server sees just the four required ones.
             return asJson(
                 a.setup(qs("123456"), device(), qs(" "), qs("pw"), false, qs(""), qs("owen")));
         },
         "POST", "/api/setup",
         Json{{"code", "123456"}, {"username", "owen"}, {"password", "pw"}, {"device", device()}},
         expectStatus(410)},
        {"requestAccess with everything",
         [](Api& a) {
             // The arguments come in a different order from the body: e-mail, message, name,
             // password, user name. All but the password are trimmed.
             return asJson(a.requestAccess(qs(" e@x.org "), qs(" hi "), qs(" Nia "), qs(" pw "),
                                           qs(" nia ")));
         },
         "POST", "/api/access-requests",
         Json{{"name", "Nia"},
              {"username", "nia"},
              {"password", " pw "},
              {"email", "e@x.org"},
              {"message", "hi"}},
         [](const Outcome<Json>& o) { EXPECT_EQ(o.value, Json("done")); }},
        {"requestAccess without e-mail and message",
         [](Api& a) {
             // A single space and an empty string are treated alike: both keys are left out, not
             // sent as null.
             return asJson(a.requestAccess(qs(" "), qs(""), qs("Nia"), qs("pw"), qs("nia")));
         },
         "POST", "/api/access-requests",
         Json{{"name", "Nia"}, {"username", "nia"}, {"password", "pw"}}},
        {"forgotPassword", [](Api& a) { return asJson(a.forgotPassword(qs(" sam "))); }, "POST",
         "/api/auth/forgot", Json{{"username_or_email", "sam"}}},
        {"resetPassword",
         [](Api& a) { return asJson(a.resetPassword(qs(" new pw "), qs(" RESET-1 "))); }, "POST",
         "/api/auth/reset", Json{{"token", "RESET-1"}, {"new_password", " new pw "}},
         [](const Outcome<Json>& o) {
             ASSERT_TRUE(o.value);
             EXPECT_EQ((*o.value)["username"], "sam");
         }},
        {"me", [](Api& a) { return asJson(a.me()); }, "GET", "/api/auth/me", Json(),
         [](const Outcome<Json>& o) {
             ASSERT_TRUE(o.value);
             EXPECT_EQ((*o.value)["user"]["username"], "olive");
         }},
        {"refreshSession", [](Api& a) { return asJson(a.refreshSession()); }, "POST",
         "/api/auth/refresh", Json(),
         [](const Outcome<Json>& o) {
             ASSERT_TRUE(o.value);
             EXPECT_TRUE((*o.value)["token"].is_string());
         }},
        {"logout", [](Api& a) { return asJson(a.logout()); }, "POST", "/api/auth/logout", Json(),
         [](const Outcome<Json>& o) { EXPECT_EQ(o.value, Json("done")); }},
        {"logoutAndForgetDevice", [](Api& a) { return asJson(a.logoutAndForgetDevice()); }, "POST",
         "/api/auth/logout", Json{{"forget", true}}},
        {"changePassword keeps both passwords as typed",
         [](Api& a) { return asJson(a.changePassword(qs("olive-pw"), qs(" next pw "))); }, "POST",
         "/api/auth/password",
         Json{{"current_password", "olive-pw"}, {"new_password", " next pw "}}},
        {"myNotifications", [](Api& a) { return asJson(a.myNotifications()); }, "GET",
         "/api/auth/me/notifications", Json()},
        {"setMyEmail trims the address",
         [](Api& a) { return asJson(a.setMyEmail(qs(" o@x.org "), qs("olive-pw"))); }, "PUT",
         "/api/auth/me/notifications", Json{{"email", "o@x.org"}, {"current_password", "olive-pw"}},
         [](const Outcome<Json>& o) {
             // The server's answer holds the trimmed address too. In the next case an address of
             // only spaces becomes an explicit null, which clears it, unlike the optional fields
             // of join and set-up that are left out.
             ASSERT_TRUE(o.value);
             EXPECT_EQ((*o.value)["email"], "o@x.org");
         }},
        {"setMyEmail with only spaces removes the address",
         [](Api& a) { return asJson(a.setMyEmail(qs("   "), qs("olive-pw"))); }, "PUT",
         "/api/auth/me/notifications", Json{{"email", nullptr}, {"current_password", "olive-pw"}}},
        {"setMyLabel", [](Api& a) { return asJson(a.setMyLabel(qs("Mum"))); }, "PUT",
         "/api/auth/me/label", Json{{"label", "Mum"}}},
        {"setMyLabel none clears it", [](Api& a) { return asJson(a.setMyLabel(std::nullopt)); },
         "PUT", "/api/auth/me/label", Json{{"label", nullptr}}},
        {"setAvatarPreset", [](Api& a) { return asJson(a.setAvatarPreset(qs("fox"))); }, "PUT",
         "/api/auth/me/avatar", Json{{"avatar", "fox"}},
         [](const Outcome<Json>& o) {
             ASSERT_TRUE(o.value);
             EXPECT_EQ((*o.value)["avatar"], "fox");
         }},
        {"setAvatarPreset none", [](Api& a) { return asJson(a.setAvatarPreset(std::nullopt)); },
         "PUT", "/api/auth/me/avatar", Json{{"avatar", nullptr}}},
        {"setPrivacy", [](Api& a) { return asJson(a.setPrivacy(qs("nobody"))); }, "PUT",
         "/api/auth/me/privacy", Json{{"place", "nobody"}},
         [](const Outcome<Json>& o) {
             ASSERT_TRUE(o.value);
             EXPECT_EQ((*o.value)["place"], "nobody");
         }},
        {"updatePrivacy sends the map unchanged",
         [](Api& a) {
             // The key zeta stands before alpha so that any sorting on the way would show, and 2.0
             // must not turn into 2.
             return asJson(a.updatePrivacy(Json{{"zeta", 1}, {"alpha", {{"b", 2.0}}}}));
         },
         "PUT", "/api/auth/me/privacy", Json{{"zeta", 1}, {"alpha", {{"b", 2.0}}}}},
        {"setPlace", [](Api& a) { return asJson(a.setPlace(qs("Oslo"))); }, "PUT",
         "/api/auth/me/place", Json{{"city", "Oslo"}}},
        {"setPlace none", [](Api& a) { return asJson(a.setPlace(std::nullopt)); }, "PUT",
         "/api/auth/me/place", Json{{"city", nullptr}}},
        {"widgets", [](Api& a) { return asJson(a.widgets()); }, "GET", "/api/auth/me/widgets",
         Json()},
        {"setClockWidget",
         [](Api& a) {
             // The ids are out of numeric order on purpose, since the list must arrive in the
             // order given.
             return asJson(a.setClockWidget({3, 1}));
         },
         "PUT", "/api/auth/me/widgets", Json{{"clock", {{"user_ids", {3, 1}}}}}},
        {"setMyTimezone with the defaults",
         [](Api& a) { return asJson(a.setMyTimezone(qs("Europe/Oslo"))); }, "PUT",
         "/api/auth/me/timezone", Json{{"timezone", "Europe/Oslo"}, {"source", "auto"}}},
        {"setMyTimezone by hand, following the device",
         [](Api& a) { return asJson(a.setMyTimezone(qs("Asia/Tokyo"), qs("manual"), true)); },
         "PUT", "/api/auth/me/timezone",
         Json{{"timezone", "Asia/Tokyo"}, {"source", "manual"}, {"follow_device", true}}},
    };
    return all;
}

// Runs each row of the table against the real client and compares the one request that the server
// recorded.
TEST(AccountWire, EachOperationOnTheWire)
{
    TestServer server;
    for (const WireCase& c : wireCases()) {
        SCOPED_TRACE(c.name);
        // Some cases log out, change the password or edit the profile. The reset keeps that from
        // reaching the next case, and the log is then emptied so that it holds only this case's
        // request.
        server.reset();
        server.control("DELETE", QStringLiteral("requests"));
        ServerClientKit kit(server);
        const Outcome<Json> o = c.act(*kit.api);
        const Json seen = server.requests();
        // Exactly one: an extra request, such as a retry or a session refresh, fails the case
        // here. It also guards the index below.
        ASSERT_EQ(seen.size(), 1u);
        const Json& r = seen[0];
        EXPECT_EQ(r["method"], c.method);
        EXPECT_EQ(r["path"], c.path);
        EXPECT_EQ(r["query"], "");
        // Comparing the written-out text makes key order count, and tells 2.0 from 2, which
        // compare equal as Json numbers.
        EXPECT_EQ(json::member(r, "json").dump(), c.body.dump());
        if (c.body.is_null()) {
            // The text comparison alone would accept a body that is the word null, which is four
            // bytes long. The size rules that out.
            EXPECT_EQ(r["body_size"], 0) << "actions without data carry no body";
        }
        if (c.check) {
            c.check(o);
        } else {
            // The message after the check is only built when the check fails, so the error is
            // there to be read.
            EXPECT_FALSE(o.error) << o.error->toString().toStdString();
        }
    }
}

// The type sent with the picture follows the file name's ending and not its content, which is the
// same plain text in every row.
TEST(AccountWire, AvatarUploadIsOneFilePartTypedByItsName)
{
    TestServer server;
    QTemporaryDir dir;
    struct Row
    {
        const char* file;
        const char* type;
    };
    // Endings in mixed case, as in me.JPG and me.WebP, are recognised too. A name with no ending
    // gets the general binary type.
    const Row rows[] = {
        {"me.JPG", "image/jpeg"},           {"me.jpeg", "image/jpeg"}, {"me.png", "image/png"},
        {"me.WebP", "image/webp"},          {"me.gif", "image/gif"},   {"me.bmp", "image/bmp"},
        {"me", "application/octet-stream"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        // All rows share one server without a reset, so the log is emptied to make the first entry
        // this row's upload.
        server.control("DELETE", QStringLiteral("requests"));
        const QString path = dir.filePath(QString::fromLatin1(row.file));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("picture bytes");
        // Closing writes the buffered bytes to disk before the client reads the file.
        f.close();
        ServerClientKit kit(server);
        const auto o = asJson(kit.api->uploadAvatar(path));
        ASSERT_FALSE(o.error) << o.error->toString().toStdString();
        EXPECT_TRUE((*o.value)["avatar"].get<std::string>().starts_with("/art/avatars/"));
        const Json r = server.requests()[0];
        EXPECT_EQ(r["method"], "POST");
        EXPECT_EQ(r["path"], "/api/auth/me/avatar");
        ASSERT_EQ(r["multipart"].size(), 1u);
        const Json& part = r["multipart"][0];
        EXPECT_EQ(part["name"], "file");
        // The name is sent as it is on disk, capitals included, even though the type lookup
        // ignores case.
        EXPECT_EQ(part["filename"], row.file);
        EXPECT_EQ(part["content_type"], row.type);
        // The text "picture bytes" is 13 characters long, so the whole file arrived.
        EXPECT_EQ(part["size"], 13);
    }
    ServerClientKit kit(server);
    // This file was never written. The upload fails with the code "unknown" and no status, as no
    // server answer lies behind the error.
    const auto missing = asJson(kit.api->uploadAvatar(dir.filePath("gone.png")));
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->code(), "unknown");
    EXPECT_FALSE(missing.error->status());
}

// The server answers 200 each time, but with a body that can't be used: no user key, a user that
// is text, or a list in place of an object.
TEST(AccountWire, UserUpdateWithoutAUserObjectIsABadResponse)
{
    TestServer server;
    for (const Json& body : {Json::object(), Json{{"user", "olive"}}, Json::array()}) {
        SCOPED_TRACE(body.dump());
        server.next(Json{{"path", "/api/auth/me/avatar"}, {"status", 200}, {"body", body}});
        ServerClientKit kit(server);
        const auto o = asJson(kit.api->setAvatarPreset(qs("fox")));
        ASSERT_TRUE(o.error);
        EXPECT_EQ(o.error->code(), "bad_response");
        // The error carries no status even though an answer came, so callers must tell this case
        // by its code and not by the 200.
        EXPECT_FALSE(o.error->status());
        // The message speaks of the profile update and is the same for all three bodies, with no
        // detail of what was wrong in them.
        EXPECT_EQ(o.error->message(), "Couldn't update your profile. Please try again.");
    }
}

} // namespace
} // namespace ombla::test
