// The recap's two costly pictures, each beside its baseline in one run.
//
// Frames per second of two recap slides beside a scene of one animated
// rectangle, in one window: the ending (eighteen floating emojis over the
// drifting background) and the most watched titles (three posters with
// their shadows). Only the moving parts should be drawn anew on a tick, so
// a slide should keep nearly the frame rate of the bare window (target:
// both ratios >= 0.8). The drifting background alone is measured too, to
// tell the slide's own share from the ground's.
//
// The seven picture cards of a full recap drawn off screen as the export
// draws them (build, two frame passes, read-back and PNG at 1080 pixels
// wide) beside QImage::save encoding seven prepared 1080x1920 pictures as
// PNG: the ratio of the two times (target <= 5). The prepared pictures are
// the cards' own, so both sides encode the same content. No server runs:
// the posters show their placeholders, which cost the cards no less than a
// picture would.
//
//   bench_recap_story_frames           three rounds of each
//   bench_recap_story_frames --smoke   one short round (ctest bench-smoke)
//   bench_recap_story_frames --cards   the picture cards alone
//
// ctest runs it on the run's X display (xvfb-run), drawing with OpenGL in
// software as the CI machine does; the cards need GL. Offscreen, Qt Quick
// draws the slides in software, leaving out the shader effects (the glows,
// shadows and gradient text), and no cards can be drawn.
//
// Each scene runs as the screen runs it: its two timelines on the app's
// clock, stepped once per frame, the slide clock starting again when it
// ends, so the emojis, the glows and the progress keep moving.
#include "api/models/recap_models.h"
#include "app/qml_setup.h"
#include "core/json.h"
#include "frame_window.h"
#include "keepsakes/recap_slides.h"
#include "ui/recap/recap_cards.h"
#include "ui/recap/story_timeline.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <qcoro/qcorotask.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

// A recap with three people, each with a favourite title, and the year's
// numbers for the ending's chips.
const char* kRecap = R"({"year": 2028, "people": [
  {"user": {"id": 1, "username": "olive", "display_name": "Olive"}, "minutes_watched": 12480,
   "reactions": 812, "top_title": {"id": 1, "name": "Night Harbor"}},
  {"user": {"id": 2, "username": "ada", "display_name": "Ada"}, "minutes_watched": 8300,
   "reactions": 455, "top_title": {"id": 2, "name": "The Quiet Orbit"}},
  {"user": {"id": 3, "username": "sam", "display_name": "Sam"}, "minutes_watched": 6100,
   "reactions": 230, "top_title": {"id": 3, "name": "Paper Lanterns"}}],
  "together": {"sessions": 23}})";

const char* kSlide = R"(
import QtQuick
import Ombla
Item {
    id: root
    width: 1440
    height: 900
    required property var enter
    required property var clock
    required property var slide
    FrameAnimation {
        running: true
        onTriggered: { root.enter.step(); root.clock.step() }
    }
    StoryBackground { anchors.fill: parent; colors: root.slide.colors; clock: root.clock }
    SLIDE {
        anchors.fill: parent
        s: 1
        enter: root.enter
        clock: root.clock
        content: root.slide.content
    }
    StoryProgress { x: 20; y: 16; width: parent.width - 40; count: 12; current: 4; clock: root.clock }
}
)";

const char* kBare = R"(
import QtQuick
Item {
    width: 1440
    height: 900
    required property var enter
    required property var clock
    required property var slide
    Rectangle { anchors.fill: parent; color: "#FF0B0B0B" }
    Rectangle {
        width: 200
        height: 200
        y: 350
        color: "#FFFF5A36"
        NumberAnimation on x { from: 0; to: 1240; duration: 2000; loops: Animation.Infinite }
    }
}
)";

struct Scene
{
    const char* name;
    const char* doc;
    const char* slideView;
    const char* slideId;
    double frames = 0;
    double seconds = 0;
    double fps() const { return seconds > 0 ? frames / seconds : 0; }
};

void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void run(QQmlEngine& engine, QQuickWindow& window, Scene& scene, const QVariantList& slides,
         int warmMs, int measureMs)
{
    QByteArray doc(scene.doc);
    if (scene.slideView)
        doc.replace("SLIDE", scene.slideView);
    QVariant slide;
    for (const QVariant& s : slides) {
        if (scene.slideId &&
            s.toMap().value(QStringLiteral("id")).toString() == QLatin1String(scene.slideId))
            slide = s;
    }
    ombla::StoryTimeline enter(1800);
    ombla::StoryTimeline clock(9000);
    QObject::connect(&clock, &ombla::StoryTimeline::finished, &clock,
                     [&clock]() { clock.restart(); });
    enter.restart();
    clock.restart();

    QQmlComponent component(&engine);
    component.setData(doc, QUrl(QStringLiteral("qrc:/bench/Scene.qml")));
    std::unique_ptr<QObject> obj(component.createWithInitialProperties(
        {{QStringLiteral("enter"), QVariant::fromValue<QObject*>(&enter)},
         {QStringLiteral("clock"), QVariant::fromValue<QObject*>(&clock)},
         {QStringLiteral("slide"), slide}}));
    auto* item = qobject_cast<QQuickItem*>(obj.get());
    if (!item)
        throw std::runtime_error(component.errorString().toStdString());
    item->setParentItem(window.contentItem());

    int frames = 0;
    bool measuring = false;
    bool shown = false;
    const auto counted = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        shown = true;
        if (measuring)
            ++frames;
    });
    // A scene's first frame loads its fonts (the colour emojis take long
    // on a loaded machine): the time to settle runs from that frame on.
    QElapsedTimer first;
    first.start();
    while (!shown && first.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    pump(warmMs);
    measuring = true;
    QElapsedTimer wall;
    wall.start();
    pump(measureMs);
    measuring = false;
    scene.seconds += double(wall.nsecsElapsed()) / 1e9;
    scene.frames += frames;
    QObject::disconnect(counted);
    item->setParentItem(nullptr);
    obj.reset();
    pump(100);
}

// A recap that has all seven cards: three people with photos and posters,
// nights together, a most reacted moment and its months.
const char* kFullRecap = R"({"year": 2028, "people": [
  {"user": {"id": 1, "username": "olive", "display_name": "Olive", "avatar": "/art/avatars/1.jpg"},
   "minutes_watched": 12480, "titles_finished": 31, "episodes_finished": 46,
   "top_genres": [{"name": "Drama", "minutes": 5200}], "reactions": 812, "top_emoji": "😂",
   "top_title": {"id": 1, "kind": "movie", "name": "Night Harbor", "poster": "/art/titles/1/poster.jpg"}},
  {"user": {"id": 2, "username": "ada", "display_name": "Ada"}, "minutes_watched": 8300,
   "titles_finished": 22, "episodes_finished": 19, "top_genres": [{"name": "Comedy", "minutes": 3300}],
   "reactions": 455, "top_emoji": "😱",
   "top_title": {"id": 2, "kind": "movie", "name": "The Quiet Orbit", "poster": "/art/titles/2/poster.jpg"}},
  {"user": {"id": 3, "username": "sam", "display_name": "Sam"}, "minutes_watched": 6100,
   "titles_finished": 14, "episodes_finished": 60, "reactions": 230, "top_emoji": "🔥",
   "top_title": {"id": 5, "kind": "show", "name": "Signal Lane", "poster": "/art/titles/5/poster.jpg"}}],
  "together": {"sessions": 23, "minutes": 2760,
   "titles": [{"id": 3, "kind": "movie", "name": "Paper Lanterns", "poster": "/art/titles/3/poster.jpg"},
              {"id": 4, "kind": "movie", "name": "Copper Canyon", "poster": "/art/titles/4/poster.jpg"}],
   "first": {"title": {"id": 3, "kind": "movie", "name": "Paper Lanterns"}, "date": "2028-01-19T20:00:00.000Z"}},
  "most_reacted": {"title": {"id": 5, "kind": "show", "name": "Signal Lane", "poster": "/art/titles/5/poster.jpg"},
   "episode": {"id": 502, "season_number": 1, "episode_number": 2, "name": "Call-In"},
   "position_s": 1934.0, "count": 64, "emojis": ["😂", "😱", "😭", "🔥", "❤️"]},
  "months": [{"month": 1, "minutes": 1900}, {"month": 3, "minutes": 2300}, {"month": 7, "minutes": 2600},
             {"month": 11, "minutes": 2900}, {"month": 12, "minutes": 7280}]})";

struct Cards
{
    double renderSeconds = 0;
    double saveSeconds = 0;
    int rounds = 0;
    int pictures = 0;
    QString failure;
};

QCoro::Task<void> renderInto(QCoro::Task<QList<ombla::recap::RecapPicture>> rendering,
                             QList<ombla::recap::RecapPicture>* out, QString* failure, bool* done)
{
    try {
        *out = co_await std::move(rendering);
    } catch (const std::exception& e) {
        *failure = QString::fromUtf8(e.what());
    }
    *done = true;
}

// One round: the whole set drawn as the export draws it, then the seven
// prepared pictures encoded, each timed on its own.
void runCards(QQmlEngine& engine, Cards& cards, std::vector<QImage>& prepared)
{
    const auto recap = ombla::models::Recap::fromJson(ombla::Json::parse(kFullRecap), 2028);
    const auto set =
        ombla::recap::buildRecapCards(recap, {}, {}, std::nullopt, QStringLiteral("Our Year"));
    const auto images = ombla::recap::recapCardImages(recap, {});
    QList<ombla::recap::RecapPicture> pictures;
    bool done = false;
    QElapsedTimer wall;
    wall.start();
    auto runner = renderInto(ombla::recap::renderRecapCards(&engine, set, images), &pictures,
                             &cards.failure, &done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    cards.renderSeconds += double(wall.nsecsElapsed()) / 1e9;
    if (!cards.failure.isEmpty())
        return;
    cards.pictures = int(pictures.size());
    if (prepared.empty()) {
        // Seven 1080x1920 pictures cut from the tall cards, in turn.
        std::vector<QImage> tall;
        for (const auto& [name, png] : pictures) {
            QImage image = QImage::fromData(png);
            if (image.height() == 1920)
                tall.push_back(image);
        }
        for (size_t i = 0; i < 7 && !tall.empty(); ++i)
            prepared.push_back(tall[i % tall.size()]);
    }
    wall.restart();
    for (const QImage& image : prepared) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            cards.failure = QStringLiteral("QImage::save failed");
    }
    cards.saveSeconds += double(wall.nsecsElapsed()) / 1e9;
    ++cards.rounds;
}

} // namespace

int main(int argc, char** argv)
{
    bool smoke = false;
    bool cardsOnly = false;
    for (int i = 1; i < argc; ++i) {
        smoke = smoke || std::strcmp(argv[i], "--smoke") == 0;
        cardsOnly = cardsOnly || std::strcmp(argv[i], "--cards") == 0;
    }
    QGuiApplication app(argc, argv);
    QQmlEngine engine;
    ombla::prepareQmlEngine(engine);
    QQuickWindow window;
    window.resize(1440, 900);
    window.show();

    const auto recap = ombla::models::Recap::fromJson(ombla::Json::parse(kRecap), 2028);
    const QVariantList slides =
        ombla::recap::slidesVariant(ombla::recap::buildRecapSlides(recap, {}, {}));

    const int rounds = smoke ? 1 : 3;
    const int warmMs = smoke ? 300 : 1500;
    const int measureMs = smoke ? 500 : 4000;
    Scene bare{"one animated rectangle", kBare, nullptr, nullptr};
    Scene ground{"the background alone", kSlide, "RecapSlideView", "outro"};
    Scene outro{"the ending, 18 emojis", kSlide, "RecapOutroSlide", "outro"};
    Scene titles{"the most watched titles", kSlide, "RecapTopTitlesSlide", "top_titles"};
    // The scenes alternate, so a shared machine's load falls on all alike.
    for (int r = 0; r < rounds && !cardsOnly; ++r) {
        run(engine, window, bare, slides, warmMs, measureMs);
        run(engine, window, ground, slides, warmMs, measureMs);
        run(engine, window, outro, slides, warmMs, measureMs);
        run(engine, window, titles, slides, warmMs, measureMs);
    }
    if (!cardsOnly) {
        for (const Scene* s : {&bare, &ground, &outro, &titles}) {
            const double ratio = bare.fps() > 0 ? s->fps() / bare.fps() : 0;
            std::printf("%-26s %6.1f frames/s  ratio %.3f%s\n", s->name, s->fps(), ratio,
                        s == &bare ? "" : " (target >= 0.8)");
        }
        std::printf("%d round(s) of %d ms each, %d ms after the first frame; scene graph: %s\n",
                    rounds, measureMs, warmMs, ombla::bench::graphicsName(window));
        if (bare.frames == 0 || outro.frames == 0 || titles.frames == 0) {
            std::fprintf(stderr, "no frames were drawn\n");
            return 1;
        }
    }

    // The cards are drawn with OpenGL off screen; without it they cannot be.
    if (!QOpenGLContext().create()) {
        std::printf("picture cards: no OpenGL here, not measured\n");
        return 0;
    }
    Cards cards;
    std::vector<QImage> prepared;
    // A first set warms the engine's type cache and the fonts, as the
    // app's first export follows a story already shown (the smoke run
    // draws one set only).
    if (!smoke) {
        runCards(engine, cards, prepared);
        cards = Cards{};
    }
    for (int r = 0; r < rounds && cards.failure.isEmpty(); ++r)
        runCards(engine, cards, prepared);
    if (!cards.failure.isEmpty() || cards.rounds == 0 || prepared.size() != 7) {
        std::fprintf(stderr, "the picture cards failed: %s\n", qPrintable(cards.failure));
        return 1;
    }
    const double render = cards.renderSeconds / cards.rounds;
    const double save = cards.saveSeconds / cards.rounds;
    std::printf("%d picture cards drawn off screen  %7.1f ms a set\n", cards.pictures,
                render * 1e3);
    std::printf("7 prepared 1080x1920 QImage::save  %7.1f ms  ratio %.2f (target <= 5)\n",
                save * 1e3, save > 0 ? render / save : 0);
    std::printf("%d round(s)%s\n", cards.rounds, smoke ? "" : " after one to warm");
    return 0;
}
