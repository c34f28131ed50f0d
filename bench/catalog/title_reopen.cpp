// Reopening a title page that is already loaded (a series of 3 seasons of
// 20 episodes, from the test server), from the push to the first frame
// that shows its body, beside pushing a minimal page through the same page
// stack in the same run. The page comes from the registry, so the reopen
// asks the server nothing; the figure is the ratio of the two medians, with
// the requests the reopens made beside it.
#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "api/ombla_api.h"
#include "api/server_client.h"
#include "app/qml_setup.h"
#include "core/json.h"
#include "downloads/download_engine.h"
#include "event_loop.h"
#include "page_bench.h"
#include "registry/registry.h"
#include "state/paths_entries.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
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

// Origin of the test server, without a trailing slash. It stays empty until startServer has read
// the port, so a Scene or a requestsOf call has to come after that.
QString g_base;

// The default fixture with one series of 3 seasons of 20 episodes.
bool writeFixture(const QString& path)
{
    QFile in(QStringLiteral(OMBLA_SOURCE_DIR "/tests/server/fixtures/default.json"));
    if (!in.open(QIODevice::ReadOnly))
        return false;
    Json world = Json::parse(in.readAll().toStdString());
    Json seasons = Json::array();
    // The ids cannot collide: seasons get 901 to 903 and episodes 9101 to 9320. Season 2, episode
    // 5 is 9000 + 200 + 5 = 9205. The factor of 100 leaves room for at most 99 episodes a season.
    for (int s = 1; s <= 3; ++s) {
        Json episodes = Json::array();
        for (int e = 1; e <= 20; ++e)
            episodes.push_back(
                Json{{"id", 9000 + s * 100 + e},
                     {"episode_number", e},
                     {"name", "Episode " + std::to_string(e)},
                     {"overview", "What happens in episode " + std::to_string(e) + "."}});
        seasons.push_back(Json{{"id", 900 + s},
                               {"season_number", s},
                               {"name", "Season " + std::to_string(s)},
                               {"episodes", episodes}});
    }
    // Id 900 is the default titleId in main, which also picks the item name to wait for by
    // comparing with 900; change them together.
    world["titles"].push_back(Json{{"id", 900},
                                   {"kind", "show"},
                                   {"name", "Bench Series"},
                                   {"year", 2024},
                                   {"overview", "A long series."},
                                   {"seasons", seasons}});
    QFile out(path);
    // The file is flushed and closed when `out` goes out of scope, so the text is complete on disk
    // before main starts the server on it.
    return out.open(QIODevice::WriteOnly) && out.write(QByteArray::fromStdString(world.dump())) > 0;
}

// Starts the server on `fixture` and blocks until it reports itself ready, then sets g_base. On
// false, g_base is left as it was.
bool startServer(QProcess& server, const QString& fixture)
{
    // Only stderr is passed through to the terminal; stdout stays readable here, since the port
    // and the ready mark arrive on it.
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QStringLiteral("python3"),
                 {QStringLiteral(OMBLA_SOURCE_DIR "/tests/server/server.py"),
                  QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--fixture"),
                  fixture});
    if (!server.waitForStarted(10'000))
        return false;
    QByteArray out;
    // Output can arrive in pieces, so it is gathered and searched as a whole. The 20 s limit
    // applies to each wait for more output, not to the whole start.
    while (!out.contains("READY")) {
        if (!server.waitForReadyRead(20'000))
            return false;
        out += server.readAllStandardOutput();
    }
    const int at = out.indexOf("PORT=");
    if (at < 0)
        return false;
    // The 5 is the length of "PORT=". With "PORT=4312\n" at index 0, `end` is 9 and the 4
    // characters from index 5 are taken.
    const int end = out.indexOf('\n', at);
    g_base = QStringLiteral("http://127.0.0.1:") +
             QString::fromLatin1(out.mid(at + 5, end - at - 5)).trimmed();
    return true;
}

// How many times the server was asked for a path.
int requestsOf(const QString& path)
{
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(
        QNetworkRequest(QUrl(g_base + QStringLiteral("/__test/requests?path=") + path)));
    // The local loop makes the request blocking. `finished` is delivered from the event loop, so
    // connecting after get() misses nothing.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // With exceptions off, a malformed body parses to a discarded value, which is not an object,
    // and the result is -1.
    const Json body = Json::parse(reply->readAll().toStdString(), nullptr, false);
    reply->deleteLater();
    return body.is_object() && body["items"].is_array() ? int(body["items"].size()) : -1;
}

// `find` searches depth first from the current page and accepts only a visible item, so one that
// exists but is still hidden does not count as shown. `shows` is what Scene::shows calls.
const char* kPage = R"(
import QtQuick
import Ombla
RouteNavigator {
    width: 1440
    height: 900
    property var router: null
    function find(item, name) {
        if (!item)
            return null
        if (item.objectName === name && item.visible)
            return item
        var kids = item.children || []
        for (var i = 0; i < kids.length; ++i) {
            var f = find(kids[i], name)
            if (f)
                return f
        }
        return null
    }
    function shows(name) { return find(currentItem, name) !== null }
}
)";

// Drives the page stack by replacing the navigator's whole `entries` list. The base constructor
// has loaded kPage and set `item` by the time `nav` is initialised from it.
struct Scene : bench::PageScene
{
    Scene()
        : PageScene(
              [](const QString& dir) {
                  return bench::pageOverrides(
                      dir, []() { return g_base; }, QStringLiteral("tok-olive"));
              },
              kPage, "TitleReopen.qml"),
          nav(item)
    {
        show({});
    }

    static QVariantMap entry(int uid, const char* screen, QVariantMap args = {})
    {
        return {{"uid", uid}, {"screen", QString::fromLatin1(screen)}, {"args", args}};
    }
    // The stack: a first page and, above it, the given one (none: back).
    void show(const QVariantMap& top)
    {
        // The first page keeps uid 1 in every list, so only the entry above it differs from one
        // call to the next.
        QVariantList entries{entry(1, "PlaceholderScreen")};
        if (!top.isEmpty())
            entries.append(top);
        nav->setProperty("entries", entries);
    }
    bool shows(const char* name)
    {
        QVariant v;
        // An untyped QML function takes and returns QVariant, hence the argument types. If the
        // call fails, `v` stays invalid and reads as false.
        QMetaObject::invokeMethod(nav, "shows", Q_RETURN_ARG(QVariant, v),
                                  Q_ARG(QVariant, QString::fromLatin1(name)));
        return v.toBool();
    }
    // Pushes a page: the milliseconds until the first frame drawn with
    // `name` on it, or -1 when none came.
    double push(const QVariantMap& top, const char* name)
    {
        // The clock is already running when show(top) changes the stack, so the time includes
        // creating the page.
        return bench::msToFrameWith(
            window, [&]() { show(top); }, [&]() { return shows(name); });
    }
    // Back to the first page, with the fade out done.
    void back()
    {
        show({});
        QElapsedTimer t;
        t.start();
        // Events have to keep running for the fade to advance; a plain sleep would leave it to run
        // into the next measured push.
        while (t.elapsed() < 400)
            ombla::bench::waitForEvents(5);
    }

    // Not owned: it points into `page`, which the base class holds.
    QQuickItem* nav;
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // Has to be set before the first QQuickWindow is created, which happens in Scene.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    const bool smoke = qEnvironmentVariableIntValue("OMBLA_BENCH_SMOKE") == 1;
    const int rounds = smoke ? 2 : 15;
    QTemporaryDir dir;
    const QString fixture = dir.filePath(QStringLiteral("world.json"));
    QProcess server;
    if (!writeFixture(fixture) || !startServer(server, fixture)) {
        std::fprintf(stderr, "title_reopen_bench: the test server did not start\n");
        return 1;
    }
    int rc = 0;
    {
        // The inner block destroys the scene, with its window and registry, before the server is
        // stopped.
        Scene scene;
        // OMBLA_BENCH_TITLE=1 measures the fixture's film instead.
        const int titleId = qEnvironmentVariableIsSet("OMBLA_BENCH_TITLE")
                                ? qEnvironmentVariableIntValue("OMBLA_BENCH_TITLE")
                                : 900;
        const QVariantMap title = Scene::entry(2, "TitleScreen", {{"id", titleId}});
        // The first opening loads the page from the server.
        if (scene.push(title, titleId == 900 ? "title-episodes" : "title-overview") < 0) {
            std::fprintf(stderr, "title_reopen_bench: the series page never showed\n");
            return 1;
        }
        scene.back();
        // Counted after the first load, so that load's own requests drop out of the difference
        // taken below.
        const int asked = requestsOf(QStringLiteral("/api/titles/%1").arg(titleId));
        std::vector<double> reopen, plain;
        // The two kinds of push alternate, so a slow spell on the machine affects both medians.
        for (int i = 0; i < rounds; ++i) {
            // Uids are even for the title and odd for the minimal page: 10 and 11 in round 0, 38
            // and 39 in round 14. None repeats, and none meets the 1 and 2 used earlier.
            reopen.push_back(scene.push(Scene::entry(10 + 2 * i, "TitleScreen", {{"id", titleId}}),
                                        titleId == 900 ? "title-episodes" : "title-overview"));
            scene.back();
            plain.push_back(
                scene.push(Scene::entry(11 + 2 * i, "PlaceholderScreen"), "PlaceholderScreen"));
            scene.back();
        }
        const int requests = requestsOf(QStringLiteral("/api/titles/%1").arg(titleId)) - asked;
        // A push that timed out counts as -1 and sorts first. With 15 rounds the median is the
        // element at index 7, so it turns negative once 8 pushes have failed.
        const double r = bench::median(reopen), p = bench::median(plain);
        const double ratio = p > 0 ? r / p : 0;
        std::printf(
            "title_reopen_bench: %d rounds, reopen %.1f ms, minimal page %.1f ms, ratio %.2f "
            "(target <= 2), requests while reopening %d (target 0)\n",
            rounds, r, p, ratio, requests);
        // The ratio is only printed; the exit code depends on the request count and on the page
        // having been shown. Code 2 keeps this apart from a failed setup, which returns 1.
        if (requests != 0 || r < 0)
            rc = 2;
    }
    server.terminate();
    // Waits for the process to end before `server` and the scratch folder holding its fixture are
    // destroyed.
    server.waitForFinished(10'000);
    return rc;
}
