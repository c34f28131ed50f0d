/*
 * Tests the rules behind the shell's links, search box and offline banner without building a view.
 * Links, sizes and search addresses are plain function calls checked against tables.
 * SearchDebounce and OfflineBannerState depend on time, so their tests first create a
 * ScopedVirtualScheduler and then advance it by hand. The banner also reads the online flag from
 * the current registry, which OnlineFixture installs and removes.
 */
#include "core/scheduler.h"
#include "nav/route_table.h"
#include "state/app_entries.h"
#include "state/paths_entries.h"
#include "ui/shell/shell_rules.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombla {
namespace {

// Collects the label of each active link as a list, so a location that lights two links, or none,
// shows up in the comparison.
QStringList activeLabels(const QString& location)
{
    QStringList out;
    for (const auto& l : shell::navLinks(location, 0, 0)) {
        const auto m = l.toMap();
        if (m.value("active").toBool())
            out.push_back(m.value("label").toString());
    }
    return out;
}

// "/shows/12" keeps "TV Shows" lit, so pages below a link count as part of it. "Home" must be the
// exception: every location starts with "/", and a prefix rule there would light it everywhere.
TEST(ShellLinks, ActiveLinkFollowsTheLocation)
{
    const std::vector<std::pair<QString, QStringList>> cases = {
        {"/", {"Home"}},
        {"/shows", {"TV Shows"}},
        {"/shows/12", {"TV Shows"}},
        {"/movies", {"Movies"}},
        {"/list", {"My List"}},
        {"/downloads", {"My Downloads"}},
        {"/coming-up", {"Coming Up"}},
        {"/requests", {"Requests"}},
        {"/search", {}},
        {"/title/5", {}},
    };
    for (const auto& [location, labels] : cases)
        EXPECT_EQ(activeLabels(location), labels) << location.toStdString();
}

TEST(ShellLinks, CountsShowOnlyAboveZero)
{
    // Returns the count on the labelled link, -1 when the link has no count and -2 when no link
    // has that label, so a renamed link is not mistaken for a hidden count.
    const auto count = [](int downloads, int requests, const char* label) {
        for (const auto& l : shell::navLinks("/", downloads, requests)) {
            const auto m = l.toMap();
            if (m.value("label").toString() == QLatin1String(label))
                return m.contains("count") ? m.value("count").toInt() : -1;
        }
        return -2;
    };
    EXPECT_EQ(count(0, 0, "My Downloads"), -1);
    EXPECT_EQ(count(3, 0, "My Downloads"), 3);
    EXPECT_EQ(count(0, 0, "Requests"), -1);
    EXPECT_EQ(count(0, 2, "Requests"), 2);
    EXPECT_EQ(count(3, 2, "Home"), -1);
    QStringList order;
    for (const auto& l : shell::navLinks("/", 0, 0))
        order.push_back(l.toMap().value("label").toString());
    EXPECT_EQ(order, QStringList({"Home", "TV Shows", "Movies", "My List", "My Downloads",
                                  "Coming Up", "Requests"}));
}

// The search box writes form-encoded locations, and the router reads back
// exactly the trimmed text.
TEST(ShellSearch, LocationIsFormEncodedAndReadsBack)
{
    // Each case holds the typed text, the expected address and the text read back. Since "+"
    // stands for a space, a typed plus must become %2B, or "c++" would come back as "c" with two
    // spaces. Blank input drops q altogether.
    const std::vector<std::tuple<QString, QString, QString>> cases = {
        {"  dark night  ", "/search?q=dark+night", "dark night"},
        {"", "/search", ""},
        {"   ", "/search", ""},
        {"c++", "/search?q=c%2B%2B", "c++"},
        {"a&b=c?d#e", "/search?q=a%26b%3Dc%3Fd%23e", "a&b=c?d#e"},
        {"amélie 100%", "/search?q=am%C3%A9lie+100%25", "amélie 100%"},
    };
    for (const auto& [typed, location, readBack] : cases) {
        EXPECT_EQ(shell::searchLocation(typed), location) << typed.toStdString();
        EXPECT_EQ(matchRoute(location).args.value("q").toString(), readBack) << typed.toStdString();
    }
}

// Checks both sides of each breakpoint. The phone layout ends at 600; at 1280 the bar stops being
// compact and the open search box grows from 200 to 260. A closed box is 40 at each width.
TEST(ShellSizes, WidthsDecideLayoutBarAndSearchBox)
{
    ShellRules rules;
    struct Case
    {
        double width;
        bool phone, compact;
        int openBox;
    };
    for (const auto& c : {Case{599, true, true, 200}, Case{600, false, true, 200},
                          Case{1279, false, true, 200}, Case{1280, false, false, 260}}) {
        EXPECT_EQ(rules.phoneLayout(c.width), c.phone) << c.width;
        EXPECT_EQ(shell::compactBar(c.width), c.compact) << c.width;
        EXPECT_EQ(shell::searchBoxWidth(true, c.width), c.openBox) << c.width;
        EXPECT_EQ(shell::searchBoxWidth(false, c.width), 40) << c.width;
    }
    // The limit is exclusive: 8 does not yet count as scrolled, 9 does.
    EXPECT_FALSE(shell::scrolledPast(8));
    EXPECT_TRUE(shell::scrolledPast(9));
}

TEST(ShellSearch, DebounceWaitsForTheLastEdit)
{
    // The top bar's box waits 250 ms, the phone layout's field 300 ms.
    for (const int delay : {250, 300}) {
        ScopedVirtualScheduler clock;
        SearchDebounce wait;
        // The first pass leaves the property alone and so also checks that the default delay is
        // 250.
        if (delay != 250)
            wait.setProperty("delay", delay);
        QSignalSpy go(&wait, &SearchDebounce::go);
        // Each edit restarts the wait. With a delay of 250 the edits fall at 0, 200 and 440 ms, so
        // nothing fires up to 689 and the signal comes at 690, once, with the last text trimmed.
        wait.changed("d");
        clock->advance(200);
        wait.changed(" da");
        clock->advance(delay - 10);
        wait.changed(" dark ");
        clock->advance(delay - 1);
        EXPECT_EQ(go.count(), 0) << delay;
        clock->advance(1);
        ASSERT_EQ(go.count(), 1) << delay;
        EXPECT_EQ(go.front().front().toString(), QStringLiteral("/search?q=dark"));
        // Clearing the box is an edit like the others: it waits the full delay and then leads to
        // the bare search address.
        wait.changed("");
        clock->advance(delay);
        ASSERT_EQ(go.count(), 2) << delay;
        EXPECT_EQ(go.back().front().toString(), QStringLiteral("/search"));
    }
}

TEST(ShellSearch, BoxThatLeftDoesNotNavigate)
{
    ScopedVirtualScheduler clock;
    int fired = 0;
    {
        SearchDebounce wait;
        QObject::connect(&wait, &SearchDebounce::go, [&] { ++fired; });
        // This starts a wait that is still pending when the scope ends. Destroying the object must
        // cancel it, and the 1000 ms below are well past the delay.
        wait.changed("x");
    }
    clock->advance(1000);
    EXPECT_EQ(fired, 0);
}

// A registry with the online flag, made current for the banner.
struct OnlineFixture
{
    QTemporaryDir dir;
    // Built from dir.path(), so dir has to stay declared above it.
    reg::Registry registry{{reg::overrideValue(appPathsProvider, AppPaths(dir.path()))}};
    OnlineFixture() { reg::Registry::setCurrent(&registry); }
    // Runs before the registry member is destroyed, so the current pointer never outlives its
    // target.
    ~OnlineFixture() { reg::Registry::setCurrent(nullptr); }
    void set(bool online)
    {
        registry.holder(onlineProvider).set(online);
        // Without the flush the change might not have reached the banner when set() returns, and
        // the tests check identity right after it.
        registry.flush();
    }
};

TEST(ShellOffline, PillTiming)
{
    ScopedVirtualScheduler clock;
    OnlineFixture f;
    // Declared last and therefore destroyed first, while the registry is still current.
    OfflineBannerState banner;
    EXPECT_EQ(banner.identity(), "none");
    f.set(false);
    EXPECT_EQ(banner.identity(), "offline");
    f.set(true);
    EXPECT_EQ(banner.identity(), "online");
    clock->advance(2599);
    EXPECT_EQ(banner.identity(), "online");
    clock->advance(1);
    EXPECT_EQ(banner.identity(), "none");

    // Offline again while "Back online" shows: it goes at once, and the old
    // hide timer does not clear a later "Back online" early.
    f.set(false);
    f.set(true);
    clock->advance(1000);
    f.set(false);
    EXPECT_EQ(banner.identity(), "offline");
    f.set(true);
    // This is 3000 ms after the first return online, past that timer's 2600 ms, but just 2000 ms
    // into the second. The banner still shows, and the remaining 600 ms clear it.
    clock->advance(2000);
    EXPECT_EQ(banner.identity(), "online");
    clock->advance(600);
    EXPECT_EQ(banner.identity(), "none");
}

TEST(ShellOffline, RetryDisablesUntilTheHeartbeatCompleted)
{
    ScopedVirtualScheduler clock;
    OnlineFixture f;
    f.set(false);
    // Created after the flag went off: the banner must pick up the present state and not wait for
    // a change.
    OfflineBannerState banner;
    EXPECT_EQ(banner.identity(), "offline");
    banner.retry();
    // Runs the work that is already due without moving the clock. The retry has then finished, and
    // the banner still says offline because the flag was not changed.
    clock->runDue();
    EXPECT_FALSE(banner.retrying());
    EXPECT_EQ(banner.identity(), "offline");
}

} // namespace
} // namespace ombla
