// Circles against the test server: every operation under every outcome,
// the debounced refetch on live events, and the choice kept per account
// in circle.json.

#include "core/json_file.h"
#include "integration/social/social_kit.h"
#include "services/circles.h"
#include "services/server_caps.h"

#include <QDir>
#include <QFile>

namespace ombla::test {
namespace {

using models::Circle;

// Runs the circles notifier against the test server and checks the sentence it answers with, the
// requests it sent and the list it leaves behind. circleOps and the shared faults form a grid,
// with circleSentence giving the expected answer for each pair. An operation that works refetches
// the list before it answers, so the tests can read the new list straight away; one that fails
// leaves the list alone. The tests of the saved choice use bare registries over a temporary folder
// instead, building a new one to stand for a restart.
const QString kCirclesPath = QStringLiteral("/api/circles");

// One operation and the request it should cause. Method and path serve twice, to aim the fault and
// to find the request afterwards, so they must match what run sends. The wording completes
// "Couldn't ... Please try again."
struct CircleOp
{
    const char* name;
    const char* method;
    QString path;
    // Answers with a sentence for the user, or with nothing when the operation worked.
    std::function<QCoro::Task<std::optional<QString>>(CirclesNotifier&, const Circle&)> run;
    const char* wording;
};

// The paths name circle 12 because the grid test passes that circle to each run; change both
// together.
std::vector<CircleOp> circleOps()
{
    const QString c12 = QStringLiteral("/api/circles/12");
    return {
        {"create", "POST", kCirclesPath,
         [](CirclesNotifier& n, const Circle&) {
             // The colour comes first and the emoji second, both optional; the test of the sent
             // fields shows which is which.
             return n.create(std::nullopt, std::nullopt, {2}, QStringLiteral(" Book club "));
         },
         "make the circle"},
        {"rename", "PATCH", c12,
         [](CirclesNotifier& n, const Circle& c) {
             return n.rename(c, QStringLiteral("#112233"), std::nullopt, QStringLiteral("Sofa"));
         },
         "save the circle"},
        {"delete", "DELETE", c12, [](CirclesNotifier& n, const Circle& c) { return n.remove(c); },
         "delete the circle"},
        {"leave", "POST", c12 + "/leave",
         [](CirclesNotifier& n, const Circle& c) { return n.leave(c); }, "leave the circle"},
        {"addMembers", "POST", c12 + "/members",
         [](CirclesNotifier& n, const Circle& c) { return n.addMembers(c, {2}); }, "add them"},
        {"removeMember", "DELETE", c12 + "/members/3",
         [](CirclesNotifier& n, const Circle& c) { return n.removeMember(c, 3); }, "remove them"},
        {"accept", "POST", c12 + "/accept",
         [](CirclesNotifier& n, const Circle& c) { return n.accept(c); }, "join the circle"},
        {"decline", "POST", c12 + "/decline",
         [](CirclesNotifier& n, const Circle& c) { return n.decline(c); }, "answer"},
    };
}

// The expected answer is chosen by the fault's name, so the names must match those in socialFaults
// exactly. A name not listed here falls through to the general sentence: for rename, "Couldn't
// save the circle. Please try again."
std::optional<QString> circleSentence(const SocialFault& f, const char* wording)
{
    const QString name = QString::fromLatin1(f.name);
    if (name == u"success")
        return std::nullopt;
    if (name == u"dropped")
        return kSocialOffline;
    // The same for all operations, whatever their wording.
    if (name == u"403")
        return QStringLiteral("Only a manager can change this circle.");
    if (name == u"400 with message")
        return QStringLiteral("Not like that.");
    if (name == u"400 without message")
        return ApiException::kServerMessage;
    return QStringLiteral("Couldn't ") + QString::fromLatin1(wording) +
           QStringLiteral(". Please try again.");
}

// A registry of the choice alone: a folder, an account, a fixed sign-in.
std::vector<reg::Override> offline(const AppPaths& paths,
                                   const std::optional<QString>& account = std::nullopt)
{
    return {reg::overrideValue(appPathsProvider, paths),
            reg::overrideValue(activeAccountKeyProvider, account),
            reg::overrideWith(authProvider, std::function<std::unique_ptr<AuthController>()>([]() {
                                  // Built by a factory, so that each registry makes and owns its
                                  // own controller.
                                  return std::make_unique<SocialAuth>(
                                      socialSignIn("tok-olive", 1, "olive"));
                              }))};
}

struct CirclesWorld : SocialWorld
{
    using SocialWorld::SocialWorld;
    CirclesNotifier& circles() { return registry.holder(circlesProvider); }
    // False when no value appears before the wait ends. Assert it before using circle(), which
    // can't tell a list still loading from a circle that isn't there.
    bool loaded()
    {
        return until([&]() { return registry.read(circlesProvider).hasValue(); });
    }
    // Returns a copy, which stays usable after a refetch replaces the list. Invitations are not
    // found here.
    std::optional<Circle> circle(qint64 id)
    {
        const auto v = registry.read(circlesProvider).value;
        for (const Circle& c : v.value_or(QList<Circle>{}))
            if (c.id == id)
                return c;
        return std::nullopt;
    }
};

TEST(CirclesServer, EveryOperationUnderEveryOutcome)
{
    CirclesWorld w;
    for (const CircleOp& op : circleOps()) {
        for (const SocialFault& f : socialFaults()) {
            // accept and decline answer only an invitation: the real answer
            // of a circle the user is in is a 409.
            const bool invitation =
                std::string(op.name) == "accept" || std::string(op.name) == "decline";
            if (invitation && f.rule.is_null())
                continue;
            // One world serves the whole grid, so each round undoes the last one in this order:
            // the server gets its circles back, the choice that create made is dropped, and the
            // refresh brings the list in line. Without it circle 12 would still be missing after a
            // delete, and reading it below would fail.
            w.server.reset();
            w.registry.holder(selectedCircleProvider).select(std::nullopt);
            w.settleVoid(w.circles().refresh());
            ASSERT_TRUE(w.loaded());
            const auto before = w.registry.read(circlesProvider).value;
            const Circle couch = *w.circle(12);
            if (!f.rule.is_null())
                w.server.next(faultRule(f, op.method, op.path));
            // Counted after the refresh above, so that its own fetch isn't taken for the
            // operation's refetch.
            const std::size_t gets = w.sentAs("GET", kCirclesPath).size();
            const auto got = w.settle(op.run(w.circles(), couch));
            EXPECT_EQ(got, circleSentence(f, op.wording)) << op.name << " / " << f.name;
            // Shows that a request really went out; a sentence alone could also come from a check
            // made before sending.
            ASSERT_FALSE(w.sentAs(op.method, op.path).empty()) << op.name;
            if (got) {
                EXPECT_EQ(w.sentAs("GET", kCirclesPath).size(), gets) << op.name << ": no refetch";
                EXPECT_EQ(w.registry.read(circlesProvider).value, before);
            } else {
                // The refetch happened before the operation answered.
                EXPECT_GT(w.sentAs("GET", kCirclesPath).size(), gets) << op.name;
            }
        }
    }
}

TEST(CirclesServer, ChecksThatNeedNoRequest)
{
    CirclesWorld w;
    ASSERT_TRUE(w.loaded());
    const Circle couch = *w.circle(12);
    // Loading the list has already sent requests. Emptying the server's record here leaves only
    // what the calls below send.
    w.server.control("DELETE", QStringLiteral("requests"));
    EXPECT_EQ(w.settle(w.circles().rename(couch, std::nullopt, std::nullopt, QStringLiteral("  "))),
              QStringLiteral("Give it a name."));
    EXPECT_EQ(w.settle(w.circles().create(std::nullopt, std::nullopt, {}, QString())),
              QStringLiteral("Give it a name."));
    // Adding nobody counts as done, not as a mistake, and needs no request.
    EXPECT_EQ(w.settle(w.circles().addMembers(couch, {})), std::nullopt);
    EXPECT_TRUE(w.server.requests(QStringLiteral("/api/*")).empty());
}

TEST(CirclesServer, CreatingAndRenamingSendTheTrimmedFieldsAndSelectTheNewCircle)
{
    CirclesWorld w;
    ASSERT_TRUE(w.loaded());
    EXPECT_EQ(w.settle(w.circles().create(std::nullopt, QStringLiteral("📚"), {2},
                                          QStringLiteral(" Book club "))),
              std::nullopt);
    const Json body = w.sentAs("POST", kCirclesPath).back()["json"];
    // A colour that wasn't given is sent as null, not left out, and the spaces around the name are
    // gone.
    EXPECT_EQ(
        body,
        (Json{{"name", "Book club"}, {"emoji", "📚"}, {"color", nullptr}, {"member_ids", {2}}}));
    // The id is assigned by the server, so the test reads it from the choice instead of expecting
    // a fixed number.
    const auto chosen = w.registry.read(selectedCircleProvider);
    ASSERT_TRUE(chosen);
    EXPECT_TRUE(w.circle(*chosen)) << "the list already holds it";
    // The scope drops an id the loaded list doesn't hold, so this equality also depends on the
    // refetch having come first.
    EXPECT_EQ(w.registry.read(circleScopeProvider), chosen);

    EXPECT_EQ(w.settle(w.circles().rename(*w.circle(12), std::nullopt, std::nullopt,
                                          QStringLiteral(" Sofa "))),
              std::nullopt);
    EXPECT_EQ(w.sentAs("PATCH", QStringLiteral("/api/circles/12")).back()["json"],
              (Json{{"name", "Sofa"}, {"emoji", nullptr}, {"color", nullptr}}));
    EXPECT_EQ(w.circle(12)->name, QStringLiteral("Sofa"));
}

TEST(CirclesServer, AnInvitationIsListedApartAndABurstOfEventsRefetchesOnce)
{
    CirclesWorld w(true);
    w.signIn("tok-ada", 2, "ada");
    ASSERT_TRUE(w.liveUp());
    ASSERT_TRUE(w.loaded());
    EXPECT_TRUE(w.registry.read(circleInvitesProvider).isEmpty());
    int circleEvents = 0;
    auto counting = w.channel->events().listen([&](const LiveEvent& e) {
        if (e.type == u"circle")
            ++circleEvents;
    });
    // Olive invites Ada: the server tells Ada with a circle event.
    w.kit.token = QStringLiteral("tok-olive");
    // The token is Olive's for this one request and Ada's again right after it, so that the
    // refetch the event causes asks for Ada's list.
    run(w.api->addCircleMembers(12, {2}));
    w.kit.token = QStringLiteral("tok-ada");
    // The event must have arrived before the clock moves. Time advanced earlier would not count
    // towards the delay that the event starts.
    ASSERT_TRUE(w.until([&]() { return circleEvents == 1; })) << "the invitation's own event";
    w.clock->advance(300);
    ASSERT_TRUE(w.until([&]() { return !w.registry.read(circleInvitesProvider).isEmpty(); }));
    for (int i = 0; i < 3; ++i)
        w.server.control("POST", QStringLiteral("live"),
                         {{"username", "ada"}, {"event", "circle"}, {"data", Json::object()}});
    // One event from the invitation and three from the loop. All four must be in before the clock
    // moves, or a late one would start a delay of its own.
    ASSERT_TRUE(w.until([&]() { return circleEvents == 4; }));
    auto gets = [&]() { return w.sentAs("GET", kCirclesPath).size(); };
    const std::size_t before = gets();
    // The delay is 300 ms on the test's clock: at 299 nothing may be sent, and the one further
    // millisecond sets off the single fetch.
    w.clock->advance(299);
    EXPECT_EQ(gets(), before);
    w.clock->advance(1);
    EXPECT_TRUE(w.until([&]() { return gets() == before + 1; }));
    // That something doesn't happen can only be shown by waiting a while, so this wait is meant to
    // run out.
    EXPECT_FALSE(w.until([&]() { return gets() > before + 1; }, 300));
    EXPECT_EQ(w.registry.read(circleInvitesProvider).size(), 1);
    EXPECT_FALSE(w.circle(12)) << "an invitation is not one of the circles";

    const Circle invitation = w.registry.read(circleInvitesProvider).front();
    EXPECT_EQ(w.settle(w.circles().accept(invitation)), std::nullopt);
    EXPECT_TRUE(w.circle(12)) << "joined, and the list already fetched again";
    EXPECT_TRUE(w.registry.read(circleInvitesProvider).isEmpty());
}

TEST(CirclesServer, TheChoiceIsKeptPerAccountAcrossARestart)
{
    QTemporaryDir root;
    const AppPaths paths(root.path());
    // The registry is gone when the lambda returns, so whatever chosen() finds later has come from
    // disk, as after a restart.
    auto choose = [&](const std::optional<QString>& account, qint64 circle) {
        reg::Registry r(offline(paths, account));
        r.holder(selectedCircleProvider).select(circle);
    };
    auto chosen = [&](const std::optional<QString>& account) {
        reg::Registry r(offline(paths, account));
        return r.read(selectedCircleProvider);
    };
    choose(std::nullopt, 12);
    choose(QStringLiteral("u3"), 40);
    EXPECT_EQ(chosen(std::nullopt), 12);
    EXPECT_EQ(chosen(QStringLiteral("u3")), 40);

    // The choice made without an account key is read from circle.json in the root folder, so
    // damaging that file reaches it.
    QFile broken(joinPath(paths.root(), QStringLiteral("circle.json")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{not json");
    broken.close();
    EXPECT_EQ(chosen(std::nullopt), std::nullopt) << "an unreadable file reads empty";
}

TEST(CirclesServer, PickingPeopleAndChoosingACircleClearEachOther)
{
    QTemporaryDir root;
    reg::Registry r(offline(AppPaths(root.path())));
    const QString file = joinPath(root.path(), QStringLiteral("circle.json"));
    auto& circle = r.holder(selectedCircleProvider);
    auto& with = r.holder(selectedWithProvider);
    circle.select(12);
    // The ids are sorted and repeats dropped, so {7, 3, 7} is kept and saved as {3, 7}. Picking
    // people also clears circle 12.
    with.select({7, 3, 7});
    EXPECT_EQ(r.read(selectedWithProvider), (QList<qint64>{3, 7}));
    EXPECT_EQ(r.read(selectedCircleProvider), std::nullopt);
    EXPECT_EQ(*JsonFile::readSync(file), (Json{{"selected", nullptr}, {"with", {3, 7}}}));

    // No circle is chosen at this point, so the value doesn't change. Returning early for an
    // unchanged value would leave the picked people in place.
    circle.select(std::nullopt);
    EXPECT_TRUE(r.read(selectedWithProvider).isEmpty())
        << "choosing the circle already chosen still clears the picked people";
    // With nobody picked the "with" key is left out, while "selected" stays and is null.
    EXPECT_EQ(*JsonFile::readSync(file), (Json{{"selected", nullptr}}));

    // "12" and "5" are text and are skipped; 2.0 is a number and is read as 2. A new registry is
    // needed to see this, since the first one already holds its state in memory.
    JsonFile::writeSync(file, Json{{"selected", "12"}, {"with", {4, "5", 2.0}}});
    reg::Registry again(offline(AppPaths(root.path())));
    EXPECT_EQ(again.read(selectedCircleProvider), std::nullopt) << "only numbers count as ids";
    EXPECT_EQ(again.read(selectedWithProvider), (QList<qint64>{4, 2})) << "file order kept";
}

TEST(CirclesServer, TheScopeAndTheNamedCircleFollowTheLoadedList)
{
    CirclesWorld w;
    auto& chosen = w.registry.holder(selectedCircleProvider);
    chosen.select(77);
    // The list can't confirm or deny the choice yet, so the chosen id is used as it is. Once the
    // list is there and lacks 77, the scope becomes empty.
    EXPECT_EQ(w.registry.read(circleScopeProvider), 77) << "while the list loads";
    ASSERT_TRUE(w.loaded());
    EXPECT_EQ(w.registry.read(circleScopeProvider), std::nullopt) << "a circle that is gone";
    // When the chosen circle is gone, the current circle falls back to the default one, so there
    // is still a circle to name.
    ASSERT_TRUE(w.registry.read(currentCircleProvider));
    EXPECT_TRUE(w.registry.read(currentCircleProvider)->isDefault);
    chosen.select(12);
    EXPECT_EQ(w.registry.read(circleScopeProvider), 12);
    EXPECT_EQ(w.registry.read(currentCircleProvider)->id, 12);
    // The default circle is expressed as no scope at all, so choosing it gives the same scope as
    // choosing nothing.
    chosen.select(9001);
    EXPECT_EQ(w.registry.read(circleScopeProvider), std::nullopt) << "the default circle";
    EXPECT_EQ(scopedKey(QStringLiteral("people"), std::nullopt), QStringLiteral("people"));
    // The suffix keeps the keys of different circles apart, while the default scope uses the plain
    // key.
    EXPECT_EQ(scopedKey(QStringLiteral("people"), 12), QStringLiteral("people_c12"));
}

} // namespace
} // namespace ombla::test
