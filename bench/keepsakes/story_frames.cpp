// Frames per second of two recap slides beside a scene of one animated
// rectangle, in one window and one run: the ending (eighteen floating
// emojis over the drifting background) and the most watched titles (three
// posters with their shadows). Only the moving parts should be drawn anew
// on a tick, so a slide should keep nearly the frame rate of the bare
// window (target: both ratios >= 0.8). The drifting background alone is
// measured too, to tell the slide's own share from the ground's.
//
//   bench_recap_story_frames           three rounds of 4 s each
//   bench_recap_story_frames --smoke   one short round (ctest bench-smoke)
//
// ctest runs it offscreen, where Qt Quick draws in software and leaves
// out shader effects (the glows, shadows and gradient text); under a
// display (xvfb-run with QT_QPA_PLATFORM=xcb) it draws with OpenGL.
//
// Each scene runs as the screen runs it: its two timelines on the app's
// clock, stepped once per frame, the slide clock starting again when it
// ends, so the emojis, the glows and the progress keep moving.
#include "api/models/recap_models.h"
#include "app/qml_setup.h"
#include "core/json.h"
#include "keepsakes/recap_slides.h"
#include "ui/recap/story_timeline.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>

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

const char* graphicsName(QQuickWindow& window)
{
    switch (window.rendererInterface()->graphicsApi()) {
    case QSGRendererInterface::Software:
        return "software";
    case QSGRendererInterface::OpenGL:
        return "OpenGL";
    case QSGRendererInterface::Vulkan:
        return "Vulkan";
    default:
        return "other";
    }
}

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
    const auto counted = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        if (measuring)
            ++frames;
    });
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

} // namespace

int main(int argc, char** argv)
{
    bool smoke = false;
    for (int i = 1; i < argc; ++i)
        smoke = smoke || std::strcmp(argv[i], "--smoke") == 0;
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
    for (int r = 0; r < rounds; ++r) {
        run(engine, window, bare, slides, warmMs, measureMs);
        run(engine, window, ground, slides, warmMs, measureMs);
        run(engine, window, outro, slides, warmMs, measureMs);
        run(engine, window, titles, slides, warmMs, measureMs);
    }
    for (const Scene* s : {&bare, &ground, &outro, &titles}) {
        const double ratio = bare.fps() > 0 ? s->fps() / bare.fps() : 0;
        std::printf("%-26s %6.1f frames/s  ratio %.3f%s\n", s->name, s->fps(), ratio,
                    s == &bare ? "" : " (target >= 0.8)");
    }
    std::printf("%d round(s) of %d ms each, after %d ms to settle; scene graph: %s\n", rounds,
                measureMs, warmMs, graphicsName(window));
    if (bare.frames == 0 || outro.frames == 0 || titles.frames == 0) {
        std::fprintf(stderr, "no frames were drawn\n");
        return 1;
    }
    return 0;
}
