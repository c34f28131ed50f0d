// What an avatar-pack upload of many pictures costs in resident memory:
// 200 files of 1 MiB in one multipart form, sent to the real test server
// over loopback. The streamed form (parts read from disk while the body is
// written) runs beside a baseline that holds every file in memory first;
// the figures are the growth of each over the process's resident size
// before the upload, and their ratio. Smoke mode (OMBLA_BENCH_SMOKE=1)
// sends 8 files.
#include "api/ombla_api.h"
#include "api/server_client.h"
#include "event_loop.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

using namespace ombla;

namespace {

constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kGrowthLimitMiB = 32;

int g_files = 200;
QTemporaryDir* g_dir = nullptr;
QStringList g_paths;
QString g_base;

struct Figures
{
    double growthMiB = -1;
    double bodyMiB = 0;
};
Figures g_streamed;
Figures g_buffered;

// A /proc/self/status figure in KiB ("VmRSS", "VmHWM"), or -1.
qint64 statusKiB(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::stoll(line.substr(prefix.size()));
    }
    return -1;
}

// Starts the peak count afresh, so VmHWM is the peak of what follows.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

QCoro::Task<void> markDone(QCoro::Task<Json> task, bool* done, std::string* error)
{
    try {
        co_await std::move(task);
    } catch (const ApiException& e) {
        *error = e.toString().toStdString();
    }
    *done = true;
}

// Drives a call to its end on the event loop; its failure text, if any.
std::string runCall(QCoro::Task<Json> task)
{
    bool done = false;
    std::string error;
    auto runner = markDone(std::move(task), &done, &error);
    while (!done)
        ombla::bench::waitForEvents(20);
    return error;
}

std::shared_ptr<http::HttpClient> adminClient()
{
    return createServerClient(
        QStringLiteral("1.4.0; linux"), []() { return g_base; },
        []() { return std::optional<QString>(QStringLiteral("tok-olive")); },
        QStringLiteral("Ombla/1.4.0 (linux)"));
}

// Runs one upload and keeps the resident growth over the size before it:
// the larger of the peak (VmHWM) and the samples taken while the body goes out.
template <typename Start> void measure(benchmark::State& state, Figures& out, Start start)
{
    for (auto _ : state) {
        const qint64 before = statusKiB("VmRSS");
        resetPeak();
        qint64 sampled = before;
        qint64 total = 0;
        UploadProgress progress = [&sampled, &total](qint64, qint64 t) {
            sampled = std::max(sampled, statusKiB("VmRSS"));
            total = t;
        };
        const std::string error = runCall(start(progress));
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        const qint64 peak = std::max({sampled, statusKiB("VmHWM"), statusKiB("VmRSS")});
        out.growthMiB = static_cast<double>(peak - before) / 1024.0;
        out.bodyMiB = static_cast<double>(total) / static_cast<double>(kMiB);
        state.counters["rss_growth_MiB"] = out.growthMiB;
        state.counters["body_MiB"] = out.bodyMiB;
    }
}

void BM_StreamedAvatarPack(benchmark::State& state)
{
    HttpOmblaApi api(adminClient());
    measure(state, g_streamed, [&api](UploadProgress progress) {
        return api.adminCreateAvatarPack(QStringLiteral("Bench"), g_paths, std::move(progress));
    });
}

// The same form with every file read into memory first.
void BM_BufferedAvatarPack(benchmark::State& state)
{
    auto client = adminClient();
    measure(state, g_buffered, [&client](UploadProgress progress) {
        auto r = http::Request::get(QStringLiteral("/api/admin/avatar-packs"));
        r.method = "POST";
        r.multipart = true;
        r.form.push_back(http::FormPart::text(QStringLiteral("name"), QStringLiteral("Bench")));
        for (const QString& p : g_paths) {
            QFile f(p);
            if (f.open(QIODevice::ReadOnly)) {
                r.form.push_back(http::FormPart::data(QStringLiteral("files"), f.readAll(),
                                                      QFileInfo(p).fileName(),
                                                      QStringLiteral("image/png")));
            }
        }
        r.onSendProgress = std::move(progress);
        return HttpOmblaApi::_call<Json>(client, std::move(r), HttpOmblaApi::_json);
    });
}

BENCHMARK(BM_StreamedAvatarPack)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BufferedAvatarPack)->Iterations(1)->Unit(benchmark::kMillisecond);

bool makeFiles()
{
    QByteArray block(kMiB, '\0');
    for (qint64 i = 0; i < kMiB; ++i)
        block[i] = static_cast<char>((i * 131 + i / 4099) & 0xff);
    for (int n = 0; n < g_files; ++n) {
        const QString path =
            g_dir->filePath(QStringLiteral("avatar-%1.png").arg(n, 3, 10, QLatin1Char('0')));
        QFile f(path);
        block[0] = static_cast<char>(n);
        if (!f.open(QIODevice::WriteOnly) || f.write(block) != block.size())
            return false;
        g_paths << path;
    }
    return true;
}

// The test server on a free loopback port; false when it does not come up.
bool startServer(QProcess& server)
{
    const QString script = QStringLiteral(OMBLA_SOURCE_DIR "/tests/server/server.py");
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QStringLiteral("python3"),
                 {script, QStringLiteral("--port"), QStringLiteral("0")});
    if (!server.waitForStarted(10'000))
        return false;
    QByteArray out;
    while (!out.contains("READY")) {
        if (!server.waitForReadyRead(15'000))
            return false;
        out += server.readAllStandardOutput();
    }
    const int at = out.indexOf("PORT=");
    const int end = out.indexOf('\n', at);
    g_base = QStringLiteral("http://127.0.0.1:") +
             QString::fromLatin1(out.mid(at + 5, end - at - 5)).trimmed();
    return at >= 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIntValue("OMBLA_BENCH_SMOKE") == 1)
        g_files = 8;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    g_dir = &dir;
    if (!makeFiles()) {
        std::fprintf(stderr, "admin_upload_bench: cannot write the pictures\n");
        return 1;
    }
    QProcess server;
    if (!startServer(server)) {
        std::fprintf(stderr, "admin_upload_bench: the test server did not start\n");
        return 1;
    }
    // One small upload first, so the connection and the network stack's
    // own start-up are not counted as growth of either form.
    {
        HttpOmblaApi api(adminClient());
        runCall(api.adminCreateAvatarPack(QStringLiteral("Warm"), g_paths.mid(0, 1)));
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    server.terminate();
    server.waitForFinished(10'000);

    int rc = 0;
    if (g_streamed.growthMiB >= 0) {
        std::printf("admin_upload_bench: %d files of 1 MiB, body %.1f MiB: streamed +%.1f MiB",
                    g_files, g_streamed.bodyMiB, g_streamed.growthMiB);
        if (g_buffered.growthMiB > 0) {
            std::printf(", buffered +%.1f MiB, ratio %.3f", g_buffered.growthMiB,
                        g_streamed.growthMiB / g_buffered.growthMiB);
        }
        const bool ok = g_streamed.growthMiB <= static_cast<double>(kGrowthLimitMiB);
        std::printf(" (limit %lld MiB: %s)\n", static_cast<long long>(kGrowthLimitMiB),
                    ok ? "within" : "EXCEEDED");
        rc = ok ? 0 : 2;
    }
    return rc;
}
