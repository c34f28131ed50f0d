// The stream proxy serving a finished download beside nginx serving the same
// file, curl the client of both, in turn, in one run on loopback. Reports
// the throughput ratio (proxy / nginx, best round of each), the resident
// memory an answer costs (eight at once through the proxy), and the time to
// the first frame libmpv shows when it opens a clip through each.
//
//   bench_proxy_vs_nginx            1 GiB file, 3 rounds (by hand)
//   bench_proxy_vs_nginx --smoke    32 MiB, 1 round (ctest bench-smoke)
//   options: --size-mib N, --rounds N, --dir PATH (where the files go)

#include "../curl_rounds.h"
#include "completed_engine.h"
#include "core/async.h"
#include "playback/mpv_playback.h"
#include "streaming/stream_proxy.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace {

using namespace ombla;
using bench::await;
using bench::fail;
using bench::kMiB;
using bench::pump;
using bench::Round;
using bench::runCurls;

// Open to the first frame past the start with null outputs: libmpv has
// read the container's head and index and decoded a frame.
double firstFrameSeconds(const QString& url)
{
    MpvSettings s;
    s.vo = QStringLiteral("null");
    s.ao = QStringLiteral("null");
    s.waitForRenderer = false;
    QElapsedTimer t;
    t.start();
    auto p = std::make_unique<MpvPlayback>(url, QList<TrackOption>{}, 0, s);
    detach(p->play(), QStringLiteral("bench"));
    pump([&] { return p->state().position > std::chrono::milliseconds(0) || p->state().error; },
         nullptr, 60'000);
    if (p->state().error)
        fail("libmpv failed on " + url + ": " + *p->state().error);
    const double seconds = t.nsecsElapsed() / 1e9;
    p->dispose();
    return seconds;
}

// A clip of 60 s at a known rate in the container's awkward layout.
void makeClip(const QString& path, const QStringList& layout)
{
    QProcess ff;
    ff.setProcessChannelMode(QProcess::ForwardedChannels);
    ff.start(QStringLiteral("ffmpeg"),
             QStringList{
                 QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                 QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-y"),
                 QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("testsrc=size=640x360:rate=25:duration=60"), QStringLiteral("-c:v"),
                 QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                 QStringLiteral("-b:v"), QStringLiteral("2M"), QStringLiteral("-g"),
                 QStringLiteral("50"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")} +
                 layout + QStringList{path});
    if (!ff.waitForFinished(300'000) || ff.exitCode() != 0)
        fail("ffmpeg could not make " + path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther |
                                    QFile::ReadGroup);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const bench::FileBenchArgs args = bench::fileBenchArgs(app.arguments(), 32, 1024);
    const bool smoke = args.smoke;
    const qint64 sizeMiB = args.sizeMiB;
    const int rounds = args.rounds;
    const qint64 size = sizeMiB * kMiB;

    QTemporaryDir dir(args.tempPattern());
    if (!dir.isValid())
        fail(QStringLiteral("no temporary folder"));
    const QString www = bench::makeWebRoot(dir.path());
    const QString source = www + QStringLiteral("/files/data.mkv");
    bench::makeFile(source, size);
    QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther |
                                      QFile::ReadGroup);
    const QString mp4 = www + QStringLiteral("/files/faststart.mp4");
    const QString mkv = www + QStringLiteral("/files/cues-at-end.mkv");
    makeClip(mp4, {QStringLiteral("-movflags"), QStringLiteral("+faststart")});
    makeClip(mkv, {QStringLiteral("-cues_to_front"), QStringLiteral("0")});

    bench::Nginx nginx(dir.path(), www);
    const QString nginxBase = QStringLiteral("http://127.0.0.1:%1/files/").arg(nginx.port());
    auto engine = std::make_shared<bench::CompletedEngine>();
    auto proxy = std::make_shared<StreamProxy>(engine);
    const QString proxyUrl = await(proxy->urlFor(engine->add(source)));
    const QString target = dir.filePath(QStringLiteral("out.bin"));
    // The smoke run also checks the bytes; the full one sends them nowhere.
    const QString sink = smoke ? target : QStringLiteral("/dev/null");

    const bench::CurlRounds runs =
        bench::curlRounds({"proxy", proxyUrl}, {"nginx", nginxBase + QStringLiteral("data.mkv")},
                          rounds, size, sink, smoke ? source : QString());
    constexpr int kParallel = 8;
    const Round parallel = runCurls(proxyUrl, QStringLiteral("/dev/null"), kParallel, size);

    const double mib = double(size) / kMiB;
    const double proxyRate = mib / bench::bestSeconds(runs.ours);
    const double nginxRate = mib / bench::bestSeconds(runs.theirs);
    const double ratio = runs.ratio();
    const double perAnswer = double(parallel.rssGrowth) / kParallel / kMiB;

    // First frames: each clip through the proxy and straight from nginx.
    struct Clip
    {
        const char* name;
        QString path;
    };
    double worstExtra = 0;
    for (const Clip& c : {Clip{"faststart.mp4", mp4}, Clip{"cues-at-end.mkv", mkv}}) {
        const QString viaProxy = await(proxy->urlFor(engine->add(c.path)));
        const QString direct = nginxBase + QString::fromLatin1(c.name);
        double bestProxy = 1e9, bestNginx = 1e9;
        for (int r = 0; r < rounds; ++r) {
            bestProxy = std::min(bestProxy, firstFrameSeconds(viaProxy));
            bestNginx = std::min(bestNginx, firstFrameSeconds(direct));
        }
        worstExtra = std::max(worstExtra, bestProxy - bestNginx);
        std::printf("first frame of %s: proxy %.3f s, nginx %.3f s, %+.3f s\n", c.name, bestProxy,
                    bestNginx, bestProxy - bestNginx);
    }
    await(proxy->close());

    std::printf("file %lld MiB on 127.0.0.1, best of %d round(s)\n",
                static_cast<long long>(sizeMiB), rounds);
    std::printf("proxy %.0f MiB/s, nginx %.0f MiB/s, ratio %.2f (target >= 0.50)\n", proxyRate,
                nginxRate, ratio);
    std::printf("resident memory per answer (%d at once) %.2f MiB (target <= 1)\n", kParallel,
                perAnswer);
    std::printf("first frame through the proxy, worst extra %+.3f s (target <= +0.5)\n",
                worstExtra);
    if (!smoke)
        std::printf("%s\n", ratio >= 0.5 && perAnswer <= 1.0 && worstExtra <= 0.5
                                ? "targets met"
                                : "targets MISSED");
    return 0;
}
