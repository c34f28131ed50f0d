/*
 * Checks the registry by means of tiny entries whose builds bump counters or append to a log in
 * one shared global, so a scenario can tell how often and in what order builds ran as well as what
 * they returned. Most scenarios are plain functions listed in a table that one parameterized test
 * runs; the asynchronous cases and the fatal misuses have tests of their own. The fixture supplies
 * a virtual clock and clears the shared global before a case starts. Scenarios then push queued
 * flushes and sleeps along with runDue and advance.
 */
#include "core/scheduler.h"
#include "registry/registry.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace ombla;
using namespace ombla::reg;

namespace {

// ---- a small world of entries ---------------------------------------------

struct Counts
{
    int doubled = 0;
    int nameLength = 0;
    int flaky = 0;
    int family = 0;
    int autoEntry = 0;
    int disposed = 0;
    std::vector<std::string> log;
};
// The entries below are namespace-scope constants with captureless lambdas, so a global is how
// their builds report back. It outlives a single test, which is why the fixture has to clear it.
Counts g;

struct Profile
{
    QString name;
    int age = 0;
    bool operator==(const Profile&) const = default;
};

class Counter : public StateHolder<int>
{
public:
    // The starting value behind many expected numbers below: doubled reads 2, the auto-disposed
    // entry 101, the first square 1.
    int build(Ref&) override { return 1; }
    void set(int v) { setState(v); }
};
const StateProvider<Counter> counterProvider("testCounterProvider");

class ProfileHolder : public StateHolder<Profile>
{
public:
    Profile build(Ref&) override { return {QStringLiteral("ada"), 36}; }
    void set(Profile p) { setState(std::move(p)); }
};
const StateProvider<ProfileHolder> profileProvider("testProfileProvider");

// Counts a build before it watches anything, so the counter shows builds begun, whatever the watch
// does.
const ValueProvider<int> doubledProvider("testDoubledProvider", [](Ref& ref) {
    ++g.doubled;
    return ref.watch(counterProvider) * 2;
});

// Depends only on the name part of the profile.
const ValueProvider<int> nameLengthProvider("testNameLengthProvider", [](Ref& ref) {
    ++g.nameLength;
    // The selector narrows the dependency to the name, and the length is taken outside it. Going
    // from {ada, 36} to {ada, 37} selects an equal string and causes no rebuild, while "grace"
    // does and gives 5.
    return static_cast<int>(ref.watch(profileProvider, [](const Profile& p) { return p.name; }).size());
});

bool g_flakyFails = true;
const ValueProvider<int> flakyProvider("testFlakyProvider", [](Ref& ref) {
    ++g.flaky;
    // The watch has to come before the throw: it records the dependency that lets a failed entry
    // be built again once the counter changes.
    const int c = ref.watch(counterProvider);
    if (g_flakyFails)
        throw std::runtime_error("server down");
    return c;
});

// The argument appears in the returned text, so a mix-up between members would show in the value
// as well as in the build count.
const ValueFamily<QString, int> labelFamily("testLabelFamily", [](Ref&, const int& id) {
    ++g.family;
    return QStringLiteral("title-%1").arg(id);
});

const ValueProvider<int> autoProvider(
    "testAutoProvider",
    [](Ref& ref) {
        ++g.autoEntry;
        // Registered on every build, so the count tells how many built instances have been torn
        // down.
        ref.onDispose([] { ++g.disposed; });
        return ref.watch(counterProvider) + 100;
    },
    Lifetime::AutoDispose);

// A holder whose state survives rebuilds: its build counts calls on itself.
class Keeper : public StateHolder<QString>
{
public:
    // Lives in the holder object, so it reaches 2 only if the same object is built twice; a fresh
    // holder would start again from 0.
    int builds = 0;
    QString build(Ref& ref) override
    {
        ++builds;
        const int c = ref.watch(counterProvider);
        // Two callbacks in a known order: the log then shows that they run last registered first,
        // and that they belong to the build being replaced.
        ref.onDispose([] { g.log.push_back("dispose-a"); });
        ref.onDispose([] { g.log.push_back("dispose-b"); });
        g.log.push_back("build-" + std::to_string(c));
        return QStringLiteral("k%1").arg(c);
    }
};
const StateProvider<Keeper> keeperProvider("testKeeperProvider");

class RegistryTest : public ::testing::Test
{
protected:
    // Needed because the globals persist from one test to the next in the same process. Without it
    // the exact counts and logs expected below would depend on which tests ran before.
    void SetUp() override
    {
        g = Counts{};
        g_flakyFails = true;
    }
    // A fixture member, so it exists before the test body creates its registry and is still there
    // when that local registry is destroyed.
    ScopedVirtualScheduler clock;
};

// ---- the semantics, one scenario a row ------------------------------------

struct Scenario
{
    const char* name;
    // A plain function pointer, so a scenario can't capture anything: it works on its own
    // registry, the shared global and the clock handed in.
    void (*run)(VirtualScheduler& clock);
};

// Asking whether an entry is contained must not build it, so the count is still 0 after that
// check.
void lazyBuild(VirtualScheduler&)
{
    Registry r;
    EXPECT_FALSE(r.contains(doubledProvider));
    EXPECT_EQ(g.doubled, 0);
    EXPECT_EQ(r.read(doubledProvider), 2);
    EXPECT_EQ(r.read(doubledProvider), 2);
    EXPECT_EQ(g.doubled, 1) << "a second read must not build again";
}

void rebuildOnWatchedChange(VirtualScheduler&)
{
    Registry r;
    EXPECT_EQ(r.read(doubledProvider), 2);
    r.holder(counterProvider).set(5);
    // The publish leaves the dependent out of date without running its build; the read that
    // follows does the work and gives 5 * 2 = 10.
    EXPECT_EQ(g.doubled, 1) << "no listener: rebuilt only on the next read";
    EXPECT_EQ(r.read(doubledProvider), 10);
    EXPECT_EQ(g.doubled, 2);
}

void selectOnlyOnChange(VirtualScheduler&)
{
    Registry r;
    EXPECT_EQ(r.read(nameLengthProvider), 3);
    // Only the age differs from the starting profile, so the selected name compares equal and the
    // build count stays at 1.
    r.holder(profileProvider).set({QStringLiteral("ada"), 37}); // other part
    EXPECT_EQ(r.read(nameLengthProvider), 3);
    EXPECT_EQ(g.nameLength, 1);
    r.holder(profileProvider).set({QStringLiteral("grace"), 37});
    EXPECT_EQ(r.read(nameLengthProvider), 5);
    EXPECT_EQ(g.nameLength, 2);
}

void listenersInOrderWithPrevNext(VirtualScheduler& clock)
{
    Registry r;
    std::vector<std::string> seen;
    // The final argument asks for an immediate call with the current value. There is no previous
    // value then, which gives "a:->2"; the second listener omits the argument and first hears of
    // the change.
    auto a = r.listen(doubledProvider, [&](const std::optional<int>& prev, int next) {
        seen.push_back("a:" + (prev ? std::to_string(*prev) : std::string("-")) + ">" + std::to_string(next));
    }, true);
    auto b = r.listen(doubledProvider, [&](const std::optional<int>& prev, int next) {
        seen.push_back("b:" + std::to_string(prev.value_or(-1)) + ">" + std::to_string(next));
    });
    r.holder(counterProvider).set(2);
    r.holder(counterProvider).set(3);
    EXPECT_EQ(g.doubled, 1) << "dependents are rebuilt in the queued flush, not at publish";
    clock.runDue();
    EXPECT_EQ(g.doubled, 2) << "two publishes, one coalesced rebuild";
    // The intermediate counter value 2 is never seen by the dependent: both listeners go from 2
    // straight to 3 * 2 = 6, in the order they subscribed.
    EXPECT_EQ(seen, (std::vector<std::string>{"a:->2", "a:2>6", "b:2>6"}));
}

// Listening to a state entry directly differs from listening to a dependent: the calls come inside
// set, so the clock is not touched here. Previous and next are packed into one number, so 1 then 1
// gives 101 and 1 then 4 gives 104.
void stateListenersRunAtPublish(VirtualScheduler&)
{
    Registry r;
    std::vector<int> seen;
    auto s = r.listen(counterProvider, [&](const std::optional<int>& prev, int next) {
        seen.push_back(prev.value_or(0) * 100 + next);
    });
    r.holder(counterProvider).set(1); // equal value still notifies
    r.holder(counterProvider).set(4);
    EXPECT_EQ(seen, (std::vector<int>{101, 104}));
}

void disposeBeforeRebuildOnSameHolder(VirtualScheduler&)
{
    Registry r;
    // Getting the holder already builds the entry, and the read after it reuses that build:
    // "build-1" is in the log once.
    Keeper* first = &r.holder(keeperProvider);
    EXPECT_EQ(r.read(keeperProvider), QStringLiteral("k1"));
    r.holder(counterProvider).set(2);
    EXPECT_EQ(r.read(keeperProvider), QStringLiteral("k2"));
    EXPECT_EQ(&r.holder(keeperProvider), first) << "a rebuild keeps the holder object";
    EXPECT_EQ(first->builds, 2);
    // The old build's callbacks run before the new build starts. The registry is still alive at
    // this point, so the second build's callbacks are not in the log yet.
    EXPECT_EQ(g.log, (std::vector<std::string>{"build-1", "dispose-b", "dispose-a", "build-2"}));
}

void failedEntryNotRetried(VirtualScheduler&)
{
    Registry r;
    EXPECT_THROW(r.read(flakyProvider), std::runtime_error);
    EXPECT_THROW(r.read(flakyProvider), std::runtime_error);
    EXPECT_EQ(g.flaky, 1) << "reading a failed entry rethrows without building";
    // Clearing the cause is not enough, since the registry can't see this flag. The stored failure
    // stands until a watched entry changes or the entry is invalidated.
    g_flakyFails = false;
    EXPECT_THROW(r.read(flakyProvider), std::runtime_error) << "still failed: nothing it watches changed";
    r.holder(counterProvider).set(7);
    // The failed build had watched the counter before throwing, so the publish of 7 makes this
    // read build a second time.
    EXPECT_EQ(r.read(flakyProvider), 7);
    EXPECT_EQ(g.flaky, 2);
    g_flakyFails = true;
    r.invalidate(flakyProvider);
    EXPECT_THROW(r.read(flakyProvider), std::runtime_error);
    EXPECT_EQ(g.flaky, 3) << "invalidate retries";
}

void overrideNeverBuilt(VirtualScheduler&)
{
    Registry r({overrideValue(doubledProvider, 42),
                overrideWith(flakyProvider, std::function<int(Ref&)>([](Ref&) { return 9; }))});
    EXPECT_EQ(r.read(doubledProvider), 42);
    EXPECT_EQ(r.read(flakyProvider), 9);
    // With the real build this would turn 42 into 6; the fixed value has no dependency on the
    // counter.
    r.holder(counterProvider).set(3);
    EXPECT_EQ(r.read(doubledProvider), 42);
    EXPECT_EQ(g.doubled, 0);
    EXPECT_EQ(g.flaky, 0);
}

// Overriding a state entry replaces its starting value, not its behaviour: 21 gives 42 at first,
// and after a publish of 4 the dependent gives 8.
void overrideStateValue(VirtualScheduler&)
{
    Registry r({overrideValue(counterProvider, 21)});
    EXPECT_EQ(r.read(doubledProvider), 42);
    r.holder(counterProvider).set(4); // an overridden holder still publishes
    EXPECT_EQ(r.read(doubledProvider), 8);
}

void familyPerArgument(VirtualScheduler&)
{
    Registry r;
    EXPECT_EQ(r.read(labelFamily(1)), QStringLiteral("title-1"));
    EXPECT_EQ(r.read(labelFamily(2)), QStringLiteral("title-2"));
    EXPECT_EQ(r.read(labelFamily(1)), QStringLiteral("title-1"));
    // Three reads but two distinct arguments, so two builds; the second read of 1 finds the
    // existing member.
    EXPECT_EQ(g.family, 2);
    EXPECT_TRUE(r.contains(labelFamily(2)));
    EXPECT_FALSE(r.contains(labelFamily(3)));
}

void autoDisposeAfterLastSubscriber(VirtualScheduler& clock)
{
    Registry r;
    {
        auto one = r.listen(autoProvider, [](const std::optional<int>&, int) {});
        auto two = r.listen(autoProvider, [](const std::optional<int>&, int) {});
        clock.runDue();
        // Drops one of the two subscriptions by hand; the other ends with the enclosing block. The
        // flush between them shows that the entry goes with the last subscriber, not the first.
        one.reset();
        clock.runDue();
        EXPECT_TRUE(r.contains(autoProvider)) << "one subscriber is left";
    }
    EXPECT_TRUE(r.contains(autoProvider)) << "disposed in the queued flush, not at once";
    clock.runDue();
    EXPECT_FALSE(r.contains(autoProvider));
    EXPECT_EQ(g.disposed, 1);
    // The counter still holds 1, so the fresh build gives 1 + 100.
    EXPECT_EQ(r.read(autoProvider), 101);
    EXPECT_EQ(g.autoEntry, 2) << "a later read builds it anew";
    clock.runDue();
    EXPECT_FALSE(r.contains(autoProvider)) << "a bare read does not keep it";
}

// The counterpart of the scenario above: this entry was declared without AutoDispose, so losing
// its only subscriber and running the flush leaves it in place.
void keepAliveStays(VirtualScheduler& clock)
{
    Registry r;
    {
        auto s = r.listen(doubledProvider, [](const std::optional<int>&, int) {});
    }
    clock.runDue();
    EXPECT_TRUE(r.contains(doubledProvider));
}

const ValueProvider<int> firstMade("testFirstMade", [](Ref& ref) {
    ref.onDispose([] { g.log.push_back("first"); });
    return 1;
});
const ValueProvider<int> secondMade("testSecondMade", [](Ref& ref) {
    ref.onDispose([] { g.log.push_back("second"); });
    return 2;
});

// Neither entry watches the other, so the order seen here comes from the order of creation alone.
void reverseOrderTeardown(VirtualScheduler&)
{
    {
        Registry r;
        r.read(firstMade);
        r.read(secondMade);
    }
    EXPECT_EQ(g.log, (std::vector<std::string>{"second", "first"}));
}

// A view's watch can hold an entry past its registry's end, and a late
// callback can publish through its holder then: the state is kept, and
// nobody is told (the registry is gone).
void holderOutlivesItsRegistry(VirtualScheduler&)
{
    // Shared ownership of the entry is what keeps the raw holder pointer below usable after the
    // registry is destroyed.
    std::shared_ptr<NodeBase> kept;
    Counter* holder = nullptr;
    {
        auto r = std::make_unique<Registry>();
        kept = r->nodeFor(counterProvider, QVariant());
        holder = &r->holder(counterProvider);
    }
    // An assertion that ends the scenario, because the publish below is meant to test an entry
    // that is already disposed.
    ASSERT_TRUE(kept->isDisposed());
    holder->set(5);
    EXPECT_EQ(holder->state(), 5);
}

// The name becomes part of a GoogleTest test name, so it must be unique in the table and made of
// letters, digits or underscores. A new scenario runs only once it has a row here.
const Scenario kScenarios[] = {
    {"LazyBuild", lazyBuild},
    {"RebuildOnWatchedChange", rebuildOnWatchedChange},
    {"SelectOnlyOnChange", selectOnlyOnChange},
    {"ListenersInOrderWithPrevNext", listenersInOrderWithPrevNext},
    {"StateListenersRunAtPublish", stateListenersRunAtPublish},
    {"DisposeBeforeRebuildOnSameHolder", disposeBeforeRebuildOnSameHolder},
    {"FailedEntryNotRetried", failedEntryNotRetried},
    {"OverrideNeverBuilt", overrideNeverBuilt},
    {"OverrideStateValue", overrideStateValue},
    {"FamilyPerArgument", familyPerArgument},
    {"AutoDisposeAfterLastSubscriber", autoDisposeAfterLastSubscriber},
    {"KeepAliveStays", keepAliveStays},
    {"ReverseOrderTeardown", reverseOrderTeardown},
    {"HolderOutlivesItsRegistry", holderOutlivesItsRegistry},
};

// Names the row in test output instead of dumping its bytes.
void PrintTo(const Scenario& s, std::ostream* os)
{
    *os << s.name;
}

// Joins the fixture to the table, so a row gets a cleared global and a clock of its own.
class RegistrySemantics : public RegistryTest, public ::testing::WithParamInterface<Scenario>
{
};

TEST_P(RegistrySemantics, Holds)
{
    GetParam().run(*clock);
}

// The last argument names cases after their row instead of their index, for example
// Table/RegistrySemantics.Holds/LazyBuild, which can be used in a test filter.
INSTANTIATE_TEST_SUITE_P(Table, RegistrySemantics, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- asynchronous entries ---------------------------------------------------

QCoro::Task<int> slowSquare(Ref ref)
{
    // Watched before the first suspension and kept in a local, so a change during the sleep can't
    // alter the number this run squares.
    const int c = ref.watch(counterProvider);
    co_await ombla::sleep(1000);
    // Thrown after the sleep, so a failure arrives as late as a value would and the loading state
    // before it can be observed.
    if (c < 0)
        throw std::runtime_error("negative");
    co_return c * c;
}
const AsyncProvider<int> squareProvider("testSquareProvider", slowSquare);

TEST_F(RegistryTest, AsyncEntryKeepsLastValueAcrossReloadAndFailure)
{
    Registry r;
    std::vector<std::string> states;
    auto sub = r.listen(squareProvider, [&](const auto&, const AsyncValue<int>& v) {
        // Loading is tested first, so a reload that still carries the old value prints as
        // "loading:1" rather than as data.
        states.push_back(std::string(v.isLoading() ? "loading" : v.hasError() ? "error" : "data") + ":" +
                         (v.hasValue() ? std::to_string(*v.value) : "-"));
    }, true);
    clock->advance(1000);
    r.holder(counterProvider).set(3);
    clock->advance(1000);
    r.holder(counterProvider).set(-1);
    clock->advance(1000);
    // The values are 1 * 1 and 3 * 3. The reload for -1 still shows 9 while it runs, and the error
    // that ends it keeps 9 too.
    EXPECT_EQ(states, (std::vector<std::string>{"loading:-", "data:1", "loading:1", "data:9", "loading:9",
                                                "error:9"}));
}

// The square of one counter plus another: the first watched anew, as a
// title page watches its account's catalog.
const StateProvider<Counter> secondCounterProvider("testSecondCounterProvider");
QCoro::Task<int> slowSquarePlus(Ref ref)
{
    // The two sources differ only in how they are watched: a change of this one discards the
    // previous result while reloading, a change of the next one keeps it.
    const int c = ref.watchAnew(counterProvider);
    const int d = ref.watch(secondCounterProvider);
    co_await ombla::sleep(1000);
    co_return c* c + d;
}
const AsyncProvider<int> squarePlusProvider("testSquarePlusProvider", slowSquarePlus);

TEST_F(RegistryTest, AChangeOfASourceWatchedAnewDropsTheLastValueOnlyForThatReload)
{
    Registry r;
    std::vector<std::string> states;
    auto sub = r.listen(
        squarePlusProvider,
        [&](const auto&, const AsyncValue<int>& v) {
            states.push_back(std::string(v.isLoading() ? "loading" : "data") + ":" +
                             (v.hasValue() ? std::to_string(*v.value) : "-"));
        },
        true);
    clock->advance(1000);
    r.holder(secondCounterProvider).set(2); // watched plainly: the value stays
    clock->advance(1000);
    r.holder(counterProvider).set(3); // watched anew: loads as if first
    clock->advance(1000);
    r.invalidate(squarePlusProvider); // asked again: the value stays
    clock->advance(1000);
    // The sums are 1 + 1, 1 + 2, 9 + 2 and 9 + 2 again. The third load starts without a value
    // because the counter changed; the last one, by invalidate, shows 11 since the drop applied to
    // the earlier reload alone.
    EXPECT_EQ(states, (std::vector<std::string>{"loading:-", "data:2", "loading:2", "data:3",
                                                "loading:-", "data:11", "loading:11", "data:11"}));
}

// On the clock: the first load starts at 0, the change and restart come at 500, the first sleep
// ends at 1000 and the second at 1500.
TEST_F(RegistryTest, SupersededAsyncBuildIsDropped)
{
    Registry r;
    auto pending = std::make_unique<test::Pending<int>>(r.future(squareProvider));
    clock->advance(500);
    r.holder(counterProvider).set(4); // restarts the load halfway
    // Without a listener the entry would wait for the next read to rebuild. Subscribing makes the
    // second load start now, at 500, so that the two sleeps overlap.
    auto sub = r.listen(squareProvider, [](const auto&, const auto&) {});
    clock->runDue();
    clock->advance(500); // first build's sleep ends: its result must not land
    EXPECT_TRUE(r.read(squareProvider).isLoading());
    clock->advance(500);
    EXPECT_EQ(*r.read(squareProvider).value, 16);
    // The future was requested during the first load, yet it completes with the second load's 4 *
    // 4.
    ASSERT_TRUE(pending->done);
    EXPECT_EQ(*pending->value, 16);
}

QCoro::Task<int> slowTriple(Ref, int n)
{
    co_await ombla::sleep(1000);
    co_return 3 * n;
}
const AsyncFamily<int, int> tripleFamily("testTripleFamily", slowTriple);

// The replacement negates where the original triples, so -4 and -7 show both that the original was
// bypassed (it would give 12 and 21) and that the argument reached the replacement.
TEST_F(RegistryTest, AnAsyncFamilyOverriddenAsAWholeBuildsEachMemberFromItsArgument)
{
    Registry r({overrideFamily(tripleFamily,
                               std::function<QCoro::Task<int>(Ref, int)>(
                                   [](Ref, int n) -> QCoro::Task<int> { co_return -n; }))});
    EXPECT_EQ(test::run(r.future(tripleFamily(4))), -4);
    EXPECT_EQ(test::run(r.future(tripleFamily(7))), -7);
}

// ---- misuse stops the program ------------------------------------------------

extern const ValueProvider<int> cycleB;
// The two entries name each other, hence the extern declaration. The lambdas run only on a read,
// so the order in which these globals are initialized does not matter to them.
const ValueProvider<int> cycleA("testCycleA", [](Ref& ref) { return ref.watch(cycleB); });
const ValueProvider<int> cycleB("testCycleB", [](Ref& ref) { return ref.watch(cycleA); });

const ValueProvider<int> publishesInBuild("testPublishesInBuild", [](Ref& ref) {
    // Builds the counter first, so that the set on the next line is a publish to an existing entry
    // made while this build is still running.
    ref.read(counterProvider);
    ref.holder(counterProvider).set(9);
    return 0;
});

TEST(RegistryDeathTest, CycleAndPublishInBuildAreFatal)
{
    // In this style GoogleTest runs the statement in a freshly started copy of the test program
    // instead of a bare fork. The text given to EXPECT_DEATH is a pattern matched against what the
    // dying process writes to stderr.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Registry r;
            r.read(cycleA);
        },
        "dependency cycle");
    EXPECT_DEATH(
        {
            Registry r;
            r.read(publishesInBuild);
        },
        "published from inside a build");
}

} // namespace
