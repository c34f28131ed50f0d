// A remote's arrow key to the frame that shows the new focus, on a TV page
// of 12 rows of 40 cards: through TV mode's own pipeline (the TV root's
// key reader, the action dispatch and the nearest control by geometry)
// beside the same page wired with Qt's KeyNavigation, in the same window,
// taking turns. Each key walks the page in the same snake (along a row,
// one down, back along the next). The figure is the ratio of the p95 key
// to frame times (target <= 1.25).
#include "core/scheduler.h"
#include "tv_scene.h"
#include "window_frames.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 12;
constexpr int kCards = 40;

// Both pages: the same cards (TvFocusable with its ring and glow) in the
// same rows; only the way a key finds the next card differs.
const char* kTvPage = R"(
import QtQuick
import Ombla
TvRootState {
    objectName: "TV focus page"
    width: 1920; height: 1080
    Column {
        id: rows
        x: 96; y: 60
        spacing: 8
        Repeater {
            model: 12
            Row {
                spacing: 28
                Repeater {
                    model: 40
                    TvFocusable {
                        objectName: "card"
                        width: 160; height: 76
                        radius: 12
                        focusScale: 1.05
                        Rectangle { anchors.fill: parent; color: "#FF2A2321" }
                    }
                }
            }
        }
    }
}
)";

const char* kKeyNavigationPage = R"(
import QtQuick
import Ombla
Item {
    objectName: "KeyNavigation page"
    width: 1920; height: 1080
    Column {
        x: 96; y: 60
        spacing: 8
        Repeater {
            id: rows
            model: 12
            Row {
                property alias cards: cards
                spacing: 28
                Repeater {
                    id: cards
                    model: 40
                    TvFocusable {
                        objectName: "card"
                        width: 160; height: 76
                        radius: 12
                        focusScale: 1.05
                        Rectangle { anchors.fill: parent; color: "#FF2A2321" }
                    }
                }
            }
        }
    }
    // Each card names its four neighbours once every card exists.
    Component.onCompleted: {
        for (var r = 0; r < rows.count; ++r) {
            var cards = rows.itemAt(r).cards
            for (var c = 0; c < cards.count; ++c) {
                var card = cards.itemAt(c)
                card.KeyNavigation.right = c + 1 < cards.count ? cards.itemAt(c + 1) : null
                card.KeyNavigation.left = c > 0 ? cards.itemAt(c - 1) : null
                card.KeyNavigation.down = r + 1 < rows.count ? rows.itemAt(r + 1).cards.itemAt(c) : null
                card.KeyNavigation.up = r > 0 ? rows.itemAt(r - 1).cards.itemAt(c) : null
            }
        }
    }
}
)";

// The snake over the page: kCards - 1 steps right, one down, kCards - 1
// left, one down, ...; one lap is every card once.
std::vector<Qt::Key> snake()
{
    std::vector<Qt::Key> out;
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c + 1 < kCards; ++c)
            out.push_back(r % 2 == 0 ? Qt::Key_Right : Qt::Key_Left);
        if (r + 1 < kRows)
            out.push_back(Qt::Key_Down);
    }
    return out;
}

using ombla::bench::findItem;

struct Scene : ombla::bench::TvScene
{
    Scene()
    {
        tv.setData(kTvPage, QUrl(QStringLiteral("qrc:/bench/TvPage.qml")));
        plain.setData(kKeyNavigationPage, QUrl(QStringLiteral("qrc:/bench/KeyNavigationPage.qml")));
    }
    ~Scene() { shown.reset(); }

    void open(QQmlComponent& component)
    {
        shown.reset();
        QCoreApplication::processEvents();
        shown.reset(qobject_cast<QQuickItem*>(component.beginCreate(engine.rootContext())));
        if (!shown)
            throw std::runtime_error(component.errorString().toStdString());
        shown->setParentItem(window.contentItem());
        component.completeCreate();
        // The root starts TV mode's inputs one frame late.
        for (int i = 0; i < 3; ++i)
            ombla::bench::drawFrame(window);
        QQuickItem* first = findItem(shown.get(), QStringLiteral("card"));
        if (!first)
            throw std::runtime_error("no card");
        first->forceActiveFocus();
        ombla::bench::drawFrame(window);
    }

    // Each key of the snake, press and release, to the drawn frame; ms.
    std::vector<double> walk(const std::vector<Qt::Key>& keys)
    {
        std::vector<double> out;
        out.reserve(keys.size());
        for (Qt::Key k : keys) {
            QQuickItem* before = window.activeFocusItem();
            out.push_back(ombla::bench::timeToFrame(window, [&] {
                QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
                QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
                QCoreApplication::sendEvent(&window, &press);
                QCoreApplication::sendEvent(&window, &release);
            }));
            if (window.activeFocusItem() == before)
                throw std::runtime_error(
                    std::string("a key did not move the focus on the ") +
                    (shown->objectName().isEmpty() ? "page" : shown->objectName().toStdString()));
        }
        return out;
    }

    QQmlComponent tv{&engine};
    QQmlComponent plain{&engine};
    std::unique_ptr<QQuickItem> shown;
};

Scene* g_scene = nullptr;
std::vector<double> g_tv, g_plain;

void BM_TvFocusBesideKeyNavigation(benchmark::State& state)
{
    const bool smoke = std::getenv("OMBLA_BENCH_SMOKE") != nullptr;
    std::vector<Qt::Key> keys = snake();
    if (smoke)
        keys.resize(60);
    // The two pages alternate, so the load of a shared machine falls on
    // both alike.
    for (auto _ : state) {
        g_scene->open(g_scene->tv);
        for (double f : g_scene->walk(keys))
            g_tv.push_back(f);
        g_scene->open(g_scene->plain);
        for (double f : g_scene->walk(keys))
            g_plain.push_back(f);
    }
}
BENCHMARK(BM_TvFocusBesideKeyNavigation)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    const double tv = p95(g_tv), plain = p95(g_plain);
    std::printf("key to frame p95: TV focus %.2f ms, KeyNavigation %.2f ms, ratio %.3f (target <= "
                "1.25); medians %.2f and %.2f ms over %zu keys each\n",
                tv, plain, plain > 0 ? tv / plain : 0.0, median(g_tv), median(g_plain),
                g_tv.size());
    benchmark::Shutdown();
    return 0;
}
