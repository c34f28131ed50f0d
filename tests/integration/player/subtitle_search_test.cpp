// The online subtitle dialog's state against the test server: the search
// and its failures, an overtaken search, and the pick that fetches a file
// through the server and saves it beside the video, whatever the server
// puts into its name or address.
#include "integration/api/server_client_kit.h"
#include "support/wait_until.h"
#include "ui/player/subtitle_search_state.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// Gtest builds this fixture anew for each test, so the server, the folder and the scripted answers
// start fresh. A test first tells the server what to answer, then makes a dialog with dialog(),
// runs a search or a pick to its end, and last reads the dialog's state, the folder and the
// server's request log. The members depend on each other in the order they stand: the kit needs
// the server, the api needs the kit's client, and the video path needs the folder.
class SubtitleSearch : public ::testing::Test
{
protected:
    TestServer server;
    ServerClientKit kit{server};
    std::shared_ptr<OmblaApi> api = std::make_shared<HttpOmblaApi>(kit.client);
    QTemporaryDir dir;
    QString video = dir.filePath(QStringLiteral("Show.S01E02.mkv"));

    // Reads kit.base at the time of the call, so a test that changes the address must do so first.
    // An empty videoPath means the fixture's video. That file is never created; only its path is
    // used. 202 is the file id that the search and fetch requests are expected to carry.
    std::unique_ptr<SubtitleSearchState> dialog(SubtitlePref pref = SubtitlePref::Th,
                                                QString videoPath = {})
    {
        return std::make_unique<SubtitleSearchState>(api, pref, kit.base, 202,
                                                     videoPath.isEmpty() ? video : videoPath);
    }
    void script(const Json& body) { server.control("POST", QStringLiteral("subtitles"), body); }
    void searched(SubtitleSearchState& s) { run(s.searchNow()); }
    // Picks the first result and waits for the pick to end.
    void pickFirst(SubtitleSearchState& s)
    {
        // Searches only when there are no results yet, so a test can search by itself and queue a
        // server rule between the search and the pick.
        if (!s.results())
            searched(s);
        // A failed ASSERT leaves only this helper; the calling test still goes on to its own
        // checks.
        ASSERT_TRUE(s.results() && !s.results()->isEmpty());
        run(s.pickNow(s.results()->first()));
    }
    // Since the video itself is not on disk, a saved subtitle is the only file listed here unless
    // the test writes others.
    QStringList saved() const
    {
        return QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    }
};

TEST_F(SubtitleSearch, SearchFailuresAndAnEmptyAnswerAreSentences)
{
    struct Case
    {
        const char* name;
        Json rule;
        QString body;
        QString error;
    };
    const QString notSetUp =
        QStringLiteral("Online subtitle search isn't set up on the server yet.");
    // A 503 with any code and the code not_configured on another status both lead to the same
    // sentence, and the server's "Later." and "No key." are not shown. Other failures show the
    // server's own message. An empty list is no error, so its error text stays empty.
    const std::vector<Case> cases = {
        {"503",
         {{"status", 503}, {"body", {{"error", "busy"}, {"message", "Later."}}}},
         "error",
         notSetUp},
        {"not_configured on another status",
         {{"status", 400}, {"body", {{"error", "not_configured"}, {"message", "No key."}}}},
         "error",
         notSetUp},
        {"any other failure",
         {{"status", 500}, {"body", {{"error", "boom"}, {"message", "The provider broke."}}}},
         "error",
         QStringLiteral("The provider broke.")},
        {"empty list", {{"status", 200}, {"body", {{"items", Json::array()}}}}, "empty", {}},
    };
    for (const Case& c : cases) {
        Json rule = c.rule;
        rule["path"] = "/api/subtitles/search";
        server.next(rule);
        // A fresh dialog for each case, so no text or body left from the case before can satisfy
        // the checks.
        auto s = dialog();
        searched(*s);
        EXPECT_EQ(s->body(), c.body) << c.name;
        EXPECT_EQ(s->errorText(), c.error) << c.name;
        // Loading has to end on the failure paths too, or the dialog would seem to search forever.
        EXPECT_FALSE(s->loading()) << c.name;
    }
    // The provider switched off on the server answers 503 not_configured.
    script({{"configured", false}});
    auto off = dialog();
    searched(*off);
    EXPECT_EQ(off->errorText(), notSetUp);

    // Nothing is expected to listen on port 1, so there is no HTTP answer to take a message from
    // and the dialog must supply its own sentence.
    kit.base = QStringLiteral("http://127.0.0.1:1");
    auto offline = dialog();
    searched(*offline);
    EXPECT_EQ(offline->errorText(),
              QStringLiteral("You need to be online to search for subtitles."));
}

TEST_F(SubtitleSearch, RowsAndTheLanguageAskedFor)
{
    // Off names no language, so the dialog has to fall back to one: Thai.
    auto s = dialog(SubtitlePref::Off);
    EXPECT_EQ(s->lang(), QStringLiteral("th"));
    searched(*s);
    ASSERT_EQ(s->body(), QStringLiteral("list"));
    const QVariantList rows = s->rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toMap()["meta"].toString(), QStringLiteral("1204 downloads · SDH"));
    EXPECT_EQ(rows[1].toMap()["title"].toString(), QStringLiteral("Subtitle 78"));
    EXPECT_EQ(rows[1].toMap()["meta"].toString(), QStringLiteral("1 downloads · AI-translated"));
    // The query is compared as one string, so the order of its parameters is pinned as well.
    const Json asked = server.requests(QStringLiteral("/api/subtitles/search")).back();
    EXPECT_EQ(asked["query"], "file_id=202&lang=th");
    EXPECT_EQ(dialog(SubtitlePref::En)->lang(), QStringLiteral("en"));
}

TEST_F(SubtitleSearch, AnOvertakenSearchIsDropped)
{
    // One row per language with its own provider id, so a single row tells whose answer is on
    // show.
    const Json items = {
        {"th", Json::array({Json{{"provider_id", "th-1"}, {"release", "Thai one"}}})},
        {"en", Json::array({Json{{"provider_id", "en-1"}, {"release", "English one"}}})}};
    script({{"items", items}});
    // The rule matches only lang=th, which lets the English search pass while the Thai one waits
    // at the gate.
    server.next({{"path", "/api/subtitles/search"}, {"query", {{"lang", "th"}}}, {"gate", "th"}});
    auto s = dialog();
    // The Thai search is held at the server; the English chip overtakes it.
    QCoro::Task<void> held = s->searchNow();
    // Without this wait the language could change before the Thai request had reached the server,
    // and nothing would be overtaken.
    ASSERT_FALSE(server.waitForRequest(QStringLiteral("/api/subtitles/search")).is_null());
    // Choosing a language starts the new search by itself; no searchNow() is needed.
    s->chooseLang(QStringLiteral("en"));
    // Loading ends with the English answer although the Thai search is still held, so it follows
    // the newest search only.
    ASSERT_TRUE(waitUntil([&] { return !s->loading(); }));
    ASSERT_EQ(s->rows().size(), 1);
    EXPECT_EQ(s->rows()[0].toMap()["providerId"].toString(), QStringLiteral("en-1"));
    server.control("POST", QStringLiteral("gate"), {{"gate", "th"}});
    // Runs the held search to its end, so the late answer has been dealt with before the rows are
    // checked again.
    run(std::move(held));
    ASSERT_EQ(s->rows().size(), 1);
    EXPECT_EQ(s->rows()[0].toMap()["providerId"].toString(), QStringLiteral("en-1"))
        << "the Thai answer came last but was overtaken";
    EXPECT_FALSE(s->loading());
    EXPECT_EQ(s->lang(), QStringLiteral("en"));
}

TEST_F(SubtitleSearch, APickIsSavedBesideTheVideoAndBecomesATrack)
{
    script({{"fetched",
             {{"language", "th"}, {"format", "vtt"}, {"sdh", true}, {"body", "WEBVTT\n\nx"}}}});
    auto s = dialog();
    // The spy must exist before the pick, or it would miss the signal.
    QSignalSpy finished(s.get(), &SubtitleSearchState::finished);
    pickFirst(*s);
    // The name is the video's without its last suffix, then the language, "os" with the provider
    // id, "sdh" when set, and the format: Show.S01E02 + th + os77 + sdh + vtt.
    const QString path = dir.filePath(QStringLiteral("Show.S01E02.th.os77.sdh.vtt"));
    ASSERT_TRUE(s->result()) << s->errorText().toStdString();
    EXPECT_EQ(finished.size(), 1);
    EXPECT_FALSE(s->isOpen());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("WEBVTT\n\nx"));
    const TrackOption& t = *s->result();
    // The id is the path with a prefix, while the uri below is the bare path.
    EXPECT_EQ(t.id, QStringLiteral("ext:") + path);
    EXPECT_EQ(t.label, QStringLiteral("Thai (online)"));
    EXPECT_EQ(t.kind, TrackKind::external);
    EXPECT_EQ(t.language, QStringLiteral("th"));
    EXPECT_EQ(t.uri, path);
    EXPECT_TRUE(t.sdh);
    const Json fetches = server.control("GET", QStringLiteral("subtitles"))["fetches"];
    EXPECT_EQ(fetches[0], Json({{"file_id", 202}, {"provider_id", "77"}, {"language", "th"}}));
}

TEST_F(SubtitleSearch, ServerTextsInTheNameStayOneNameInTheVideosFolder)
{
    struct Case
    {
        const char* name;
        Json fetched;
        Json items;
        QString expected;
    };
    const Json plain = Json::array({Json{{"provider_id", "77"}}});
    // The expected name is built with subtitleProviderPart() itself, so comparing names pins only
    // where its output goes. That the file stays in the folder is shown by the path and folder
    // checks in the loop.
    const QString hashed = subtitleProviderPart(QStringLiteral("../../evil"));
    // A missing or unknown format becomes srt and a known one is lowercased. A language with
    // separators or control characters, or one of 17 letters, becomes "und". A provider id that
    // holds a path or runs to 65 characters is replaced, not cut out of the name.
    const std::vector<Case> cases = {
        {"no format", {{"format", nullptr}, {"language", "en"}}, plain, "Show.S01E02.en.os77.srt"},
        {"odd format",
         {{"format", "../exe"}, {"language", "en"}},
         plain,
         "Show.S01E02.en.os77.srt"},
        {"upper format", {{"format", "ASS"}, {"language", "en"}}, plain, "Show.S01E02.en.os77.ass"},
        {"separator language",
         {{"format", "srt"}, {"language", "../../etc"}},
         plain,
         "Show.S01E02.und.os77.srt"},
        {"control character",
         {{"format", "srt"}, {"language", "e\nn"}},
         plain,
         "Show.S01E02.und.os77.srt"},
        {"long language",
         {{"format", "srt"}, {"language", std::string(17, 'a')}},
         plain,
         "Show.S01E02.und.os77.srt"},
        {"parent provider",
         {{"format", "srt"}, {"language", "en"}},
         Json::array({Json{{"provider_id", "../../evil"}}}),
         "Show.S01E02.en.os" + hashed + ".srt"},
        {"long provider",
         {{"format", "srt"}, {"language", "en"}},
         Json::array({Json{{"provider_id", std::string(65, 'p')}}}),
         "Show.S01E02.en.os" + subtitleProviderPart(QString(65, u'p')) + ".srt"},
    };
    for (const Case& c : cases) {
        // Each case has its own folder, so the listing holds that case's file alone.
        QTemporaryDir here;
        const QString videoPath = here.filePath(QStringLiteral("Show.S01E02.mkv"));
        script({{"fetched", c.fetched}, {"items", {{"*", c.items}}}});
        auto s = dialog(SubtitlePref::En, videoPath);
        pickFirst(*s);
        ASSERT_TRUE(s->result()) << c.name << ": " << s->errorText().toStdString();
        EXPECT_EQ(QDir(here.path()).entryList(QDir::Files), QStringList{c.expected}) << c.name;
        EXPECT_EQ(QFileInfo(*s->result()->uri).absolutePath(), here.path()) << c.name;
        // A separator that survived in the name could show up as a subfolder.
        EXPECT_TRUE(QDir(here.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty())
            << c.name;
    }
    EXPECT_EQ(hashed.size(), 16);
}

TEST_F(SubtitleSearch, OnlyTheServersOwnAddressIsRead)
{
    // Starts a second listener on another port of the same host. Another port is another origin,
    // so a file offered there must be refused.
    const int otherPort = server.control("POST", QStringLiteral("subtitles"),
                                         {{"other_listener", true}})["other_port"];
    struct Case
    {
        const char* url;
        bool saves;
    };
    const QString failed = QStringLiteral("Couldn't save the subtitle file.");
    for (const Case c : {Case{"absolute", true}, Case{"other", false}, Case{"none", false},
                         Case{"//127.0.0.1:9/x", false}, Case{"file:///etc/passwd", false}}) {
        QTemporaryDir here;
        script({{"fetched", {{"url", c.url}}}});
        auto s = dialog(SubtitlePref::En, here.filePath(QStringLiteral("Film.mkv")));
        pickFirst(*s);
        EXPECT_EQ(s->result().has_value(), c.saves) << c.url;
        EXPECT_EQ(s->errorText(), c.saves ? QString() : failed) << c.url;
        EXPECT_FALSE(s->busy()) << c.url;
        EXPECT_EQ(QDir(here.path()).entryList(QDir::Files).size(), c.saves ? 1 : 0) << c.url;
    }
    // A missing result alone would not show whether the request was sent; the log proves the
    // address was refused beforehand.
    for (const Json& r : server.requests())
        EXPECT_NE(r["listener"], "other") << "the other origin was asked: " << r.dump();
    // Shows that the second listener was really there, without which the loop above would prove
    // nothing.
    EXPECT_GT(otherPort, 0);
}

TEST_F(SubtitleSearch, TooBigUnwritableAndFailedPicksLeaveNothing)
{
    const QString failed = QStringLiteral("Couldn't save the subtitle file.");
    script({{"fetched", {{"size", kFetchedSubtitleCapBytes + 1}}}});
    auto big = dialog();
    pickFirst(*big);
    EXPECT_EQ(big->errorText(), failed);
    EXPECT_TRUE(saved().isEmpty());

    // The cap is inclusive: this size is saved, one byte more is not.
    script({{"fetched", {{"size", kFetchedSubtitleCapBytes}}}});
    auto edge = dialog();
    pickFirst(*edge);
    EXPECT_TRUE(edge->result()) << "exactly 5 MiB is still a subtitle";
    // Removed so that the last check of the test finds nothing but the blocker.
    QFile::remove(*edge->result()->uri);

    // The video's folder cannot be made: a file stands where it would be.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    script({{"fetched", {{"body", "1"}}}});
    auto unwritable = dialog(SubtitlePref::Th, dir.filePath(QStringLiteral("blocker/in/Film.mkv")));
    pickFirst(*unwritable);
    EXPECT_EQ(unwritable->errorText(), failed);
    // After a failed save the dialog stays open with its error, where a successful pick closes it.
    EXPECT_TRUE(unwritable->isOpen());

    // Searching first lets pickFirst() go straight to the fetch that the 502 rule is meant for.
    auto refused = dialog();
    searched(*refused);
    server.next({{"path", "/api/subtitles/fetch"},
                 {"status", 502},
                 {"body", {{"error", "provider"}, {"message", "The provider said no."}}}});
    pickFirst(*refused);
    // A refusal by the server shows the server's message; the fixed sentence is for files that
    // could not be taken or written.
    EXPECT_EQ(refused->errorText(), QStringLiteral("The provider said no."));
    EXPECT_FALSE(refused->busy());
    EXPECT_EQ(saved(), QStringList{QStringLiteral("blocker")});
}

TEST_F(SubtitleSearch, ClosingDuringAPickGivesNoTrackAndRowsWaitWhileOneIsBusy)
{
    auto s = dialog();
    searched(*s);
    // The gate keeps the first fetch unanswered, so the dialog stays busy while the test acts on
    // it.
    server.next({{"path", "/api/subtitles/fetch"}, {"gate", "fetch"}});
    QSignalSpy finished(s.get(), &SubtitleSearchState::finished);
    // Unlike pickNow(), which the test would wait for, this starts the pick and returns with busy
    // already set.
    s->pick(0);
    ASSERT_TRUE(s->busy());
    EXPECT_EQ(s->busyProviderId(), QStringLiteral("77"));
    EXPECT_TRUE(s->rows()[0].toMap()["busy"].toBool());
    // Ignored because row 0 is busy; the request count at the end proves it.
    s->pick(1);
    ASSERT_FALSE(server.waitForRequest(QStringLiteral("/api/subtitles/fetch")).is_null());
    // Closing emits finished at once, without waiting for the fetch.
    s->close();
    EXPECT_EQ(finished.size(), 1);
    server.control("POST", QStringLiteral("gate"), {{"gate", "fetch"}});
    ASSERT_TRUE(waitUntil([&] { return saved().size() == 1; })) << "the file may still be saved";
    EXPECT_FALSE(s->result());
    // The pick that ends after the close must neither set a result nor emit finished a second
    // time.
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(server.requests(QStringLiteral("/api/subtitles/fetch")).size(), 1u)
        << "a second row did not start while one was busy";
}

} // namespace
} // namespace ombla::test
