/*
 * Checks the records behind server updates, their schedule and app releases, from reading JSON to
 * writing it. Text goes through fromJson, or fromFeed for a feed answer, and the tests compare
 * fields, derived flags and dumped output. Two policies run side by side: text and enum fields
 * fall back to defaults, while several numeric fields and rollback throw ModelReadError on the
 * wrong type. File names are guessed first and checked separately when they are to become a path.
 */
#include "api/models/update_models.h"

#include "model_test_util.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ombla;
using namespace ombla::models;
using ombla::test::js;

namespace {

TEST(ServerUpdateScheduleModel, ClampsModesAndWriting)
{
    struct Case
    {
        const char* json;
        ServerUpdateMode mode;
        qint64 hour, weekday;
    };
    // Hour is held to 0..23 and weekday to 0..6, so 30 and 9 become 23 and 6, and negatives become
    // 0. A fraction is cut, 7.8 to 7. An unknown mode, including one in the wrong case, means
    // manual. A missing hour defaults to 3, and a missing or null weekday to 0.
    const Case cases[] = {
        {R"({"hour":30,"weekday":9,"mode":"weekly"})", ServerUpdateMode::weekly, 23, 6},
        {R"({"hour":-2,"weekday":-1,"mode":"nightly"})", ServerUpdateMode::nightly, 0, 0},
        {R"({"hour":7.8,"weekday":null,"mode":"Weekly"})", ServerUpdateMode::manual, 7, 0},
        {R"({"mode":2})", ServerUpdateMode::manual, 3, 0},
    };
    for (const auto& c : cases) {
        const auto s = ServerUpdateSchedule::fromJson(js(c.json));
        EXPECT_EQ(s.mode, c.mode) << c.json;
        EXPECT_EQ(s.hour, c.hour) << c.json;
        EXPECT_EQ(s.weekday, c.weekday) << c.json;
    }
    EXPECT_EQ(label(ServerUpdateMode::nightly), "Every night");
    EXPECT_EQ(label(ServerUpdateMode::weekly), "Once a week");

    // next_at is read but not written back. The nightly form also leaves out weekday, yet the
    // object keeps it at 2, so a change back to weekly would still have it.
    auto weekly = ServerUpdateSchedule::fromJson(js(
        R"({"mode":"weekly","hour":4,"weekday":2,"auto":true,"next_at":"2024-05-01T04:00:00Z"})"));
    ASSERT_TRUE(weekly.nextAt);
    EXPECT_EQ(json::dump(weekly.toJson()), R"({"mode":"weekly","hour":4,"weekday":2,"auto":true})");
    const auto nightly = weekly.copyWith(ServerUpdateMode::nightly);
    EXPECT_EQ(json::dump(nightly.toJson()), R"({"mode":"nightly","hour":4,"auto":true})");
    EXPECT_EQ(nightly.nextAt, std::nullopt) << "only the server plans the next run";
    EXPECT_EQ(nightly.weekday, 2);
    // The arguments are mode, hour, weekday and auto; nullopt leaves a value as it is, so false
    // must be told apart from an omitted argument.
    const auto later = weekly.copyWith(std::nullopt, 22, std::nullopt, false);
    EXPECT_EQ(later.mode, ServerUpdateMode::weekly);
    EXPECT_EQ(later.hour, 22);
    EXPECT_FALSE(later.autoUpdate);
}

TEST(ServerUpdateStatusModel, ReadingAndDerived)
{
    struct UpdaterCase
    {
        const char* json;
        UpdaterState state;
    };
    // Matching is by exact case, and unknown, empty or missing text reads as notConfigured, so an
    // unexpected server value can't pass for ready.
    const UpdaterCase updaters[] = {
        {R"({"updater":"ready"})", UpdaterState::ready},
        {R"({"updater":"unreachable"})", UpdaterState::unreachable},
        {R"({"updater":"not_configured"})", UpdaterState::notConfigured},
        {R"({"updater":""})", UpdaterState::notConfigured},
        {R"({"updater":"Ready"})", UpdaterState::notConfigured},
        {"{}", UpdaterState::notConfigured},
    };
    for (const auto& c : updaters)
        EXPECT_EQ(ServerUpdateStatus::fromJson(js(c.json)).updater, c.state) << c.json;

    const auto bare = ServerUpdateStatus::fromJson(js("{}"));
    EXPECT_EQ(bare.changelog, std::nullopt);
    EXPECT_EQ(bare.state, "idle");
    EXPECT_EQ(bare.schedule, ServerUpdateSchedule{});
    EXPECT_FALSE(bare.waiting());
    // An empty list and no list are different answers: [] gives an engaged optional with nothing
    // in it, while a missing key or an object gives nullopt.
    EXPECT_EQ(ServerUpdateStatus::fromJson(js(R"({"changelog":[]})")).changelog,
              QList<ServerRelease>{});
    EXPECT_EQ(ServerUpdateStatus::fromJson(js(R"({"changelog":{}})")).changelog, std::nullopt);

    // Versions may arrive as numbers, so 2 becomes "2". Titles are trimmed, and one made up of
    // spaces becomes nullopt, as do the empty backup, min_app and check_error. A schedule given as
    // text falls back to the default schedule instead of throwing.
    const auto s = ServerUpdateStatus::fromJson(js(R"({
        "current": 1.4, "state": "waiting", "schedule": "nightly",
        "releases": [{"version": 2, "title": "   "}, {"version": "2.1", "title": " Big ",
                      "breaking": true, "min_app": ""}],
        "history": [{"id": 3.9, "from": "1.3", "to": "1.4", "ok": true, "backup": ""}],
        "check_error": "", "rollback": {"message": "Rolled back", "backup": 7}
    })"));
    EXPECT_EQ(s.current, "1.4");
    EXPECT_TRUE(s.waiting());
    EXPECT_FALSE(s.updating());
    EXPECT_TRUE(s.anyBreaking());
    EXPECT_EQ(s.schedule, ServerUpdateSchedule{});
    ASSERT_EQ(s.releases.size(), 2);
    EXPECT_EQ(s.releases[0].version, "2");
    EXPECT_EQ(s.releases[0].title, std::nullopt);
    EXPECT_EQ(s.releases[1].title, "Big");
    EXPECT_EQ(s.releases[1].minApp, std::nullopt);
    EXPECT_EQ(s.history[0].id, 3);
    EXPECT_EQ(s.history[0].backup, std::nullopt);
    EXPECT_EQ(s.checkError, std::nullopt);
    EXPECT_EQ(s.rollbackMessage, "Rolled back");
    EXPECT_EQ(s.rollbackBackup, "7");
    EXPECT_EQ(ServerUpdateStart::fromJson(js(R"({"to":2})")).state, "updating");
    EXPECT_EQ(ServerUpdateStart::fromJson(js(R"({"to":2})")).to, "2");
}

TEST(UpdateModels, StrictReadingsFailTheRecord)
{
    using Reader = std::function<void(const Json&)>;
    const Reader status = [](const Json& j) { ServerUpdateStatus::fromJson(j); };
    const Reader release = [](const Json& j) { AppRelease::fromJson(j); };
    const Reader feed = [](const Json& j) { UpdateCheck::fromFeed(j, "stable", "linux"); };
    struct Case
    {
        const char* json;
        Reader read;
    };
    // These numbers must be JSON numbers: a quoted "4" or a boolean fails the whole record instead
    // of being converted. rollback must be an object, so text or a list throws too. The last row
    // reaches a size nested in a feed's asset.
    const Case cases[] = {
        {R"({"schedule":{"hour":"4"}})", status},
        {R"({"schedule":{"weekday":true}})", status},
        {R"({"history":[{"id":"3"}]})", status},
        {R"({"rollback":"failed"})", status},
        {R"({"rollback":[]})", status},
        {R"({"id":"12"})", release},
        {R"({"size":"100"})", release},
        {R"({"available":true,"release":{"asset":{"url":"/a.exe","size":"9"}}})", feed},
    };
    for (const auto& c : cases)
        EXPECT_THROW(c.read(js(c.json)), ModelReadError) << c.json;
    // null counts as absent, so these optional parts may be sent as null without failing the read.
    EXPECT_NO_THROW(
        ServerUpdateStatus::fromJson(js(R"({"rollback":null,"schedule":{"hour":null}})")));
}

TEST(AppReleaseModel, DefaultsGuessedNamesAndRoundTrip)
{
    const auto bare = AppRelease::fromJson(js(R"({"id":12,"version":"1.2.0"})"));
    EXPECT_EQ(bare.downloadUrl, "/api/app/releases/12/download");
    EXPECT_EQ(bare.fileName, "Ombla-1.2.0");
    EXPECT_EQ(bare.channel, "stable");
    EXPECT_EQ(AppRelease::fromJson(js("{}")).version, "0.0.0");

    struct GuessCase
    {
        const char* url;
        const char* version;
        const char* expected;
    };
    // The last path segment is used without its query and with %20 decoded. A segment such as
    // download, or an empty one after a trailing slash, gives way to Ombla- plus the version
    // exactly as given, so v3 stays v3.
    const GuessCase guesses[] = {
        {"https://dl.example/files/Ombla-Setup-1.2.0.exe?sig=1", "1.2.0", "Ombla-Setup-1.2.0.exe"},
        {"/api/app/releases/12/download", "1.2.0", "Ombla-1.2.0"},
        {"https://dl.example/files/", "1.2.0", "Ombla-1.2.0"},
        {"https://dl.example/my%20app.AppImage", "2", "my app.AppImage"},
        {"", "v3", "Ombla-v3"},
    };
    for (const auto& c : guesses)
        EXPECT_EQ(guessReleaseFileName(c.url, c.version), c.expected) << c.url;

    // Values are normalised on reading: 1.5 becomes text, 2048.7 is cut to 2048, the hash is
    // lowercased, and the empty file_name is replaced by the name from the address.
    const auto r = AppRelease::fromJson(js(R"({
        "id": 4, "platform": "linux", "version": 1.5, "notes": "# New", "file_name": "",
        "download_url": "https://dl.example/Ombla-1.5.AppImage", "size": 2048.7,
        "sha256": "ABCDEF", "signature": "", "mandatory": true, "min_server": "",
        "title": "Spring", "created_at": "2024-05-01T12:00:00+02:00"
    })"));
    EXPECT_EQ(r.version, "1.5");
    EXPECT_EQ(r.fileName, "Ombla-1.5.AppImage");
    EXPECT_EQ(r.size, 2048);
    EXPECT_EQ(r.sha256, "abcdef");
    EXPECT_EQ(r.signature, std::nullopt);
    EXPECT_EQ(r.minServer, std::nullopt);
    ASSERT_TRUE(r.createdAt);
    const Json written = r.toJson();
    // The dump is compared as text, so it fixes the key order too. Empty optionals are written as
    // null rather than left out, and 12:00 at +02:00 comes out as 10:00 UTC.
    EXPECT_EQ(json::dump(written),
              R"({"id":4,"platform":"linux","version":"1.5","channel":"stable","notes":"# New",)"
              R"("file_name":"Ombla-1.5.AppImage","size":2048,"sha256":"abcdef","signature":null,)"
              R"("mandatory":true,"critical":false,"min_server":null,"title":"Spring",)"
              R"("created_at":"2024-05-01T10:00:00.000Z",)"
              R"("download_url":"https://dl.example/Ombla-1.5.AppImage"})");
    const auto back = AppRelease::fromJson(written);
    EXPECT_EQ(back, r);
    EXPECT_EQ(back.createdAt->timeSpec(), Qt::UTC);
}

TEST(UpdateCheckModel, FromFeed)
{
    struct Case
    {
        const char* answer;
        bool available;
        bool hasRelease;
        const char* version;
        const char* fileName;
    };
    // release is filled when available is the JSON value true and the release has an asset object;
    // an empty url still fills it but turns available to false. A leading lower-case v is removed
    // from the version while the file name keeps it: v1.3.0 gives 1.3.0 and Ombla-v1.3.0. A
    // capital V stays in both.
    const Case cases[] = {
        {R"({"available":true,"release":{"version":"1.3.0",
            "asset":{"url":"https://dl.example/Ombla-Setup-1.3.0.exe"}}})",
         true, true, "1.3.0", "Ombla-Setup-1.3.0.exe"},
        {R"({"available":true,"release":{"version":"v1.3.0","asset":{"url":"/dl/latest"}}})", true,
         true, "1.3.0", "Ombla-v1.3.0"},
        {R"({"available":true,"release":{"version":"V1.3.0","asset":{"url":"/dl/latest"}}})", true,
         true, "V1.3.0", "Ombla-V1.3.0"},
        {R"({"available":true,"release":{"asset":{"url":""}}})", false, true, "0.0.0",
         "Ombla-0.0.0"},
        {R"({"available":true,"release":{"version":"1.3.0"}})", false, false, "", ""},
        {R"({"available":true,"release":{"asset":[]}})", false, false, "", ""},
        {R"({"available":"true","release":{"asset":{"url":"/a.exe"}}})", false, false, "", ""},
        {R"({"available":false,"release":{"asset":{"url":"/a.exe"}}})", false, false, "", ""},
        {"{}", false, false, "", ""},
    };
    for (const auto& c : cases) {
        const auto check = UpdateCheck::fromFeed(js(c.answer), "beta", "windows");
        EXPECT_EQ(check.available, c.available) << c.answer;
        ASSERT_EQ(check.release.has_value(), c.hasRelease) << c.answer;
        if (!check.release)
            continue;
        EXPECT_EQ(check.release->version, c.version) << c.answer;
        EXPECT_EQ(check.release->fileName, c.fileName) << c.answer;
        EXPECT_EQ(check.release->channel, "beta");
        EXPECT_EQ(check.release->platform, "windows");
        EXPECT_EQ(check.release->id, 0);
    }

    // mandatory sits beside the release and critical inside it, yet both end up on the check and
    // on the release. The asset supplies size, hash and address, and published_at becomes
    // createdAt.
    const auto full = UpdateCheck::fromFeed(js(R"({"available":true,"mandatory":true,
        "release":{"version":"2.0.0","notes":"Hi","critical":true,"min_server":"1.9",
                   "published_at":"2024-06-01T00:00:00Z","title":"",
                   "asset":{"url":"/dl/2.0.0/Ombla.exe","size":99,"sha256":"AB12","signature":""}}})"),
                                            "stable", "windows");
    EXPECT_TRUE(full.mandatory);
    EXPECT_TRUE(full.critical);
    ASSERT_TRUE(full.release);
    EXPECT_TRUE(full.release->mandatory);
    EXPECT_TRUE(full.release->critical);
    EXPECT_EQ(full.release->size, 99);
    EXPECT_EQ(full.release->sha256, "ab12");
    EXPECT_EQ(full.release->signature, std::nullopt);
    EXPECT_EQ(full.release->downloadUrl, "/dl/2.0.0/Ombla.exe");
    EXPECT_EQ(full.release->minServer, "1.9");
    EXPECT_EQ(full.release->title, std::nullopt);
    EXPECT_EQ(full.release->createdAt, ombla::test::utc(2024, 6, 1));
}

TEST(AppReleaseModel, SafeNamesForPaths)
{
    struct Case
    {
        const char* fileName;
        const char* version;
        const char* safeName;
        const char* safeVersion;
    };
    // The file name is replaced as a whole, not cleaned up, when it is empty, is a dot, or holds a
    // slash, backslash, colon, line break or two dots in a row. The replacement is Ombla- plus
    // safeVersion(), which itself falls back to 0.0.0 for an empty version or one with a slash, a
    // space or two dots. Thus x/y.exe with ../../etc gives Ombla-0.0.0.
    const Case cases[] = {
        {"Ombla-Setup-1.3.0.exe", "1.3.0", "Ombla-Setup-1.3.0.exe", "1.3.0"},
        {"../../.bashrc", "1.3.0", "Ombla-1.3.0", "1.3.0"},
        {"..", "1.3.0", "Ombla-1.3.0", "1.3.0"},
        {"a..exe", "1.3.0", "Ombla-1.3.0", "1.3.0"},
        {"sub/Ombla.exe", "1.3.0", "Ombla-1.3.0", "1.3.0"},
        {"sub\\Ombla.exe", "1.3.0", "Ombla-1.3.0", "1.3.0"},
        {"C:Ombla.exe", "1.3.0", "Ombla-1.3.0", "1.3.0"},
        {"Ombla\n.exe", "1.3.0", "Ombla-1.3.0", "1.3.0"},
        {"", "1.3.0", "Ombla-1.3.0", "1.3.0"},
        {".", "1.3.0", "Ombla-1.3.0", "1.3.0"},
        {"x/y.exe", "../../etc", "Ombla-0.0.0", "0.0.0"},
        {"x/y.exe", "1.3.0/../x", "Ombla-0.0.0", "0.0.0"},
        {"x/y.exe", "1.3..0", "Ombla-0.0.0", "0.0.0"},
        {"x/y.exe", "1.3.0 beta", "Ombla-0.0.0", "0.0.0"},
        {"x/y.exe", "1.3.0-rc.1+build.5", "Ombla-1.3.0-rc.1+build.5", "1.3.0-rc.1+build.5"},
        {"x/y.exe", "", "Ombla-0.0.0", "0.0.0"},
    };
    for (const auto& c : cases) {
        AppRelease r;
        r.fileName = QString::fromUtf8(c.fileName);
        r.version = QString::fromUtf8(c.version);
        EXPECT_EQ(r.safeFileName(), c.safeName) << c.fileName << " / " << c.version;
        EXPECT_EQ(r.safeVersion(), c.safeVersion) << c.version;
        // The check leaves fileName as read, so code building a path must call safeFileName()
        // itself.
        EXPECT_EQ(r.fileName, QString::fromUtf8(c.fileName)) << "the given name is kept";
    }
    AppRelease longName;
    // 304 plain characters: refused for length alone, and the default version 0.0.0 goes into the
    // replacement.
    longName.fileName = QString(300, u'a') + QStringLiteral(".exe");
    EXPECT_EQ(longName.safeFileName(), "Ombla-0.0.0");

    // A percent-encoded separator in the address decodes into the guessed
    // name; only the safe name may become a path.
    const auto check = UpdateCheck::fromFeed(
        js(R"({"available":true,"release":{"version":"1.0","asset":{"url":"/dl/..%2F..%2Fevil.exe"}}})"),
        "stable", "windows");
    ASSERT_TRUE(check.release);
    // The address is split at slashes before decoding, so ..%2F..%2Fevil.exe counts as one segment
    // and turns into a name with slashes in it.
    EXPECT_EQ(check.release->fileName, "../../evil.exe");
    EXPECT_EQ(check.release->safeFileName(), "Ombla-1.0");
}

} // namespace
