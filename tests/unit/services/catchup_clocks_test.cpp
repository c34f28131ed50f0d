// The entries behind home's clocks and together rows: who is pinned and
// who can be, the catch-up items shown (and hidden for a week across a
// restart), the titles ready for everyone and the hide button's words.

#include "account/auth_controller.h"
#include "core/scheduler.h"
#include "services/catchup_entries.h"
#include "services/clock_people.h"
#include "services/home_clocks.h"
#include "services/people_list.h"
#include "state/paths_entries.h"
#include "support/qt_text.h"
#include "ui/clocks/catchup_rules.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ombla;

namespace catchup_clocks_test {

using ombla::test::s;

models::Person someone(qint64 id, bool shares = true, QList<qint64> downloads = {})
{
    models::Person p;
    p.user.id = id;
    p.user.username = QStringLiteral("u") + QString::number(id);
    p.placeShared = shares;
    p.timezone = shares ? QStringLiteral("Europe/Oslo") : QString();
    p.downloads.titleIds = std::move(downloads);
    return p;
}

QList<qint64> ids(const QList<models::Person>& people)
{
    QList<qint64> out;
    for (const auto& p : people)
        out.push_back(p.user.id);
    return out;
}

TEST(ClockPeople, PinnedPeopleWhoShareInPinOrderAndTheCandidates)
{
    // Person 3 is the one who does not share, so the same list serves the pin that is skipped and
    // the candidate that is left out.
    const QList<models::Person> people = {someone(2), someone(3, false), someone(4), someone(5)};
    struct Case
    {
        const char* name;
        QList<qint64> pinned;
        QList<qint64> want;
    };
    const Case cases[] = {
        {"pin order", {5, 2}, {5, 2}},
        {"one who stopped sharing is skipped", {3, 4}, {4}},
        {"one outside the scope is skipped", {9, 2}, {2}},
        {"nothing pinned", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(pinnedClockPeople(c.pinned, people)), c.want) << c.name;
    // Candidates take no pins at all: whoever shares is offered, in list order, so 3 drops out and
    // 2, 4, 5 remain.
    EXPECT_EQ(ids(clockCandidates(people)), (QList<qint64>{2, 4, 5}));
}

// The people list counts its builds; the pinned list is whatever the test sets.
class CountingPeople : public PeopleNotifier
{
public:
    // Static because the registry's factory makes the instance and the test never holds one to set
    // up. The values outlive a test, so each test sets what it relies on.
    static inline int builds = 0;
    static inline QList<models::Person> people;
    reg::AsyncValue<QList<models::Person>> build(reg::Ref&) override
    {
        ++builds;
        // Answers with data at once, so a dependent provider can be read without waiting for a
        // load.
        return reg::AsyncValue<QList<models::Person>>::data(people);
    }
};
class FixedClocks : public HomeClocksNotifier
{
public:
    static inline QList<qint64> pinned;
    QList<qint64> build(reg::Ref&) override { return pinned; }
    // Changes the state of the live notifier. Setting the static field instead would do nothing
    // here, since build has already read it.
    void pin(QList<qint64> next) { setState(std::move(next)); }
};

TEST(ClockPeople, ReadsNoPeopleListWhileNothingIsPinnedAndKeepsThePins)
{
    QTemporaryDir dir;
    // The count is shared by every test that builds this notifier, so it starts again from zero
    // here.
    CountingPeople::builds = 0;
    CountingPeople::people = {someone(2), someone(3)};
    FixedClocks::pinned = {};
    reg::Registry registry({
        reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
        reg::overrideWith(peopleProvider, std::function<std::unique_ptr<PeopleNotifier>()>(
                                              [] { return std::make_unique<CountingPeople>(); })),
        reg::overrideWith(homeClocksProvider, std::function<std::unique_ptr<HomeClocksNotifier>()>(
                                                  [] { return std::make_unique<FixedClocks>(); })),
    });
    // With no pins the answer is known to be empty, and the zero builds below show that the people
    // provider was not even constructed for it.
    EXPECT_TRUE(registry.read(clockPeopleProvider).isEmpty());
    EXPECT_EQ(CountingPeople::builds, 0);
    // The downcast holds only because the override above makes the holder a FixedClocks.
    static_cast<FixedClocks&>(registry.holder(homeClocksProvider)).pin({3, 2});
    // The pin alone makes the provider compute again. The list holds 2 before 3, so getting 3, 2
    // proves that the pins give the order.
    EXPECT_EQ(ids(registry.read(clockPeopleProvider)), (QList<qint64>{3, 2}));
    EXPECT_EQ(CountingPeople::builds, 1);
}

// Makes an item shared by persons 1 and 2, where behind is the id of whoever has to catch up, or
// none.
models::CatchupItem item(qint64 titleId, qint64 gap, std::optional<qint64> behind = std::nullopt)
{
    models::CatchupItem c;
    c.title.id = titleId;
    c.gap = gap;
    c.behind = behind;
    for (qint64 id : {1, 2}) {
        models::CatchupPerson p;
        p.user.id = id;
        // Person 1 has only a username, while person 2 has both names, differing in their capital,
        // so a label shows which of the two it used.
        p.user.username = id == 1 ? QStringLiteral("olive") : QStringLiteral("ada");
        p.user.displayName = id == 2 ? QStringLiteral("Ada") : QString();
        c.people.push_back(p);
    }
    return c;
}

QList<qint64> titles(const QList<models::CatchupItem>& items)
{
    QList<qint64> out;
    for (const auto& c : items)
        out.push_back(c.title.id);
    return out;
}

TEST(Catchup, HiddenForExactlyAWeekAcrossARestartForThatTitleOnly)
{
    QTemporaryDir dir;
    const QList<models::CatchupItem> items = {item(5, 2), item(6, 1), item(7, 0)};
    // Declared before the registries so that it outlives them; the week is measured on this clock
    // and no real time has to pass.
    ScopedVirtualScheduler clock;
    // Each call gives a fresh registry with nothing in memory from the last one, over the same
    // directory and the same items.
    const auto registry = [&]() {
        return std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
            reg::overrideValue(catchupProvider,
                               reg::AsyncValue<QList<models::CatchupItem>>::data(items)),
        });
    };
    auto r = registry();
    EXPECT_EQ(titles(r->read(visibleCatchupProvider)), (QList<qint64>{5, 6}))
        << "a gap of 0 never shows";
    r->holder(funPrefsProvider).hideForAWeek(catchupHideKey(5));
    r->flush();
    EXPECT_EQ(titles(r->read(visibleCatchupProvider)), (QList<qint64>{6}));

    // A restart a moment before the week is out, then at its end.
    const qint64 hiddenAt = clock->wallMs();
    // The old registry is gone before the next one is made, so the new one can know of the hide
    // only from the directory.
    r.reset();
    clock->setWallMs(hiddenAt + FunPrefsNotifier::kAWeekMs - 1);
    r = registry();
    EXPECT_EQ(titles(r->read(visibleCatchupProvider)), (QList<qint64>{6}));
    r.reset();
    // The end is exclusive: at kAWeekMs - 1 title 5 was still hidden, and at exactly kAWeekMs it
    // is back.
    clock->setWallMs(hiddenAt + FunPrefsNotifier::kAWeekMs);
    r = registry();
    EXPECT_EQ(titles(r->read(visibleCatchupProvider)), (QList<qint64>{5, 6}));

    // A list that failed to load counts as empty.
    auto failed = std::make_unique<reg::Registry>(std::vector<reg::Override>{
        reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
        reg::overrideValue(catchupProvider, reg::AsyncValue<QList<models::CatchupItem>>::failure(
                                                std::make_exception_ptr(std::runtime_error("x")))),
    });
    EXPECT_TRUE(failed->read(visibleCatchupProvider).isEmpty());
}

TEST(Catchup, HideLabelsReadyForEveryoneAndCardsPerRow)
{
    // The viewer is user 1 in all these rows. Id 9 is neither of the item's people, so it gets the
    // same words as having nobody behind.
    const std::pair<std::optional<qint64>, const char*> labels[] = {
        {std::nullopt, "Hide for a week"},
        {9, "Hide for a week"},
        {1, "I'll catch up"},
        {2, "Let Ada catch up"},
    };
    for (const auto& [behind, want] : labels)
        EXPECT_EQ(s(catchupHideLabel(item(5, 1, behind), 1)), want);
    models::CatchupItem nameless = item(5, 1, 1);
    EXPECT_EQ(s(catchupHideLabel(nameless, 2)), "Let olive catch up")
        << "the username without a name";

    // Results keep the order of this list, not that of the downloads: {9, 4} comes back as {4, 9}.
    // With two people, {9, 4, 7} and {7, 4} leave only 4 and 7. An empty people list has its own
    // row because a plain intersection over nobody would return all three titles.
    const QList<qint64> mine = {4, 7, 9};
    struct Ready
    {
        const char* name;
        QList<models::Person> people;
        QList<qint64> want;
    };
    const Ready ready[] = {
        {"no people, no row", {}, {}},
        {"one person", {someone(2, true, {9, 4})}, {4, 9}},
        {"everyone's downloads count",
         {someone(2, true, {9, 4, 7}), someone(3, true, {7, 4})},
         {4, 7}},
        {"one without any", {someone(2, true, {9}), someone(3, true, {})}, {}},
    };
    for (const Ready& c : ready)
        EXPECT_EQ(readyForBoth(mine, c.people), c.want) << c.name;

    // The widths sit on both sides of a step, which belongs to the wider layout: 599 gives one
    // card and 600 gives three, with no two-card layout between.
    const std::pair<double, int> perRow[] = {{599, 1},  {600, 3},  {1349, 3}, {1350, 4},
                                             {1700, 5}, {2199, 5}, {2200, 6}};
    for (const auto& [width, want] : perRow)
        EXPECT_EQ(catchupCardsPerRow(width), want) << width;
}

} // namespace catchup_clocks_test

namespace catchup_clocks_test {

// Signs in user 1, the same id as the first person of item(), so an item with behind set to 1 is
// about the viewer.
class SignedInAsOne : public AuthController
{
public:
    AuthState build(reg::Ref&) override
    {
        AuthState s;
        s.token = QStringLiteral("t");
        s.user = models::User::fromJson(Json{{"id", 1}, {"username", "olive"}});
        return s;
    }
};

TEST(Catchup, TogetherStartsWhenSomeoneElseIsOnlineElseItPlansADate)
{
    struct Case
    {
        const char* name;
        QList<std::pair<qint64, bool>> online;
        bool want;
    };
    const Case cases[] = {
        {"everyone else offline", {{2, false}, {3, false}}, false},
        {"only the user online", {{1, true}, {2, false}}, false},
        {"someone else online", {{2, false}, {3, true}}, true},
        {"nobody at all", {}, false},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        // The list is static and the loop below appends, so people from the previous case would
        // otherwise remain.
        CountingPeople::people.clear();
        for (const auto& [id, on] : c.online) {
            models::Person p = someone(id);
            p.online = on;
            CountingPeople::people.push_back(p);
        }
        reg::Registry registry({
            reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
            reg::overrideWith(peopleProvider, std::function<std::unique_ptr<PeopleNotifier>()>([] {
                                  return std::make_unique<CountingPeople>();
                              })),
            reg::overrideWith(authProvider, std::function<std::unique_ptr<AuthController>()>(
                                                [] { return std::make_unique<SignedInAsOne>(); })),
        });
        reg::Registry* previous = reg::Registry::current();
        // CatchupRules is given no registry, so the current one is set before it is constructed.
        // Until it is put back, use only EXPECT: a failing ASSERT would return early and leave the
        // current pointer on a destroyed registry.
        reg::Registry::setCurrent(&registry);
        CatchupRules rules;
        // Needs both overrides: the signed-in id is what keeps user 1, online alone, from counting
        // as someone else.
        EXPECT_EQ(rules.someoneElseOnline(), c.want) << c.name;
        // The card's words for the signed-in user.
        models::CatchupItem withNext = item(5, 2, 1);
        models::EpisodeLite next;
        next.id = 502;
        next.episodeNumber = 2;
        // The episode number of togetherNext supplies the E2 in the label.
        withNext.togetherNext = next;
        const QVariantMap look = rules.card(QVariant::fromValue(withNext));
        EXPECT_EQ(s(look.value(QStringLiteral("togetherLabel")).toString()), "Watch E2 together");
        EXPECT_EQ(s(look.value(QStringLiteral("hideLabel")).toString()), "I'll catch up");
        // Without a next episode the key is absent altogether, not present with an empty label.
        EXPECT_FALSE(
            rules.card(QVariant::fromValue(item(5, 2))).contains(QStringLiteral("togetherLabel")));
        // The registry ends with this loop pass, so the pointer must not stay on it.
        reg::Registry::setCurrent(previous);
    }
}

} // namespace catchup_clocks_test
