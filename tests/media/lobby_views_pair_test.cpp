// Watch-together lobbies of two and four app-side clients against the test
// server, each with its own registry, sign-in, live channel and lobby
// controller: the big seats' chips and the link as people join, download
// and get ready; the strip of four with a couch and the app version lines
// of clients that sent older app headers; the host's settings reaching the
// guest's lobby with the three failure sentences.
#include "app/qml_setup.h"
#include "core/reduce_motion.h"
#include "looks/curtain_intro.h"
#include "media_support.h"
#include "services/together/session_settings.h"
#include "support/async_test.h"
#include "support/countdown_pair.h"
#include "support/lobby_pair.h"
#include "ui/together/host_settings.h"
#include "ui/together/seat_views.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// Plays watch-together sessions through from invitation to start and checks what each client's
// lobby and curtain show. A test opens its clients, creates a session, opens lobbies on the
// clients' registries and then polls, because one client's change reaches another only by way of
// the server. Shared helpers read the seats, walk guests through invitation and joining, and hold
// the app in the foreground for the length of a test. For the curtain, frames are logged while the
// windows run and judged only after every window has finished.
struct ForegroundApp
{
    // Member initialisers run before the constructor body, so this holds the check as it was
    // before the body replaces it.
    std::function<bool()> saved = TogetherController::isForeground;
    ForegroundApp()
    {
        TogetherController::isForeground = []() { return true; };
    }
    // Restoring in the destructor also covers a failed ASSERT, which returns from the test early.
    // The check is static and would otherwise leak into later tests.
    ~ForegroundApp() { TogetherController::isForeground = saved; }
};

// The chip each big seat shows, by user id, as the seat view words it.
QMap<qint64, QString> chipsOf(const LobbyController& lobby)
{
    // Looking up a user without a seat gives an empty string, so polls can compare value(3) before
    // sam's seat exists.
    QMap<qint64, QString> out;
    for (const QVariant& v : lobby.seats()) {
        const QVariantMap seat = v.toMap();
        out[seat.value(QStringLiteral("user")).value<models::UserRef>().id] =
            lobbyChip(seat.value(QStringLiteral("state")).toString(),
                      seat.value(QStringLiteral("ready")).toBool(),
                      seat.value(QStringLiteral("hasFile")).toBool(),
                      seat.value(QStringLiteral("downloadText")).toString())
                .text;
    }
    return out;
}

// Given as a provider override, this makes one client report an app version of the test's choosing
// while the others keep their own.
DeviceInfo deviceOf(const QString& name, const QString& version)
{
    DeviceInfo d;
    d.name = name + QStringLiteral("'s desktop");
    d.appVersion = version;
    d.platform = QStringLiteral("linux");
    return d;
}

// Everyone given joins the host's session; its id, or empty.
QString gather(TogetherClient& host, const std::vector<TogetherClient*>& guests)
{
    // The guests must already be signed in, since me() is dereferenced here.
    QList<qint64> invite;
    for (TogetherClient* g : guests)
        invite.push_back(*g->me());
    // The call is started and not awaited; its outcome is read from the host's state.
    detach(host.together().create(1, std::nullopt, std::nullopt, invite), QStringLiteral("test"));
    if (!pollUntil([&] { return host.state().session.has_value(); }, 5000))
        return {};
    const QString id = host.state().session->id;
    // Guests join one at a time. Each waits for an invitation carrying this session's id, so one
    // left from another session is not taken up, and then for its own state to show the session.
    // The first wait that runs out ends the whole gathering with an empty id.
    for (TogetherClient* g : guests) {
        if (!pollUntil([&] { return g->state().invite && g->state().invite->id == id; }, 5000))
            return {};
        detach(g->together().join(id), QStringLiteral("test"));
        if (!pollUntil([&] { return g->state().session && g->state().session->id == id; }, 5000))
            return {};
    }
    return id;
}

TEST(LobbyViewsPair, TwoSeatsTheLinkAndTheChipsFollowJoiningDownloadingAndReadiness)
{
    const QString film = clip(QStringLiteral("together120.mkv"));
    ClipWorld world(film);
    TestServer& server = *world.server;
    // Declared before the clients, so it is destroyed after them and the foreground check stays
    // replaced for as long as they live.
    ForegroundApp foreground;
    TogetherClient olive(server, QStringLiteral("olive"), 0, 0, film);
    TogetherClient sam(server, QStringLiteral("sam"), 0, 0, QString());
    ASSERT_TRUE(olive.open());
    ASSERT_TRUE(sam.open());
    ASSERT_TRUE(adoptFilm(olive, film));

    detach(olive.together().create(1, std::nullopt, std::nullopt, {*sam.me()}),
           QStringLiteral("test"));
    ASSERT_TRUE(pollUntil([&] { return olive.state().session.has_value(); }, 5000));
    const QString id = olive.state().session->id;
    // Olive's lobby opens before sam joins, so that the log below can begin with the invited
    // stage.
    Lobby oliveLobby;
    oliveLobby.open(olive.registry());
    LobbyController& o = *oliveLobby.controller;
    // Every chip olive's lobby showed for sam, in order.
    QStringList samOnOlive;
    // Logs sam's chip, user 3, only when it differs from the last one logged. Ready, Ready,
    // Joined, Ready becomes Ready, Joined, Ready: repeats collapse, but a return to an earlier
    // chip is kept.
    const auto note = [&] {
        const QString c = chipsOf(o).value(3);
        if (!c.isEmpty() && (samOnOlive.isEmpty() || samOnOlive.back() != c))
            samOnOlive << c;
    };
    QObject::connect(&o, &LobbyController::changed, &o, note);
    // Called once by hand, because a chip already showing before the connection was made would
    // send no signal.
    note();
    ASSERT_TRUE(pollUntil([&] { return chipsOf(o).value(3) == QLatin1String("Invited"); }, 5000));
    EXPECT_FALSE(o.useStrip());
    EXPECT_FALSE(o.linkActive()) << "the link is dark while sam is only invited";
    EXPECT_EQ(chipsOf(o).keys().first(), 1) << "the user's own seat first";

    ASSERT_TRUE(
        pollUntil([&] { return sam.state().invite && sam.state().invite->id == id; }, 5000));
    detach(sam.together().join(id), QStringLiteral("test"));
    ASSERT_TRUE(pollUntil([&] { return sam.state().session.has_value(); }, 5000));
    Lobby samLobby;
    samLobby.open(sam.registry());
    LobbyController& s = *samLobby.controller;
    ASSERT_TRUE(pollUntil([&] { return o.linkActive() && s.linkActive(); }, 5000))
        << "lit once both have joined";
    // sam's lobby fetches the film by itself and, once it has it, reports
    // sam ready with it.
    ASSERT_TRUE(pollUntil([&] { return chipsOf(o).value(3) == QLatin1String("Ready"); }, 60000))
        << samOnOlive.join(QStringLiteral(" | ")).toStdString();
    // Sam's own seat reads his download from his own engine, whose finished
    // state may reach his lobby a moment after the server has his ready.
    EXPECT_TRUE(pollUntil([&] { return chipsOf(s).value(3) == QLatin1String("Ready"); }, 5000))
        << "sam's own seat agrees: " << chipsOf(s).value(3).toStdString();
    // Not ready, then ready again, from sam's ready button. The button does
    // nothing while sam's last press is on its way, and olive can hear of
    // that press over the live channel before sam has its answer: the
    // second press waits for sam's own lobby to have settled.
    s.toggleReady();
    // Taking readiness back leaves sam in the session with the film, which reads as "Joined" and
    // not as a download.
    ASSERT_TRUE(pollUntil([&] { return chipsOf(o).value(3) == QLatin1String("Joined"); }, 5000));
    EXPECT_TRUE(o.linkActive());
    ASSERT_TRUE(pollUntil([&] { return !s.busy() && !s.myReady(); }, 5000));
    s.toggleReady();
    ASSERT_TRUE(pollUntil([&] { return chipsOf(o).value(3) == QLatin1String("Ready"); }, 5000));
    const QStringList expected{QStringLiteral("Invited"), QStringLiteral("Downloading it\u2026"),
                               QStringLiteral("Ready"), QStringLiteral("Joined"),
                               QStringLiteral("Ready")};
    // The polls above could miss a chip that came and went between two looks. The log is filled by
    // the signal, so comparing the whole list also catches an extra stage or one out of order.
    EXPECT_EQ(samOnOlive, expected);
    samLobby.close();
    oliveLobby.close();
}

TEST(LobbyViewsPair, FourInTheStripWithACouchAndTheVersionLines)
{
    const QString film = clip(QStringLiteral("together120.mkv"));
    ClipWorld world(film);
    TestServer& server = *world.server;
    // Two thresholds give three outcomes. Sam's 1.3.0 is below the latest 1.4.0 but not below the
    // needed 1.2.0, so it is only older; gus's 1.1.0 is below both, so it is older and must
    // update. Olive and ada keep their default device and get neither flag.
    server.control("POST", QStringLiteral("config"),
                   Json{{"latest_app", "1.4.0"}, {"needed_app", "1.2.0"}});
    ForegroundApp foreground;
    TogetherClient olive(server, QStringLiteral("olive"), 0, 0, film);
    TogetherClient ada(server, QStringLiteral("ada"), 0, 0, QString());
    TogetherClient sam(server, QStringLiteral("sam"), 0, 0, QString(),
                       {reg::overrideValue(deviceInfoProvider, deviceOf(QStringLiteral("sam"),
                                                                        QStringLiteral("1.3.0")))});
    TogetherClient gus(server, QStringLiteral("gus"), 0, 0, QString(),
                       {reg::overrideValue(deviceInfoProvider, deviceOf(QStringLiteral("gus"),
                                                                        QStringLiteral("1.1.0")))});
    for (TogetherClient* c : {&olive, &ada, &sam, &gus})
        ASSERT_TRUE(c->open()) << c->name.toStdString();
    ASSERT_TRUE(adoptFilm(olive, film));
    const QString id = gather(olive, {&ada, &sam, &gus});
    ASSERT_FALSE(id.isEmpty());
    // The couch is set up on the server directly, without any client asking for it. User 2, ada,
    // leads, and user 4, gus, sits with her.
    server.control(
        "POST", QStringLiteral("together/couch"),
        Json{{"id", id.toStdString()}, {"lead_id", 2}, {"name", "Den"}, {"people", {2, 4}}});

    Lobby lobby;
    lobby.open(olive.registry());
    LobbyController& o = *lobby.controller;
    // Gives the older-app flag first and the update-needed flag second. A user without a seat also
    // gives two falses, so a false pair means something only once all four seats are known to be
    // there.
    const auto flagsOf = [&](qint64 userId) {
        for (const QVariant& v : o.seats()) {
            const QVariantMap seat = v.toMap();
            if (seat.value(QStringLiteral("user")).value<models::UserRef>().id == userId)
                return std::pair{seat.value(QStringLiteral("olderApp")).toBool(),
                                 seat.value(QStringLiteral("updateNeeded")).toBool()};
        }
        return std::pair{false, false};
    };
    // The seats, the couch and gus's flag are awaited together, because the checks that follow
    // look once and do not poll.
    ASSERT_TRUE(pollUntil(
        [&] {
            return o.seats().size() == 4 && olive.state().session &&
                   olive.state().session->couches().size() == 1 && flagsOf(4).second;
        },
        10000));
    EXPECT_TRUE(o.useStrip());
    EXPECT_EQ(flagsOf(1), std::pair(false, false));
    EXPECT_EQ(flagsOf(2), std::pair(false, false));
    EXPECT_EQ(flagsOf(3), std::pair(true, false)) << "sam's app is older";
    EXPECT_EQ(flagsOf(4), std::pair(true, true)) << "gus's app must update";

    // The strip as the lobby makes it, in a window of its own.
    QQmlEngine engine;
    prepareQmlEngine(engine);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Ombla\nParticipantStrip {}\n", QUrl());
    QVariantList couches;
    for (const models::CouchSeat& c : olive.state().session->couches())
        couches << QVariant::fromValue(c);
    // Initial properties are in place before the component completes, and the caller owns the
    // object it gets back. The user ids go in as doubles, the type of QML's numbers. A component
    // that fails to load gives null, which the assertion below reports with the component's error
    // text.
    std::unique_ptr<QObject> obj(
        component.createWithInitialProperties({{QStringLiteral("participants"), o.seats()},
                                               {QStringLiteral("couches"), couches},
                                               {QStringLiteral("myUserId"), double(*olive.me())},
                                               {QStringLiteral("hostId"), double(*olive.me())}}));
    auto* strip = qobject_cast<QQuickItem*>(obj.get());
    ASSERT_TRUE(strip) << component.errorString().toStdString();
    QQuickWindow window;
    window.resize(1000, 300);
    // This sets only the visual parent; the strip is still owned by the unique_ptr.
    strip->setParentItem(window.contentItem());
    window.show();
    const auto find = [&](const QString& name) { return itemNamed(strip, name); };
    ASSERT_TRUE(pollUntil([&] { return find(QStringLiteral("strip-seat-4")) != nullptr; }, 5000));
    EXPECT_EQ(strip->height(), 170) << "a version line anywhere makes room";
    // Item names end in user ids, and the cluster carries its lead's, 2. Searching from the
    // cluster instead of the strip proves that both people are drawn inside it.
    QQuickItem* den = find(QStringLiteral("couch-cluster-2"));
    ASSERT_TRUE(den);
    EXPECT_TRUE(itemNamed(den, QStringLiteral("strip-seat-2"))) << "ada leads it";
    EXPECT_TRUE(itemNamed(den, QStringLiteral("couch-person-4")));
    // Empty stands for no line shown, whether the tag is absent or merely invisible, so the check
    // on olive's seat passes in both cases.
    const auto tagOf = [&](const QString& seat) {
        QQuickItem* s = find(seat);
        QQuickItem* tag = itemNamed(s, QStringLiteral("app-version-tag"));
        QQuickItem* t = itemNamed(s, QStringLiteral("app-version-text"));
        return tag && t && tag->isVisible() ? t->property("text").toString() : QString();
    };
    EXPECT_EQ(tagOf(QStringLiteral("strip-seat-3")), QStringLiteral("Older version"));
    EXPECT_EQ(tagOf(QStringLiteral("strip-seat-4")), QStringLiteral("Needs to update"));
    EXPECT_EQ(tagOf(QStringLiteral("strip-seat-1")), QString());
    // Taken out of the window and deleted while the window, the component and the engine all still
    // exist.
    strip->setParentItem(nullptr);
    obj.reset();
    lobby.close();
}

TEST(LobbyViewsPair, TheHostsSettingsReachTheGuestAndEachFailureIsWorded)
{
    const QString film = clip(QStringLiteral("together120.mkv"));
    ClipWorld world(film);
    TestServer& server = *world.server;
    ForegroundApp foreground;
    TogetherClient olive(server, QStringLiteral("olive"), 0, 0, film);
    TogetherClient sam(server, QStringLiteral("sam"), 0, 0, QString());
    ASSERT_TRUE(olive.open());
    ASSERT_TRUE(sam.open());
    const QString id = gather(olive, {&sam});
    ASSERT_FALSE(id.isEmpty());
    Lobby samLobby;
    samLobby.open(sam.registry());
    LobbyController& guest = *samLobby.controller;

    // Each settings object acts as the client whose registry it is given: this one saves as olive,
    // the host, the next one as sam, a guest. Both registries belong to clients declared earlier,
    // so they outlive the pointers.
    HostSettingsState host;
    host.setRegistry(&olive.registry());
    HostSettingsState guestSettings;
    guestSettings.setRegistry(&sam.registry());
    const QString settingsPath =
        QStringLiteral("/api/together/") + id + QStringLiteral("/settings");
    // The body of the newest request to the settings address, as text, or empty when none was
    // sent. Comparing whole texts also shows that no other field went along with the changed one.
    const auto lastBody = [&] {
        const Json sent = server.requests(settingsPath);
        return sent.empty() ? QString()
                            : QString::fromUtf8(json::dump(sent.back().value("json", Json())));
    };

    // Three saves go out without waiting for one another. The guest has to hold all three values
    // at the same moment, so a save that reset another's field would fail the poll.
    host.save({{QStringLiteral("control"), QStringLiteral("vote")}});
    host.save({{QStringLiteral("reactionsMuted"), true}});
    host.save({{QStringLiteral("soundboardOn"), false}});
    ASSERT_TRUE(pollUntil(
        [&] {
            const models::SessionSettings s = sam.registry().read(sessionSettingsProvider);
            return s.control == models::ControlMode::vote && s.reactionsMuted && !s.soundboardOn;
        },
        5000));
    EXPECT_EQ(host.control(), QStringLiteral("vote")) << "the host's dialog shows the answer";

    // The theme: the guest's lobby lights up from the pushed snapshot alone.
    const int reads = int(server.requests(QStringLiteral("/api/together/current")).size());
    // The count of reads is taken before this save, so any read the change caused would show in
    // the comparison below.
    host.save({{QStringLiteral("theme"), QStringLiteral("velvet")}});
    EXPECT_TRUE(
        pollUntil([&] { return lastBody() == QLatin1String(R"({"theme":"velvet"})"); }, 5000))
        << lastBody().toStdString();
    ASSERT_TRUE(pollUntil([&] { return guest.themeId() == QLatin1String("velvet"); }, 5000));
    EXPECT_FALSE(guest.themeLabel().isEmpty());
    EXPECT_EQ(int(server.requests(QStringLiteral("/api/together/current")).size()), reads)
        << "no read of its own: one live event carried it";

    // Sam is not the host, so the server's refusal is expected. The check after it makes sure the
    // value tried here does not stay on show in place of the real one.
    guestSettings.save({{QStringLiteral("control"), QStringLiteral("anyone")}});
    ASSERT_TRUE(pollUntil([&] { return !guestSettings.failure().isEmpty(); }, 5000));
    EXPECT_EQ(guestSettings.failure(), QStringLiteral("Only the host can change these."));
    EXPECT_EQ(guestSettings.control(), QStringLiteral("vote")) << "a refused change stays put";

    // The answer claims success but is cut off before any of its body arrives, so the client meets
    // a broken connection instead of an error status. It applies to PATCH on this address alone
    // and is sticky, so it stays until it is deleted below.
    server.next(Json{{"path", settingsPath.toStdString()},
                     {"method", "PATCH"},
                     {"status", 200},
                     {"body", Json::object()},
                     {"close_after_bytes", 0},
                     {"sticky", true}});
    // An empty theme means no theme and is sent as JSON null, as the later check of the body
    // shows. This first try fails, so the host keeps showing velvet.
    host.save({{QStringLiteral("theme"), QString()}});
    ASSERT_TRUE(pollUntil([&] { return !host.failure().isEmpty(); }, 15000));
    EXPECT_EQ(host.failure(), QStringLiteral("You're offline. Try again in a moment."));
    EXPECT_EQ(host.themeId(), QStringLiteral("velvet"));
    // The prepared answer has to go first, or the next save would be cut off as well.
    server.control("DELETE", QStringLiteral("next"));
    host.save({{QStringLiteral("theme"), QString()}});
    ASSERT_TRUE(
        pollUntil([&] { return host.failure().isEmpty() && host.themeId().isEmpty(); }, 5000))
        << "a successful save takes the red text away";
    EXPECT_TRUE(pollUntil([&] { return lastBody() == QLatin1String(R"({"theme":null})"); }, 5000))
        << lastBody().toStdString();
    ASSERT_TRUE(pollUntil([&] { return guest.themeId().isEmpty(); }, 5000));
    samLobby.close();
}

// One client's curtain of a themed start in a window of its own, timed by
// that client's server clock estimate, with every frame logged against it.
const char* kCurtainView = R"(
import QtQuick
import Ombla
CurtainIntro {
    id: curtain
    property QtObject clock: null
    width: 640
    height: 400
    theme: "velvet"
    now: function() { return curtain.clock ? curtain.clock.serverNow() : 0 }
}
)";

// One logged frame: the server time it was drawn for and the curtain's values at that moment. The
// defaults stand when the curtain's item cannot be found, which reads as not shown.
struct CurtainLine
{
    qint64 serverMs = 0;
    bool done = false;
    bool shown = false;
    double closed = 0, lift = 0, opacity = 0, tie = 0;
};

class CurtainScreen : public ClockedWindow
{
public:
    // The base is handed a callback that writes to the log, a member constructed after the base,
    // so frames may reach it only once construction is over.
    CurtainScreen(QQmlComponent& component, TogetherClient& client, qint64 target)
        : ClockedWindow(component, client, target, [this] { onFrame(); })
    {}
    // These read the view's underscore properties by name. A null view or a property that no
    // longer exists reads as 0 or false, so a rename in the QML has to be followed here.
    double shownAt() const { return view ? view->property("_shownAt").toDouble() : 0; }
    bool closedAtFirst() const { return view && view->property("_closedAtFirst").toBool(); }
    bool reduced() const { return view && view->property("_reduced").toBool(); }
    // The first line that passes, or null.
    template <typename Test> const CurtainLine* first(Test&& test) const
    {
        for (const CurtainLine& l : lines)
            if (test(l))
                return &l;
        return nullptr;
    }

    std::vector<CurtainLine> lines;

private:
    void onFrame()
    {
        if (!view)
            return;
        // The frame as the curtain drew it, at the server time it read.
        CurtainLine l;
        l.serverMs = qint64(view->property("frameNow").toDouble());
        // A frame drawn for the same millisecond as the last one adds nothing, so neighbouring
        // lines in the log always differ in time.
        if (!lines.empty() && lines.back().serverMs == l.serverMs)
            return;
        l.done = view->property("done").toBool();
        // The item is looked up afresh for every frame, so no pointer to it is kept should the
        // view drop it.
        if (QObject* p = view->findChild<QObject*>(QStringLiteral("curtain-intro"))) {
            l.shown = p->property("visible").toBool();
            l.closed = p->property("closed").toDouble();
            l.lift = p->property("lift").toDouble();
            l.opacity = p->property("opacity").toDouble();
            l.tie = p->property("tie").toDouble();
        }
        lines.push_back(l);
    }
};

TEST(LobbyViewsPair, AThemedStartsCurtainStandsTheSameAtTheSameServerTimeOnBothClients)
{
    const QString film = clip(QStringLiteral("together120.mkv"));
    ClipWorld world(film);
    TestServer& server = *world.server;
    // Set before the session exists, so that the start leaves room for the closed and tied-back
    // stages.
    server.control("POST", QStringLiteral("together/timing"), Json{{"start_ms", 6000}});
    ForegroundApp foreground;
    // Clock readings that take different times on each client.
    TogetherClient olive(server, QStringLiteral("olive"), 0, 0, film);
    TogetherClient sam(server, QStringLiteral("sam"), 60, 10, film);
    ASSERT_TRUE(olive.open());
    ASSERT_TRUE(sam.open());
    ASSERT_TRUE(adoptFilm(olive, film));
    ASSERT_TRUE(adoptFilm(sam, film));
    detach(olive.together().create(1, std::nullopt, std::nullopt, {*sam.me()}),
           QStringLiteral("test"));
    ASSERT_TRUE(pollUntil([&] { return olive.state().session.has_value(); }, 5000));
    const QString id = olive.state().session->id;
    HostSettingsState host;
    host.setRegistry(&olive.registry());
    host.save({{QStringLiteral("theme"), QStringLiteral("velvet")}});
    // The theme must be accepted before sam joins: both lobbies report ready by themselves, and
    // the start may follow at once.
    ASSERT_TRUE(pollUntil([&] { return host.themeId() == QLatin1String("velvet"); }, 5000));
    ASSERT_TRUE(
        pollUntil([&] { return sam.state().invite && sam.state().invite->id == id; }, 5000));
    detach(sam.together().join(id), QStringLiteral("test"));
    // Both lobbies report ready with the file; the server starts 6 s on.
    Lobby oliveLobby, samLobby;
    oliveLobby.open(olive.registry());
    samLobby.open(sam.registry());
    // A session can exist without a start, so both the last action and a start time above zero are
    // required.
    const auto started = [](TogetherClient& c) {
        const auto& s = c.state().session;
        return s && s->lastAction && s->lastAction->action == u"start" && s->atMs > 0;
    };
    ASSERT_TRUE(pollUntil([&] { return started(olive) && started(sam); }, 10000));
    const qint64 target = olive.state().session->atMs;
    // The curtains are all measured against one start time, which is valid only if both clients
    // hold the same one.
    ASSERT_EQ(sam.state().session->atMs, target);
    ASSERT_GT(target - olive.clock->serverNow(), 3000) << "time left to see the closed curtain";

    QQmlEngine engine;
    prepareQmlEngine(engine);
    QQmlComponent component(&engine);
    component.setData(kCurtainView, QUrl(QStringLiteral("qrc:/test/Curtain.qml")));
    CurtainScreen oliveCurtain(component, olive, target);
    CurtainScreen samCurtain(component, sam, target);
    // The same start with reduced motion, read from the one shared source.
    setReduceMotionSource([] { return true; });
    CurtainScreen oliveStill(component, olive, target);
    CurtainScreen samStill(component, sam, target);
    setReduceMotionSource([] { return false; });
    ASSERT_TRUE(oliveCurtain.view && samStill.view) << component.errorString().toStdString();
    ASSERT_TRUE(pollUntil(
        [&] {
            return !oliveCurtain.lines.empty() && oliveCurtain.lines.back().done &&
                   samCurtain.lines.back().done && oliveStill.lines.back().done &&
                   samStill.lines.back().done;
        },
        20000));

    // Frames come as fast as the machine draws them, so each moment is
    // checked by the frames on either side of it, never by how soon after
    // it a frame came.
    const auto around = [](const CurtainScreen& c, auto&& reached) {
        const CurtainLine* before = nullptr;
        for (const CurtainLine& l : c.lines) {
            if (reached(l))
                return std::pair{before, &l};
            before = &l;
        }
        return std::pair<const CurtainLine*, const CurtainLine*>{before, nullptr};
    };
    for (CurtainScreen* c : {&oliveCurtain, &samCurtain}) {
        SCOPED_TRACE(c == &oliveCurtain ? "olive" : "sam");
        // Fatal, because the expected frames below are computed for a curtain that began closed.
        ASSERT_TRUE(c->closedAtFirst());
        EXPECT_FALSE(c->reduced());
        EXPECT_NEAR(c->lines.front().closed, 1, 0.05) << "it comes into view closed";
        // Every frame stands where the server time it was drawn at says.
        for (const CurtainLine& l : c->lines) {
            if (l.done)
                continue;
            // The expected frame depends on two spans: the time since the curtain was shown and
            // the time left until the start. The second turns negative afterwards, so a frame 500
            // ms past the start passes in -500.
            const CurtainFrame f = curtainFrameAt(true, false, double(l.serverMs) - c->shownAt(),
                                                  double(target - l.serverMs));
            EXPECT_NEAR(l.closed, f.closed, 0.03) << l.serverMs - target;
            EXPECT_NEAR(l.lift, f.lift, 0.03) << l.serverMs - target;
            EXPECT_NEAR(l.tie, f.tie, 0.03) << l.serverMs - target;
            EXPECT_NEAR(l.opacity, f.opacity, 0.03) << l.serverMs - target;
            EXPECT_EQ(l.shown, f.opacity > 0) << l.serverMs - target;
        }
        // Tied back means all the way: the ease ends so flat that a frame
        // in the last 90 ms already reads above 0.999.
        const auto [beforeTied, tied] =
            around(*c, [](const CurtainLine& l) { return l.tie >= 1.0; });
        ASSERT_TRUE(beforeTied && tied);
        // The two frames must bracket 1400 ms after showing, with 5 ms of slack on the later one.
        // Frames at 1390 and 1406 ms pass; a curtain fully tied at 1300 ms fails.
        EXPECT_LT(double(beforeTied->serverMs) - c->shownAt(), 1400) << "drawn open over 1.4 s";
        EXPECT_GE(double(tied->serverMs) - c->shownAt(), 1400 - 5);
        EXPECT_LT(tied->serverMs, target) << "tied back well before the start";
        // A machine too busy to draw may show no frame within the 1.6 s the
        // curtain takes to rise; each frame it did draw stands where it should
        // (above), and the last one before the rise is before the start.
        const auto [beforeOpening, opening] =
            around(*c, [](const CurtainLine& l) { return l.lift > 0 || l.done; });
        ASSERT_TRUE(beforeOpening && opening);
        // A frame exactly at the start may still be unlifted, so equality belongs to the earlier
        // side. Frames 10 ms before and 6 ms after the start pass.
        EXPECT_LE(beforeOpening->serverMs, target);
        EXPECT_GT(opening->serverMs, target) << "opens from the start, not before";
        const auto [beforeDone, done] = around(*c, [](const CurtainLine& l) { return l.done; });
        ASSERT_TRUE(beforeDone && done);
        EXPECT_LE(beforeDone->serverMs, target + 1600) << "not done before 1600 ms";
        EXPECT_GT(done->serverMs, target + 1600) << "done on the first frame past 1600 ms";
        std::printf(
            "curtain %s: tied back %+lld ms, opening %+lld ms, done %+lld ms from the start "
            "(server time), over %zu frames\n",
            c == &oliveCurtain ? "olive" : "sam", qlonglong(tied->serverMs - target),
            qlonglong(opening->serverMs - target), qlonglong(done->serverMs - target),
            c->lines.size());
    }

    for (CurtainScreen* c : {&oliveStill, &samStill}) {
        SCOPED_TRACE(c == &oliveStill ? "olive, reduced motion" : "sam, reduced motion");
        EXPECT_TRUE(c->reduced());
        for (const CurtainLine& l : c->lines) {
            if (l.done)
                continue;
            // Whether these curtains began closed is not assumed but read from each view. The
            // second argument asks for the reduced-motion course.
            const CurtainFrame f =
                curtainFrameAt(c->closedAtFirst(), true, double(l.serverMs) - c->shownAt(),
                               double(target - l.serverMs));
            // Position is compared only while the curtain is visible. With reduced motion it never
            // travels: closed stays at 0.3, tie at 1 and lift at 0, and opacity alone follows the
            // clock.
            if (l.shown) {
                EXPECT_NEAR(l.closed, 0.3, 1e-6) << "tied back throughout";
                EXPECT_NEAR(l.tie, 1, 1e-6);
                EXPECT_EQ(l.lift, 0);
                EXPECT_NEAR(l.opacity, f.opacity, 0.03) << l.serverMs - target;
            }
            EXPECT_EQ(l.shown, f.opacity > 0) << l.serverMs - target;
        }
        // Either hidden or done counts as gone, since the fade may end on a frame that already
        // reports done.
        const auto [beforeGone, gone] =
            around(*c, [](const CurtainLine& l) { return !l.shown || l.done; });
        ASSERT_TRUE(beforeGone && gone);
        // The fade's end is bracketed like the rise: the last visible frame lies before 400 ms
        // past the start, and the first one gone at 399 ms or later, the 1 ms allowing for
        // rounding to whole milliseconds.
        EXPECT_LT(beforeGone->serverMs, target + 400) << "faded out over 400 ms";
        EXPECT_GE(gone->serverMs, target + 400 - 1);
    }
    samLobby.close();
    oliveLobby.close();
}

} // namespace
} // namespace ombla::test
