/*
 * Feeds sample texts, URLs, paths, a crash event and breadcrumbs through CrashScrubber and
 * compares the cleaned result with exact expected output. The scrubber gets its list of known
 * private values from a callable given at construction, while the URL and path rules are static
 * and need no such list. The event test then shows these rules combined: members are dropped,
 * kept, or rewritten by the rule that suits them. Many checks compare dumped JSON, so key order
 * counts as well as content.
 */
#include "core/crash_scrubber.h"

#include <gtest/gtest.h>

#include "support/qt_text.h"

using namespace ombla;
using ombla::test::s;

namespace {

// The lambda captures the list by copy, because the scrubber holds on to the callable after the
// parameter of this function is gone.
CrashScrubber withKnown(std::vector<KnownValue> values)
{
    return CrashScrubber([values]() { return values; });
}

TEST(CrashScrubber, Texts)
{
    // The name is listed before the longer path that contains it. Replacing in list order would
    // break up the path first, and the whole path would then no longer match its own entry.
    const CrashScrubber scrubber = withKnown({
        {"<redacted>", "Living room TV"},
        {"<server>", "ab"},              // too short to be replaced
        {"<redacted>", "olive"},         // shorter, inside a longer one
        {"<path>", "/home/olive/media"}, // the longer one wins
    });
    // Rows cover replacements and near misses alike. In the request row the host with its port
    // becomes <server>, the number 42 becomes {id} and the query goes, while the method and the
    // word after the URL stay. Known values match in any letter case, as the lower-case TV row
    // shows, but not as part of a longer word, as olive2 shows.
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"GET http://192.168.1.20:8080/api/titles/42/files?token=abc123 failed",
         "GET <server>/api/titles/{id}/files failed"},
        {"'Living room TV' not found", "'<redacted>' not found"},
        {"living room tv is off", "<redacted> is off"},
        {"type 'Foo' is not a subtype", "type 'Foo' is not a subtype"},
        {"opened '<server>/api/x'", "opened '<server>/api/x'"},
        {"ab and abc", "ab and abc"},
        {"read /home/olive/media now", "read <path> now"},
        {"olive2 stays, olive goes", "olive2 stays, <redacted> goes"},
        {"Authorization: Bearer sekret-value", "Authorization: Bearer <token>"},
        {"jwt eyJhbGciOi.eyJzdWIiOi.c2lnbmF0dXJl here", "jwt <token> here"},
        {"password=hunter2&x=1", "password=<redacted>&x=1"},
        {"mail ada@example.org please", "mail <email> please"},
        // Known values go first: a known name inside an address is replaced on its own.
        {"mail olive@example.org", "mail <redacted>@<server>"},
        {"file://C:/Users/olive/x.txt", "<path>"},
        {"at C:\\Users\\olive\\app.log, then", "at <path>, then"},
        {"share \\\\nas\\films\\a.mkv", "share <path>"},
        {"cfg ~/.config/ombla/x.json", "cfg <path>"},
        // A path in free text runs to the end of its clause.
        {"hit /api/titles/7?q=x", "hit <path>"},
        {"open /var/lib/ombla/db failed; retry", "open <path>; retry"},
        {"peer 10.0.0.7:443 down", "peer <server> down"},
        {"peer fe80::1:2:3:4 down", "peer <server> down"},
        {"loop ::1 here", "loop <server> here"},
        {"movie.part1.mkv stays", "movie.part1.mkv stays"},
        {"main.cpp and Main.qml stay", "main.cpp and Main.qml stay"},
        {"nas.household.lan answered", "<server> answered"},
        {"id 0123456789abcdef0123456789abcdef0 seen", "id <token> seen"},
    };
    // Streaming the input names the failing row, since every row shares this one expectation.
    for (const auto& c : cases)
        EXPECT_EQ(s(scrubber.text(QString::fromUtf8(c.in))), c.out) << c.in;
}

TEST(CrashScrubber, UrlPathAndPathOnly)
{
    // Scheme, host, query, fragment and outer spaces go, and what is left is the path with its ids
    // masked. Empty segments and a trailing slash survive. The lower-case word titles is kept
    // while Titles turns into {id}, so the comparison of path words respects case.
    const struct
    {
        const char* in;
        const char* out;
    } urls[] = {
        {"?a=1", ""},
        {"https://h:1/api/titles/42?x#y", "/api/titles/{id}"},
        {" /api/me/watch-state ", "/api/me/watch-state"},
        {"/api//Titles/", "/api//{id}/"},
        {"/files/x_y", "/files/x_y"},
    };
    for (const auto& c : urls)
        EXPECT_EQ(s(CrashScrubber::urlPath(c.in)), c.out) << c.in;

    // A full path keeps its last part, so main.cc remains readable. A path ending in a slash has
    // no file name to keep and becomes <path> alone. Bare names and qrc: resources pass unchanged.
    const struct
    {
        const char* in;
        const char* out;
    } paths[] = {
        {"C:\\src\\ombla\\main.cc", "<path>/main.cc"},
        {"/home/olive/build/", "<path>"},
        {"main.cpp", "main.cpp"},
        {"qrc:/Ombla/Main.qml", "qrc:/Ombla/Main.qml"},
    };
    for (const auto& c : paths)
        EXPECT_EQ(s(CrashScrubber::pathOnly(c.in)), c.out) << c.in;
}

TEST(CrashScrubber, EventMembers)
{
    const CrashScrubber scrubber = withKnown({{"<redacted>", "Olive's PC"}});
    // Each part mixes members that must go with members that must stay, so a rule that drops too
    // much fails here as well as one that drops too little.
    const Json event = Json::parse(R"js({
        "event_id": "e1", "user": {"id": 1}, "request": {"url": "x"}, "server_name": "pc",
        "release": "ombla@1.0.0",
        "exception": {"values": [{"type": "SIGSEGV", "value": "at /home/o/x/y.cpp",
            "stacktrace": {"frames": [
                {"function": "ombla::Foo::bar(QString const&)", "abs_path": "C:\\src\\main.cc",
                 "vars": {"secret": 1}, "lineno": 12, "instruction_addr": "0x1f"}]}}]},
        "contexts": {"device": {"name": "Olive's PC", "arch": "x86_64"},
                     "culture": {"timezone": "Europe/Oslo", "locale": "nb"},
                     "user": {"id": 3}},
        "breadcrumbs": [
            {"category": "print", "message": "hi"},
            "not a map",
            {"category": "http", "timestamp": 1.5, "message": "GET",
             "data": {"url": 42, "method": "GET", "http.query": "a=b", "status_code": 200,
                      "from": "https://h/api/titles/9?x=1"}}],
        "extra": {"note": "device Olive's PC", "host": "nas"}
    })js");
    const Json out = scrubber.event(event);
    EXPECT_FALSE(out.contains("user"));
    EXPECT_FALSE(out.contains("request"));
    EXPECT_FALSE(out.contains("server_name"));
    EXPECT_EQ(out["release"], "ombla@1.0.0");
    const Json& frame = out["exception"]["values"][0]["stacktrace"]["frames"][0];
    EXPECT_EQ(frame["function"], "ombla::Foo::bar(QString const&)");
    EXPECT_EQ(frame["abs_path"], "<path>/main.cc");
    EXPECT_FALSE(frame.contains("vars"));
    EXPECT_EQ(frame["lineno"], 12);
    // The message follows the free-text rule, which masks the whole path. The abs_path member
    // above follows the path rule and keeps its file name.
    EXPECT_EQ(out["exception"]["values"][0]["value"], "at <path>");
    // The device name, the time zone and the whole user context go. What remains keeps its order.
    EXPECT_EQ(out["contexts"].dump(), R"({"device":{"arch":"x86_64"},"culture":{"locale":"nb"}})");
    // Three crumbs go in and one comes out: the print crumb and the bare string are dropped. The
    // assertion must stop the test here, because the next check indexes the first crumb.
    ASSERT_EQ(out["breadcrumbs"].size(), 1u);
    // A url that is a number is dropped instead of being converted, and http.query goes too. The
    // from member is cut down to its path.
    EXPECT_EQ(out["breadcrumbs"][0]["data"].dump(),
              R"({"method":"GET","status_code":200,"from":"/api/titles/{id}"})");
    EXPECT_EQ(out["extra"].dump(), R"({"note":"device <redacted>"})");
    // Key order of the event is kept, with the crumbs after the rest.
    std::vector<std::string> keys;
    for (auto it = out.begin(); it != out.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"event_id", "release", "exception", "contexts",
                                              "extra", "breadcrumbs"}));
    // An event that is not an object is refused with an exception; it does not yield an empty
    // event.
    EXPECT_THROW(scrubber.event(Json::array()), std::invalid_argument);
}

TEST(CrashScrubber, Breadcrumbs)
{
    // With no known values, the quoted name further down can be masked by the general text rules
    // alone.
    const CrashScrubber scrubber;
    EXPECT_FALSE(scrubber.breadcrumb(std::nullopt));
    EXPECT_FALSE(scrubber.breadcrumb(Json{{"category", "console"}, {"message", "x"}}));
    EXPECT_FALSE(scrubber.breadcrumb(Json{{"category", "print"}}));
    // The data member is a plain number, not an object, so it is left out while the crumb itself
    // is kept.
    const auto kept =
        scrubber.breadcrumb(Json{{"category", "nav"}, {"message", "to 'Olive'"}, {"data", 3}});
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->dump(), R"({"category":"nav","message":"to '<redacted>'"})");
}

} // namespace
