// The home page with 20 rows of 20 cards, from its creation to the first
// frame drawn with its body, beside the same page holding only the
// billboard, in the same run. Rows are made as they scroll into view, so
// the long page should cost little more than the billboard alone; the
// figure is the ratio of the two medians, with the cards the long page
// made beside it (at most the rows on screen and one more).
#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "api/ombla_api.h"
#include "api/server_client.h"
#include "app/qml_setup.h"
#include "core/json.h"
#include "downloads/download_engine.h"
#include "page_bench.h"
#include "registry/registry.h"
#include "services/catalog_entries.h"
#include "state/paths_entries.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace ombla;

namespace {

Json card(int id)
{
    return Json{
        {"id", id}, {"kind", "movie"}, {"name", "Title " + std::to_string(id)}, {"year", 2020}};
}

// Five billboard titles and, for the long page, 20 rows of 20 cards.
models::HomeData homeOf(int rows)
{
    Json hero = Json::array();
    for (int i = 0; i < 5; ++i) {
        Json h = card(1 + i);
        h["overview"] = "A title on the billboard.";
        hero.push_back(h);
    }
    Json list = Json::array();
    for (int r = 0; r < rows; ++r) {
        Json items = Json::array();
        for (int c = 0; c < 20; ++c)
            items.push_back(card(100 + r * 20 + c));
        list.push_back(Json{{"id", "row-" + std::to_string(r)},
                            {"type", "titles"},
                            {"title", "Row " + std::to_string(r)},
                            {"items", items}});
    }
    return models::HomeData::fromJson(Json{{"hero", hero}, {"rows", list}});
}

QCoro::Task<models::HomeData> longHome(reg::Ref)
{
    co_return homeOf(20);
}
QCoro::Task<models::HomeData> billboardOnly(reg::Ref)
{
    co_return homeOf(0);
}

const char* kPage = R"(
import QtQuick
import Ombla
Item {
    id: page
    width: 1440
    height: 900
    property var router: ({ push: function(l) {}, go: function(l) {} })
    property Item popoverLayer: page
    // The outermost items showing a title (a card and what it holds count
    // once), and the rows.
    function made(rows) {
        var n = 0
        function walk(item, inCard) {
            var card = item.titleCard !== undefined
            if (rows ? item.objectName.indexOf("home-row-") === 0 : card && !inCard)
                ++n
            for (var i = 0; i < item.children.length; ++i)
                walk(item.children[i], inCard || card)
        }
        walk(page, false)
        return n
    }
    property Item screen: null
    Component {
        id: home
        HomeScreen { anchors.fill: parent }
    }
    function open() { screen = home.createObject(page) }
    function close() {
        if (screen)
            screen.destroy()
        screen = null
    }
    function shown() { return screen ? screen.shown : "" }
}
)";

struct Scene : bench::PageScene
{
    explicit Scene(std::function<QCoro::Task<models::HomeData>(reg::Ref)> home)
        : PageScene(
              [&](const QString& dir) {
                  // Nothing listens there: the page's side lists fail at once.
                  auto o = bench::pageOverrides(
                      dir, []() { return QStringLiteral("http://127.0.0.1:9"); }, std::nullopt);
                  o.push_back(reg::overrideWith(homeProvider, std::move(home)));
                  return o;
              },
              kPage, "HomeRows.qml"),
          root(item)
    {
        // The page's entries are built and answered once before measuring.
        open();
        close();
    }
    ~Scene() { close(); }

    QString shown()
    {
        QVariant v;
        QMetaObject::invokeMethod(root, "shown", Q_RETURN_ARG(QVariant, v));
        return v.toString();
    }
    int made(bool rows)
    {
        QVariant v;
        QMetaObject::invokeMethod(root, "made", Q_RETURN_ARG(QVariant, v), Q_ARG(QVariant, rows));
        return v.toInt();
    }
    // Makes the home page: the milliseconds until the first frame drawn
    // with its body, or -1 when none came.
    double open()
    {
        return bench::msToFrameWith(
            window,
            [&]() {
                // Two scenes live side by side; the page reads the current registry.
                reg::Registry::setCurrent(&registry);
                QMetaObject::invokeMethod(root, "open");
            },
            [&]() { return shown() == u"body"; });
    }
    void close()
    {
        QMetaObject::invokeMethod(root, "close");
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QQuickItem* root;
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    const int rounds = qEnvironmentVariableIntValue("OMBLA_BENCH_SMOKE") == 1 ? 2 : 15;
    std::vector<double> full, billboard;
    int cards = 0, rows = 0;
    {
        Scene longPage(longHome);
        Scene shortPage(billboardOnly);
        for (int i = 0; i < rounds; ++i) {
            full.push_back(longPage.open());
            cards = std::max(cards, longPage.made(false));
            rows = std::max(rows, longPage.made(true));
            longPage.close();
            billboard.push_back(shortPage.open());
            shortPage.close();
        }
    }
    const double f = bench::median(full), b = bench::median(billboard);
    if (f < 0 || b < 0) {
        std::fprintf(stderr, "home_rows_bench: a page never showed its body\n");
        return 1;
    }
    std::printf("home_rows_bench: %d rounds, 20 rows of 20 cards %.1f ms, billboard only %.1f ms, "
                "ratio %.2f (target <= 1.5), rows made %d of 20, cards made %d\n",
                rounds, f, b, b > 0 ? f / b : 0, rows, cards);
    return 0;
}
