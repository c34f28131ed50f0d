// The offline library: when it syncs, what artwork it keeps for each
// download and each catalog poster, how the three fetchers share the list,
// and what going back online sets off.

#include "services/offline_library.h"

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "core/async.h"
#include "services/catalog_entries.h"
#include "state/app_entries.h"
#include "state/art_prefetch_entry.h"
#include "state/paths_entries.h"
#include "support/wait_until.h"
#include "unit/downloads/engine_fixture.h"
#include "unit/services/fake_catalog_api.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <coroutine>
#include <map>

namespace ombla::test {
namespace {

// The catalog's server side: a list of cards paged as the snapshot asks,
// title pages by id (404 for the others), an empty home page; or no answer
// at all while it is down.
class LibraryApi final : public HttpOmblaApi
{
public:
    LibraryApi() : HttpOmblaApi(nullptr) {}

    // Calls are counted before this is looked at, so an attempt that got no answer still shows in
    // the counters.
    bool down = false;
    std::vector<Json> cards;
    std::map<qint64, Json> pages;
    int titlesCalls = 0;
    int homeCalls = 0;
    std::map<qint64, int> pageCalls;

    // Pages count from 1: with a page size of 2, page 2 starts at index 2 and gives cards 2 and 3.
    // A page past the end is empty, and total stays the full count whatever page is asked.
    QCoro::Task<Json> titles(TitlesQuery query) override
    {
        ++titlesCalls;
        if (down)
            return answer({{}, kNoAnswer});
        Json items = Json::array();
        const qint64 from = (query.page - 1) * query.pageSize;
        for (qint64 i = from; i < qint64(cards.size()) && i < from + query.pageSize; ++i)
            items.push_back(cards[std::size_t(i)]);
        return answer({Json{{"items", items}, {"total", cards.size()}}, {}});
    }
    QCoro::Task<Json> title(qint64 id) override
    {
        ++pageCalls[id];
        if (down)
            return answer({{}, kNoAnswer});
        // find() and not [], which would add a null page for an unknown id and turn the next 404
        // into an answer.
        const auto it = pages.find(id);
        if (it == pages.end())
            return answer({{}, status(404)});
        return answer({it->second, {}});
    }
    QCoro::Task<Json> home(std::optional<models::GroupScope>) override
    {
        ++homeCalls;
        if (down)
            return answer({{}, kNoAnswer});
        return answer({Json{{"rows", Json::array()}}, {}});
    }
};

// Always suspends and leaves its handle in the list, so the fetch goes on when releaseAll()
// resumes it. The list belongs to the RecordingArt and must outlive the wait.
struct Park
{
    std::vector<std::coroutine_handle<>>* parked;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) { parked->push_back(h); }
    void await_resume() const noexcept {}
};

// Records what is asked; while `hold` is set each fetch waits until the
// test lets it go, so the fetches in flight can be counted.
class RecordingArt final : public ArtPrefetcher
{
public:
    // Looked at once per fetch, right after the request is recorded. Clearing it does not free
    // fetches already parked; releaseAll() does, and while this stays set the next fetches park
    // again.
    bool hold = false;
    std::vector<ArtRequest> asked;
    int inFlight = 0;
    int peak = 0;
    std::vector<std::coroutine_handle<>> parked;

    QCoro::Task<bool> prefetch(QString path, int width) override
    {
        return fetch(this, {std::move(path), width});
    }
    QCoro::Task<std::optional<QString>> keptFile(QString, qint64) override { return none(); }
    static QCoro::Task<std::optional<QString>> none() { co_return std::nullopt; }
    QCoro::Task<std::optional<QByteArray>> bytes(QString, int) override { return noBytes(); }
    static QCoro::Task<std::optional<QByteArray>> noBytes() { co_return std::nullopt; }
    // The list is emptied before the first resume, because a resumed fetcher may ask for its next
    // image at once and park again, which would push into the vector being walked.
    void releaseAll()
    {
        for (auto h : std::exchange(parked, {}))
            h.resume();
    }

private:
    // Static with the request by value, so the coroutine's frame holds its own copy. It uses self
    // after the wait, so the RecordingArt has to live until the fetch ends.
    static QCoro::Task<bool> fetch(RecordingArt* self, ArtRequest request)
    {
        self->asked.push_back(std::move(request));
        self->peak = std::max(self->peak, ++self->inFlight);
        if (self->hold)
            co_await Park{&self->parked};
        --self->inFlight;
        co_return true;
    }
};

class FixedAuth final : public AuthController
{
public:
    explicit FixedAuth(bool signedIn) : m_signedIn(signedIn) {}
    AuthState build(reg::Ref&) override
    {
        AuthState s;
        if (m_signedIn)
            s.token = QStringLiteral("tok");
        return s;
    }

private:
    bool m_signedIn;
};

Json cardJson(qint64 id, const char* name, std::optional<QString> poster = std::nullopt)
{
    Json c{{"id", id}, {"kind", "movie"}, {"name", name}};
    if (poster)
        c["poster"] = poster->toStdString();
    return c;
}

// Episodes of one series share poster, backdrop and logo paths and differ in still and file name.
// That lets the tests tell artwork asked for once per series from artwork asked for per file.
FileSnapshot episode(qint64 mediaFileId, qint64 titleId, int number)
{
    FileSnapshot f;
    f.mediaFileId = mediaFileId;
    f.titleId = titleId;
    f.kind = QStringLiteral("show");
    f.titleName = QStringLiteral("Harbor");
    f.fileName = QStringLiteral("e%1.mkv").arg(number);
    f.seasonNumber = 1;
    f.episodeNumber = number;
    f.poster = QStringLiteral("/art/show/poster.jpg");
    f.backdrop = QStringLiteral("/art/show/backdrop.jpg");
    f.logo = QStringLiteral("/art/show/logo.png");
    f.still = QStringLiteral("/art/show/e%1.jpg").arg(number);
    return f;
}

// A title page with `cast` members, every one with a photo.
Json pageWithCast(qint64 id, int cast)
{
    Json members = Json::array();
    for (int i = 0; i < cast; ++i)
        members.push_back(
            Json{{"name", "P" + std::to_string(i)}, {"profile", "/art/cast/" + std::to_string(i)}});
    return Json{{"id", id}, {"kind", "show"}, {"name", "Harbor"}, {"cast", members}};
}

// The expected title-level requests, in order: six for poster, backdrop and logo, then one photo
// per cast member at width 185. With 12 members that makes 18. The paths have to match episode()
// and pageWithCast().
std::vector<ArtRequest> titleSet(int cast)
{
    std::vector<ArtRequest> out{{"/art/show/poster.jpg", 185},   {"/art/show/poster.jpg", 342},
                                {"/art/show/backdrop.jpg", 780}, {"/art/show/backdrop.jpg", 1920},
                                {"/art/show/logo.png", 342},     {"/art/show/logo.png", 780}};
    for (int i = 0; i < cast; ++i)
        out.push_back({QStringLiteral("/art/cast/%1").arg(i), 185});
    return out;
}

std::vector<ArtRequest> still(int number)
{
    const QString path = QStringLiteral("/art/show/e%1.jpg").arg(number);
    return {{path, 342}, {path, 500}};
}

template <typename T> void append(std::vector<T>& to, const std::vector<T>& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

// The real OfflineLibrary in a registry with a fake server, a recording fetcher, the fixture's
// engine and a fixed sign-in state. The virtual clock drives the timers while file work needs the
// real event loop, so the waiting helpers below serve both.
struct Library : EngineFixture
{
    std::shared_ptr<LibraryApi> api = std::make_shared<LibraryApi>();
    std::shared_ptr<RecordingArt> art = std::make_shared<RecordingArt>();
    std::unique_ptr<reg::Registry> registry;
    std::shared_ptr<OfflineLibrary> library;

    explicit Library(bool signedIn = true)
    {
        make();
        // The fixture owns the engine, so this shared pointer must not delete it. The fixture is
        // the base class and is destroyed after the registry, so the engine outlives its users
        // here.
        std::shared_ptr<DownloadEngine> shared(engine.get(), [](DownloadEngine*) {});
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(dir.filePath("support"))),
            reg::overrideValue(apiProvider, std::shared_ptr<OmblaApi>(api)),
            reg::overrideValue(engineProvider, shared),
            reg::overrideValue(artPrefetchProvider, std::shared_ptr<ArtPrefetcher>(art)),
            reg::overrideWith(authProvider,
                              std::function<std::unique_ptr<AuthController>()>(
                                  [signedIn]() { return std::make_unique<FixedAuth>(signedIn); })),
            offlineLibraryCompletionHook(),
        });
        library = registry->read(offlineLibraryProvider);
    }
    ~Library()
    {
        // Parked fetches are let go first; otherwise a running sync could not end and settle()
        // would wait out its ten seconds.
        art->releaseAll();
        settle();
        // Saved answers are written in the background; the folder must
        // not go before they are.
        if (registry) {
            auto catalog = registry->read(catalogProvider);
            QElapsedTimer t;
            t.start();
            while (catalog->cache().pendingWrites() > 0 && t.elapsed() < 10'000)
                ombla::test::waitForEvents(10);
        }
        library.reset();
        registry.reset();
    }

    void completed(const FileSnapshot& file)
    {
        ASSERT_TRUE(engine->adoptCompleted(file, root() + "/" + file.fileName));
    }

    // Lets the catalog's file work finish until no sync runs (bounded).
    void settle()
    {
        QElapsedTimer t;
        t.start();
        // Runs at least once, so that work already queued can start a sync before syncing() is
        // looked at. Each turn serves the real event loop first and then what is due on the
        // virtual clock, without moving that clock.
        do {
            ombla::test::waitForEvents(10);
            clock->runDue();
        } while (library && library->syncing() && t.elapsed() < 10'000);
        ASSERT_FALSE(library && library->syncing()) << "the sync did not end";
    }

    // Runs the real event loop until the fetchers hold `count` requests.
    void untilParked(std::size_t count)
    {
        QElapsedTimer t;
        t.start();
        // The loop ends at count or more and the assert then wants exactly count, so one fetcher
        // too many fails the test.
        while (art->parked.size() < count && t.elapsed() < 10'000)
            ombla::test::waitForEvents(10);
        ASSERT_EQ(art->parked.size(), count);
    }

    void setOnline(bool online) { registry->holder(onlineProvider).set(online); }
};

TEST(OfflineArt, WhatOneDownloadedFileAsksFor)
{
    // Covers both kinds of missing artwork: still and backdrop are unset, the logo is set but
    // empty. The poster is the one image left to ask for.
    FileSnapshot bare = episode(1, 5, 1);
    bare.still.reset();
    bare.backdrop.reset();
    bare.logo = QString();
    Json castWithGaps = pageWithCast(5, 20);
    castWithGaps["cast"][1].erase("profile");
    const auto gappy = models::TitleDetail::fromJson(castWithGaps);

    struct Row
    {
        const char* name;
        FileSnapshot file;
        bool titleDone;
        std::optional<models::TitleDetail> page;
        std::vector<ArtRequest> expected;
    } rows[] = {
        {"everything, 20 cast members give 12 photos", episode(1, 5, 1), false,
         models::TitleDetail::fromJson(pageWithCast(5, 20)),
         [] {
             auto out = still(1);
             append(out, titleSet(12));
             return out;
         }()},
        {"the title already handled: the still alone", episode(1, 5, 1), true,
         models::TitleDetail::fromJson(pageWithCast(5, 20)), still(1)},
        {"no page: no cast photos", episode(1, 5, 1), false, std::nullopt,
         [] {
             auto out = still(1);
             append(out, titleSet(0));
             return out;
         }()},
        {"missing and empty artwork asks nothing",
         bare,
         false,
         std::nullopt,
         {{"/art/show/poster.jpg", 185}, {"/art/show/poster.jpg", 342}}},
        {"a member without a photo still counts among the first 12",
         [] {
             FileSnapshot f = episode(1, 5, 1);
             f.still.reset();
             return f;
         }(),
         false, gappy,
         [] {
             auto out = titleSet(12);
             // Entries 0 to 5 are poster, backdrop and logo and entry 6 is cast member 0, so 7 is
             // member 1, the one without a photo. That leaves 17 requests: the 13th member does
             // not move up into the gap.
             out.erase(out.begin() + 7);
             return out;
         }()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(offlineArtFor(row.file, row.titleDone, row.page), row.expected);
    }
}

TEST(OfflineLibrary, SignedOutNothingSyncs)
{
    Library l(false);
    l.completed(episode(1, 5, 1));
    l.library->start();
    // Time passes the first sync and then a whole period, since either timer could start a sync.
    l.clock->advance(OfflineLibrary::kFirstSyncMs);
    l.settle();
    l.clock->advance(OfflineLibrary::kSyncPeriodMs);
    l.settle();
    EXPECT_EQ(l.api->titlesCalls, 0);
    EXPECT_TRUE(l.art->asked.empty());
}

TEST(OfflineLibrary, ASeriesSavesItsOwnArtworkOncePerSyncAndACompletionAgain)
{
    Library l;
    for (int n = 1; n <= 10; ++n)
        l.completed(episode(n, 5, n));
    l.api->pages[5] = pageWithCast(5, 20);
    l.api->cards = {cardJson(5, "Harbor", "/art/show/poster.jpg"), cardJson(6, "Ice"),
                    cardJson(7, "Jet", "/art/jet.jpg")};

    l.library->start();
    l.clock->advance(OfflineLibrary::kFirstSyncMs - 1);
    EXPECT_EQ(l.api->titlesCalls, 0) << "the first sync waits 5 s";
    l.clock->advance(1);
    l.settle();

    // Episode 1 brings its still and the title-level set, 2 + 18 requests; the nine after it bring
    // 2 each; the catalog adds 2 posters. That makes 40, compared in order.
    std::vector<ArtRequest> expected = still(1);
    append(expected, titleSet(12));
    for (int n = 2; n <= 10; ++n)
        append(expected, still(n));
    // The series poster is asked for again at 342 for its card, although the title-level set had
    // it: the list keeps such duplicates. Card 6 has no poster and adds nothing.
    append(expected, {{"/art/show/poster.jpg", 342}, {"/art/jet.jpg", 342}});
    EXPECT_EQ(l.art->asked, expected);
    EXPECT_EQ(l.api->pageCalls[5], 1) << "the cast is read once for the series";

    // A finished download always saves the whole title-level set again.
    l.art->asked.clear();
    // Built by hand and given straight to the hook, without going through the engine, so the
    // requests that follow come from the hook.
    DownloadJob eleventh;
    eleventh.status = DownloadStatus::completed;
    eleventh.file = episode(11, 5, 11);
    l.registry->read(downloadCompletedHookProvider)(eleventh);
    l.settle();
    QElapsedTimer t;
    t.start();
    while (l.art->asked.size() < 20 && t.elapsed() < 10'000)
        ombla::test::waitForEvents(10);
    expected = still(11);
    append(expected, titleSet(12));
    EXPECT_EQ(l.art->asked, expected);
}

TEST(OfflineLibrary, TheSnapshotIsRefreshedOnTheFirstSyncThenAfterSixHours)
{
    Library l;
    l.api->cards = {cardJson(1, "Alpha")};
    // Each step starts where the one before ended. The refresh at 0 is exactly 6 h old at the
    // second step and still serves; 1 ms later it is renewed, and the last step counts from there.
    // One card fits one page, so one titles call means one refresh.
    struct Step
    {
        qint64 advanceMs;
        int titlesCalls;
    } steps[] = {
        {0, 1},                                     // first of the run: always
        {OfflineLibrary::kSnapshotMaxAgeMs, 1},     // exactly 6 h: still fresh
        {1, 2},                                     // a moment past: refreshed
        {OfflineLibrary::kSnapshotMaxAgeMs - 1, 2}, // 6 h less 1 ms since then
    };
    for (const Step& step : steps) {
        l.clock->advance(step.advanceMs);
        run(l.library->sync());
        EXPECT_EQ(l.api->titlesCalls, step.titlesCalls) << "after " << step.advanceMs << " ms";
    }
}

TEST(OfflineLibrary, ThreeFetchersShareTheListInOrderAndStopOffline)
{
    Library l;
    for (int i = 0; i < 8; ++i)
        l.api->cards.push_back(cardJson(i + 1, "T", QStringLiteral("/art/p%1.jpg").arg(i)));
    const auto asked = [&l]() {
        std::vector<QString> out;
        for (const auto& r : l.art->asked)
            out.push_back(r.path);
        return out;
    };
    l.art->hold = true;
    // Detached, because this sync cannot finish while its fetches are parked, and waiting for it
    // here would hang the test.
    detach(l.library->sync(), QStringLiteral("test"));
    l.untilParked(3);
    EXPECT_EQ(asked(), (std::vector<QString>{"/art/p0.jpg", "/art/p1.jpg", "/art/p2.jpg"}));

    // A second sync while this one runs is dropped, not queued.
    run(l.library->sync());
    EXPECT_EQ(l.api->titlesCalls, 1);

    // Frees the three parked fetches. hold is still set, so the fetchers take p3 to p5 and park
    // again, which gives six requests.
    l.art->releaseAll();
    l.untilParked(3);
    EXPECT_EQ(asked().size(), 6u);
    EXPECT_EQ(asked()[5], QStringLiteral("/art/p5.jpg"));
    EXPECT_EQ(l.art->peak, 3);

    // The server goes away: each fetcher takes one more request, does not
    // fetch it, and stops.
    l.setOnline(false);
    l.art->releaseAll();
    l.settle();
    // p6 and p7 were still on the list; that they were not asked for shows that the fetchers look
    // at the online state before they fetch.
    EXPECT_EQ(asked().size(), 6u);
    EXPECT_FALSE(l.library->syncing());
}

TEST(OfflineLibrary, OfflineAtStartThenBackOnlineRefetchesPagesAndHomeAndSyncs)
{
    Library l;
    l.completed(episode(1, 5, 1));
    l.api->pages[5] = pageWithCast(5, 1);
    l.api->cards = {cardJson(5, "Harbor", "/art/show/poster.jpg")};
    // What the screens have open: a title page and the home page.
    const auto settled = [&l](const auto& entry) {
        // Reading an entry for the first time starts its load; the loop then waits for the answer,
        // at most ten seconds.
        QElapsedTimer t;
        t.start();
        while (l.registry->read(entry).isLoading() && t.elapsed() < 10'000)
            ombla::test::waitForEvents(10);
        return !l.registry->read(entry).isLoading();
    };
    ASSERT_TRUE(settled(titleDetailProvider(5)));
    ASSERT_TRUE(settled(homeProvider));
    EXPECT_EQ(l.api->pageCalls[5], 1);
    EXPECT_EQ(l.api->homeCalls, 1);

    // The answers' own online reports land first; then the app is offline.
    l.clock->runDue();
    // Two separate switches: down takes the server's answers away, while setOnline() changes what
    // the app believes.
    l.api->down = true;
    l.setOnline(false);
    l.library->start();
    l.clock->advance(OfflineLibrary::kFirstSyncMs);
    l.settle();
    EXPECT_EQ(l.api->titlesCalls, 1) << "the first sync tried the refresh";
    EXPECT_TRUE(l.art->asked.empty()) << "a failed refresh saves no artwork";

    // Online again before the next periodic sync: at once, without a timer.
    l.api->down = false;
    // The server has to answer again before this line, because going online starts a sync at once
    // and its refresh would fail otherwise.
    l.setOnline(true);
    EXPECT_TRUE(l.library->syncing()) << "the sync starts at once";
    l.settle();
    EXPECT_EQ(l.api->titlesCalls, 2);
    EXPECT_FALSE(l.art->asked.empty());
    ASSERT_TRUE(settled(titleDetailProvider(5)));
    ASSERT_TRUE(settled(homeProvider));
    // Once for the sync's cast photos, once for the page read again.
    EXPECT_EQ(l.api->pageCalls[5], 3) << "the open title page fetched again";
    EXPECT_EQ(l.api->homeCalls, 2) << "the home page fetched again";

    // Only a change from offline to online counts.
    const int titles = l.api->titlesCalls;
    l.setOnline(true);
    l.settle();
    EXPECT_EQ(l.api->titlesCalls, titles);
}

TEST(OfflineLibrary, DisposedStopsItsTimersAndListener)
{
    Library l;
    l.library->start();
    // The test's own pointer keeps the library object alive, so what is checked is that dropping
    // the registry stops its work, not that the object is gone.
    l.registry.reset();
    l.clock->advance(OfflineLibrary::kFirstSyncMs + OfflineLibrary::kSyncPeriodMs);
    l.settle();
    EXPECT_EQ(l.api->titlesCalls, 0);
}

} // namespace
} // namespace ombla::test
