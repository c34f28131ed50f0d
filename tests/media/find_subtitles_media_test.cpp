// Online subtitles in a real player: libmpv playing the long clip as
// Show.S01E02.mkv, the test server searching and fetching, the fetched
// file saved beside the download, added to libmpv, selected, labelled and
// remembered; playback paused for the dialog and resumed only when it
// played before.
#include "integration/api/server_client_kit.h"
#include "media_support.h"
#include "state/prefs_entries.h"
#include "ui/player/subtitle_search_state.h"
#include "unit/player/player_rig.h"

#include <QDir>

#include <algorithm>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

using namespace std::chrono_literals;

// Drives the player screen's subtitle dialog from start to finish. SetUp lays out a copied clip, a
// finished download job and a prepared fetch answer, and overrides the registry's providers so
// that the screen reads them. A test then calls open(), findSubtitles() and dialogOf() in that
// order and polls for each step, since pausing, track changes and resuming arrive some time after
// the call that causes them. The event queue is shared between the fixture and the registry, so a
// test can count what a run recorded.
constexpr qint64 kFile = 202;
constexpr qint64 kFilmTitle = 5;

class FindSubtitlesMedia : public ::testing::Test
{
protected:
    TestServer server;
    ServerClientKit kit{server};
    QTemporaryDir dir;
    std::shared_ptr<FixedEngine> engine = std::make_shared<FixedEngine>();
    std::shared_ptr<EventQueue> queue;
    std::unique_ptr<reg::Registry> registry;
    QString video;

    void SetUp() override
    {
        // The send callback finishes without delivering anything; the tests look at the queue's
        // own items instead.
        queue =
            std::make_shared<EventQueue>(dir.filePath("events-outbox.json"),
                                         [](std::vector<Json>) -> QCoro::Task<void> { co_return; });
        queue->setEnabled(false);
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
            reg::overrideValue(
                apiProvider, std::shared_ptr<OmblaApi>(std::make_shared<HttpOmblaApi>(kit.client))),
            reg::overrideValue(engineProvider, std::shared_ptr<DownloadEngine>(engine)),
            reg::overrideValue(windowControlProvider,
                               std::shared_ptr<WindowControl>(std::make_shared<RecordingWindow>())),
            reg::overrideValue(eventQueueProvider, queue),
            reg::overrideValue(playbackFactoryProvider, nullPlaybackFactory()),
        });
        const QString base = kit.base;
        // Starting from a copy of the current preferences keeps the fields not named here. With
        // the subtitle preference off there is no preferred language to search for, which is the
        // case the "th" check below covers.
        registry->holder(prefsProvider).update([base](const AppPrefs& p) {
            AppPrefs next = p;
            next.serverUrl = base;
            next.subtitlePref = SubtitlePref::Off;
            return next;
        });
        // QFile::copy does not create missing folders, so the folder has to exist first. A failed
        // copy ends SetUp with a fatal failure, and gtest then skips the test body.
        QDir().mkpath(dir.filePath("Show"));
        video = dir.filePath("Show/Show.S01E02.mkv");
        ASSERT_TRUE(QFile::copy(clip(QStringLiteral("long1300.mkv")), video));
        DownloadJob j;
        j.id = QStringLiteral("job-202");
        j.file.mediaFileId = kFile;
        j.file.titleId = kFilmTitle;
        j.file.kind = QStringLiteral("show");
        j.file.titleName = QStringLiteral("Show");
        j.file.seasonNumber = 1;
        j.file.episodeNumber = 2;
        j.file.size = QFileInfo(video).size();
        j.destPath = video;
        j.status = DownloadStatus::completed;
        engine->list.push_back(j);
        // These fields shape the saved file's name: language "th", the sdh flag and format "vtt"
        // give the ".th", ".sdh" and ".vtt" parts of the path expected below.
        server.control("POST", QStringLiteral("subtitles"),
                       {{"fetched",
                         {{"language", "th"},
                          {"format", "vtt"},
                          {"sdh", true},
                          {"body", "WEBVTT\n\n00:00:00.000 --> 00:00:30.000\nOnline line\n"}}}});
    }

    std::unique_ptr<PlayerScreenState> open()
    {
        // The registry is current only while the screen is built and initialised, then cleared
        // again. The caller owns the screen, and as a local of the test body it is destroyed
        // before the fixture's registry.
        reg::Registry::setCurrent(registry.get());
        auto s = std::make_unique<PlayerScreenState>();
        s->setMediaFileId(kFile);
        s->setStartValue(0.0);
        s->initState();
        reg::Registry::setCurrent(nullptr);
        return s;
    }
    const PlaybackState& state(PlayerScreenState& s) { return s.playback()->state(); }
    // The dialog's first search, answered.
    SubtitleSearchState* dialogOf(PlayerScreenState& s)
    {
        // Waiting for loading to end means body() and the rows are settled for the caller. Null
        // means that no dialog came up or that its search never ended.
        if (!waitUntil([&] { return s.subtitleSearch() && !s.subtitleSearch()->loading(); }))
            return nullptr;
        return s.subtitleSearch();
    }
    int fetchedEvents() const
    {
        int n = 0;
        // An event without a type counts as an empty string here instead of throwing.
        for (const Json& e : queue->items())
            if (e.value("type", "") == "subtitle_fetched")
                ++n;
        return n;
    }
};

TEST_F(FindSubtitlesMedia, APickedSubtitleIsSavedAddedSelectedAndPlaybackResumes)
{
    auto screen = open();
    ASSERT_TRUE(screen->hasPlayer()) << screen->errorText().toStdString();
    // Playback must be running before the dialog opens, or the resume checked at the end would not
    // be expected.
    ASSERT_TRUE(waitUntil([&] { return state(*screen).playing; }));
    ASSERT_TRUE(screen->canFindSubtitles());
    screen->findSubtitles();
    SubtitleSearchState* dialog = dialogOf(*screen);
    ASSERT_TRUE(dialog);
    // The player's state follows the pause when the player reports it,
    // which can be a moment after the pause command has been answered.
    EXPECT_TRUE(waitUntil([&] { return !state(*screen).playing; })) << "paused for the dialog";
    EXPECT_EQ(dialog->lang(), QStringLiteral("th")) << "subtitle preference off";
    EXPECT_EQ(dialog->videoPath(), video);
    ASSERT_EQ(dialog->body(), QStringLiteral("list"));
    dialog->pick(0);

    const QString path = dir.filePath("Show/Show.S01E02.th.os77.sdh.vtt");
    const QString id = QStringLiteral("ext:") + path;
    // The external track's id is "ext:" plus its full path. It can be selected only after the
    // fetch, the save and the add, so once this holds the checks on the file and the track list
    // need no polling.
    ASSERT_TRUE(waitUntil([&] { return state(*screen).subtitleId == id; }))
        << state(*screen).subtitleId.value_or("none").toStdString();
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(screen->subtitleSearch()) << "the dialog closed with its track";
    const auto& subs = state(*screen).subtitleTracks;
    const auto found =
        std::find_if(subs.begin(), subs.end(), [&](const TrackOption& t) { return t.id == id; });
    ASSERT_NE(found, subs.end());
    EXPECT_EQ(found->label, QStringLiteral("Thai (online)"));
    // find_if stops at the first match, so this count is what catches a track added twice.
    EXPECT_EQ(
        std::count_if(subs.begin(), subs.end(), [&](const TrackOption& t) { return t.id == id; }),
        1);
    ASSERT_TRUE(waitUntil([&] { return state(*screen).playing; })) << "played before, plays again";
    // The choice is stored under the title's id, "5", not the file's 202, and holds the language
    // instead of the track id.
    const auto choice =
        registry->holder(prefsProvider).state().trackChoices.value(QString::number(kFilmTitle));
    EXPECT_EQ(choice.sub, QStringLiteral("th"));
    ASSERT_EQ(fetchedEvents(), 1);
    for (const Json& e : queue->items())
        if (e.value("type", "") == "subtitle_fetched")
            EXPECT_EQ(e["payload"], Json({{"media_file_id", kFile}, {"language", "th"}}));
}

TEST_F(FindSubtitlesMedia, OpenedWhilePausedItStaysPausedAndClosingAddsNothing)
{
    auto screen = open();
    ASSERT_TRUE(waitUntil([&] { return state(*screen).playing; }));
    screen->playPause();
    ASSERT_TRUE(waitUntil([&] { return !state(*screen).playing; }));
    // Counted once the pause has been reported, as the baseline for the check that closing adds no
    // track.
    const qsizetype before = state(*screen).subtitleTracks.size();
    screen->findSubtitles();
    SubtitleSearchState* dialog = dialogOf(*screen);
    ASSERT_TRUE(dialog);
    bool focused = false;
    // Connected before close(), so a signal sent during that call is seen too.
    QObject::connect(screen.get(), &PlayerScreenState::focusPlayer, [&] { focused = true; });
    dialog->close();
    ASSERT_TRUE(waitUntil([&] { return focused; }));
    EXPECT_FALSE(screen->subtitleSearch());
    // A short while of the real loop: nothing starts playback again.
    EXPECT_FALSE(waitUntil([&] { return state(*screen).playing; }, 600));
    EXPECT_EQ(state(*screen).subtitleTracks.size(), before);
    EXPECT_EQ(fetchedEvents(), 0);

    // The same while playing: closing without a result still resumes.
    screen->playPause();
    ASSERT_TRUE(waitUntil([&] { return state(*screen).playing; }));
    screen->findSubtitles();
    ASSERT_TRUE(dialogOf(*screen));
    EXPECT_TRUE(waitUntil([&] { return !state(*screen).playing; }));
    // The dialog is asked for again because the pointer from the first half belonged to the dialog
    // already closed.
    screen->subtitleSearch()->close();
    ASSERT_TRUE(waitUntil([&] { return state(*screen).playing; }));
}

} // namespace
} // namespace ombla::test
