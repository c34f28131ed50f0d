// The chat drawer opened on 200 messages, most with a pack emoji picture
// in their text, beside a plain list of 200 text rows in the same window:
// time from making the view to its first frame, and the frame time while
// each list scrolls. The drawer builds only the rows in view, so the
// figures are the two ratios (targets: first frame <= 1.5, scroll frame
// p95 <= 1.3).
#include "account/auth_controller.h"
#include "app/qml_setup.h"
#include "core/scheduler.h"
#include "registry/registry.h"
#include "services/together/packs_entries.h"
#include "services/together/together_chat.h"
#include "state/paths_entries.h"
#include "window_frames.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kMessages = 200;
constexpr qint64 kMe = 7;

const char* kDrawer = R"(
import QtQuick
import Ombla
ChatDrawer {
    width: 360
    height: 900
    myId: 7
}
)";

// The baseline: the same 200 messages' texts as rows of plain text, newest
// at the bottom. Same texts, so both sides draw the same glyphs (a colour
// emoji costs the software renderer far more than a letter); what the
// drawer adds is its bubbles, names, avatars, pictures and composer.
const char* kPlain = R"(
import QtQuick
Rectangle {
    required property var texts
    width: 360
    height: 900
    color: "#F20B0809"
    ListView {
        id: view
        objectName: "plain-list"
        anchors.fill: parent
        anchors.margins: 16
        clip: true
        verticalLayoutDirection: ListView.BottomToTop
        model: parent.texts
        delegate: Text {
            required property string modelData
            width: view.width
            text: modelData
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 15
            wrapMode: Text.Wrap
            bottomPadding: 10
        }
    }
}
)";

// Runs of one sender, a pack emoji in most lines.
ombla::ChatState benchChat()
{
    ombla::ChatState s;
    s.sessionId = QStringLiteral("bench");
    const QStringList lines = {
        QStringLiteral("this part gets me every time :popcorn_cat:"),
        QStringLiteral("wait who is that :couch: 😂"),
        QStringLiteral("I can't believe they went back in there :heart_eyes_tv:"),
        QStringLiteral("ok ok, no spoilers"),
    };
    const qint64 base = 1'773'050'400'000;
    for (int i = 0; i < kMessages; ++i) {
        ombla::models::ChatMessage m;
        m.id = QString::number(i + 1);
        m.sessionId = *s.sessionId;
        const int sender = (i / 3) % 3;
        m.user.id = sender == 2 ? kMe : 2 + sender;
        m.user.displayName = sender == 0 ? QStringLiteral("Ana") : QStringLiteral("Bob");
        m.text = lines[i % lines.size()];
        m.createdAt = QDateTime::fromMSecsSinceEpoch(base + i * 20'000, Qt::UTC);
        s.messages.append(m);
    }
    return s;
}

class BenchAuth : public ombla::AuthController
{
public:
    ombla::AuthState build(ombla::reg::Ref&) override
    {
        ombla::AuthState s;
        s.token = QStringLiteral("bench");
        s.user = ombla::models::User::fromJson(ombla::Json{{"id", kMe}, {"username", "me"}});
        return s;
    }
};

class BenchChat : public ombla::ChatController
{
public:
    ombla::ChatState build(ombla::reg::Ref&) override { return benchChat(); }
};

// The built-in pack only: its pictures come from the app's resources.
class BenchPacks : public ombla::PacksNotifier
{
public:
    ombla::models::PacksCatalog build(ombla::reg::Ref&) override { return {}; }
};

struct Scene
{
    Scene()
        : registry({
              ombla::reg::overrideValue(ombla::appPathsProvider, ombla::AppPaths(dir.path())),
              ombla::reg::overrideWith(ombla::authProvider,
                                       std::function<std::unique_ptr<ombla::AuthController>()>(
                                           [] { return std::make_unique<BenchAuth>(); })),
              ombla::reg::overrideWith(ombla::chatProvider,
                                       std::function<std::unique_ptr<ombla::ChatController>()>(
                                           [] { return std::make_unique<BenchChat>(); })),
              ombla::reg::overrideWith(ombla::packsProvider,
                                       std::function<std::unique_ptr<ombla::PacksNotifier>()>(
                                           [] { return std::make_unique<BenchPacks>(); })),
          })
    {
        ombla::reg::Registry::setCurrent(&registry);
        ombla::prepareQmlEngine(engine);
        window.resize(360, 900);
        window.show();
        drawer.setData(kDrawer, QUrl(QStringLiteral("qrc:/bench/Drawer.qml")));
        plain.setData(kPlain, QUrl(QStringLiteral("qrc:/bench/Plain.qml")));
        QStringList texts;
        for (const ombla::models::ChatMessage& m : benchChat().messages)
            texts.prepend(m.text);
        plainTexts = {{QStringLiteral("texts"), texts}};
        // Warm both once: the first of each pays for loading its types.
        open(drawer);
        open(plain);
    }
    ~Scene()
    {
        shown.reset();
        ombla::reg::Registry::setCurrent(nullptr);
    }

    double frame() { return ombla::bench::drawFrame(window); }
    // Makes the view and draws its first frame; milliseconds.
    double open(QQmlComponent& component)
    {
        shown.reset();
        QCoreApplication::processEvents();
        return ombla::bench::timeToFrame(window, [&] {
            shown.reset(&component == &plain ? component.createWithInitialProperties(plainTexts)
                                             : component.create());
            auto* item = qobject_cast<QQuickItem*>(shown.get());
            if (!item)
                throw std::runtime_error(component.errorString().toStdString());
            item->setParentItem(window.contentItem());
        });
    }
    // Scrolls the shown list towards older messages, one step a frame,
    // and back; each frame's time.
    std::vector<double> scroll(int frames)
    {
        auto* list = shown->findChild<QQuickItem*>(QStringLiteral("chat-thread"));
        if (!list)
            list = shown->findChild<QQuickItem*>(QStringLiteral("plain-list"));
        if (!list)
            throw std::runtime_error("no list to scroll");
        std::vector<double> out;
        const double start = list->property("contentY").toDouble();
        for (int i = 0; i < frames; ++i) {
            const int step = i < frames / 2 ? i : frames - i;
            list->setProperty("contentY", start - 60.0 * step);
            out.push_back(frame());
        }
        return out;
    }

    QTemporaryDir dir;
    ombla::ScopedVirtualScheduler clock;
    ombla::reg::Registry registry;
    QQmlEngine engine;
    QQuickWindow window;
    QQmlComponent drawer{&engine};
    QQmlComponent plain{&engine};
    QVariantMap plainTexts;
    std::unique_ptr<QObject> shown;
};

Scene* g_scene = nullptr;
std::vector<double> g_openDrawer, g_openPlain, g_scrollDrawer, g_scrollPlain;

using ombla::bench::median;
using ombla::bench::p95;

int g_pairs = 15;

// What a view is made of: its objects and, among them, its items.
struct Census
{
    int objects = 0;
    int items = 0;
};

void countUnder(QObject* o, QSet<QObject*>& seen, Census& c)
{
    if (!o || seen.contains(o))
        return;
    seen.insert(o);
    ++c.objects;
    if (auto* item = qobject_cast<QQuickItem*>(o)) {
        ++c.items;
        for (QQuickItem* child : item->childItems())
            countUnder(child, seen, c);
    }
    for (QObject* child : o->children())
        countUnder(child, seen, c);
}

void BM_ChatDrawerBesidePlainList(benchmark::State& state)
{
    // Several pairs in the one iteration the library makes of a step this
    // long, so the first frame is a median of openings and the scroll p95
    // is taken over hundreds of frames, not over one opening and its 20
    // frames. The two views alternate, so the load of a shared machine
    // falls on both alike.
    for (auto _ : state) {
        for (int i = 0; i < g_pairs; ++i) {
            g_openDrawer.push_back(g_scene->open(g_scene->drawer));
            for (double f : g_scene->scroll(20))
                g_scrollDrawer.push_back(f);
            g_openPlain.push_back(g_scene->open(g_scene->plain));
            for (double f : g_scene->scroll(20))
                g_scrollPlain.push_back(f);
        }
    }
}
BENCHMARK(BM_ChatDrawerBesidePlainList)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // --rounds N pairs of openings (15); one under the smoke run.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--rounds") == 0)
            g_pairs = std::max(1, std::atoi(argv[i + 1]));
    if (std::getenv("OMBLA_BENCH_SMOKE") != nullptr)
        g_pairs = 1;
    {
        Scene scene;
        g_scene = &scene;
        benchmark::RunSpecifiedBenchmarks();
        // --shot FILE: the drawer's first frame as a picture, to compare
        // two builds by eye; --census: what each view is made of.
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], "--shot") == 0 && i + 1 < argc) {
                scene.open(scene.drawer);
                scene.window.grabWindow().save(QString::fromLocal8Bit(argv[i + 1]));
            } else if (std::strcmp(argv[i], "--census") == 0) {
                for (QQmlComponent* c : {&scene.drawer, &scene.plain}) {
                    scene.open(*c);
                    QSet<QObject*> seen;
                    Census n;
                    countUnder(scene.shown.get(), seen, n);
                    std::printf("%s: %d objects, %d items\n",
                                c == &scene.drawer ? "drawer" : "plain list", n.objects, n.items);
                }
            }
        }
        g_scene = nullptr;
    }
    const double openDrawer = median(g_openDrawer), openPlain = median(g_openPlain);
    const double scrollDrawer = p95(g_scrollDrawer), scrollPlain = p95(g_scrollPlain);
    std::printf("first frame median: drawer %.2f ms, plain list %.2f ms, ratio %.3f (target <= "
                "1.5) over %zu openings\n",
                openDrawer, openPlain, openPlain > 0 ? openDrawer / openPlain : 0.0,
                g_openDrawer.size());
    std::printf("scroll frame p95: drawer %.2f ms, plain list %.2f ms, ratio %.3f (target <= 1.3) "
                "over %zu frames\n",
                scrollDrawer, scrollPlain, scrollPlain > 0 ? scrollDrawer / scrollPlain : 0.0,
                g_scrollDrawer.size());
    benchmark::Shutdown();
    return 0;
}
