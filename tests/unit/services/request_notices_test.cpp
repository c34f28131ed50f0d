// The comparison of request lists against what was seen last, and the
// requests-seen.json form of that state.

#include "services/request_notices.h"

#include <gtest/gtest.h>

#include <string>

using namespace ombla;
using models::MediaRequest;
using models::RequestStatus;

namespace {

// The count stays absent unless a case passes one, since a missing count and a count of 0 are
// different inputs to the comparison.
MediaRequest req(qint64 id, RequestStatus status, std::optional<qint64> count = std::nullopt,
                 const char* name = "Dune")
{
    MediaRequest r;
    r.id = id;
    r.name = QString::fromUtf8(name);
    r.status = status;
    r.availableCount = count;
    return r;
}

// initialized has to be true here, otherwise the next list would be taken as the first one and
// raise nothing.
RequestNoticeState seenOne(qint64 id, RequestStatus status, qint64 count = 0)
{
    RequestNoticeState s;
    s.initialized = true;
    s.seen[id] = SeenRequest{status, count};
    return s;
}

// Joins the titles in list order, so one string checks number, order and wording at once. An empty
// string means no notice.
std::string titles(const QList<RequestNotice>& notices)
{
    std::string out;
    for (const auto& n : notices)
        out += (out.empty() ? "" : " | ") + n.title().toStdString();
    return out;
}

using S = RequestStatus;

// A notice needs a change for the better or a refusal. Growth is measured against the recorded
// count: 3 to 5 gives "2 new episodes", 0 to 4 gives four, and a missing count reads "A new
// episode". Going from available back to partly available stays silent even though the count rises
// from 0 to 2. Failed and approved raise nothing.
TEST(DiffRequests, TransitionsRaiseTheirNoticeOnce)
{
    const struct
    {
        const char* what;
        S was;
        qint64 wasCount;
        S now;
        std::optional<qint64> count;
        const char* notices;
        // Says whether the id must be in unseenReady afterwards. Ready and new-episode notices put
        // it there; a declined request raises a notice but is not added.
        bool unseen;
    } cases[] = {
        {"downloading to available",
         S::downloading,
         0,
         S::available,
         {},
         "Dune is ready 🍿",
         true},
        {"available stays", S::available, 0, S::available, {}, "", false},
        {"partly to available", S::partiallyAvailable, 3, S::available, 3, "Dune is ready 🍿",
         true},
        {"more episodes", S::partiallyAvailable, 3, S::partiallyAvailable, 5,
         "2 new episodes of Dune are ready 🍿", true},
        {"same episodes", S::partiallyAvailable, 3, S::partiallyAvailable, 3, "", false},
        {"fewer episodes", S::partiallyAvailable, 3, S::partiallyAvailable, 2, "", false},
        {"approved to partly, no count",
         S::approved,
         0,
         S::partiallyAvailable,
         {},
         "A new episode of Dune is ready 🍿",
         true},
        {"downloading to partly with 4", S::downloading, 0, S::partiallyAvailable, 4,
         "4 new episodes of Dune are ready 🍿", true},
        {"available back to partly", S::available, 0, S::partiallyAvailable, 2, "", false},
        {"declined", S::pending, 0, S::declined, {}, "About your request for Dune", false},
        {"declined stays", S::declined, 0, S::declined, {}, "", false},
        {"failed", S::downloading, 0, S::failed, {}, "", false},
        {"approved", S::pending, 0, S::approved, {}, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto diff = diffRequests(seenOne(7, c.was, c.wasCount), {req(7, c.now, c.count)});
        EXPECT_EQ(titles(diff.notices), c.notices);
        EXPECT_EQ(diff.next.unseenReady.contains(7), c.unseen);
        EXPECT_TRUE(diff.next.initialized);
        // The new status and count are recorded whether or not a notice was raised. A missing
        // count is stored as 0, and a lower one replaces the higher: 3 followed by 2 leaves 2.
        EXPECT_EQ(diff.next.seen.at(7), (SeenRequest{c.now, c.count.value_or(0)}));
        // The next list compares against the recorded state: nothing again.
        EXPECT_TRUE(diffRequests(diff.next, {req(7, c.now, c.count)}).notices.isEmpty());
    }
}

TEST(DiffRequests, BaselineNewAndVanishedRequests)
{
    // The first list is a silent baseline, even with ready requests.
    const auto first = diffRequests({}, {req(1, S::available), req(2, S::declined)});
    EXPECT_TRUE(first.notices.isEmpty());
    EXPECT_TRUE(first.next.initialized);
    EXPECT_TRUE(first.next.unseenReady.empty());
    // Both requests are recorded although neither raised a notice, so later lists have something
    // to compare with.
    EXPECT_EQ(first.next.seen.size(), 2u);

    // A request nobody saw raises nothing; notices follow the list's order.
    RequestNoticeState s = seenOne(1, S::downloading);
    s.seen[2] = {S::pending, 0};
    s.unseenReady = {9};
    // Request 3 is new and already available, so it gives no notice and does not enter unseenReady
    // either. The state holds no names; "Alien" in the notice comes from the list.
    const auto diff = diffRequests(
        s, {req(2, S::declined, {}, "Alien"), req(3, S::available), req(1, S::available)});
    EXPECT_EQ(titles(diff.notices), "About your request for Alien | Dune is ready 🍿");
    EXPECT_EQ(diff.next.unseenReady, (std::set<qint64>{1})) << "9 left the list";

    // Gone and back: treated as new, nothing raised for that list.
    const auto gone = diffRequests(diff.next, {req(2, S::declined)});
    // A request missing from the list loses its recorded state and its unseen mark together. The
    // state stays initialized, so its return counts as a new request and not as a new baseline.
    EXPECT_FALSE(gone.next.seen.contains(1));
    EXPECT_TRUE(gone.next.unseenReady.empty());
    EXPECT_TRUE(diffRequests(gone.next, {req(1, S::available)}).notices.isEmpty());
}

// Comparing with an empty list first gives an initialized state with nothing in it. remember()
// then records request 5 as pending; without that step the next list would show it for the first
// time, already available, and raise nothing.
TEST(DiffRequests, RememberedRequestIsComparedOnItsFirstChange)
{
    const RequestNoticeState s = diffRequests({}, {}).next.remember(req(5, S::pending));
    EXPECT_EQ(titles(diffRequests(s, {req(5, S::available)}).notices), "Dune is ready 🍿");
}

// A declined notice shows the admin note if there is one and a fixed sentence otherwise. The note
// is passed on unchanged, "<b>" included, so the body is not escaped at this point. The two ready
// kinds choose their sentence by autoDownload.
TEST(RequestNotice, Bodies)
{
    MediaRequest r = req(1, S::declined);
    EXPECT_EQ(RequestNotice({RequestNoticeKind::declined, r, 0}).body(),
              "It isn't available right now.");
    r.adminNote = QStringLiteral("Not on any service <b>yet</b>");
    EXPECT_EQ(RequestNotice({RequestNoticeKind::declined, r, 0}).body(), r.adminNote);
    r.autoDownload = false;
    EXPECT_EQ(RequestNotice({RequestNoticeKind::ready, r, 0}).body(), "Open Ombla to watch it.");
    r.autoDownload = true;
    EXPECT_EQ(RequestNotice({RequestNoticeKind::newEpisodes, r, 2}).body(),
              "Downloading to this computer now.");
}

// Damage is handled at two levels. A wrong key or entry is skipped, while a wrong type inside an
// entry, such as a number for "s" or the text "2" for "n", gives up the whole file. The result is
// then the uninitialized state, so the next list becomes a silent baseline. "initialized" has to
// be a real true; 1 is not enough. In unseen_ready, 5.7 is cut to 5, text and null are skipped,
// and an object in place of the array gives an empty set.
TEST(RequestsSeenFile, ReadsAsTheTableSays)
{
    const struct
    {
        const char* file;
        bool initialized;
        std::map<qint64, SeenRequest> seen;
        std::set<qint64> unseen;
    } cases[] = {
        {R"([1,2])", false, {}, {}},
        {R"({"initialized":1})", false, {}, {}},
        {R"({"initialized":true,"seen":{"4":{"s":"available","n":2}},"unseen_ready":[4]})",
         true,
         {{4, {S::available, 2}}},
         {4}},
        // A bad key, or a value that is not an object, drops that member only.
        {R"({"initialized":true,"seen":{"x1":{"s":"available"},"5":3,"6":{"s":"declined"}}})",
         true,
         {{6, {S::declined, 0}}},
         {}},
        // Missing fields read as pending and 0; a fractional count is cut.
        {R"({"initialized":true,"seen":{"7":{},"8":{"s":"partially_available","n":2.9}}})",
         true,
         {{7, {S::pending, 0}}, {8, {S::partiallyAvailable, 2}}},
         {}},
        // One status that is a number: the whole file is unreadable.
        {R"({"initialized":true,"seen":{"6":{"s":"declined"},"7":{"s":4}},"unseen_ready":[6]})",
         false,
         {},
         {}},
        {R"({"initialized":true,"seen":{"7":{"n":"2"}}})", false, {}, {}},
        {R"({"initialized":true,"unseen_ready":[3,"4",5.7,null]})", true, {}, {3, 5}},
        {R"({"initialized":true,"unseen_ready":{"3":true}})", true, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto s = requestNoticeStateFromJson(Json::parse(c.file));
        EXPECT_EQ(s.initialized, c.initialized);
        EXPECT_EQ(s.seen, c.seen);
        EXPECT_EQ(s.unseenReady, c.unseen);
    }
}

// Request 4 is added after 12 but written before it, so the ids are ordered as numbers; as text,
// "12" would come first. "s" before "n" shows that the JSON object keeps the order in which its
// keys were added.
TEST(RequestsSeenFile, WritesThreeKeysInOrderAndReadsBack)
{
    RequestNoticeState s = seenOne(12, S::partiallyAvailable, 3);
    s.seen[4] = {S::available, 0};
    s.unseenReady = {12};
    const Json out = requestNoticeStateToJson(s);
    EXPECT_EQ(out.dump(), R"({"initialized":true,"seen":{"4":{"s":"available","n":0},)"
                          R"("12":{"s":"partially_available","n":3}},"unseen_ready":[12]})");
    // Reading back has to give an equal state, including the count of 0 and the unseen id.
    EXPECT_EQ(requestNoticeStateFromJson(out), s);
}

} // namespace
