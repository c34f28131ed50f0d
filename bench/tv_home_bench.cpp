// The TV home page with ten server rows of forty titles, opened and then
// walked by holding Down from the first row to the last, beside a plain
// list of rows of images (the same pictures at the same sizes, the same
// spacing and kept-built margins, Qt's own current-item scrolling) walked
// by the same held key, in one window, taking turns. The figures are the
// ratios of the time from creating the page to its first frame (median of
// five opens each, after one untimed open and walk of each page) and of
// the frame time's 95th percentile during the walk (target <= 1.5 for
// both). Each page is made after the one before it is wholly gone.
#include "api/models/home_models.h"
#include "art_fixture.h"
#include "tv/screens/tv_home_screen.h"
#include "tv_scene.h"
#include "window_frames.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 10;
constexpr int kTitles = 40;
// The poster cards ask the art cache for this width.
constexpr int kArtWidth = 500;
// A held key repeats about this often; TV mode passes one repeat per 80 ms.
constexpr qint64 kRepeatMs = 100;

QString posterPath(int column)
{
    return QStringLiteral("/art/bench/tv-%1.png").arg(column);
}

// One poster per column, saved once in the art cache (the cards' road)
// and once as a plain file (the baseline's).
struct Pictures
{
    ombla::bench::ArtFixture art;
    QTemporaryDir plainFiles;
    QString plainDir = plainFiles.path();

    Pictures()
    {
        for (int i = 0; i < kTitles; ++i) {
            QImage img(kArtWidth, kArtWidth * 3 / 2, QImage::Format_RGB32);
            img.fill(QColor::fromHsv((i * 37) % 360, 160, 200));
            QPainter p(&img);
            p.setPen(Qt::white);
            p.setFont(QFont(QStringLiteral("Sans"), 96));
            p.drawText(img.rect(), Qt::AlignCenter, QString::number(i));
            p.end();
            art.save(posterPath(i), img, {kArtWidth});
            if (!img.save(QStringLiteral("%1/%2.png").arg(plainDir).arg(i), "PNG"))
                throw std::runtime_error("cannot write the benchmark pictures");
        }
    }
};

// The server's home page: ten rows of forty films.
ombla::models::HomeData serverHome()
{
    ombla::models::HomeData home;
    for (int r = 0; r < kRows; ++r) {
        ombla::models::HomeRow row;
        row.id = QStringLiteral("row%1").arg(r);
        row.title = QStringLiteral("Row %1").arg(r);
        for (int c = 0; c < kTitles; ++c) {
            ombla::models::TitleCard t;
            t.id = 1 + r * kTitles + c;
            t.name = QStringLiteral("Film %1").arg(t.id);
            t.poster = posterPath(c);
            row.titles.append(t);
        }
        home.rows.append(row);
    }
    return home;
}

// TV mode's root lies around the whole app for the whole run; opening
// "/tv/home" makes the page inside it.
const char* kTvRoot = R"(
import QtQuick
import Ombla
TvRoot {
    width: 1920; height: 1080
}
)";

const char* kTvPage = R"(
import QtQuick
import Ombla
TvHomeScreen {
    objectName: "TV home page"
    width: 1920; height: 1080
}
)";

// The baseline: the same rows of the same pictures in plain lists; Down
// moves the current row and the list scrolls it into place over 220 ms.
const char* kPlainPage = R"(
import QtQuick
ListView {
    id: page
    objectName: "plain rows"
    property string folder
    width: 1920; height: 1080
    focus: true
    model: 10
    spacing: 36
    topMargin: 12
    bottomMargin: 134
    cacheBuffer: 2400
    boundsBehavior: Flickable.StopAtBounds
    highlightRangeMode: ListView.ApplyRange
    preferredHighlightBegin: 0.35 * height
    preferredHighlightEnd: 0.35 * height + 482
    highlightMoveDuration: 220
    delegate: Column {
        id: row
        required property int index
        width: ListView.view.width
        spacing: 18
        Text {
            x: 96
            text: "Row " + row.index
            color: "white"
            font.pixelSize: 36
            font.weight: Font.Bold
        }
        ListView {
            width: row.width
            height: 390 * 1.08 + 24
            orientation: ListView.Horizontal
            leftMargin: 96
            rightMargin: 96
            topMargin: 12
            bottomMargin: 12
            spacing: 28
            cacheBuffer: 1600
            model: 40
            delegate: Image {
                required property int index
                width: 260
                height: 390 - 52
                asynchronous: true
                fillMode: Image.PreserveAspectCrop
                sourceSize.width: 500
                source: "file://" + page.folder + "/" + index + ".png"
            }
        }
    }
}
)";

// Whether every picture the item holds is drawn (or failed): the cards'
// art views and the baseline's images alike. Hidden pictures count too: an
// art view hides its picture until it is ready.
bool artSettled(QQuickItem* item)
{
    if (item->inherits("QQuickImage") && item->property("status").toInt() == 2 /* Loading */)
        return false;
    for (QQuickItem* child : item->childItems()) {
        if (!artSettled(child))
            return false;
    }
    return true;
}

using ombla::bench::findItem;

// The pictures are made before the scene's engine and outlive it.
struct Scene : Pictures, ombla::bench::TvScene
{
    Scene()
        : TvScene({
              // The page's rows as the server's home page makes them; the
              // device's own rows (dates, list, trips, downloads) are empty.
              ombla::reg::overrideWith(
                  ombla::tvHomePageProvider,
                  std::function<ombla::TvHomePage(ombla::reg::Ref&)>([](ombla::reg::Ref&) {
                      ombla::TvHomeSources sources;
                      sources.home = serverHome();
                      return ombla::TvHomePage{ombla::tvHomeRows(sources), false};
                  })),
          })
    {
        QQmlComponent rootComponent(&engine);
        rootComponent.setData(kTvRoot, QUrl(QStringLiteral("qrc:/bench/TvRoot.qml")));
        root.reset(qobject_cast<QQuickItem*>(rootComponent.create(engine.rootContext())));
        if (!root)
            throw std::runtime_error(rootComponent.errorString().toStdString());
        root->setParentItem(window.contentItem());
        rootScreen = findItem(root.get(), QStringLiteral("tvScreen"));
        if (!rootScreen)
            throw std::runtime_error("no TV screen in the root");
        // The root starts TV mode's inputs one frame late.
        for (int i = 0; i < 3; ++i)
            ombla::bench::drawFrame(window);
        tv.setData(kTvPage, QUrl(QStringLiteral("qrc:/bench/TvHomePage.qml")));
        plain.setData(kPlainPage, QUrl(QStringLiteral("qrc:/bench/PlainRows.qml")));
    }
    ~Scene()
    {
        shown.reset();
        root.reset();
    }

    // Makes the page and draws its first frame: the milliseconds from the
    // start of its creation to that frame. Then waits for its pictures.
    double open(QQmlComponent& component, QQuickItem* parent)
    {
        // The page before is gone entirely, its items and its script
        // objects, so that neither page pays for what the other left.
        shown.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        engine.collectGarbage();
        QCoreApplication::processEvents();
        const double first = ombla::bench::timeToFrame(window, [&] {
            shown.reset(qobject_cast<QQuickItem*>(component.beginCreate(engine.rootContext())));
            if (!shown)
                throw std::runtime_error(component.errorString().toStdString());
            shown->setProperty("folder", plainDir);
            shown->setParentItem(parent);
            component.completeCreate();
        });
        QElapsedTimer t;
        t.start();
        while (!artSettled(shown.get())) {
            if (t.elapsed() > 60000)
                throw std::runtime_error("pictures did not load in time");
            ombla::bench::drawFrame(window);
        }
        if (!window.activeFocusItem() || window.activeFocusItem() == window.contentItem())
            throw std::runtime_error("nothing has the focus on the " +
                                     shown->objectName().toStdString());
        return first;
    }

    void key(QEvent::Type type, bool repeat)
    {
        QKeyEvent event(type, Qt::Key_Down, Qt::NoModifier, QString(), repeat);
        QCoreApplication::sendEvent(&window, &event);
    }

    // Down held from the first row to the last: the press, a repeat every
    // kRepeatMs, frames drawn all along and until the scroll settles; the
    // time of each frame, ms.
    std::vector<double> holdDown()
    {
        std::vector<double> frames;
        QElapsedTimer t;
        // The plain list moves its current row; the TV page its focused card.
        const auto atLastRow = [&] {
            const QVariant current = shown->property("currentIndex");
            QQuickItem* focus = window.activeFocusItem();
            return current.isValid() ? current.toInt() == kRows - 1
                                     : focus && focus->objectName().startsWith(
                                                    QStringLiteral("tv-row-row%1-").arg(kRows - 1));
        };
        // Held until the last row has the focus: a repeat that a busy
        // machine delivers too soon after the last one is passed over, as
        // it is for a real held key, and the next one moves on.
        for (int step = 0; step < 3 * kRows && !atLastRow(); ++step) {
            key(QEvent::KeyPress, step > 0);
            t.start();
            while (t.elapsed() < kRepeatMs)
                frames.push_back(ombla::bench::drawFrame(window));
        }
        key(QEvent::KeyRelease, false);
        t.start();
        while (t.elapsed() < 400)
            frames.push_back(ombla::bench::drawFrame(window));
        QQuickItem* end = window.activeFocusItem();
        const bool walked = atLastRow();
        if (!walked)
            throw std::runtime_error("holding Down did not walk the " +
                                     shown->objectName().toStdString() + " (focus on " +
                                     (end ? end->objectName().toStdString() : "nothing") + ")");
        return frames;
    }

    std::unique_ptr<QQuickItem> root;
    QQuickItem* rootScreen = nullptr;
    QQmlComponent tv{&engine};
    QQmlComponent plain{&engine};
    std::unique_ptr<QQuickItem> shown;
};

Scene* g_scene = nullptr;
std::vector<double> g_tvFirst, g_plainFirst, g_tvFrames, g_plainFrames;

void BM_TvHomeBesidePlainRows(benchmark::State& state)
{
    Scene& scene = *g_scene;
    const bool smoke = std::getenv("OMBLA_BENCH_SMOKE") != nullptr;
    // Each page is opened and walked once untimed first: the first page
    // made in a run pays the run's one-time costs (the app's singletons,
    // the fonts, the picture readers, compiled script), which the app has
    // paid long before its TV home opens; timed, they made the first page
    // of the run look several times slower than the one after it.
    if (!smoke) {
        scene.open(scene.tv, scene.rootScreen);
        scene.holdDown();
        scene.open(scene.plain, scene.window.contentItem());
        scene.holdDown();
    }
    // Several pairs, so the first-frame figure is a median of opens and
    // not one open; the two pages alternate, so the load of a shared
    // machine falls on both alike.
    const int pairs = smoke ? 1 : 5;
    for (auto _ : state) {
        for (int i = 0; i < pairs; ++i) {
            g_tvFirst.push_back(scene.open(scene.tv, scene.rootScreen));
            for (double f : scene.holdDown())
                g_tvFrames.push_back(f);
            g_plainFirst.push_back(scene.open(scene.plain, scene.window.contentItem()));
            for (double f : scene.holdDown())
                g_plainFrames.push_back(f);
        }
    }
}
BENCHMARK(BM_TvHomeBesidePlainRows)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    {
        Scene scene;
        g_scene = &scene;
        benchmark::RunSpecifiedBenchmarks();
        g_scene = nullptr;
    }
    using ombla::bench::median;
    using ombla::bench::p95;
    const double tvFirst = median(g_tvFirst), plainFirst = median(g_plainFirst);
    const double tvP95 = p95(g_tvFrames), plainP95 = p95(g_plainFrames);
    std::printf("first frame (median of %zu opens): TV home %.1f ms, plain rows %.1f ms, ratio "
                "%.3f (target <= 1.5)\n",
                g_tvFirst.size(), tvFirst, plainFirst, plainFirst > 0 ? tvFirst / plainFirst : 0.0);
    std::printf("frame time p95 holding Down: TV home %.2f ms, plain rows %.2f ms, ratio %.3f "
                "(target <= 1.5); medians %.2f and %.2f ms over %zu and %zu frames\n",
                tvP95, plainP95, plainP95 > 0 ? tvP95 / plainP95 : 0.0, median(g_tvFrames),
                median(g_plainFrames), g_tvFrames.size(), g_plainFrames.size());
    benchmark::Shutdown();
    return 0;
}
