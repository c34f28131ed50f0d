// MpvPlayback in a window beside the mpv command line on the same 1080p
// clip, turn about in the same run, both drawing through OpenGL on the X
// display of the run (Xvfb with Mesa's software GL):
//   open  - from "open this file" to its first frame shown (libmpv's
//           playback restart: ours makes its player, render context and
//           loads; the command line, already idle with its window, loads);
//   seek  - exact seeks to 5, 3 and 7 s, each to the frame there shown.
// Reports the median of each (over all rounds' seeks for the seek) and the
// ratio ours / command line, and the position notifications per second
// while ours plays. The two take turns going first.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" bench_player_vs_mpv CLIP
//   options: --rounds N (5, after one uncounted warm-up round),
//            --smoke (1 round, no warm-up, no ratio verdict)

#include "event_loop.h"
#include "mpv_bench.h"
#include "playback/mpv_core.h"
#include "playback/mpv_playback.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace ombla;
using namespace std::chrono_literals;

[[noreturn]] void fail(const char* what)
{
    bench::failRun("player_vs_mpv", what);
}

template <typename T> T finish(QCoro::Task<T> task)
{
    return bench::finishCall("player_vs_mpv", std::move(task));
}

// libmpv's own answer to whether the shown frame is the one asked for
// (its playback restart is complete).
bool settled(MpvPlayback& p)
{
    const MpvReply r = finish(p.property(QStringLiteral("seeking")));
    return r.ok() && !r.value.toBool();
}

// Exact seeks of one round, each a second past a keyframe of the clip
// (one every 2 s), so each decodes as much as the others; several a round
// keep one slow seek from deciding the median.
constexpr int kSeekTargets[] = {5000, 3000, 7000};

struct Times
{
    double openMs = 0;
    std::vector<double> seekMs;
};

Times ours(QQuickView& view, const QString& clip, double* notesPerS)
{
    MpvSettings s;
    s.ao = QStringLiteral("null");
    QElapsedTimer t;
    t.start();
    auto p = std::make_unique<MpvPlayback>(clip, QList<TrackOption>{}, 100, s);
    QQuickItem* video = p->buildVideo(SubtitleStyle{}, view.contentItem());
    video->setSize(view.size());
    if (!ombla::bench::spinUntil([&] { return p->state().duration > 0ms && settled(*p); }))
        fail("our player did not show its first frame");
    Times out;
    out.openMs = t.nsecsElapsed() / 1e6;
    for (const int at : kSeekTargets) {
        t.restart();
        finish([](MpvPlayback* x, Millis to) -> QCoro::Task<bool> {
            co_await x->seek(to);
            co_return true;
        }(p.get(), Millis{at}));
        if (!ombla::bench::spinUntil(
                [&] { return std::abs(p->state().position.count() - at) <= 40 && settled(*p); }))
            fail("our seek did not settle");
        out.seekMs.push_back(t.nsecsElapsed() / 1e6);
    }
    if (notesPerS) {
        int notes = 0;
        p->addListener([&] { ++notes; });
        finish([](MpvPlayback* x) -> QCoro::Task<bool> {
            co_await x->play();
            co_return true;
        }(p.get()));
        QElapsedTimer played;
        played.start();
        ombla::bench::spinUntil([] { return false; }, 2000);
        *notesPerS = notes / (played.nsecsElapsed() / 1e9);
    }
    // The next round's open starts on a player torn down: libmpv frees
    // the old one's video output on the render thread and then the core on
    // a worker, and an open that overlapped that would time the close as
    // well, which the command line, idle between files, never pays.
    const std::weak_ptr<MpvHandle> core = p->handle();
    p->dispose();
    delete video;
    view.update();
    if (!ombla::bench::spinUntil(
            [&] { return core.expired() && mpvLifecyclePool().activeThreadCount() == 0; }, 10000))
        fail("our player was not torn down");
    return out;
}

// The mpv command line idling with its window, driven over its JSON IPC.
class MpvCli
{
public:
    explicit MpvCli(const QString& socketPath) : m_path(socketPath)
    {
        m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!env.contains(QStringLiteral("XDG_RUNTIME_DIR")))
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QFileInfo(socketPath).absolutePath());
        m_proc.setProcessEnvironment(env);
        m_proc.start(QStringLiteral("mpv"),
                     {"--no-config", "--idle=yes", "--force-window=yes", "--pause=yes",
                      "--keep-open=yes", "--vo=gpu",
                      // Xvfb's GL is Mesa's software renderer, which the
                      // command line refuses unless told.
                      "--gpu-sw=yes", "--ao=null", "--hwdec=auto-safe", "--geometry=1280x720",
                      "--really-quiet", "--input-ipc-server=" + socketPath});
        if (!m_proc.waitForStarted(10000))
            fail("mpv did not start (is the mpv package installed?)");
        if (!ombla::bench::spinUntil([&] {
                m_sock.connectToServer(m_path);
                return m_sock.waitForConnected(50);
            }))
            fail("mpv's IPC socket did not open");
    }
    ~MpvCli()
    {
        send({"quit"});
        m_sock.waitForBytesWritten(1000);
        if (!m_proc.waitForFinished(5000))
            m_proc.kill();
    }
    void send(const QStringList& command)
    {
        QJsonObject o{{"command", QJsonArray::fromStringList(command)}};
        m_sock.write(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
        m_sock.flush();
    }
    // Waits for the named event.
    bool waitEvent(const QString& name)
    {
        return ombla::bench::spinUntil([&] {
            while (m_sock.canReadLine()) {
                const auto doc = QJsonDocument::fromJson(m_sock.readLine());
                if (doc.object().value(QStringLiteral("event")).toString() == name)
                    return true;
            }
            m_sock.waitForReadyRead(5);
            return false;
        });
    }
    void drop()
    {
        while (m_sock.bytesAvailable())
            m_sock.readAll();
    }

private:
    QString m_path;
    QProcess m_proc;
    QLocalSocket m_sock;
};

Times cli(MpvCli& mpv, const QString& clip)
{
    Times out;
    mpv.drop();
    QElapsedTimer t;
    t.start();
    mpv.send({"loadfile", clip});
    if (!mpv.waitEvent(QStringLiteral("playback-restart")))
        fail("mpv did not show its first frame");
    out.openMs = t.nsecsElapsed() / 1e6;
    for (const int at : kSeekTargets) {
        mpv.drop();
        t.restart();
        mpv.send({"seek", QString::number(at / 1000.0, 'f', 3), "absolute+exact"});
        if (!mpv.waitEvent(QStringLiteral("playback-restart")))
            fail("mpv's seek did not settle");
        out.seekMs.push_back(t.nsecsElapsed() / 1e6);
    }
    mpv.send({"stop"});
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    int rounds = 5;
    bool smoke = false;
    QString clip;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--smoke"))
            smoke = true;
        else if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = args[++i].toInt();
        else
            clip = args[i];
    }
    if (smoke)
        rounds = 1;
    if (clip.isEmpty())
        fail("usage: bench_player_vs_mpv [--rounds N] [--smoke] CLIP");

    QQuickView view;
    view.resize(1280, 720);
    view.setColor(Qt::black);
    view.show();
    if (!ombla::bench::spinUntil([&] { return view.isExposed(); }, 10000))
        fail("no window on the display");
    QTemporaryDir dir;
    MpvCli mpv(dir.filePath(QStringLiteral("mpv.sock")));

    std::vector<double> oursOpen, oursSeek, cliOpen, cliSeek;
    double notes = 0;
    // A first round, not counted, loads the decoders and builds the
    // shaders of both: it times the first film of a run, not an open.
    if (!smoke) {
        ours(view, clip, nullptr);
        cli(mpv, clip);
    }
    for (int r = 0; r < rounds; ++r) {
        // Who goes first alternates, so a machine that slows down or
        // speeds up during the run weighs on both alike.
        Times a, b;
        if (r % 2 == 0) {
            a = ours(view, clip, r == 0 ? &notes : nullptr);
            b = cli(mpv, clip);
        } else {
            b = cli(mpv, clip);
            a = ours(view, clip, nullptr);
        }
        oursOpen.push_back(a.openMs);
        cliOpen.push_back(b.openMs);
        oursSeek.insert(oursSeek.end(), a.seekMs.begin(), a.seekMs.end());
        cliSeek.insert(cliSeek.end(), b.seekMs.begin(), b.seekMs.end());
        std::printf("round %d: open %.1f / %.1f ms, seeks (median) %.1f / %.1f ms (ours / mpv)\n",
                    r + 1, a.openMs, b.openMs, bench::medianOf(a.seekMs),
                    bench::medianOf(b.seekMs));
    }
    const double openRatio = bench::medianOf(oursOpen) / bench::medianOf(cliOpen);
    const double seekRatio = bench::medianOf(oursSeek) / bench::medianOf(cliSeek);
    std::printf("open -> first frame: ours %.1f ms, mpv %.1f ms, ratio %.2f\n",
                bench::medianOf(oursOpen), bench::medianOf(cliOpen), openRatio);
    std::printf("exact seek -> settled: ours %.1f ms, mpv %.1f ms, ratio %.2f\n",
                bench::medianOf(oursSeek), bench::medianOf(cliSeek), seekRatio);
    std::printf("position notifications while playing: %.1f per second\n", notes);
    if (smoke)
        return 0;
    const bool ok = openRatio <= 1.3 && seekRatio <= 1.3 && notes <= 5.0;
    std::printf("%s (ratios at most 1.3, at most 5 notifications a second)\n",
                ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
