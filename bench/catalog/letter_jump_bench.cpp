// A jump to "Z" from the top of a large generated catalog, through the
// grid's own controller (page 1 and the letter index loaded first, pages
// from the app's catalog repository and client), beside a bare client that
// asks the same pages at once from the same test server, turn about in the
// same run. The jump is timed until the view is told to go to the letter
// (its fixed 260 ms glide follows and is reported apart). Prints the median
// of each and their ratio; the target is 1.3 or less.
//
//   bench_letter_jump            10,000 titles, 9 rounds each (by hand)
//   bench_letter_jump --smoke    2,000 titles, 2 rounds each (ctest bench-smoke)
//   options: --titles N --rounds N

#include "account/api_entries.h"
#include "api/ombla_api.h"
#include "api/server_client.h"
#include "core/async.h"
#include "core/json.h"
#include "event_loop.h"
#include "registry/registry.h"
#include "services/catalog_entries.h"
#include "services/fun_prefs.h"
#include "state/paths_entries.h"
#include "ui/catalog/browse_controller.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <csignal>
#include <sys/prctl.h>

namespace {

constexpr qint64 kPageSize = ombla::BrowseController::kPageSize;

[[noreturn]] void fail(const QString& why)
{
    std::fprintf(stderr, "bench_letter_jump: %s\n", qPrintable(why));
    std::exit(1);
}

// The test server as a child process on a free loopback port.
struct Peer
{
    QProcess process;
    int port = 0;
    Peer()
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setChildProcessModifier([]() { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        process.start(QStringLiteral("python3"),
                      {QStringLiteral(OMBLA_SOURCE_DIR "/tests/server/server.py"),
                       QStringLiteral("--port"), QStringLiteral("0")});
        QElapsedTimer t;
        t.start();
        QByteArray out;
        while (!out.contains("READY\n")) {
            if (t.elapsed() > 20'000 || process.state() == QProcess::NotRunning)
                fail(QStringLiteral("the test server did not start"));
            process.waitForReadyRead(100);
            out += process.readAllStandardOutput();
        }
        for (const QByteArray& line : out.split('\n')) {
            if (line.startsWith("PORT="))
                port = line.mid(5).toInt();
        }
    }
    ~Peer()
    {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(2000);
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }
};

// Spins the event loop until done() holds, for at most ms.
template <typename F> void spinUntil(F done, int ms, const char* what)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            fail(QStringLiteral("timed out waiting for ") + QString::fromLatin1(what));
        ombla::bench::waitForEvents(5);
    }
}

ombla::Json control(QNetworkAccessManager& nam, int port, const QString& path,
                    const ombla::Json& body)
{
    QNetworkRequest req(QUrl(QStringLiteral("http://127.0.0.1:%1/__test/%2").arg(port).arg(path)));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = nam.post(req, ombla::json::dump(body));
    spinUntil([reply] { return reply->isFinished(); }, 30'000, "a control call");
    const QByteArray answer = reply->readAll();
    reply->deleteLater();
    return ombla::json::parse(answer).value_or(ombla::Json());
}

// A view without a window: 6 columns of 371 under a 200 header, 900 high;
// it notes when it was told to go to the letter.
class HeadlessView : public ombla::BrowseViewPort
{
public:
    explicit HeadlessView(const ombla::BrowseController* grid) : m_grid(grid) {}
    double at = 0;
    bool told = false;
    bool hasScroll() const override { return true; }
    double offset() const override { return at; }
    double maxOffset() const override
    {
        const qint64 rows = (m_grid->cards().size() + 5) / 6;
        return std::max(0.0, 200 + double(rows) * 371 + 60 - 900);
    }
    double viewHeight() const override { return 900; }
    std::optional<ombla::GridPlacement> placement() const override
    {
        if (m_grid->cards().isEmpty())
            return std::nullopt;
        return ombla::GridPlacement{6, 200, 371};
    }
    void moveTo(double offset) override
    {
        at = offset;
        told = told || m_grid->jumping();
    }
    void glide(double target, int) override
    {
        at = target;
        told = true;
    }
    bool gliding() const override { return false; }
    void relayout() override {}

private:
    const ombla::BrowseController* m_grid;
};

// The bare client: every page from 2 to last asked at once.
qint64 bareRound(QNetworkAccessManager& nam, const QString& base, qint64 lastPage)
{
    QElapsedTimer t;
    t.start();
    std::vector<QNetworkReply*> replies;
    for (qint64 p = 2; p <= lastPage; ++p) {
        QNetworkRequest req(QUrl(base + QStringLiteral("/api/titles?kind=movie&sort=name&order=asc"
                                                       "&page=%1&page_size=%2")
                                            .arg(p)
                                            .arg(kPageSize)));
        req.setRawHeader("authorization", "Bearer tok-olive");
        replies.push_back(nam.get(req));
    }
    spinUntil(
        [&] {
            return std::all_of(replies.begin(), replies.end(),
                               [](QNetworkReply* r) { return r->isFinished(); });
        },
        60'000, "the bare pages");
    // A client reads what it fetched: the pages are decoded inside the time.
    for (QNetworkReply* r : replies) {
        if (r->error() != QNetworkReply::NoError)
            fail(QStringLiteral("a bare page failed: ") + r->errorString());
        if (!ombla::json::parse(r->readAll()))
            fail(QStringLiteral("a bare page was not JSON"));
        r->deleteLater();
    }
    return t.nsecsElapsed();
}

// The same pages through the catalog repository, at once, without the grid.
QCoro::Task<void> repositoryPage(std::shared_ptr<ombla::CatalogRepository> catalog, qint64 page,
                                 int* left)
{
    ombla::TitlesQuery query;
    query.kind = QStringLiteral("movie");
    query.sort = QStringLiteral("name");
    query.order = QStringLiteral("asc");
    query.page = page;
    query.pageSize = kPageSize;
    try {
        co_await catalog->titles(query);
    } catch (const std::exception& e) {
        fail(QStringLiteral("a repository page failed: ") + QString::fromUtf8(e.what()));
    }
    --*left;
}

qint64 repositoryRound(ombla::reg::Registry& registry, qint64 lastPage)
{
    auto catalog = registry.read(ombla::catalogProvider);
    QElapsedTimer t;
    t.start();
    int left = int(lastPage - 1);
    for (qint64 p = 2; p <= lastPage; ++p)
        ombla::detach(repositoryPage(catalog, p, &left), QStringLiteral("bench"));
    spinUntil([&] { return left == 0; }, 60'000, "the repository pages");
    return t.nsecsElapsed();
}

struct JumpTimes
{
    qint64 toMoveNs = 0;
    qint64 toLandNs = 0;
};

JumpTimes jumpRound(ombla::reg::Registry& registry)
{
    ombla::reg::Registry::setCurrent(&registry);
    // A catalog this big starts the grid on the downloaded titles unless the
    // user turned that off; the jump is measured on the server's catalog.
    registry.holder(ombla::funPrefsProvider).setDownloadedFilter(QStringLiteral("movie"), false);
    ombla::BrowseController grid;
    HeadlessView view(&grid);
    grid.setView(&view);
    grid.start();
    spinUntil(
        [&] {
            return grid.cards().size() == kPageSize && !grid.loading() &&
                   grid.railLetters().contains(QStringLiteral("Z"));
        },
        30'000, "the first page and the letters");
    QElapsedTimer t;
    t.start();
    grid.jumpTo(QStringLiteral("Z"));
    JumpTimes out;
    spinUntil([&] { return view.told; }, 60'000, "the jump's move");
    out.toMoveNs = t.nsecsElapsed();
    spinUntil([&] { return !grid.jumping() && grid.arrival().isValid(); }, 60'000, "the landing");
    out.toLandNs = t.nsecsElapsed();
    return out;
}

double medianMs(std::vector<qint64> ns)
{
    std::sort(ns.begin(), ns.end());
    return double(ns[ns.size() / 2]) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool smoke = args.contains(QStringLiteral("--smoke"));
    qint64 titles = smoke ? 2000 : 10'000;
    int rounds = smoke ? 2 : 9;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--titles"))
            titles = args[i + 1].toLongLong();
        if (args[i] == QLatin1String("--rounds"))
            rounds = args[i + 1].toInt();
    }

    Peer peer;
    QNetworkAccessManager controlNam;
    control(controlNam, peer.port, QStringLiteral("catalog"), {{"count", titles}});

    QTemporaryDir dir;
    const QString base = peer.base();
    auto client = ombla::createServerClient(
        QStringLiteral("1.4.0; linux"), [base]() { return base; },
        []() -> std::optional<QString> { return QStringLiteral("tok-olive"); },
        QStringLiteral("Ombla/1.4.0 (linux)"));
    auto api = std::shared_ptr<ombla::OmblaApi>(std::make_shared<ombla::HttpOmblaApi>(client));

    // Up to the letter's first card and a screenful after it, as the jump
    // asks: the "Z" titles begin at 26/27 of the list.
    const qint64 zIndex = (26 * titles + 26) / 27;
    const qint64 want = std::min(zIndex + 6 * (qint64(std::ceil(900.0 / 371)) + 1), titles - 1);
    const qint64 lastPage = want / kPageSize + 1;

    std::vector<qint64> bare, toMove, toLand, repo;
    QNetworkAccessManager bareNam;
    for (int r = 0; r < rounds; ++r) {
        // A fresh registry each round, so no page is served from memory.
        QTemporaryDir roundDir(dir.path() + QStringLiteral("/round-XXXXXX"));
        ombla::reg::Registry registry({
            ombla::reg::overrideValue(ombla::appPathsProvider, ombla::AppPaths(roundDir.path())),
            ombla::reg::overrideValue(ombla::apiProvider, api),
        });
        const JumpTimes jump = jumpRound(registry);
        repo.push_back(repositoryRound(registry, lastPage));
        ombla::reg::Registry::setCurrent(nullptr);
        toMove.push_back(jump.toMoveNs);
        toLand.push_back(jump.toLandNs);
        bare.push_back(bareRound(bareNam, base, lastPage));
    }

    const double bareMs = medianMs(bare);
    const double moveMs = medianMs(toMove);
    const double ratio = moveMs / std::max(bareMs, 1e-3);
    std::printf("titles %lld, pages 2..%lld, rounds %d\n", static_cast<long long>(titles),
                static_cast<long long>(lastPage), rounds);
    std::printf("bare client, pages at once:   %9.1f ms\n", bareMs);
    std::printf("catalog repository, at once:  %9.1f ms\n", medianMs(repo));
    std::printf("jump to Z, until it moves:    %9.1f ms\n", moveMs);
    std::printf("jump to Z, until it lands:    %9.1f ms (with the 260 ms glide)\n",
                medianMs(toLand));
    std::printf("ratio %.2f (target <= 1.3)%s\n", ratio,
                smoke ? " [smoke]" : (ratio <= 1.3 ? " met" : " MISSED"));
    return 0;
}
