// Whole player screens in one session: two or three app-side clients of
// the test server's demo world, each with its own registry, sign-in, live
// channel and a player screen on libmpv (null outputs) over the demo's own
// files. The countdown and the host-only hint, who joined, left and came
// back, reactions and the host's mute, a player out of step and its
// resync, a sound heard on both, the film's end on every screen with
// one "Done" for everyone, predictions sealed in the lobby and the rating,
// the predictions and the year played on the end cards of three, a late
// joiner on the end cards, the next episode through the lobby, the
// session's end and the season's end.
#include "together_players.h"

#include "app/qml_setup.h"

#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace ombla::test {

namespace {

TEST_F(TogetherPlayerPair, FilmFromTheCountdownToOneDoneForEveryone)
{
    PairSeat& olive = seat("olive");
    PairSeat& sam = seat("sam");
    PairSeat& ada = seat("ada");
    olive.owns(kPairFilmFile, kPairFilm, QStringLiteral("the-quiet-orbit"));
    sam.owns(kPairFilmFile, kPairFilm, QStringLiteral("the-quiet-orbit"));
    // The countdown outlasts the two screens' setup on a loaded machine.
    const QString id =
        start(Json{{"title_id", kPairFilm},
                   {"control", "host"},
                   {"start_in_ms", 12000},
                   {"participants",
                    Json::array({joined("sam"), Json{{"user", "ada"}, {"state", "invited"}}})}});
    ASSERT_TRUE(everyoneHas(id, {&olive, &sam}));
    ASSERT_TRUE(pollUntil([&] { return ada.client->state().invite.has_value(); }, 10000));

    PlayerTogether* o = olive.open(kPairFilmFile);
    PlayerTogether* s = sam.open(kPairFilmFile);
    ASSERT_TRUE(o && o->inSession());
    ASSERT_TRUE(s && s->inSession());
    // The themeless start counts down on both.
    EXPECT_TRUE(o->countdownTarget().has_value());
    EXPECT_EQ(o->countdownLabelText(), "Starting together");
    EXPECT_EQ(s->countdownLabelText(), "Starting together");
    EXPECT_EQ(o->countdownTarget().value_or(0), s->countdownTarget().value_or(-1));

    // Only the host controls: the guest's Space is a hint, the session keeps
    // its start.
    ASSERT_TRUE(s->playPause());
    EXPECT_TRUE(shown(sam, QStringLiteral("Ask Olive to pause")));
    EXPECT_EQ(
        server.control("GET", QStringLiteral("together/") + id).at("last_action").at("action"),
        "start");

    // Ada joins, leaves and comes back: both screens say so and log it.
    const auto onBoth = [&](const QString& text) {
        return pollUntil([&] { return olive.toasts.has(text) && sam.toasts.has(text); }, 10000);
    };
    detach(ada.together().join(id), QStringLiteral("test"));
    ASSERT_TRUE(onBoth(QStringLiteral("Ada joined"))) << olive.toasts.texts.join('|').toStdString();
    detach(ada.together().leave(), QStringLiteral("test"));
    ASSERT_TRUE(onBoth(QStringLiteral("Ada left"))) << olive.toasts.texts.join('|').toStdString();
    detach(ada.together().join(id), QStringLiteral("test"));
    ASSERT_TRUE(onBoth(QStringLiteral("Ada is back")))
        << olive.toasts.texts.join('|').toStdString();
    EXPECT_EQ(sync.count("presence", "now", "joined"), 2);
    EXPECT_EQ(sync.count("presence", "now", "left"), 2);
    EXPECT_EQ(sync.count("presence", "now", "back"), 2);
    EXPECT_EQ(sync.count("presence", "user", kPairAda), 6);

    // A reaction floats once on each screen: the sender's own echo draws
    // nothing more.
    o->react(QStringLiteral("\U0001F525"));
    EXPECT_EQ(o->floats().size(), 1);
    ASSERT_TRUE(pollUntil([&] { return sam.mostFloats == 1; }, 10000));
    EXPECT_EQ(s->floats().first().user.id, kPairOlive);
    // The echo reached olive's channel along with sam's.
    PairSeat::pump(500);
    EXPECT_EQ(olive.mostFloats, 1);

    // The host mutes reactions: the guest's reaction is only a toast.
    detach(
        [](std::shared_ptr<OmblaApi> api, QString sid) -> QCoro::Task<void> {
            co_await api->togetherSettings(sid, Json{{"reactions", "muted"}});
        }(olive.client->api(), id),
        QStringLiteral("test"));
    ASSERT_TRUE(pollUntil(
        [&] {
            return s->session() && models::groupSession::settings(*s->session()).reactionsMuted;
        },
        10000));
    // (Olive's float may have run its course meanwhile: only his own count.)
    const auto samsFloats = [&] {
        const auto floats = s->floats();
        return std::count_if(floats.begin(), floats.end(),
                             [&](const auto& f) { return f.user.id == *s->myId(); });
    };
    s->react(QStringLiteral("\U0001F602"));
    EXPECT_TRUE(shown(sam, QStringLiteral("The host muted reactions")));
    EXPECT_EQ(samsFloats(), 0);

    // The film ends on both screens: the end cards open for everyone.
    ASSERT_TRUE(
        pollUntil([&] { return o->endFlowOpen() && s->endFlowOpen(); }, (kPairFilmS + 20) * 1000));
    EXPECT_EQ(sync.count("end-flow", "why", "ended"), 2);
    EXPECT_EQ(o->steps().first(), EndStepKind::rating);

    // Sam closes the cards for everyone: olive's card names him, his own
    // thanks; both screens close after 1800 ms.
    QElapsedTimer wrap;
    wrap.start();
    s->endFlow()->done();
    EXPECT_TRUE(s->wrappedUp());
    EXPECT_EQ(s->wrappedBy(), std::nullopt);
    ASSERT_TRUE(pollUntil([&] { return o->wrappedUp(); }, 10000));
    EXPECT_EQ(o->wrappedBy(), std::optional<QString>("Sam"));
    ASSERT_TRUE(pollUntil(
        [&] { return !olive.router->calls.isEmpty() && !sam.router->calls.isEmpty(); }, 10000));
    EXPECT_GE(wrap.elapsed(), PlayerTogether::kWrapMs - 50);
    EXPECT_EQ(olive.router->calls, QStringList{"pop"});
    EXPECT_EQ(sam.router->calls, QStringList{"pop"});
}

TEST_F(TogetherPlayerPair, LateJoinerGetsTheEndCardsFromTheCredits)
{
    PairSeat& olive = seat("olive");
    PairSeat& sam = seat("sam");
    PairSeat& ada = seat("ada");
    for (PairSeat* p : {&olive, &sam, &ada})
        p->owns(kPairFilmFile, kPairFilm, QStringLiteral("the-quiet-orbit"));
    const QString id =
        start(Json{{"title_id", kPairFilm},
                   {"start_in_ms", 8000},
                   {"participants",
                    Json::array({joined("sam"), Json{{"user", "ada"}, {"state", "invited"}}})}});
    ASSERT_TRUE(everyoneHas(id, {&olive, &sam}));
    PlayerTogether* o = olive.open(kPairFilmFile);
    PlayerTogether* s = sam.open(kPairFilmFile);
    ASSERT_TRUE(o && s && o->inSession() && s->inSession());
    ASSERT_TRUE(pollUntil([&] { return !o->countdownTarget(); }, 10000));

    // Olive skips the credits: her cards and, through the finale, sam's.
    ASSERT_TRUE(o->skipCredits());
    ASSERT_TRUE(pollUntil([&] { return o->endFlowOpen() && s->endFlowOpen(); }, 10000));
    // Olive's own finale event may come before her answer: either opens hers.
    EXPECT_EQ(sync.count("end-flow", "why", "ended"), 0);
    EXPECT_GE(sync.count("end-flow", "why", "finale"), 1);

    // Ada arrives now and her player opens on the cards.
    detach(ada.together().join(id), QStringLiteral("test"));
    ASSERT_TRUE(everyoneHas(id, {&ada}));
    PlayerTogether* a = ada.open(kPairFilmFile);
    ASSERT_TRUE(a && a->inSession());
    ASSERT_TRUE(pollUntil([&] { return a->endFlowOpen(); }, 10000));
    EXPECT_GE(sync.count("end-flow", "why", "rejoined"), 1);

    // Olive closes them for everyone.
    o->endFlow()->done();
    ASSERT_TRUE(pollUntil([&] { return s->wrappedUp() && a->wrappedUp(); }, 10000));
    EXPECT_EQ(s->wrappedBy(), std::optional<QString>("Olive"));
    EXPECT_EQ(a->wrappedBy(), std::optional<QString>("Olive"));
    EXPECT_EQ(o->wrappedBy(), std::nullopt);
}

// Sam's predictions step as the end cards draw it: the app's own view over
// his registry, in a window of its own.
const char* kPairRevealScene = R"(
import QtQuick
import Ombla
PredictionsReveal { width: 1440; height: 900; stagger: 900 }
)";

bool pairShown(QQuickItem* root, const QString& name)
{
    QQuickItem* item = itemNamed(root, name);
    return item && item->isVisible();
}
QString pairText(QQuickItem* root, const QString& name)
{
    QQuickItem* item = itemNamed(root, name);
    return item ? item->property("text").toString() : QStringLiteral("<none>");
}
// A tap in the middle of an item, as the pointer gives it.
void pairTap(QQuickWindow& window, QQuickItem* item)
{
    ASSERT_TRUE(item);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

TEST_F(TogetherPlayerPair, ThreeSealThenPlayTheEndCardsGamesAndOneClosesThem)
{
    PairSeat& olive = seat("olive");
    PairSeat& sam = seat("sam");
    PairSeat& ada = seat("ada");
    for (PairSeat* p : {&olive, &sam, &ada})
        p->owns(kPairFilmFile, kPairFilm, QStringLiteral("the-quiet-orbit"));
    const auto predictionsOf = [](PairSeat& p) -> PredictionsController& {
        return p.client->registry().holder(predictionsProvider);
    };

    // The lobby: Sam and Ada ready with the film, Olive (the host) not yet.
    server.control("POST", QStringLiteral("together/timing"), Json{{"start_ms", 8000}});
    const Json lobby = server.control(
        "POST", QStringLiteral("together/session"),
        Json{{"host", "olive"},
             {"title_id", kPairFilm},
             {"participants",
              Json::array({Json{{"user", "sam"}, {"ready", true}, {"has_file", true}},
                           Json{{"user", "ada"}, {"ready", true}, {"has_file", true}}})}});
    const QString id = QString::fromStdString(lobby.at("id").get<std::string>());
    ASSERT_TRUE(everyoneHas(id, {&olive, &sam, &ada}));

    // Each seals a prediction and sees the other two only as sealed.
    const std::pair<PairSeat*, const char*> seals[] = {
        {&olive, "The dog survives"}, {&ada, "Ada did it"}, {&sam, "Twist at the end"}};
    for (const auto& [p, text] : seals) {
        detach(predictionsOf(*p).predict(QString::fromUtf8(text)), QStringLiteral("test"));
        ASSERT_TRUE(pollUntil([&, p = p] { return !predictionsOf(*p).state().saving; }, 10000));
        EXPECT_EQ(predictionsOf(*p).state().error, std::nullopt) << p->name.toStdString();
    }
    ASSERT_TRUE(pollUntil(
        [&] {
            for (PairSeat* p : {&olive, &sam, &ada})
                if (predictionsOf(*p).state().view.items.size() != 3)
                    return false;
            return true;
        },
        10000));
    for (PairSeat* p : {&olive, &sam, &ada})
        for (const models::Prediction& x : predictionsOf(*p).state().view.items)
            EXPECT_EQ(x.text.has_value(), x.user.id == *p->client->me()) << p->name.toStdString();

    // Olive gets ready: the session counts down to its start, and the
    // players open on it.
    detach(olive.together().setReady(true, true), QStringLiteral("test"));
    ASSERT_TRUE(pollUntil(
        [&] {
            for (PairSeat* p : {&olive, &sam, &ada})
                if (!p->client->state().session ||
                    p->client->state().session->status != models::SessionStatus::playing)
                    return false;
            return true;
        },
        10000));
    PlayerTogether* o = olive.open(kPairFilmFile);
    PlayerTogether* s = sam.open(kPairFilmFile);
    PlayerTogether* a = ada.open(kPairFilmFile);
    ASSERT_TRUE(o && s && a && o->inSession() && s->inSession() && a->inSession());
    const QList<PlayerTogether*> all{o, s, a};
    const auto everyone = [&](const std::function<bool(PlayerTogether*)>& holds) {
        return std::all_of(all.begin(), all.end(), holds);
    };
    const auto inPhase = [](const char* phase) {
        return [phase](PlayerTogether* t) {
            return t->endFlow() && t->endFlow()->phaseName() == QLatin1String(phase);
        };
    };

    // The film (from 2019) ends on all three: the cards open on each with
    // the rating, the predictions and the year, the input phase's 45 s on
    // the pill.
    ASSERT_TRUE(
        pollUntil([&] { return everyone([](PlayerTogether* t) { return t->endFlowOpen(); }); },
                  (kPairFilmS + 30) * 1000));
    EXPECT_EQ(sync.count("end-flow", "why", "ended"), 3);
    for (PlayerTogether* t : all) {
        ASSERT_EQ(t->steps(), (QList<EndStepKind>{EndStepKind::rating, EndStepKind::predictions,
                                                  EndStepKind::year}));
        EXPECT_EQ(t->endFlow()->stepLine(), QStringLiteral("1 of 3 \u00B7 How was it?"));
        EXPECT_EQ(t->endFlow()->nextLabel(), QStringLiteral("Skip"));
        EXPECT_GE(t->endFlow()->secondsLeft(), 40);
        EXPECT_LE(t->endFlow()->secondsLeft(), 45);
    }

    // Two rate and wait with the waiting phase's 25 s; the third's rating
    // turns all three over to the board, shown for 12 s at most.
    const auto rate = [](PairSeat& p, QString note, double stars) {
        detach(p.client->registry().holder(sessionRatingProvider).submit(std::move(note), stars),
               QStringLiteral("test"));
    };
    rate(olive, QStringLiteral(" loved the ending "), 4.5);
    rate(sam, QString(), 4);
    ASSERT_TRUE(pollUntil([&] { return inPhase("waiting")(o) && inPhase("waiting")(s); }, 10000));
    EXPECT_LE(o->endFlow()->secondsLeft(), 25);
    EXPECT_GE(o->endFlow()->secondsLeft(), 20);
    EXPECT_EQ(o->endFlow()->nextLabel(), QStringLiteral("Next"));
    rate(ada, QString(), 3.5);
    ASSERT_TRUE(pollUntil([&] { return everyone(inPhase("resolved")); }, 10000));
    for (PairSeat* p : {&olive, &sam, &ada}) {
        const SessionRatingState& r = p->client->registry().holder(sessionRatingProvider).state();
        EXPECT_EQ(r.stage, GameStage::revealed) << p->name.toStdString();
        ASSERT_TRUE(r.reveal);
        ASSERT_EQ(r.reveal->ratings.size(), 3) << "the board of three";
        for (const models::Rating& x : r.reveal->ratings)
            EXPECT_EQ(x.note, x.user.id == kPairOlive
                                  ? std::optional<QString>(QStringLiteral("loved the ending"))
                                  : std::nullopt)
                << "trimmed, and no note for none";
        EXPECT_EQ(r.reveal->leaders(), QList<qint64>{kPairOlive});
    }
    for (PlayerTogether* t : all)
        EXPECT_LE(t->endFlow()->secondsLeft(), 12);

    // On to the predictions, opened by the film's end: all three texts for
    // everyone, and nobody has judged yet.
    for (PlayerTogether* t : all)
        t->endFlow()->next();
    ASSERT_TRUE(pollUntil(
        [&] {
            return everyone([](PlayerTogether* t) {
                return t->endFlow()->stepLine() ==
                           QStringLiteral("2 of 3 \u00B7 The predictions") &&
                       t->endFlow()->phaseName() == QLatin1String("input");
            });
        },
        10000));
    for (PairSeat* p : {&olive, &sam, &ada}) {
        const models::PredictionsView& v = predictionsOf(*p).state().view;
        EXPECT_FALSE(v.decided());
        for (const models::Prediction& x : v.items)
            EXPECT_TRUE(x.text.has_value()) << p->name.toStdString();
    }
    const QList<models::Prediction> items = predictionsOf(sam).state().view.items;
    ASSERT_EQ(items.size(), 3);
    const models::Prediction& byOlive = items[0];
    const models::Prediction& byAda = items[1];
    const models::Prediction& bySam = items[2];
    ASSERT_EQ(byAda.user.id, kPairAda);

    // Sam's letters: his own first, then one every 900 ms.
    QQmlEngine engine;
    prepareQmlEngine(engine);
    reg::Registry::setCurrent(&sam.client->registry());
    QQmlComponent component(&engine);
    component.setData(kPairRevealScene, QUrl(QStringLiteral("qrc:/media/PredictionsReveal.qml")));
    std::unique_ptr<QObject> scene(
        component.createWithInitialProperties({{QStringLiteral("userId"), double(*s->myId())}}));
    reg::Registry::setCurrent(nullptr);
    auto* view = qobject_cast<QQuickItem*>(scene.get());
    ASSERT_TRUE(view) << component.errorString().toStdString();
    QQuickWindow window;
    window.resize(1440, 900);
    view->setParentItem(window.contentItem());
    window.show();
    const auto letter = [&](const models::Prediction& p) {
        return itemNamed(view, QStringLiteral("letter-") + p.id);
    };
    ASSERT_TRUE(pollUntil([&] { return letter(byOlive) && letter(byAda) && letter(bySam); }, 5000));
    EXPECT_EQ(letter(bySam)->property("delay").toInt(), 0);
    EXPECT_EQ(letter(byOlive)->property("delay").toInt(), 900);
    EXPECT_EQ(letter(byAda)->property("delay").toInt(), 1800);
    EXPECT_EQ(
        pairText(view, QStringLiteral("grid-") + bySam.id + u'-' + QString::number(*s->myId())),
        QStringLiteral("\u00B7"));
    // A tap on Ada's letter before it has opened does nothing.
    ASSERT_FALSE(letter(byAda)->property("done").toBool());
    pairTap(window, itemNamed(letter(byAda), QStringLiteral("verdict-right")));

    // Olive and Ada judge on their screens: Sam's grid follows, and with his
    // verdicts missing nothing is decided.
    const auto judge = [&](PairSeat& p, const models::Prediction& x, models::Verdict v) {
        detach(predictionsOf(p).verdict(x, v), QStringLiteral("test"));
    };
    const QString adaOnOlive =
        QStringLiteral("grid-") + byOlive.id + u'-' + QString::number(kPairAda);
    EXPECT_EQ(pairText(view, adaOnOlive), QStringLiteral("\u2026"));
    judge(olive, byAda, models::Verdict::right);
    judge(olive, bySam, models::Verdict::partly);
    judge(ada, byOlive, models::Verdict::wrong);
    judge(ada, bySam, models::Verdict::right);
    ASSERT_TRUE(pollUntil(
        [&] { return pairText(view, adaOnOlive) == QStringLiteral("\U0001F44E"); }, 10000));
    const auto grid = [&](const models::Prediction& x, qint64 judge) {
        return pairText(view, QStringLiteral("grid-") + x.id + u'-' + QString::number(judge));
    };
    ASSERT_TRUE(pollUntil(
        [&] {
            return grid(bySam, kPairOlive) == QStringLiteral("\U0001F90F") &&
                   grid(byAda, kPairOlive) == QStringLiteral("\U0001F44D");
        },
        10000));
    const QString verdictOnAda = QStringLiteral("/api/together/") + id +
                                 QStringLiteral("/predictions/") + byAda.id +
                                 QStringLiteral("/verdict");
    EXPECT_EQ(server.requests(verdictOnAda).size(), 1u)
        << "olive's alone: sam's early tap sent none";
    // Her client hears the answers to her verdicts after the others see them.
    EXPECT_TRUE(pollUntil([&] { return inPhase("waiting")(o); }, 10000))
        << "olive judged everyone else's";
    EXPECT_TRUE(inPhase("input")(s));
    EXPECT_FALSE(pairShown(view, QStringLiteral("winner-line")));
    EXPECT_FALSE(pairShown(letter(byAda), QStringLiteral("crown")));
    EXPECT_EQ(itemNamed(view, QStringLiteral("confetti")), nullptr);

    // Sam judges from his letters once they are open: Ada's and his own
    // come out right, which makes them the leaders.
    ASSERT_TRUE(pollUntil([&] { return letter(byAda)->property("done").toBool(); }, 10000));
    ASSERT_TRUE(pollUntil(
        [&] { return itemNamed(letter(byAda), QStringLiteral("letter-actions"))->opacity() == 1; },
        5000));
    pairTap(window, itemNamed(letter(byOlive), QStringLiteral("verdict-wrong")));
    pairTap(window, itemNamed(letter(byAda), QStringLiteral("verdict-right")));
    ASSERT_TRUE(pollUntil([&] { return everyone(inPhase("resolved")); }, 10000));
    for (PairSeat* p : {&olive, &sam, &ada}) {
        const models::PredictionsView& v = predictionsOf(*p).state().view;
        EXPECT_TRUE(v.decided()) << p->name.toStdString();
        EXPECT_FALSE(v.winner.has_value()) << "two leaders, no one winner";
        ASSERT_EQ(v.leaders.size(), 2);
    }
    ASSERT_TRUE(pollUntil([&] { return pairShown(view, QStringLiteral("winner-line")); }, 5000));
    EXPECT_EQ(pairText(view, QStringLiteral("winner-line")),
              QStringLiteral("Ada & You pick the next movie \U0001F451"));
    EXPECT_TRUE(pairShown(letter(byAda), QStringLiteral("crown")));
    EXPECT_TRUE(pairShown(letter(bySam), QStringLiteral("crown")));
    EXPECT_FALSE(pairShown(letter(byOlive), QStringLiteral("crown")));
    EXPECT_EQ(pairText(view, QStringLiteral("grid-overall-") + byOlive.id),
              QStringLiteral("\U0001F44E"));
    EXPECT_TRUE(
        pollUntil([&] { return itemNamed(view, QStringLiteral("confetti")) != nullptr; }, 5000));
    view->setParentItem(nullptr);
    scene.reset();

    // On to the year: everyone guesses, and the reveal reaches all three
    // with its podium of three places.
    for (PlayerTogether* t : all)
        t->endFlow()->next();
    ASSERT_TRUE(pollUntil(
        [&] {
            return everyone([](PlayerTogether* t) {
                return t->endFlow()->stepLine() == QStringLiteral("3 of 3 \u00B7 Guess the year") &&
                       t->endFlow()->phaseName() == QLatin1String("input");
            });
        },
        10000));
    EXPECT_EQ(o->endFlow()->nextLabel(), QStringLiteral("Finish"));
    o->guessYear(2018);
    s->guessYear(2021);
    ASSERT_TRUE(pollUntil([&] { return inPhase("waiting")(o) && inPhase("waiting")(s); }, 10000));
    a->guessYear(2010);
    ASSERT_TRUE(pollUntil([&] { return everyone(inPhase("resolved")); }, 10000));
    for (PairSeat* p : {&olive, &sam, &ada}) {
        const YearGameState& game = p->client->registry().holder(yearGameProvider).state();
        ASSERT_TRUE(game.reveal) << p->name.toStdString();
        EXPECT_EQ(game.reveal->year, 2019);
        ASSERT_EQ(game.reveal->guesses.size(), 3);
        const QList<YearPodiumPlace> podium = yearPodium(*game.reveal);
        ASSERT_EQ(podium.size(), 3);
        EXPECT_EQ(podium[0].place, 2);
        EXPECT_EQ(podium[1].place, 1);
        EXPECT_EQ(podium[2].place, 3);
        EXPECT_EQ(podium[1].guesses.first().year, 2018);
    }
    EXPECT_EQ(
        yearHeadline(*olive.client->registry().holder(yearGameProvider).state().reveal, o->myId()),
        QStringLiteral("You win \u00B7 1 year off"));
    EXPECT_EQ(
        yearHeadline(*sam.client->registry().holder(yearGameProvider).state().reveal, s->myId()),
        QStringLiteral("Olive wins \u00B7 1 year off"));

    // Olive closes the cards for everyone: the others' wrap cards name her,
    // hers thanks; all three players close 1800 ms later.
    QElapsedTimer wrap;
    wrap.start();
    o->endFlow()->done();
    EXPECT_TRUE(o->wrappedUp());
    EXPECT_EQ(o->wrappedBy(), std::nullopt);
    ASSERT_TRUE(pollUntil([&] { return s->wrappedUp() && a->wrappedUp(); }, 10000));
    EXPECT_EQ(s->wrappedBy(), std::optional<QString>("Olive"));
    EXPECT_EQ(a->wrappedBy(), std::optional<QString>("Olive"));
    ASSERT_TRUE(pollUntil(
        [&] {
            return !olive.router->calls.isEmpty() && !sam.router->calls.isEmpty() &&
                   !ada.router->calls.isEmpty();
        },
        10000));
    EXPECT_GE(wrap.elapsed(), PlayerTogether::kWrapMs - 50);
    for (PairSeat* p : {&olive, &sam, &ada})
        EXPECT_EQ(p->router->calls, QStringList{"pop"}) << p->name.toStdString();
}

// A film long enough for a credits point: 1300 s at one frame a second,
// made in seconds, owned by every seat in place of the demo film's file.
QString longFilm(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("long-film.mkv"));
    QProcess ff;
    ff.start(QStringLiteral("ffmpeg"),
             {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
              QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-f"),
              QStringLiteral("lavfi"), QStringLiteral("-i"),
              QStringLiteral("color=c=gray:size=64x36:rate=1:duration=1300"),
              QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-g"),
              QStringLiteral("30"), path});
    if (!ff.waitForFinished(120'000) || ff.exitCode() != 0)
        return {};
    return path;
}

TEST_F(TogetherPlayerPair, SkippingTheCreditsOfALongFilmOpensTheCardsOnEveryScreen)
{
    QTemporaryDir dir;
    const QString film = longFilm(dir);
    ASSERT_FALSE(film.isEmpty()) << "ffmpeg made no film";
    PairSeat& olive = seat("olive");
    PairSeat& sam = seat("sam");
    for (PairSeat* p : {&olive, &sam}) {
        p->owns(kPairFilmFile, kPairFilm, QStringLiteral("the-quiet-orbit"));
        DownloadJob& j = p->engine->list.back();
        j.destPath = film;
        j.file.durationS = 1300;
        j.file.size = QFileInfo(film).size();
    }
    const QString id = start(Json{{"title_id", kPairFilm},
                                  {"start_in_ms", 8000},
                                  {"participants", Json::array({joined("sam")})}});
    ASSERT_TRUE(everyoneHas(id, {&olive, &sam}));
    PlayerTogether* o = olive.open(kPairFilmFile);
    PlayerTogether* s = sam.open(kPairFilmFile);
    ASSERT_TRUE(o && s && o->inSession() && s->inSession());
    ASSERT_TRUE(pollUntil(
        [&] { return !o->countdownTarget() && olive.screen->playback()->state().playing; }, 20000));

    // Before the credits (1300 - 120 = 1180 s) there is no button; past
    // them it shows, with its own words for a film.
    EXPECT_FALSE(olive.screen->showSkipCredits());
    olive.screen->seekTo(1200'000);
    ASSERT_TRUE(pollUntil([&] { return olive.screen->showSkipCredits(); }, 15000))
        << olive.screen->positionS();
    EXPECT_FALSE(o->creditsLabel().isValid());

    // Pressing it tells the server the credits and opens the cards here and,
    // through the live finale, on the other screen.
    olive.screen->skipCredits();
    ASSERT_TRUE(pollUntil([&] { return o->endFlowOpen() && s->endFlowOpen(); }, 10000));
    EXPECT_EQ(server.control("GET", QStringLiteral("together/") + id).at("finale"), "credits");
    EXPECT_EQ(sync.count("skip-credits", "together", true), 1);
    EXPECT_GE(sync.count("end-flow", "why", "finale"), 1);
    EXPECT_FALSE(olive.screen->showSkipCredits()) << "no button over the cards";
}

TEST_F(TogetherPlayerPair, ThemedStartPausesAndRequestsAnsweredByKeys)
{
    PairSeat& olive = seat("olive");
    PairSeat& sam = seat("sam");
    const QString id = waitingOnTheFilm(olive, sam);
    ASSERT_FALSE(id.isEmpty());
    PlayerTogether* o = olive.open(kPairFilmFile);
    PlayerTogether* s = sam.open(kPairFilmFile);
    ASSERT_TRUE(o && s && o->inSession() && s->inSession());

    // The host picks a theme: the start is themed, with the curtain at the
    // start time, on both.
    detach(
        [](std::shared_ptr<OmblaApi> api, QString sid) -> QCoro::Task<void> {
            co_await api->togetherSettings(sid, Json{{"theme", "velvet"}});
        }(olive.client->api(), id),
        QStringLiteral("test"));
    ASSERT_TRUE(pollUntil(
        [&] { return o->themeName() == u"velvet" && s->themeName() == u"velvet"; }, 10000));
    EXPECT_TRUE(o->startSequence());
    EXPECT_GT(o->curtainAtMs(), 0);
    EXPECT_EQ(o->curtainAtMs(), o->countdownTargetMs());
    EXPECT_EQ(s->curtainAtMs(), s->countdownTargetMs());

    // Sam pauses, then his stream stalls: olive's card names him, and its
    // key changes so the card comes anew.
    s->playPause();
    ASSERT_TRUE(pollUntil([&] { return o->pausedKey() == u"paused-3-false"; }, 10000))
        << o->pausedKey().toStdString();
    EXPECT_TRUE(s->pausedKey().isEmpty()) << "my own pause draws no card";
    detach(sam.together().control(QStringLiteral("stall"), 0.0), QStringLiteral("test"));
    ASSERT_TRUE(pollUntil([&] { return o->pausedKey() == u"paused-3-true"; }, 10000));

    // Olive asks to see it again: Enter on sam's player accepts.
    o->askRewind();
    ASSERT_TRUE(pollUntil([&] { return s->requestWaiting(); }, 10000));
    EXPECT_TRUE(shown(olive, QStringLiteral("Asked Sam to see that again")));
    EXPECT_TRUE(sam.screen->onKey(Qt::Key_Return, 0, false, false));
    ASSERT_TRUE(pollUntil(
        [&] { return o->session()->lastAction && o->session()->lastAction->action == u"rewind"; },
        10000));
    EXPECT_FALSE(s->requestWaiting());
    // Olive suggests another title: Escape on sam's player declines.
    o->switchPicked(1, QStringLiteral("Night Harbor"));
    ASSERT_TRUE(pollUntil([&] { return s->requestWaiting(); }, 10000));
    EXPECT_TRUE(shown(olive, QStringLiteral("Suggested Night Harbor")));
    EXPECT_TRUE(sam.screen->onKey(Qt::Key_Escape, 0, false, false));
    ASSERT_TRUE(pollUntil([&] { return !s->requestWaiting(); }, 10000));
    EXPECT_EQ(o->session()->titleId, kPairFilm);
}

TEST_F(TogetherPlayerPair, ResyncAfterATripAndASoundHeardOnBoth)
{
    PairSeat& olive = seat("olive");
    PairSeat& sam = seat("sam");
    // The host's seek to the start after the players open gives both the
    // whole short film from one moment.
    const QString id = waitingOnTheFilm(olive, sam);
    ASSERT_FALSE(id.isEmpty());
    PlayerTogether* o = olive.open(kPairFilmFile);
    PlayerTogether* s = sam.open(kPairFilmFile);
    ASSERT_TRUE(o && s && o->inSession() && s->inSession());
    ASSERT_TRUE(o->seekTo(0));
    ASSERT_TRUE(pollUntil(
        [&] {
            return o->session()->lastAction && o->session()->lastAction->action == u"seek" &&
                   !o->countdownTarget() && !s->countdownTarget() && olive.positionS() > 0.5 &&
                   sam.positionS() > 0.5;
        },
        15000));

    // Sam's player jumps 3 s ahead and its correction trips: only his
    // screen offers the resync, and nothing moves his player meanwhile.
    EXPECT_FALSE(o->outOfSync());
    EXPECT_FALSE(s->outOfSync());
    detach(sam.screen->playback()->seek(Millis{qint64(sam.positionS() * 1000) + 3000}),
           QStringLiteral("test"));
    *sam.tripCue = true;
    ASSERT_TRUE(pollUntil([&] { return s->outOfSync(); }, 5000));
    EXPECT_FALSE(o->outOfSync());
    PairSeat::pump(1200);
    EXPECT_TRUE(s->outOfSync());
    EXPECT_GT(sam.positionS() - olive.positionS(), 1.5)
        << olive.positionS() << " against " << sam.positionS();

    // The chip's tap: the clock is read again, the player seeks to where
    // the session is and plays on in step with olive's.
    s->resync();
    ASSERT_TRUE(pollUntil([&] { return !s->outOfSync(); }, 10000));
    ASSERT_TRUE(pollUntil(
        [&] {
            return std::abs(olive.positionS() - sam.positionS()) < 0.5 &&
                   sam.screen->playback()->state().playing;
        },
        10000))
        << olive.positionS() << " against " << sam.positionS();
    int resyncs = 0;
    for (const auto& [e, f] : sync.lines)
        resyncs += e == u"resync";
    EXPECT_EQ(resyncs, 1);

    // Olive plays a sound: it is heard on both players and ducks both
    // films, and sam's screen shows it on olive's seat. Her own echo plays
    // it no second time.
    ASSERT_TRUE(o->soundsAllowed());
    o->playSound(QStringLiteral("std:ba_dum_tss"));
    ASSERT_TRUE(pollUntil(
        [&] { return olive.sounds->started->size() == 1 && sam.sounds->started->size() == 1; },
        10000));
    EXPECT_EQ(sam.sounds->started->first(), "std:ba_dum_tss");
    ASSERT_TRUE(s->seats().events().contains(kPairOlive));
    EXPECT_EQ(s->seats().events().value(kPairOlive).emoji.value_or(QString()),
              QStringLiteral("\U0001F941"));
    ASSERT_TRUE(pollUntil([&] { return olive.lowestVolume < 90 && sam.lowestVolume < 90; }, 10000))
        << olive.lowestVolume << " and " << sam.lowestVolume;
    PairSeat::pump(500);
    EXPECT_EQ(olive.sounds->started->size(), 1);
}

TEST_F(TogetherPlayerPair, BigReactionsShowOnBothAtOneServerTimeAndRefusalsAreTold)
{
    PairSeat& olive = seat("olive");
    PairSeat& sam = seat("sam");
    const QString id = waitingOnTheFilm(olive, sam);
    ASSERT_FALSE(id.isEmpty());
    PlayerTogether* o = olive.open(kPairFilmFile);
    PlayerTogether* s = sam.open(kPairFilmFile);
    ASSERT_TRUE(o && s && o->inSession() && s->inSession());

    // The server time at which each screen put its big reaction up.
    struct Shown
    {
        qint64 atMs = 0;
        qint64 serverNow = 0;
        int shows = 0;
    };
    Shown onOlive, onSam;
    const auto follow = [](PlayerTogether* t, Shown* into) {
        QObject::connect(&t->big(), &BigReactionController::changed, t, [t, into] {
            if (t->big().showing() && t->big().seq() != into->shows) {
                into->shows = t->big().seq();
                into->atMs = t->big().current()->atMs;
                into->serverNow = qint64(t->serverNow());
            }
        });
    };
    follow(o, &onOlive);
    follow(s, &onSam);

    o->bigReact(QStringLiteral("confetti"));
    // One big moment at a time, whoever sends the next.
    ASSERT_TRUE(pollUntil([&] { return o->big().pending() > 0 || o->big().showing(); }, 10000));
    s->bigReact(QStringLiteral("hearts"));
    EXPECT_TRUE(shown(sam, QStringLiteral("One big moment at a time \U0001F604")));
    ASSERT_TRUE(pollUntil([&] { return onOlive.shows > 0 && onSam.shows > 0; }, 10000));
    std::printf("big reaction at_ms %lld: olive showed it at %lld, sam at %lld (server clock)\n",
                (long long)onOlive.atMs, (long long)onOlive.serverNow, (long long)onSam.serverNow);
    EXPECT_EQ(onOlive.atMs, onSam.atMs);
    // Neither shows it before its time; a timer may fire a little late.
    EXPECT_GE(onOlive.serverNow, onOlive.atMs - 20);
    EXPECT_GE(onSam.serverNow, onSam.atMs - 20);
    // The sender's own live copy is a repeat: one show each.
    PairSeat::pump(1500);
    EXPECT_EQ(onOlive.shows, 1);
    EXPECT_EQ(onSam.shows, 1);

    // Muted by the host: refused before anything is sent.
    detach(
        [](std::shared_ptr<OmblaApi> api, QString sid) -> QCoro::Task<void> {
            co_await api->togetherSettings(sid, Json{{"reactions", "muted"}});
        }(olive.client->api(), id),
        QStringLiteral("test"));
    ASSERT_TRUE(pollUntil(
        [&] {
            return s->session() && models::groupSession::settings(*s->session()).reactionsMuted;
        },
        10000));
    PairSeat::pump(3100);
    const int shows = onSam.shows;
    s->bigReact(QStringLiteral("spotlight"));
    EXPECT_TRUE(shown(sam, QStringLiteral("The host muted reactions")));
    PairSeat::pump(2000);
    EXPECT_EQ(onSam.shows, shows);
}

TEST_F(TogetherPlayerPair, SeriesNextEpisodeThroughTheLobbyTheEndAndTheSeasonsEnd)
{
    PairSeat& olive = seat("olive");
    PairSeat& sam = seat("sam");
    for (PairSeat* p : {&olive, &sam}) {
        p->owns(201, kPairSeries, QStringLiteral("signal-lane-s01e01"), 501, 1, 1);
        p->owns(202, kPairSeries, QStringLiteral("signal-lane-s01e02"), 502, 1, 2);
        p->owns(205, kPairSeries, QStringLiteral("signal-lane-s02e02"), 505, 2, 2);
    }
    // The host skips to the next episode: the up-next card on both, then
    // the lobby after 2600 ms.
    QString id = start(Json{{"title_id", kPairSeries},
                            {"episode_id", 501},
                            {"start_in_ms", 1500},
                            {"participants", Json::array({joined("sam")})}});
    ASSERT_TRUE(everyoneHas(id, {&olive, &sam}));
    PlayerTogether* o = olive.open(201);
    PlayerTogether* s = sam.open(201);
    ASSERT_TRUE(o && s && o->inSession() && s->inSession());
    ASSERT_TRUE(pollUntil([&] { return !o->nextLoading() && !s->nextLoading(); }, 10000));
    ASSERT_TRUE(o->togetherNext().has_value());
    EXPECT_EQ(o->togetherNext()->id, 502);
    EXPECT_EQ(o->nextLabel().value_or(QString()), QStringLiteral("Next episode together: E02 (N)"));
    ASSERT_TRUE(o->goNext());
    ASSERT_TRUE(o->confirmSkipValue().isValid());
    EXPECT_EQ(o->confirmSkipValue().toMap().value(QStringLiteral("title")).toString(),
              QStringLiteral("Skip to E02 together?"));
    QElapsedTimer moved;
    o->answerSkip(true);
    ASSERT_TRUE(pollUntil([&] { return o->movingTo() && s->movingTo(); }, 10000));
    moved.start();
    EXPECT_EQ(s->movingTo()->id, 502);
    EXPECT_TRUE(o->sessionHandled() && s->sessionHandled());
    ASSERT_TRUE(pollUntil(
        [&] { return !olive.router->calls.isEmpty() && !sam.router->calls.isEmpty(); }, 10000));
    EXPECT_GE(moved.elapsed(), PlayerTogether::kLobbyMoveMs - 1000);
    EXPECT_EQ(olive.router->calls, QStringList{"replace /together"});
    EXPECT_EQ(sam.router->calls, QStringList{"replace /together"});
    EXPECT_EQ(sync.count("lobby-move", "title", kPairSeries), 2);

    // The next session ends while both play it: solo, with the notice.
    server.control("POST", QStringLiteral("together/end"), Json{{"id", id.toStdString()}});
    id = start(Json{{"title_id", kPairSeries},
                    {"episode_id", 502},
                    {"start_in_ms", 1500},
                    {"participants", Json::array({joined("sam")})}});
    ASSERT_TRUE(everyoneHas(id, {&olive, &sam}));
    o = olive.open(202);
    s = sam.open(202);
    ASSERT_TRUE(o && s && o->inSession() && s->inSession());
    server.control("POST", QStringLiteral("together/end"), Json{{"id", id.toStdString()}});
    ASSERT_TRUE(pollUntil([&] { return !o->inSession() && !s->inSession(); }, 10000));
    EXPECT_TRUE(shown(olive, QStringLiteral("Session ended")));
    EXPECT_TRUE(shown(sam, QStringLiteral("Session ended")));
    EXPECT_TRUE(olive.router->calls.isEmpty());
    EXPECT_TRUE(o->menuItems().isEmpty());

    // The season's last episode ends: its card on both, then they leave.
    id = start(Json{{"title_id", kPairSeries},
                    {"episode_id", 505},
                    {"start_in_ms", 1500},
                    {"participants", Json::array({joined("sam")})}});
    ASSERT_TRUE(everyoneHas(id, {&olive, &sam}));
    o = olive.open(205);
    s = sam.open(205);
    ASSERT_TRUE(o && s && o->inSession() && s->inSession());
    ASSERT_TRUE(
        pollUntil([&] { return o->seasonEnded() && s->seasonEnded(); }, (kPairFilmS + 20) * 1000));
    QElapsedTimer ended;
    ended.start();
    EXPECT_FALSE(o->endFlowOpen());
    ASSERT_TRUE(pollUntil(
        [&] { return !olive.router->calls.isEmpty() && !sam.router->calls.isEmpty(); }, 15000));
    EXPECT_GE(ended.elapsed(), PlayerTogether::kSeasonEndMs - 1500);
    EXPECT_EQ(olive.router->calls, QStringList{"pop"});
    // Both left the session on their way out, which ends it.
    EXPECT_TRUE(pollUntil(
        [&] {
            return server.control("GET", QStringLiteral("together/") + id).at("status") == "ended";
        },
        10000));
}

} // namespace
} // namespace ombla::test
