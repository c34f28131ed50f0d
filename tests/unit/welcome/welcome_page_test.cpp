// The welcome page after an invite join: its sentences and who it shows.
#include "core/scheduler.h"
#include "growth/growth_state.h"
#include "services/people_entries.h"
#include "state/paths_entries.h"
#include "ui/welcome/welcome_page.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ombla;

namespace {

// Checks the welcome texts and the choice of people as plain functions, then the page that
// combines them. The page reads two sources from a registry: the growth state, filled by an invite
// join before the page is created, and the connections, answered by a coroutine each test picks.
// Results reach the page only once the virtual scheduler and the registry have been run, so tests
// settle after each change. Names are built from ids, so id 2 appears as "P2".
models::Connection person(qint64 id, const char* source)
{
    models::Connection c;
    c.user.id = id;
    c.user.displayName = QStringLiteral("P%1").arg(id);
    c.source = QString::fromUtf8(source);
    return c;
}

// Keeps the list order, since the order of the chosen people is what the test compares.
QList<qint64> ids(const QList<models::Connection>& list)
{
    QList<qint64> out;
    for (const auto& c : list)
        out << c.user.id;
    return out;
}

} // namespace

// A null text and a missing value must read the same, so a join without a name never leaves a gap
// in a sentence.
TEST(WelcomePage, Sentences)
{
    EXPECT_EQ(welcome::title(QStringLiteral("Casa")), QStringLiteral("Welcome to Casa"));
    EXPECT_EQ(welcome::title(QString()), QStringLiteral("You're in"));
    EXPECT_EQ(welcome::title(std::nullopt), QStringLiteral("You're in"));

    const QString generic = QStringLiteral("Here are your people. You're connected with whoever "
                                           "invited you, so you can watch together right away.");
    EXPECT_EQ(welcome::line(QStringLiteral("Bea")),
              QStringLiteral("You and Bea are connected, so you can watch together right away."));
    EXPECT_EQ(welcome::line(QString()), generic);
    EXPECT_EQ(welcome::line(std::nullopt), generic);
}

// Invites move to the front, both groups keep their order, and only then is the list cut to six.
// In the first row 10 leads, 1 to 5 follow and 6 to 9 drop out; cutting first would lose the
// inviter. Other sources such as "admin" rank with requests.
TEST(WelcomePage, PeopleInviteFirstAtMostSix)
{
    const struct
    {
        const char* name;
        QList<models::Connection> connections;
        QList<qint64> expected;
    } cases[] = {
        {"ten, the invite's last",
         {person(1, "request"), person(2, "request"), person(3, "request"), person(4, "request"),
          person(5, "request"), person(6, "request"), person(7, "request"), person(8, "request"),
          person(9, "request"), person(10, "invite")},
         {10, 1, 2, 3, 4, 5}},
        {"two invites keep their order",
         {person(1, "request"), person(2, "invite"), person(3, "admin"), person(4, "invite")},
         {2, 4, 1, 3}},
        {"none", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(welcome::people(c.connections)), c.expected) << c.name;

    EXPECT_EQ(welcome::caption(person(1, "invite")), QStringLiteral("Invited you · connected"));
    EXPECT_EQ(welcome::caption(person(1, "request")), QStringLiteral("Connected"));
}

namespace {

// The page's view of the entries, with the connections answered by hand.
struct Page
{
    ScopedVirtualScheduler clock;
    // Backs the app paths, so code using them stays out of the user's real folders. Declared
    // before the registry, it is removed only after the registry is gone.
    QTemporaryDir dir;
    std::unique_ptr<reg::Registry> registry;
    std::unique_ptr<WelcomePage> page;

    // The registry has to be current and the join recorded before the page is created, so the page
    // starts with the inviter Bea and the server Casa.
    explicit Page(std::function<QCoro::Task<QList<models::Connection>>(reg::Ref)> connections)
    {
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
            reg::overrideWith(connectionsProvider, std::move(connections)),
        });
        reg::Registry::setCurrent(registry.get());
        registry->holder(growthProvider)
            .joinedWithInvite(QStringLiteral("Bea"), QStringLiteral("Casa"));
        page = std::make_unique<WelcomePage>();
        settle();
    }
    ~Page()
    {
        // The page is destroyed while its registry is still current; the global pointer is cleared
        // before the registry goes.
        page.reset();
        reg::Registry::setCurrent(nullptr);
    }
    // Call this after changing state or advancing the clock. The second run handles work that the
    // flush made due.
    void settle()
    {
        clock->runDue();
        registry->flush();
        clock->runDue();
    }
    // Reads the names from the page's own list, so the order and limit are checked as shown.
    QStringList names() const
    {
        QStringList out;
        for (const QVariant& p : page->people())
            out << p.toMap().value(QStringLiteral("name")).toString();
        return out;
    }
};

// The invite comes second on purpose: the page has to reorder the answer to show P2 before P1.
QCoro::Task<QList<models::Connection>> twoPeople(reg::Ref)
{
    co_return QList<models::Connection>{person(1, "request"), person(2, "invite")};
}
QCoro::Task<QList<models::Connection>> nobody(reg::Ref)
{
    co_return QList<models::Connection>{};
}
QCoro::Task<QList<models::Connection>> failing(reg::Ref)
{
    throw std::runtime_error("no answer");
    // Never reached, but its co_return makes this function a coroutine. Without it the exception
    // would leave the call itself instead of arriving through the awaited task.
    co_return QList<models::Connection>{};
}
QCoro::Task<QList<models::Connection>> slow(reg::Ref)
{
    // Waits on the virtual clock, so the answer stays pending until a test advances it by the same
    // amount and no real time passes.
    auto wait = ombla::sleep(10000);
    co_await std::move(wait);
    co_return QList<models::Connection>{person(3, "invite")};
}

} // namespace

TEST(WelcomePage, ShowsTheStoreAndThePeople)
{
    Page p(twoPeople);
    EXPECT_EQ(p.page->title(), QStringLiteral("Welcome to Casa"));
    EXPECT_EQ(p.page->line(),
              QStringLiteral("You and Bea are connected, so you can watch together right away."));
    EXPECT_FALSE(p.page->loading());
    EXPECT_EQ(p.names(), (QStringList{"P2", "P1"}));
    EXPECT_EQ(p.page->people()[0].toMap().value(QStringLiteral("caption")).toString(),
              QStringLiteral("Invited you · connected"));

    // Leaving clears the welcome, so the router never comes back here.
    p.page->done();
    // The registry already holds the new state before settling. Only the two welcome values are
    // cleared; the fact that the user arrived by invite stays.
    const GrowthState growth = p.registry->read(growthProvider);
    EXPECT_FALSE(growth.welcomeFrom.has_value());
    EXPECT_FALSE(growth.welcomeServer.has_value());
    EXPECT_TRUE(growth.arrivedViaInvite);
    // The page follows the registry only after this, and then falls back to the title without a
    // server name.
    p.settle();
    EXPECT_EQ(p.page->title(), QStringLiteral("You're in"));
}

// Settling in the constructor does not move the clock, so the slow answer is still pending at the
// first checks.
TEST(WelcomePage, SpinnerOnlyWhileNothingIsKnown)
{
    Page loading(slow);
    EXPECT_TRUE(loading.page->loading());
    EXPECT_TRUE(loading.page->people().isEmpty());
    loading.clock->advance(10'000);
    loading.settle();
    EXPECT_FALSE(loading.page->loading());
    EXPECT_EQ(loading.names(), QStringList{"P3"});

    // An empty answer and a failed load both end the spinner with no people.
    for (auto source : {nobody, failing}) {
        // The constructor has already settled, so both answers have arrived by the time of the
        // checks.
        Page p(source);
        EXPECT_FALSE(p.page->loading());
        EXPECT_TRUE(p.page->people().isEmpty());
    }
}
