// The scan screen's decoding: one 1280x720 camera-like frame through the
// scanner's whole path (the hop to a worker thread, the conversion to
// luminance, zxing-cpp and the answer back on the event loop) against
// zxing-cpp's ReadBarcodes on the same picture already in luminance, called
// directly. Then how late the event loop runs while frames arrive at 30 a
// second and the scanner decodes about five of them, against the same time
// without scanning. Both pairs run in this process, so the ratios are the
// figures (targets: decode 1.3 at most, lateness 1.1 at most).
#include "event_loop.h"
#include "scratch_main.h"
#include "support/qr_pictures.h"
#include "ui/phone/qr_scanner.h"

#include <QElapsedTimer>
#include <QTimer>

// The decoder's text as UTF-8, the form its next releases keep.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

using namespace ombla;

namespace {

QTemporaryDir* g_dir = nullptr;
Totals g_path;
Totals g_direct;
double g_lateScanning = 0;
double g_lateIdle = 0;

class PushedFrames final : public FrameSource
{
public:
    void start() override {}
    void stop() override {}
    void push(const QImage& image) { Q_EMIT frame(image); }
};

const QImage& frame()
{
    static const QImage f = test::cameraFrame(
        {QStringLiteral("https://example.com/"),
         QStringLiteral("ombla://remote?code=123456&server=https://home.example")});
    return f;
}

void BM_ScannerPathVersusDirect(benchmark::State& state)
{
    const QImage lum = frame().convertToFormat(QImage::Format_Grayscale8);
    for (auto _ : state) {
        // A new scanner each time: its five-a-second gap starts afresh.
        PushedFrames source;
        QrScanner scanner(&source);
        int seen = 0;
        QObject::connect(&scanner, &QrScanner::detected,
                         [&seen](const QStringList& codes) { seen = int(codes.size()); });
        auto start = std::chrono::steady_clock::now();
        source.push(frame());
        if (!bench::spinUntil([&]() { return scanner.decodedCount() > 0; }, 10000)) {
            state.SkipWithError("the scanner never answered");
            return;
        }
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        g_path.seconds += took.count();
        ++g_path.calls;

        start = std::chrono::steady_clock::now();
        const ZXing::ImageView view(lum.constBits(), lum.width(), lum.height(),
                                    ZXing::ImageFormat::Lum, int(lum.bytesPerLine()));
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::QRCode);
        const auto direct = ZXing::ReadBarcodes(view, hints);
        took = std::chrono::steady_clock::now() - start;
        g_direct.seconds += took.count();
        ++g_direct.calls;
        if (seen != 2 || direct.size() != 2) {
            state.SkipWithError("the frame's two codes were not both read");
            return;
        }
    }
    state.counters["path_ms"] = g_path.perCall() * 1e3;
    state.counters["direct_ms"] = g_direct.perCall() * 1e3;
}
BENCHMARK(BM_ScannerPathVersusDirect)->Unit(benchmark::kMillisecond);

// The lateness of a 10 ms timer over `ms`, with frames pushed at 30 a
// second to a scanner when `scanning`.
double lateness(int ms, bool scanning)
{
    PushedFrames source;
    QrScanner scanner(&source);
    QTimer frames;
    frames.setInterval(33);
    QObject::connect(&frames, &QTimer::timeout, [&]() { source.push(frame()); });
    bench::Lateness late;
    late.start();
    if (scanning)
        frames.start();
    QElapsedTimer t;
    t.start();
    bench::spinUntil([&]() { return t.elapsed() >= ms; }, ms + 5000);
    frames.stop();
    const double p99 = late.stopP99();
    // The last decode ends before the scanner goes.
    bench::spinUntil([&]() { return !scanner.busy(); }, 10000);
    return p99;
}

void BM_LatenessWhileScanning(benchmark::State& state)
{
    const int ms = benchSmoke() ? 300 : 3000;
    for (auto _ : state) {
        g_lateIdle = lateness(ms, false);
        g_lateScanning = lateness(ms, true);
    }
    state.counters["idle_p99_ms"] = g_lateIdle;
    state.counters["scanning_p99_ms"] = g_lateScanning;
}
BENCHMARK(BM_LatenessWhileScanning)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return runInScratchFolder(argc, argv, g_dir, [] {
        if (g_path.calls && g_direct.perCall() > 0)
            std::printf("qr_scan_bench: scanner path %.2f ms, ReadBarcodes direct %.2f ms, "
                        "ratio %.2f (target <= 1.3)\n",
                        g_path.perCall() * 1e3, g_direct.perCall() * 1e3,
                        g_path.perCall() / g_direct.perCall());
        // A floor of 0.1 ms keeps an idle loop's near-zero lateness from
        // turning noise into a large ratio.
        std::printf("qr_scan_bench: loop lateness p99 %.2f ms scanning, %.2f ms idle, "
                    "ratio %.2f (target <= 1.1)\n",
                    g_lateScanning, g_lateIdle,
                    std::max(g_lateScanning, 0.1) / std::max(g_lateIdle, 0.1));
    });
}
