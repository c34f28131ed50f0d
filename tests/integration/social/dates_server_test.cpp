// Movie dates against the test server and its live channel: what each
// planning call sends, the sentences of the answers that fail, the list
// kept current by the date events, the invitation that pops up once, and
// the reminder as a desktop notification on a private D-Bus session bus.

#include "integration/social/social_kit.h"
#include "support/scoped_tz.h"
#include "services/circles.h"
#include "services/people_entries.h"
#include "state/notifications_entry.h"
#include "together/movie_dates.h"
#include "ui/dates/date_card.h"

#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>

namespace ombla::test {
namespace {

// The string carries no offset, so the result is local time in the zone in force. The same Berlin
// clock is an hour ahead of UTC in winter and two in summer, which the cases below rely on.
QDateTime _datesWall(const char* wall)
{
    // The device's own clock (the test fixes it to Europe/Berlin).
    return QDateTime::fromString(QString::fromLatin1(wall), Qt::ISODate);
}

// Adds the Berlin clock and short ways to the dates provider. With live set the world has the live
// channel the event tests wait on; extra swaps providers, as the reminder test does for the
// notifications.
struct DatesWorld : SocialWorld
{
    explicit DatesWorld(bool live = false, std::vector<reg::Override> extra = {})
        : SocialWorld(live, std::move(extra))
    {}
    DatesNotifier& dates()
    {
        // The read comes first so that the provider is built by the time its holder is handed out.
        registry.read(datesProvider);
        return registry.holder(datesProvider);
    }
    // The callback does nothing; what counts is the subscription. A test holds it in a local so
    // that the provider has a listener until the test ends.
    reg::Subscription keep()
    {
        return registry.listen(datesProvider, [](const auto&, const auto&) {});
    }
    // An empty list stands both for "no dates" and for "no answer yet", so tests wait for
    // hasValue() before they draw anything from it.
    QList<models::MovieDate> held() { return registry.read(datesProvider).value.value_or(QList<models::MovieDate>()); }
    bool holds(qint64 id)
    {
        const auto list = held();
        return std::any_of(list.begin(), list.end(), [id](const auto& d) { return d.id == id; });
    }
    // Takes the newest matching request, so at least one must have been sent; callers settle the
    // call first.
    Json lastBody(const char* method, const QString& path) { return sentAs(method, path).back()["json"]; }

    // As a member it is set after the SocialWorld base is built and goes before the base does.
    // Wall times must be made while a world is alive.
    ScopedTz tz{"Europe/Berlin"};
};

// Only the id is filled in, since the expected bodies name a title by title_id alone.
models::TitleCard _datesTitle(qint64 id)
{
    models::TitleCard t;
    t.id = id;
    return t;
}

TEST(DatesServer, PlanningSendsWhatTheServerNeeds)
{
    DatesWorld w;
    auto kept = w.keep();
    // The first load has to be over before anything is planned, or it could not be told apart from
    // the change a call makes to the list.
    ASSERT_TRUE(w.until([&]() { return w.registry.read(datesProvider).hasValue(); }));
    const QString all = QStringLiteral("/api/dates");
    models::EpisodeLite pilot;
    pilot.id = 301;

    struct Case
    {
        const char* name;
        // Holds a function rather than a started task, so each request goes out only when the loop
        // reaches its case and is then the last POST.
        std::function<QCoro::Task<models::MovieDate>()> run;
        Json sent;
    };
    const std::vector<Case> cases = {
        {"a date with a blank note",
         [&]() {
             // A note of three spaces leaves no "note" key in the body. Berlin is at UTC+1 on 20
             // March, so 20:00 goes out as 19:00Z.
             return w.dates().create(std::nullopt, QList<qint64>{3}, QStringLiteral("   "),
                                     _datesWall("2026-03-20T20:00:00"), _datesTitle(1));
         },
         {{"title_id", 1}, {"starts_at", "2026-03-20T19:00:00.000Z"}, {"guest_ids", {3}}}},
        {"an episode with a note and no guest list",
         [&]() {
             // The note is trimmed at both ends, and a missing guest list leaves guest_ids out
             // instead of sending an empty one. July is UTC+2: 21:30 becomes 19:30Z.
             return w.dates().create(pilot, std::nullopt, QStringLiteral(" popcorn at 8 🍿 "),
                                     _datesWall("2026-07-01T21:30:00"), _datesTitle(3));
         },
         {{"title_id", 3},
          {"episode_id", 301},
          {"starts_at", "2026-07-01T19:30:00.000Z"},
          {"note", "popcorn at 8 🍿"}}},
        {"a night",
         [&]() {
             // The clocks go forward in Berlin on 29 March 2026, so that evening is already UTC+2
             // and 20:00 becomes 18:00Z; the offset of the day before would give 19:00Z.
             return w.dates().createNight(QList<qint64>{2},
                                          Json::array({{{"title_id", 1}}, {{"title_id", 2}}}),
                                          QString(), _datesWall("2026-03-29T20:00:00"));
         },
         {{"items", Json::array({{{"title_id", 1}}, {{"title_id", 2}}})},
          {"starts_at", "2026-03-29T18:00:00.000Z"},
          {"guest_ids", {2}}}},
    };
    for (const Case& c : cases) {
        const models::MovieDate made = w.settle(c.run());
        EXPECT_EQ(w.lastBody("POST", all), c.sent) << c.name;
        EXPECT_TRUE(w.holds(made.id)) << c.name << ": the new date shows before the refetch";
    }

    // A night whose items break 15 and 10 minutes gets the new title last.
    const auto night = w.settle(w.dates().createNight(
        QList<qint64>{2}, Json::array({{{"title_id", 1}}, {{"title_id", 2}}}), QString(),
        _datesWall("2026-04-05T20:00:00")));
    // Guards the two lookups by index that follow.
    ASSERT_EQ(night.items.size(), 2);
    const qint64 a = night.items[0].id, b = night.items[1].id;
    // The answer, with its breaks of 15 and 10 minutes, is what addToNight gets next; it has to
    // build the new lineup from that and not from the night as first made.
    const auto rebroken = w.settle(w.dates().updateLineup(
        night.id, Json::array({{{"id", a}, {"break_min", 15}}, {{"id", b}, {"break_min", 10}}})));
    const auto longer = w.settle(w.dates().addToNight(rebroken, std::nullopt, 3));
    // The whole lineup is sent, not just the addition: items already there go by id with their
    // breaks, while the new one has no id yet and goes by title_id.
    EXPECT_EQ(w.lastBody("PATCH", all + QStringLiteral("/%1").arg(night.id)),
              Json({{"items", Json::array({{{"id", a}, {"break_min", 15}},
                                           {{"id", b}, {"break_min", 10}},
                                           {{"title_id", 3}}})}}));
    EXPECT_EQ(longer.items.size(), 3);
    // The list catches up on its own time, so this polls until the night in it has three items; a
    // night not found counts as not yet.
    ASSERT_TRUE(w.until([&]() {
        for (const auto& d : w.held())
            if (d.id == night.id)
                return d.items.size() == 3;
        return false;
    }));

    // With a circle chosen, the date is planned in it and the list is the circle's.
    w.registry.read(circlesProvider);
    ASSERT_TRUE(w.until([&]() { return w.registry.read(circlesProvider).hasValue(); }));
    w.registry.holder(selectedCircleProvider).select(12);
    // The scope must read 12 before the create below, or the date could be planned outside the
    // circle.
    ASSERT_TRUE(w.until([&]() { return w.registry.read(circleScopeProvider) == 12; }));
    w.settle(w.dates().create(std::nullopt, QList<qint64>{3}, QString(),
                              _datesWall("2026-11-02T20:00:00"), _datesTitle(2)));
    EXPECT_EQ(w.lastBody("POST", all)["circle_id"], 12);
    // Checks the newest GET only, since earlier ones were sent before the circle was chosen.
    ASSERT_TRUE(w.until([&]() { return w.sentAs("GET", all).back()["query"] == "circle=12"; }));
}

TEST(DatesServer, FailedAnswersReadAsSentences)
{
    DatesWorld w;
    auto kept = w.keep();
    ASSERT_TRUE(w.until([&]() { return w.registry.read(datesProvider).hasValue(); }));
    // A second client on the same server with Sam's token. The invitation has to come from someone
    // else for Olive, user 1, to have something to answer.
    ServerClientKit sam(w.server);
    sam.token = QStringLiteral("tok-sam");
    const auto invite = w.settle(sam.api->createDate(std::nullopt, std::nullopt, QList<qint64>{1},
                                                     QString(), _datesWall("2026-03-20T20:00:00"), 1));
    const QString respond = QStringLiteral("/api/dates/%1/respond").arg(invite.id);
    const QString next = QStringLiteral("/api/dates/%1/next").arg(invite.id);
    const QString offline = QStringLiteral("You're offline. Try again once you're connected.");
    struct Case
    {
        // Looked up by name in socialFaults(); answer is what respond() should return under that
        // fault, start what startNext() should.
        const char* fault;
        QString answer;
        QString start;
    };
    // The two calls word failures differently. respond() has one sentence for both the 500 and the
    // bare 400, while startNext() gives a different text for each; only the offline sentence is
    // shared.
    const Case cases[] = {
        {"dropped", offline, offline},
        {"500", QStringLiteral("Couldn't answer the invite. Please try again."),
         QStringLiteral("Broke.")},
        // The client words a refusal that says nothing itself.
        {"400 without message", QStringLiteral("Couldn't answer the invite. Please try again."),
         QStringLiteral("Something went wrong on the server. Please try again.")},
    };
    for (const Case& c : cases) {
        // The entry found is dereferenced at once, so every fault named in the table must exist in
        // socialFaults().
        const auto& f = *std::find_if(socialFaults().begin(), socialFaults().end(),
                                      [&](const auto& x) { return QString::fromLatin1(x.name) == QString::fromLatin1(c.fault); });
        w.server.next(faultRule(f, "POST", respond));
        EXPECT_EQ(w.settle(w.dates().respond(invite.id, true)), c.answer) << c.fault;
        // Clears the queued rule, so that one left unused cannot hit the next call, which has its
        // own.
        w.server.control("DELETE", QStringLiteral("next"));
        w.server.next(faultRule(f, "POST", next));
        EXPECT_EQ(w.settle(w.dates().startNext(invite.id)), c.start) << c.fault;
        w.server.control("DELETE", QStringLiteral("next"));
    }
    // Not started yet: the server's own words.
    EXPECT_EQ(w.settle(w.dates().startNext(invite.id)),
              QStringLiteral("This night hasn't started yet."));
    // A real answer is awaited with the list it changed.
    EXPECT_EQ(w.settle(w.dates().respond(invite.id, true)), std::nullopt);
    // Read straight after respond() without polling: a null answer means success, and by then the
    // list must already hold the new status. A wait here would hide a respond() that finishes too
    // early.
    const auto list = w.held();
    const auto it = std::find_if(list.begin(), list.end(), [&](const auto& d) { return d.id == invite.id; });
    ASSERT_NE(it, list.end());
    EXPECT_EQ(it->status, models::DateStatus::confirmed);
    // A refetch that fails keeps the list.
    w.goOffline();
    // Nothing can be fetched now, so the list compared below must be the very one copied above.
    w.settleVoid(w.dates().refresh());
    EXPECT_EQ(w.held(), list);
}

TEST(DatesServer, AnInvitationPopsOnceAndClearsWhenAnsweredElsewhere)
{
    DatesWorld w(true);
    // The channel must be up before Sam plans anything, since the toast is driven by the event.
    ASSERT_TRUE(w.liveUp());
    auto keptDates = w.keep();
    auto keptInvite = w.registry.listen(dateInviteProvider, [](const auto&, const auto&) {});
    ASSERT_TRUE(w.until([&]() { return w.registry.read(datesProvider).hasValue(); }));
    ServerClientKit sam(w.server);
    sam.token = QStringLiteral("tok-sam");
    // Reads the provider anew on each call, so the same lambda serves both the polling and the
    // checks after it.
    const auto shown = [&]() { return w.registry.read(dateInviteProvider); };

    const auto invite = w.settle(sam.api->createDate(std::nullopt, std::nullopt, QList<qint64>{1, 2},
                                                     QString(), _datesWall("2026-03-20T20:00:00"), 1));
    ASSERT_TRUE(w.until([&]() { return shown() && shown()->id == invite.id; }));
    EXPECT_TRUE(w.until([&]() { return w.holds(invite.id); })) << "the date event refetches the list";

    // "Later", then another change of the same date: it does not pop again.
    w.registry.holder(dateInviteProvider).dismiss();
    // Counts the fetches before the change. Once there is one more, the event for that change has
    // been handled, and the check that nothing is shown is not merely too early.
    const auto gets = w.sentAs("GET", QStringLiteral("/api/dates")).size();
    // A new break is enough to make the server announce a change to a date Olive has already put
    // off.
    w.settle(sam.api->updateDate(invite.id, Json::array({{{"id", invite.items[0].id}, {"break_min", 5}}})));
    ASSERT_TRUE(w.until([&]() { return w.sentAs("GET", QStringLiteral("/api/dates")).size() > gets; }));
    EXPECT_FALSE(shown());

    // A second invitation shows; Ada's answer leaves it; Olive's own answer,
    // given on another device, clears it.
    const auto second = w.settle(sam.api->createDate(std::nullopt, std::nullopt, QList<qint64>{1, 2},
                                                     QString(), _datesWall("2026-03-21T20:00:00"), 2));
    ASSERT_TRUE(w.until([&]() { return shown() && shown()->id == second.id; }));
    ServerClientKit ada(w.server);
    ada.token = QStringLiteral("tok-ada");
    // Ada's yes goes out before Olive's no to the first date. When the no shows up in the list,
    // the server has had both answers, so the toast still standing means Ada's did not clear it.
    w.settleVoid(ada.api->respondDate(second.id, QStringLiteral("yes")));
    // No token is set here: the kit's default is Olive, which is why guest 1's response changes.
    ServerClientKit other(w.server);
    w.settleVoid(other.api->respondDate(invite.id, QStringLiteral("no")));
    ASSERT_TRUE(w.until([&]() {
        for (const auto& d : w.held())
            if (d.id == invite.id)
                return d.guest(1) && d.guest(1)->response == u"no";
        return false;
    }));
    ASSERT_TRUE(shown());
    EXPECT_EQ(shown()->id, second.id);
    w.settleVoid(other.api->respondDate(second.id, QStringLiteral("yes")));
    ASSERT_TRUE(w.until([&]() { return !shown(); }));

    // Her own date never pops: the invitation after it on the stream is the
    // one shown.
    const auto own = w.settle(w.dates().create(std::nullopt, QList<qint64>{3}, QString(),
                                               _datesWall("2026-03-22T20:00:00"), _datesTitle(1)));
    const auto third = w.settle(sam.api->createDate(std::nullopt, std::nullopt, QList<qint64>{1},
                                                    QString(), _datesWall("2026-03-23T20:00:00"), 1));
    // Nothing is shown at this point and her own date was made first, so had it popped, the id
    // below would be the wrong one.
    ASSERT_TRUE(w.until([&]() { return shown().has_value(); }));
    EXPECT_EQ(shown()->id, third.id);
    EXPECT_NE(shown()->id, own.id);
}

// The road of a date between two people: Sam plans it, Olive's toast pops
// and her Accept on it turns the card to a date; Sam then plans a night,
// the server starts it, and the banner names its next title.
TEST(DatesServer, APlannedDateFromTheToastToTheNextTitle)
{
    DatesWorld w(true);
    // The capability is set on the server and the user fetched again before the channel is waited
    // for, so the rest runs with social.v1 on.
    w.server.control("POST", QStringLiteral("user"),
                     {{"username", "olive"}, {"capabilities", {"social.v1"}}});
    w.refreshUser();
    ASSERT_TRUE(w.liveUp());
    auto keptDates = w.keep();
    auto keptConnections = w.registry.listen(connectionsByIdProvider, [](const auto&, const auto&) {});
    ASSERT_TRUE(w.until([&]() { return !w.registry.read(connectionsByIdProvider).isEmpty(); }));
    // The three controllers share the world's registry but not each other; the test itself carries
    // the date to the card with setDate().
    DateInviteToastController toast(&w.registry);
    NextDateCardController card(&w.registry);
    NextUpBannerController banner(&w.registry);
    ServerClientKit sam(w.server);
    sam.token = QStringLiteral("tok-sam");

    const auto planned = w.settle(sam.api->createDate(std::nullopt, std::nullopt, QList<qint64>{1},
                                                      QString(), _datesWall("2026-03-20T20:00:00"), 1));
    ASSERT_TRUE(w.until([&]() { return toast.shown() && toast.dateId() == planned.id; }));
    EXPECT_EQ(toast.invitedLine(), QStringLiteral("💌 Sam invited you to a movie date"));
    // This is Sam's copy from before any answer, so the card still waits for Olive's.
    card.setDate(planned);
    EXPECT_TRUE(card.awaits());
    // Not awaited here; the two waits below watch for its effects, first on the toast and then in
    // the list.
    toast.respond(true);
    ASSERT_TRUE(w.until([&]() { return !toast.shown(); }));
    // This wait also acts: on finding the confirmed date it hands it to the card, so the checks
    // after it see the new status.
    ASSERT_TRUE(w.until([&]() {
        for (const auto& d : w.held()) {
            if (d.id == planned.id && d.status == models::DateStatus::confirmed) {
                card.setDate(d);
                return true;
            }
        }
        return false;
    }));
    EXPECT_FALSE(card.awaits());
    EXPECT_EQ(card.statusLine(), QStringLiteral("It's a date ❤️"));

    EXPECT_FALSE(banner.shown());
    // Unlike createDate, this call returns plain Json, hence the lookups by key below.
    const auto night = w.settle(sam.api->createNight(
        std::nullopt, QList<qint64>{1}, Json::array({{{"title_id", 1}}, {{"title_id", 2}}}), QString(),
        _datesWall("2026-03-21T20:00:00")));
    const qint64 nightId = night["id"].get<qint64>();
    // Starts the night on command, whatever its planned hour, so the test need not wait for 21
    // March.
    w.server.control("POST", QStringLiteral("dates/start"), {{"id", nightId}});
    ASSERT_TRUE(w.until([&]() { return banner.shown(); }));
    // The key joins the night's id and the id of its second item. With the first title running,
    // the next is item 1, title 2, which is Beta Film.
    EXPECT_EQ(banner.key(), QStringLiteral("%1:%2").arg(nightId).arg(night["items"][1]["id"].get<qint64>()));
    EXPECT_EQ(banner.name(), QStringLiteral("Beta Film"));
}

// Plays the desktop's notification service on its own bus connection.
class DateReceiver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Summary and body of each notification, in order of arrival.
    std::vector<std::pair<QString, QString>> shown;

public Q_SLOTS:
    // D-Bus finds the slot by its name and argument types, so the unused parameters must stay in
    // place and in order. Q_SCRIPTABLE is needed because the object is registered with its
    // scriptable slots only.
    Q_SCRIPTABLE uint Notify(const QString&, uint, const QString&, const QString& summary,
                             const QString& body, const QStringList&, const QVariantMap&, int)
    {
        shown.emplace_back(summary, body);
        // Notification ids must not be zero; taking the size after the insert makes the first one
        // 1.
        return static_cast<uint>(shown.size());
    }
};

// Runs in the child process only. It returns void because the ASSERT macros leave a function with
// a bare return.
void _remindersOnBus()
{
    // A named connection apart from the shared session one, so the notification crosses the bus as
    // it would to another program.
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("receiver"));
    ASSERT_TRUE(bus.isConnected());
    DateReceiver receiver;
    // The object goes up before the name is claimed, so whoever finds the name also finds
    // something to call.
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &receiver,
                                   QDBusConnection::ExportScriptableSlots));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.Notifications")));
    {
        // The inner block ends the world before the receiver leaves the bus. The override puts in
        // LocalAppNotifications, the sender under test here.
        DatesWorld w(true, {reg::overrideValue(notificationsProvider,
                                               std::shared_ptr<AppNotifications>(
                                                   std::make_shared<LocalAppNotifications>()))});
        w.server.control("POST", QStringLiteral("user"),
                         {{"username", "olive"}, {"capabilities", {"social.v1"}}});
        w.refreshUser();
        ASSERT_TRUE(w.liveUp());
        auto keptInvite = w.registry.listen(dateInviteProvider, [](const auto&, const auto&) {});
        auto keptConnections = w.registry.listen(connectionsByIdProvider, [](const auto&, const auto&) {});
        ServerClientKit sam(w.server);
        sam.token = QStringLiteral("tok-sam");
        // Sam is Olive's partner; with Ada too it is a group.
        const auto couple = w.settle(sam.api->createDate(std::nullopt, std::nullopt, QList<qint64>{1},
                                                         QString(), _datesWall("2026-03-20T20:00:00"), 1));
        const auto group = w.settle(sam.api->createDate(std::nullopt, std::nullopt, QList<qint64>{1, 2},
                                                        QString(), _datesWall("2026-03-20T21:30:00"), 2));
        // The wording depends on who Sam is to Olive, so no reminder is sent until the connections
        // are there.
        ASSERT_TRUE(w.until([&]() { return !w.registry.read(connectionsByIdProvider).isEmpty(); }));
        struct Case
        {
            qint64 date;
            int minutes;
            const char* title;
            const char* body;
        };
        // At 0 minutes the couple gets a heart and the group popcorn. Under an hour the minutes
        // are given; from there on hours, rounded: 75 minutes is 1.25 and reads "1 hour", 150 is
        // 2.5 and reads "3 hours", without the popcorn.
        const Case cases[] = {
            {couple.id, 0, "Your movie date is starting ❤️", "Alpha Film with Sam at 8:00 PM"},
            {group.id, 0, "Your movie date is starting 🍿", "Beta Film with Sam & Ada at 9:30 PM"},
            {couple.id, 45, "Movie date in 45 min 🍿", "Alpha Film with Sam at 8:00 PM"},
            {couple.id, 60, "Movie date in 1 hour 🍿", "Alpha Film with Sam at 8:00 PM"},
            {couple.id, 75, "Movie date in 1 hour 🍿", "Alpha Film with Sam at 8:00 PM"},
            {couple.id, 150, "Movie date in 3 hours", "Alpha Film with Sam at 8:00 PM"},
        };
        for (const Case& c : cases) {
            // Taken before the reminder is sent, so the wait ends on this case's notification and
            // back() is not the one before.
            const std::size_t before = receiver.shown.size();
            w.server.control("POST", QStringLiteral("dates/reminder"),
                             {{"id", c.date}, {"minutes", c.minutes}, {"username", "olive"}});
            ASSERT_TRUE(w.until([&]() { return receiver.shown.size() > before; })) << c.minutes;
            EXPECT_EQ(receiver.shown.back(),
                      std::make_pair(QString::fromUtf8(c.title), QString::fromUtf8(c.body)))
                << c.minutes;
        }
    }
    bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    QDBusConnection::disconnectFromBus(QStringLiteral("receiver"));
}

TEST(DatesServer, RemindersReachTheDesktopOnAPrivateBus)
{
    // The variable marks the child. Without this branch the child would start a child of its own,
    // and so on.
    if (qgetenv("OMBLA_DATES_CHILD") == "bus")
        return _remindersOnBus();
    const QString runSession = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    if (runSession.isEmpty())
        GTEST_SKIP() << "dbus-run-session is not installed";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OMBLA_DATES_CHILD"), QStringLiteral("bus"));
    // The child must not find the caller's bus or display. The shard variables go because gtest
    // could otherwise give the single filtered test to another shard and run nothing.
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY",
                             "GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX"})
        env.remove(QString::fromLatin1(name));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The filter repeats this test's full name, so the two must be renamed together.
    child.start(runSession,
                {QStringLiteral("--"), QCoreApplication::applicationFilePath(),
                 QStringLiteral("--gtest_filter=DatesServer.RemindersReachTheDesktopOnAPrivateBus")});
    ASSERT_TRUE(child.waitForStarted(10000));
    const bool finished = child.waitForFinished(180000);
    if (!finished)
        child.kill();
    // Read before the assertions, so a child that ran out of its 180 seconds still shows how far
    // it got.
    const QByteArray output = child.readAll();
    ASSERT_TRUE(finished) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // An exit code of 0 is not enough: a run that skipped its test ends with it too. This line
    // shows that one test really passed.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

} // namespace
} // namespace ombla::test

#include "dates_server_test.moc"
