// The request sheet and the requests screen over a scripted server on the
// virtual clock: what is sent, how refusals read, and which search counts.

#include "ui/requests/request_commands.h"
#include "ui/requests/request_sheet.h"
#include "ui/requests/requests_screen.h"

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "api/ombla_api.h"
#include "core/json_file.h"
#include "services/request_notices.h"
#include "services/requests_entry.h"
#include "services/requests_service.h"
#include "state/paths_entries.h"

#include "support/async_test.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>

namespace ombla::test {
namespace {

using models::MediaRequest;

// Every call waits `delayMs` (or the next of `delays`) on the virtual clock.
class RequestApi final : public HttpOmblaApi
{
public:
    // The base gets a null pointer because none of the overrides below calls into it. A method
    // that is not overridden here would still run the base's code with that null.
    RequestApi() : HttpOmblaApi(nullptr) {}

    // Bodies are recorded at the moment of the call, before any wait or failure, so a refused
    // request is counted too.
    std::vector<Json> sent;
    std::vector<std::pair<QString, std::optional<QString>>> searches;
    // Used up from the front, one for each search; once it is empty a search takes 10 ms.
    std::deque<qint64> searchDelays;
    // While set, each create throws it after the usual wait.
    std::optional<ApiException> sendFailure;
    // While empty, the detail call fails with a 404 instead of answering.
    std::optional<Json> detailAnswer;
    // The status the server gives a new request, which decides the wording of the sheet's success
    // title.
    QString createdStatus = QStringLiteral("pending");
    QList<MediaRequest> list;
    int listFetches = 0;

    QCoro::Task<QList<MediaRequest>> requests() override { return doList(this); }
    // A plain function that records and then hands over to a static coroutine. The draft is turned
    // into JSON here and passed by value, so the coroutine owns its copy while it is suspended.
    QCoro::Task<MediaRequest> createRequest(models::RequestDraft draft) override
    {
        sent.push_back(draft.toJson());
        return doCreate(this, draft.toJson());
    }
    QCoro::Task<QList<models::TmdbResult>> tmdbSearch(QString text,
                                                      std::optional<QString> kind) override
    {
        searches.emplace_back(text, kind);
        qint64 delay = searchDelays.empty() ? 10 : searchDelays.front();
        if (!searchDelays.empty())
            searchDelays.pop_front();
        return doSearch(text, delay);
    }
    // Both arguments are ignored: the scripted answer is returned for whatever title is asked for.
    QCoro::Task<models::TmdbDetail> tmdbDetail(QString, qint64) override { return doDetail(this); }
    std::optional<ApiException> cancelFailure;
    std::vector<qint64> cancelled;
    QCoro::Task<void> cancelRequest(qint64 id) override
    {
        // Noted before the outcome is known, so a cancel that fails is in the list as well.
        cancelled.push_back(id);
        return doCancel(this);
    }

private:
    // Answers without a sleep. The coroutines hold a plain pointer to the fake, so it has to
    // outlive them; in these tests World keeps it alive through a shared pointer.
    static QCoro::Task<QList<MediaRequest>> doList(RequestApi* self)
    {
        ++self->listFetches;
        QList<MediaRequest> copy = self->list;
        co_return copy;
    }
    static QCoro::Task<MediaRequest> doCreate(RequestApi* self, Json body)
    {
        auto wait = sleep(20);
        co_await std::move(wait);
        if (self->sendFailure) {
            // A 409 is thrown as its own type, which carries the request or title found in the
            // answer; other failures go out unchanged.
            if (self->sendFailure->status() == 409)
                throw RequestConflict::fromApi(*self->sendFailure);
            throw *self->sendFailure;
        }
        // The server's fields are laid over the body that was sent, so the created request keeps
        // the kind and seasons asked for. The fixed id 77 is what the test later looks up in the
        // notices.
        body["id"] = 77;
        body["name"] = "Dune";
        body["status"] = self->createdStatus.toStdString();
        co_return MediaRequest::fromJson(body);
    }
    static QCoro::Task<QList<models::TmdbResult>> doSearch(QString text, qint64 delay)
    {
        auto wait = sleep(delay);
        co_await std::move(wait);
        models::TmdbResult r;
        r.tmdbId = 1;
        // Echoes the search text as the name, so a test can tell which of two answers is on
        // screen.
        r.name = text;
        co_return QList<models::TmdbResult>{r};
    }
    static QCoro::Task<void> doCancel(RequestApi* self)
    {
        if (self->cancelFailure)
            throw *self->cancelFailure;
        co_return;
    }
    static QCoro::Task<models::TmdbDetail> doDetail(RequestApi* self)
    {
        auto wait = sleep(5);
        co_await std::move(wait);
        // The missing detail also fails only after the 5 ms, so the sheet is seen loading first in
        // either case.
        if (!self->detailAnswer)
            throw ApiException(404, QStringLiteral("not_found"), QStringLiteral("gone"));
        co_return models::TmdbDetail::fromJson(*self->detailAnswer);
    }
};

// Stands in for the real sign-in: its state holds a token from the first read, without storage or
// server.
class SignedIn final : public AuthController
{
public:
    AuthState build(reg::Ref&) override
    {
        AuthState s;
        s.token = QStringLiteral("tok");
        return s;
    }
};

// Members are built in the order they are written and destroyed in reverse. The clock comes first
// so that everything else lives within it, and the folder and the fake server must exist before
// the registry, whose overrides use both.
struct World
{
    ScopedVirtualScheduler clock;
    QTemporaryDir dir;
    // Kept under its own type so that tests can script it, while the registry sees the same object
    // as an OmblaApi.
    std::shared_ptr<RequestApi> api = std::make_shared<RequestApi>();
    reg::Registry registry{{
        reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
        reg::overrideValue(apiProvider, std::shared_ptr<OmblaApi>(api)),
        reg::overrideWith(authProvider, std::function<std::unique_ptr<AuthController>()>(
                                            []() { return std::make_unique<SignedIn>(); })),
    }};
    // The default 100 ms covers the fake's usual waits of 5, 10 and 20 ms, but not the 500 ms
    // searches set further down.
    void settle(qint64 ms = 100) { clock->advance(ms); }
};

models::TmdbResult result(const char* json)
{
    return models::TmdbResult::fromJson(Json::parse(json));
}

const char* kShow = R"({"tmdb_id":701,"kind":"show","name":"Dune Prophecy"})";
// The search result above has no seasons; they arrive only with this detail. Season 2 has one
// episode and no air date, to reach the singular and the line without a year.
const char* kShowDetail = R"({"tmdb_id":701,"kind":"show","name":"Dune Prophecy","seasons":[
    {"season_number":1,"episode_count":6,"air_date":"2024-11-17"},
    {"season_number":2,"episode_count":1},{"season_number":3,"episode_count":8}]})";

TEST(RequestSheet, BodiesSeasonsAndLabels)
{
    World w;
    w.api->detailAnswer = Json::parse(kShowDetail);
    RequestSheetController sheet(&w.registry);
    // Starts the detail fetch. The sheet is loading until the clock has moved past the fake's 5
    // ms.
    sheet.setResult(result(kShow));
    EXPECT_TRUE(sheet.loading());
    w.settle();
    EXPECT_FALSE(sheet.loading());
    const QVariantList chips = sheet.seasonChips();
    // One chip for all seasons and one for each of the three in the detail. The year is taken from
    // the air date, so season 2 shows "1 episode" alone.
    ASSERT_EQ(chips.size(), 4);
    EXPECT_EQ(chips[0].toMap()["line"], "Including new ones");
    EXPECT_EQ(chips[1].toMap()["line"], "6 episodes · 2024");
    EXPECT_EQ(chips[2].toMap()["line"], "1 episode");

    // Picked in reverse on purpose: both the label and the body sent must have them in ascending
    // order.
    sheet.toggleSeason(3);
    sheet.toggleSeason(1);
    EXPECT_EQ(sheet.requestLabel(), "Request Seasons 1 & 3");
    // A note of blanks only is sent as an empty string.
    sheet.setNote(QStringLiteral("   "));
    sheet.send();
    sheet.send(); // a second press while sending sends nothing
    w.settle();
    // The sizes are asserted, not just expected, because the next lines index into the list.
    ASSERT_EQ(w.api->sent.size(), 1u);
    EXPECT_EQ(w.api->sent[0]["seasons"], Json::parse("[1,3]"));
    EXPECT_EQ(w.api->sent[0]["note"], "");
    EXPECT_EQ(sheet.successTitle(), "Requested!");
    EXPECT_EQ(sheet.successSeasons(), "Seasons 1 & 3");
    // The new request is remembered, so its first change is noticed.
    EXPECT_TRUE(w.registry.read(requestNoticesProvider).seen.contains(77));

    RequestSheetController again(&w.registry);
    again.setResult(result(kShow));
    w.settle();
    again.toggleSeason(2);
    again.toggleSeason(2); // the last season taken away: all seasons
    EXPECT_TRUE(again.allSeasons());
    again.toggleSeason(2);
    // An invalid QVariant stands for the all-seasons chip: it clears the pick of season 2. All
    // seasons goes out as null, not as a list of every number.
    again.toggleSeason(QVariant());
    EXPECT_EQ(again.requestLabel(), "Request");
    w.api->createdStatus = QStringLiteral("approved");
    again.send();
    w.settle();
    EXPECT_TRUE(w.api->sent[1]["seasons"].is_null());
    EXPECT_EQ(again.successTitle(), "Requested and approved!");

    RequestSheetController film(&w.registry);
    w.api->detailAnswer.reset(); // the detail fails: the sheet goes on
    film.setResult(result(R"({"tmdb_id":601,"kind":"movie","name":"Dune"})"));
    w.settle();
    EXPECT_FALSE(film.loading());
    // Without a detail there are no seasons to list, and the first chip has a different line.
    EXPECT_EQ(film.seasonChips()[0].toMap()["line"], "Every season");
    // A season pressed on a movie must change neither the label nor the body, where seasons stays
    // null.
    film.toggleSeason(2);
    EXPECT_EQ(film.requestLabel(), "Request");
    // Set by name through Qt's property system, so the test depends on the name as well as on the
    // effect.
    film.setProperty("autoDownload", false);
    film.send();
    w.settle();
    EXPECT_TRUE(w.api->sent[2]["seasons"].is_null());
    EXPECT_EQ(w.api->sent[2]["auto_download"], false);
    EXPECT_EQ(film.successLine(), "We'll let you know when it's ready to watch.");
}

TEST(RequestSheet, RefusalsAndErrors)
{
    // A missing status means that no answer came. The monthly limit is recognised either by status
    // 429 or by the code "too_many_attempts", here under a 400. Other failures show the server's
    // own message as plain text, and a blank one gives the general sentence. The three 409 rows go
    // from a full request to a bare title id to an empty body; each is a conflict with no error
    // text.
    const struct
    {
        ApiException failure;
        const char* error;
        bool conflict;
        bool conflictRequest;
        std::optional<qint64> titleId;
    } cases[] = {
        {ApiException(std::nullopt, "network", "x"),
         "Can't reach Ombla right now. Please try again.",
         false,
         false,
         {}},
        {ApiException(403, "forbidden", "no"),
         "Requests are turned off for your account.",
         false,
         false,
         {}},
        {ApiException(429, "http_429", "x"),
         "You've reached this month's request limit. It resets next month.",
         false,
         false,
         {}},
        {ApiException(400, "too_many_attempts", "x"),
         "You've reached this month's request limit. It resets next month.",
         false,
         false,
         {}},
        {ApiException(500, "oops", "The <b>server</b> broke."),
         "The <b>server</b> broke.",
         false,
         false,
         {}},
        {ApiException(500, "oops", "  "),
         "Something went wrong. Please try again.",
         false,
         false,
         {}},
        {ApiException(409, "conflict", "x", std::nullopt,
                      Json::parse(R"({"request":{"id":5,"status":"pending","title_id":8}})")),
         "", true, true, 8},
        {ApiException(409, "conflict", "x", std::nullopt, Json::parse(R"({"title_id":8})")), "",
         true, false, 8},
        {ApiException(409, "conflict", "x", std::nullopt, Json::object()), "", true, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure.message().toStdString() + " " +
                     std::to_string(c.failure.status().value_or(0)));
        // A new world for each row, so no failure or created request carries over to the next.
        World w;
        w.api->sendFailure = c.failure;
        RequestSheetController sheet(&w.registry);
        sheet.setResult(result(R"({"tmdb_id":601,"kind":"movie","name":"Dune"})"));
        w.settle();
        sheet.send();
        w.settle();
        EXPECT_FALSE(sheet.sending());
        EXPECT_EQ(sheet.errorText().toStdString(), c.error);
        EXPECT_EQ(sheet.hasConflict(), c.conflict);
        // An invalid QVariant means "none" here. The title id is turned into an optional below for
        // the same reason, so that a missing id cannot be taken for 0.
        EXPECT_EQ(sheet.property("conflictRequest").isValid(), c.conflictRequest);
        const QVariant titleId = sheet.property("conflictTitleId");
        EXPECT_EQ(titleId.isValid() ? std::optional<qint64>(titleId.toLongLong()) : std::nullopt,
                  c.titleId);
        EXPECT_FALSE(sheet.created());
    }
}

TEST(RequestSheet, InLibraryNoticeKeepsTheForm)
{
    World w;
    w.api->detailAnswer = Json::parse(
        R"({"tmdb_id":702,"kind":"show","name":"Gamma","in_library":true,"title_id":3})");
    RequestSheetController sheet(&w.registry);
    // This result says nothing of the library; the flag comes with the detail. That is why the
    // notice is off before the clock moves and on after.
    sheet.setResult(result(R"({"tmdb_id":702,"kind":"show","name":"Gamma"})"));
    EXPECT_FALSE(sheet.inLibraryNotice());
    w.settle();
    EXPECT_TRUE(sheet.inLibraryNotice());
    // With the user's own request the notice gives way to "already asked".
    w.api->detailAnswer = Json::parse(R"({"tmdb_id":702,"kind":"show","name":"Gamma",
        "in_library":true,"title_id":3,"request":{"id":4,"status":"pending"}})");
    RequestSheetController asked(&w.registry);
    asked.setResult(result(R"({"tmdb_id":702,"kind":"show","name":"Gamma"})"));
    w.settle();
    EXPECT_FALSE(asked.inLibraryNotice());
    // No request is handed in, so the one named in the detail has to be found, with its id 4.
    const auto already = asked.alreadyRequest(QVariant()).value<MediaRequest>();
    EXPECT_EQ(already.id, 4);
    EXPECT_EQ(requestCopy(already).title, "Waiting for approval");
}

TEST(RequestsScreen, OpeningTabAndMarkSeen)
{
    // An unseen ready request opens the second tab without being asked. Otherwise only "mine"
    // does, and an unknown name falls back to the first.
    const struct
    {
        bool unseen;
        QVariant tab;
        int opened;
    } cases[] = {{true, QVariant(), 1},
                 {false, QStringLiteral("mine"), 1},
                 {false, QVariant(), 0},
                 {false, QStringLiteral("other"), 0}};
    for (const auto& c : cases) {
        World w;
        if (c.unseen) {
            RequestNoticeState s;
            s.initialized = true;
            s.seen[3] = {models::RequestStatus::available, 0};
            s.unseenReady = {3};
            // Written under the folder the registry's paths point to, and before the screen is
            // made, so the stored state is there when the notices are read.
            JsonFile::writeSync(AppPaths(w.dir.path()).requestsSeenFile(),
                                requestNoticeStateToJson(s));
        }
        RequestsScreenController screen(&w.registry);
        screen.open(c.tab);
        EXPECT_EQ(screen.tab(), c.opened);
        // Runs what is already due without moving the time. For the first row this shows that
        // opening the tab clears the badge; the other rows start with nothing unseen.
        w.clock->runDue();
        EXPECT_EQ(w.registry.read(requestsBadgeProvider), 0);
    }
}

TEST(RequestsScreen, SearchDebounceKindAndLatestAnswer)
{
    World w;
    RequestsScreenController screen(&w.registry);
    screen.open(QVariant());
    screen.onChanged(QStringLiteral("a"));
    w.clock->advance(RequestsScreenController::kTypingMs + 50);
    EXPECT_TRUE(w.api->searches.empty()) << "one character sends nothing";

    screen.onChanged(QStringLiteral("ab"));
    // Stops one millisecond short of the typing delay, then crosses it, so the search must go out
    // exactly at its end.
    w.clock->advance(RequestsScreenController::kTypingMs - 1);
    EXPECT_TRUE(w.api->searches.empty());
    w.clock->advance(1);
    ASSERT_EQ(w.api->searches.size(), 1u);
    EXPECT_EQ(w.api->searches[0].first, "ab");
    EXPECT_FALSE(w.api->searches[0].second);
    EXPECT_TRUE(screen.busy());
    w.clock->advance(20);
    EXPECT_FALSE(screen.busy());

    // An older, slower answer never replaces a newer one.
    w.api->searchDelays = {500, 10};
    screen.search(QStringLiteral("old"));
    screen.search(QStringLiteral("new"));
    // After 20 ms only "new" has answered, and the ring is already gone though "old" is still on
    // its way. The 600 ms further down let that late answer arrive, and it must change nothing.
    w.clock->advance(20);
    ASSERT_TRUE(screen.results());
    EXPECT_EQ(screen.results()->at(0).name, "new");
    EXPECT_FALSE(screen.busy());
    w.clock->advance(600);
    EXPECT_EQ(screen.results()->at(0).name, "new");

    // Choosing a kind repeats the current search with it, without new typing. An empty choice
    // sends no kind at all instead of an empty string.
    screen.chooseKind(QStringLiteral("show"));
    w.clock->advance(20);
    EXPECT_EQ(w.api->searches.back().second, QStringLiteral("show"));
    screen.chooseKind(QString());
    w.clock->advance(20);
    EXPECT_FALSE(w.api->searches.back().second);

    // Shorter than two characters: the results and the ring go at once.
    w.api->searchDelays = {500};
    screen.search(QStringLiteral("slow"));
    EXPECT_TRUE(screen.busy());
    screen.search(QStringLiteral("s"));
    EXPECT_FALSE(screen.busy());
    EXPECT_FALSE(screen.results());
    w.clock->advance(600);
    EXPECT_FALSE(screen.results()) << "the slow answer came after a newer search";
}

TEST(RequestsScreen, RefreshesEveryThirtySecondsOnlyWithAnOpenRequest)
{
    World w;
    w.api->list = {MediaRequest::fromJson(Json::parse(R"({"id":1,"status":"available"})"))};
    // The callback does nothing; the subscription is there so that the list is loaded and in use
    // while the screen runs.
    auto sub = w.registry.listen(
        requestsProvider, [](const auto&, const auto&) {}, true);
    w.settle();
    RequestsScreenController screen(&w.registry);
    screen.open(QVariant());
    // Counted after the first load, so a fetch in the three periods that follow could only be a
    // refresh, and a list of closed requests must cause none.
    const int before = w.api->listFetches;
    w.clock->advance(3 * RequestsScreenController::kRefreshMs);
    EXPECT_EQ(w.api->listFetches, before);

    w.api->list = {MediaRequest::fromJson(Json::parse(R"({"id":1,"status":"downloading"})"))};
    // Makes the list load again, which is how the open screen learns that a request is now
    // downloading.
    w.registry.invalidate(requestsProvider);
    w.settle();
    const int now = w.api->listFetches;
    // Two full periods give two fetches; the extra 10 ms put the check clearly past the second
    // one.
    w.clock->advance(2 * RequestsScreenController::kRefreshMs + 10);
    EXPECT_EQ(w.api->listFetches, now + 2);
    // Closing must stop the refresh even though the request is still open.
    screen.close();
    w.clock->advance(2 * RequestsScreenController::kRefreshMs);
    EXPECT_EQ(w.api->listFetches, now + 2);
}

// Queues what the test sets, or fails.
class ScriptedActions final : public RequestActions
{
public:
    ScriptedActions() : RequestActions(nullptr) {}
    std::optional<int> queued;
    QCoro::Task<int> download(MediaRequest) override { return answer(queued); }

private:
    // Takes the number by value, so changing `queued` later cannot affect a call already under
    // way. No number means failure, thrown as a plain runtime error and not as an ApiException.
    static QCoro::Task<int> answer(std::optional<int> n)
    {
        if (!n)
            throw std::runtime_error("engine down");
        co_return *n;
    }
};

TEST(RequestCommands, CancelAndDownloadSentences)
{
    World w;
    MediaRequest r = MediaRequest::fromJson(Json::parse(R"({"id":5,"name":"Dune"})"));
    // Only a missing connection has a sentence of its own. With any other failure the server's
    // "Broke." is not shown, unlike in the request sheet, and the general cancel sentence stands
    // in.
    const struct
    {
        std::optional<ApiException> failure;
        bool done;
        const char* message;
    } cancels[] = {
        {std::nullopt, true, "Canceled your request for Dune."},
        {ApiException(std::nullopt, "network", "x"), false,
         "Can't reach Ombla right now. Please try again."},
        {ApiException(500, "oops", "Broke."), false, "Couldn't cancel it. Please try again."},
    };
    for (const auto& c : cancels) {
        w.api->cancelFailure = c.failure;
        // Taken before the listener is added. One further fetch is put down to loading the list
        // for it, so only a second one counts as the refetch after a cancel.
        const int fetches = w.api->listFetches;
        auto sub = w.registry.listen(
            requestsProvider, [](const auto&, const auto&) {}, true);
        w.settle();
        Pending<CommandOutcome> out(cancelRequest(&w.registry, r));
        w.settle();
        // The outcome exists only once the coroutine has ended, so this has to hold before its
        // value is read.
        ASSERT_TRUE(out.done);
        EXPECT_EQ(out.value->done, c.done);
        EXPECT_EQ(out.value->message, c.message);
        EXPECT_EQ(w.api->listFetches > fetches + 1, c.done) << "a cancel refetches the list";
    }

    auto actions = std::make_shared<ScriptedActions>();
    // A registry with nothing but the scripted actions, as the download command needs neither
    // server nor sign-in here. Time still comes from the clock in `w`.
    reg::Registry scripted(
        {reg::overrideValue(requestActionsProvider, std::shared_ptr<RequestActions>(actions))});
    // The count of queued files picks the sentence: above zero something started, zero means that
    // everything is already here, and no value makes the action throw. The exception must end up
    // as a message and not leave the command.
    const struct
    {
        std::optional<int> queued;
        const char* message;
    } downloads[] = {{2, "Downloading Dune to this computer."},
                     {0, "Dune is already on this computer."},
                     {std::nullopt, "Couldn't start the download. Please try again."}};
    for (const auto& c : downloads) {
        actions->queued = c.queued;
        Pending<CommandOutcome> out(downloadRequest(&scripted, r));
        w.settle();
        ASSERT_TRUE(out.done);
        EXPECT_EQ(out.value->message, c.message);
    }
}

} // namespace
} // namespace ombla::test
