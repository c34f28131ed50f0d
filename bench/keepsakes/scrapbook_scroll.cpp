// The scrapbook at 1440x900 with a year of 200 ticket stubs, scrolled from
// top to bottom and back, beside the same grid of plain rectangles (the
// same months, columns, tile sizes and gaps) scrolled at the same speed, in
// one run on the run's X display (Xvfb with Mesa's software GL). Once per
// frame, before the frame is synchronised, each side's scroll position is
// set from the time gone. Reports frames per second of each side, their
// ratio (target >= 0.7) and the 95th percentile of the frame time, the
// time from making the page to its first frame, and the resident memory
// once the page has been scrolled through.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" bench_scrapbook_scroll
//   options: --rounds N (3), --smoke (one short round), --shot PREFIX (the
//   scrapbook's window saved as PREFIX-top.png when first drawn and
//   PREFIX-middle.png halfway down once scrolled through, first round only)

#include "art_fixture.h"
#include "core/json.h"
#include "event_loop.h"
#include "frame_stats.h"
#include "frame_window.h"
#include "keepsakes/keepsake.h"
#include "registry/registry.h"
#include "state/paths_entries.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QMutex>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ombla::bench::median;
using ombla::bench::p95;
using ombla::bench::residentMiB;
using ombla::bench::spinUntil;

constexpr int kPosters = 20;
constexpr int kYear = 2025;
// Scroll speed, pixels per second: a brisk wheel or a dragged scroll bar.
constexpr double kSpeed = 2400;

const char* const kNames[] = {"Olive", "Ada", "Sam", "Noor", "Felix", "Mira", "Jonas"};
const char* const kTitles[] = {"Night Harbor",
                               "The Quiet Orbit",
                               "Paper Lanterns",
                               "Heat",
                               "A Very Long Title for a Very Long Evening Indeed",
                               "Amélie (2001)",
                               "Salt",
                               "The Last Tram Home",
                               "Glass Orchard",
                               "Moonrise Over the Dunes"};
const char* const kThemes[] = {"", "velvet", "starlight", "cozy"};

// A year of nights as the server sends them: every theme and none, from
// nobody to seven people, some rated, some circles and episodes.
ombla::keepsakes::KeepsakePage yearOfNights(int count)
{
    ombla::Json items = ombla::Json::array();
    const QDateTime newest(QDate(kYear, 12, 30), QTime(20, 15), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        const int people = i % 8;
        ombla::Json night = {
            {"id", "bench-" + std::to_string(i)},
            {"kind", i % 3 == 0 ? "watch_party" : "movie_night"},
            {"title",
             {{"id", 100 + i % kPosters},
              {"kind", "movie"},
              {"name", kTitles[i % std::size(kTitles)]},
              {"poster", "/art/bench/stub-" + std::to_string(i % kPosters) + ".png"}}},
            {"started_at",
             newest.addSecs(-qint64(i) * 43 * 3600).toString(Qt::ISODateWithMs).toStdString()},
        };
        ombla::Json who = ombla::Json::array();
        ombla::Json ratings = ombla::Json::array();
        for (int p = 0; p < people; ++p) {
            const ombla::Json user = {{"id", p + 1}, {"display_name", kNames[p]}};
            who.push_back(user);
            if ((i + p) % 2 == 0)
                ratings.push_back({{"user", user}, {"stars", 2.5 + (p % 5) * 0.5}});
        }
        night["people"] = who;
        night["ratings"] = ratings;
        if (const char* theme = kThemes[i % std::size(kThemes)]; *theme)
            night["theme"] = theme;
        if (i % 5 == 0)
            night["circle"] = {{"name", "Friday club"}};
        if (i % 7 == 0)
            night["episode"] = {
                {"id", 9000 + i}, {"season_number", 1}, {"episode_number", 4}, {"name", "Pilot"}};
        items.push_back(night);
    }
    return ombla::keepsakes::KeepsakePage::fromJson({{"items", items}, {"years", {kYear}}});
}

// The posters the stubs show, in the art cache as the server sent them.
void savePosters(ombla::bench::ArtFixture& art)
{
    for (int i = 0; i < kPosters; ++i) {
        QImage img(342, 513, QImage::Format_RGB32);
        QPainter p(&img);
        QLinearGradient g(0, 0, 342, 513);
        g.setColorAt(0, QColor::fromHsv((i * 37) % 360, 200, 120));
        g.setColorAt(1, QColor::fromHsv((i * 37 + 140) % 360, 160, 230));
        p.fillRect(img.rect(), g);
        p.end();
        art.save(QStringLiteral("/art/bench/stub-%1.png").arg(i), img, {342});
    }
}

// The scrapbook as the route opens it on that year, on the shell's ground.
const char* kScrapbook = R"(
import QtQuick
import Ombla
Item {
    width: 1440
    height: 900
    required property var page
    readonly property Flickable flick: screen.pageFlickable
    readonly property bool ready: screen.state_ === "stubs"
    Rectangle { anchors.fill: parent; color: "#FF0B0809" }
    ScrapbookScreen {
        id: screen
        anchors.fill: parent
        route: ({args: {year: 2025}})
    }
}
)";

// The same months and tiles, each tile one plain rectangle, under a header
// of the same height: no painter, shadow, clip, text or picture in a tile.
const char* kPlain = R"(
import QtQuick
import Ombla
Item {
    id: root
    width: 1440
    height: 900
    required property var page
    readonly property Flickable flick: scroller
    readonly property bool ready: true
    readonly property real gutter: Theme.pageGutter(width)
    Rectangle { anchors.fill: parent; color: "#FF0B0809" }
    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: 96 + header.height + 28 + sections.height + 80
        clip: true
        Column {
            id: header
            x: root.gutter
            y: 96
            Text { text: "Scrapbook"; color: "white"; font.pixelSize: 38; font.weight: 800 }
            Item { width: 1; height: 8 }
            Text { text: root.page.items.length + " nights"; color: "#FFB8AFAA"; font.pixelSize: 15 }
        }
        Column {
            id: sections
            x: root.gutter
            y: 96 + header.height + 28
            width: root.width - 2 * root.gutter
            spacing: 36
            Repeater {
                model: KeepsakeViews.months(root.page)
                delegate: Column {
                    id: month
                    required property var modelData
                    readonly property real tileWidth: KeepsakeViews.tileWidth(width)
                    width: sections.width
                    spacing: 16
                    Text { text: month.modelData.name; color: "white"; font.pixelSize: 22 }
                    Flow {
                        width: month.width
                        spacing: 24
                        Repeater {
                            model: month.modelData.stubs
                            delegate: Rectangle {
                                width: month.tileWidth
                                height: 224 * month.tileWidth / 520
                                radius: 10
                                color: "#FFF4E9D8"
                            }
                        }
                    }
                }
            }
        }
    }
}
)";

struct Figures
{
    double frames = 0;
    double seconds = 0;
    std::vector<double> frameMs;
    double fps() const { return seconds > 0 ? frames / seconds : 0; }
};

struct Side
{
    // From making the page to its first frame on screen.
    std::vector<double> firstFrameMs;
    // The first way down, each stub drawn for the first time as it comes in.
    Figures firstPass;
    // Down and up again after that.
    Figures steady;
    // Resident memory with the page made and scrolled through, and how
    // much more that is than just before the page was made.
    std::vector<double> residentMiB;
    std::vector<double> addedMiB;
};

// Moves the view once per frame, as a kinetic scroll would: from the top
// down at kSpeed to the end, then back up, and so on, its position
// following the time gone. Counts the frames for `stop` ms (and at least
// three) or, when `once`, until the first way down is done.
void scroll(QQuickWindow& window, QObject* flick, double range, bool once, int stop, Figures& out)
{
    QMutex lock;
    QElapsedTimer clock;
    qint64 first = -1;
    qint64 last = -1;
    int frames = 0;
    bool measuring = false;
    std::vector<double> frameMs;
    const auto ended = QObject::connect(
        &window, &QQuickWindow::afterFrameEnd, &window,
        [&] {
            QMutexLocker l(&lock);
            if (!measuring)
                return;
            const qint64 now = clock.nsecsElapsed();
            if (last >= 0)
                frameMs.push_back(double(now - last) / 1e6);
            if (first < 0)
                first = now;
            else
                ++frames;
            last = now;
        },
        Qt::DirectConnection);
    bool down = false;
    const auto step = QObject::connect(&window, &QQuickWindow::afterAnimating, flick, [&] {
        const double travelled = std::fmod(double(clock.elapsed()) / 1000 * kSpeed, 2 * range);
        down = down || (once && double(clock.elapsed()) / 1000 * kSpeed >= range);
        flick->setProperty("contentY", travelled <= range ? travelled : 2 * range - travelled);
        window.update();
    });
    clock.start();
    {
        QMutexLocker l(&lock);
        measuring = true;
    }
    window.update();
    // A loaded machine may draw a frame slower than the round is long: the
    // round then lasts until a few frames were drawn, within half a minute.
    spinUntil(
        [&] {
            QMutexLocker l(&lock);
            return once ? down : clock.elapsed() >= stop && frames >= 3;
        },
        std::max(stop, 30000));
    {
        QMutexLocker l(&lock);
        measuring = false;
        out.frames += frames;
        out.seconds += last > first ? double(last - first) / 1e9 : 0;
        out.frameMs.insert(out.frameMs.end(), frameMs.begin(), frameMs.end());
    }
    QObject::disconnect(step);
    QObject::disconnect(ended);
}

void saveShot(QQuickWindow& window, const QString& file)
{
    if (!window.grabWindow().save(file))
        throw std::runtime_error("could not save " + file.toStdString());
}

// Makes one side, scrolls it down once and then for `ms` more; with a
// `shot` prefix, saves the window at the top and halfway down.
void runSide(QQmlEngine& engine, QQuickWindow& window, const char* doc, const QVariant& page,
             int ms, Side& out, const QString& shot = {})
{
    // What the sides before this one let go of is handed back first, so
    // the figure after the scroll counts what this side holds.
    malloc_trim(0);
    const double before = residentMiB();
    QElapsedTimer made;
    made.start();
    QQmlComponent component(&engine);
    component.setData(doc, QUrl(QStringLiteral("qrc:/bench/Scrapbook.qml")));
    // (Qt 6.4 crashes making a component that failed to compile.)
    if (component.isError())
        throw std::runtime_error(component.errorString().toStdString());
    std::unique_ptr<QObject> obj(
        component.createWithInitialProperties({{QStringLiteral("page"), page}}));
    auto* root = qobject_cast<QQuickItem*>(obj.get());
    if (!root)
        throw std::runtime_error(component.errorString().toStdString());
    root->setParentItem(window.contentItem());
    spinUntil([root]() { return root->property("ready").toBool(); }, 20000);
    auto* flick = root->property("flick").value<QObject*>();
    if (!root->property("ready").toBool() || !flick)
        throw std::runtime_error("the page did not load");
    bool drawn = false;
    const auto firstFrame =
        QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&drawn] { drawn = true; });
    window.update();
    spinUntil([&drawn] { return drawn; }, 60000);
    QObject::disconnect(firstFrame);
    if (!drawn)
        throw std::runtime_error("the page was not drawn within a minute");
    out.firstFrameMs.push_back(double(made.elapsed()));
    // Posters decoded and the view settled before the clock starts.
    spinUntil([] { return false; }, 600);
    if (!shot.isEmpty())
        saveShot(window, shot + QStringLiteral("-top.png"));
    const double range =
        flick->property("contentHeight").toDouble() - flick->property("height").toDouble();
    if (range < 900)
        throw std::runtime_error("the page is too short to scroll");
    scroll(window, flick, range, true, 120000, out.firstPass);
    scroll(window, flick, range, false, ms, out.steady);
    out.residentMiB.push_back(residentMiB());
    out.addedMiB.push_back(out.residentMiB.back() - before);
    if (!shot.isEmpty()) {
        flick->setProperty("contentY", range / 2);
        spinUntil([] { return false; }, 600);
        saveShot(window, shot + QStringLiteral("-middle.png"));
    }
    root->setParentItem(nullptr);
    obj.reset();
    spinUntil([] { return false; }, 300);
}

} // namespace

int main(int argc, char** argv)
{
    const ombla::bench::FrameOptions options = ombla::bench::FrameOptions::parse(argc, argv);
    const bool smoke = options.smoke;
    const int rounds = options.rounds;
    QString shot;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--shot") == 0)
            shot = QString::fromLocal8Bit(argv[i + 1]);
    ombla::bench::useXcbOpenGL();
    QGuiApplication app(argc, argv);

    ombla::bench::ArtFixture art;
    savePosters(art);
    // The smoke run keeps to a month and a half of nights: enough to make
    // both sides and scroll them, in seconds.
    const int stubs = smoke ? 30 : 200;
    const ombla::keepsakes::KeepsakePage page = yearOfNights(stubs);
    if (page.items.size() != stubs) {
        std::fprintf(stderr, "scrapbook_scroll: %lld of %d nights were read\n",
                     static_cast<long long>(page.items.size()), stubs);
        return 2;
    }
    // The screen reads that page for its year, as from the server.
    ombla::reg::Registry registry(
        {ombla::reg::overrideValue(ombla::appPathsProvider, ombla::AppPaths(art.path())),
         ombla::reg::overrideFamily(
             ombla::keepsakes::keepsakesProvider,
             std::function<QCoro::Task<ombla::keepsakes::KeepsakePage>(ombla::reg::Ref, qint64)>(
                 [page](ombla::reg::Ref, qint64) -> QCoro::Task<ombla::keepsakes::KeepsakePage> {
                     co_return page;
                 }))});
    ombla::reg::Registry::setCurrent(&registry);

    int code = 0;
    {
        ombla::bench::FrameWindow shown;
        QQmlEngine& engine = shown.engine;
        QQuickWindow& window = shown.window;

        const int ms = smoke ? 500 : 5000;
        const QVariant pageValue = QVariant::fromValue(page);
        Side book, plain;
        try {
            // The two alternate, so a shared machine's load falls on both alike.
            for (int r = 0; r < rounds; ++r) {
                runSide(engine, window, kScrapbook, pageValue, ms, book, r == 0 ? shot : QString());
                runSide(engine, window, kPlain, pageValue, ms, plain);
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "scrapbook_scroll: %s\n", e.what());
            code = 2;
        }
        if (code == 0) {
            auto ratio = [](const Figures& a, const Figures& b) {
                return b.fps() > 0 ? a.fps() / b.fps() : 0;
            };
            std::printf("frames per second while scrolling %d stubs at %.0f px/s: scrapbook %.1f, "
                        "plain rectangles %.1f, ratio %.3f (target >= 0.7)\n",
                        stubs, kSpeed, book.steady.fps(), plain.steady.fps(),
                        ratio(book.steady, plain.steady));
            std::printf("the first way down, each stub drawn as it comes in: scrapbook %.1f, plain "
                        "%.1f, ratio %.3f\n",
                        book.firstPass.fps(), plain.firstPass.fps(),
                        ratio(book.firstPass, plain.firstPass));
            std::printf("frame time p95: scrapbook %.2f ms, plain %.2f ms (first way down %.2f ms, "
                        "%.2f ms)\n",
                        p95(book.steady.frameMs), p95(plain.steady.frameMs),
                        p95(book.firstPass.frameMs), p95(plain.firstPass.frameMs));
            std::printf("from making the page to its first frame: scrapbook %.0f ms, plain %.0f ms "
                        "(medians)\n",
                        median(book.firstFrameMs), median(plain.firstFrameMs));
            std::printf("resident memory once scrolled through: scrapbook %.0f MiB, plain %.0f MiB "
                        "(medians; %.0f and %.0f MiB more than before the page was made)\n",
                        median(book.residentMiB), median(plain.residentMiB), median(book.addedMiB),
                        median(plain.addedMiB));
            std::printf("%d round(s) of %d ms each way after the first way down; scene graph: %s\n",
                        rounds, ms, ombla::bench::graphicsName(window));
            if (book.steady.frames == 0 || plain.steady.frames == 0) {
                std::fprintf(stderr, "no frames were drawn\n");
                code = 1;
            }
        }
    }
    ombla::reg::Registry::setCurrent(nullptr);
    return code;
}
