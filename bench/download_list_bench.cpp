// What saving a list of 1,000 download jobs costs (the engine saves on the
// event loop at every status change), against one plain atomic write of the
// same document already built as JSON, to the same disk, flushed alike. The
// write is the save's floor; the ratio says what building the entries and
// ordering them adds. A second pair times the load with its first save,
// where every entry is made, against a plain read and write of the file.
// Both of each pair run in this process, so the ratios are the figures.
#include "core/json_file.h"
#include "core/scheduler.h"
#include "downloads/http_download_engine.h"
#include "scratch_main.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

using namespace ombla;

namespace {

const int kJobs = benchSmoke() ? 100 : 1000;

QTemporaryDir* g_dir = nullptr;

Totals g_save;
Totals g_write;
Totals g_coldSave;
Totals g_coldWrite;

// Nothing runs: every job of the list is paused or finished.
class IdleRunLoop final : public DownloadRunLoop
{
public:
    QCoro::Task<void> run(HttpDownloadEngine&, std::shared_ptr<DownloadRun>) override { co_return; }
    qint64 recordedBytes(const DownloadJob&) override { return 0; }
    void deletePartial(const DownloadJob&) override {}
};

// An episode with the fields a real one carries: artwork, two subtitles.
DownloadJob jobFor(int i)
{
    DownloadJob j;
    j.id = QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
    j.file.mediaFileId = 10'000 + i;
    j.file.titleId = 500 + i / 10;
    j.file.episodeId = 9'000 + i;
    j.file.fileName = QStringLiteral("Show.S01E%1.1080p.mkv").arg(i % 100, 2, 10, QLatin1Char('0'));
    j.file.size = 2'147'483'648LL + i;
    j.file.etag = QStringLiteral("\"5f1c-%1\"").arg(i);
    j.file.kind = QStringLiteral("show");
    j.file.titleName = QStringLiteral("A Show With A Long Name %1").arg(i / 10);
    j.file.year = 2020;
    j.file.seasonNumber = 1 + i / 100;
    j.file.episodeNumber = i % 100;
    j.file.episodeName = QStringLiteral("The Episode Named %1").arg(i);
    j.file.poster = QStringLiteral("/art/poster/%1.jpg").arg(i);
    j.file.backdrop = QStringLiteral("/art/backdrop/%1.jpg").arg(i);
    j.file.still = QStringLiteral("/art/still/%1.jpg").arg(i);
    j.file.durationS = 2'640.5;
    j.file.qualityLabel = QStringLiteral("1080p");
    for (const char* lang : {"en", "fr"}) {
        SubtitleSnapshot s;
        s.id = i * 2;
        s.language = QString::fromLatin1(lang);
        s.label = QString::fromLatin1(lang).toUpper();
        s.url = QStringLiteral("/api/subtitles/%1").arg(i * 2);
        j.file.subtitles.push_back(s);
    }
    j.destPath =
        QStringLiteral("/home/ann/Videos/Ombla/TV Shows/A Show/Season 01/") + j.file.fileName;
    j.status = i % 3 ? DownloadStatus::completed : DownloadStatus::paused;
    j.createdAt = UtcTime(std::chrono::microseconds(1'767'225'600'000'000LL + i * 1'000'123LL));
    j.queuePos = kJobs - i; // saved in reverse, so the save has real sorting to do
    j.completedAt = j.createdAt + std::chrono::hours(1);
    j.startedAt = j.createdAt + std::chrono::seconds(2);
    return j;
}

Json listFor()
{
    Json entries = Json::array();
    for (int i = 0; i < kJobs; ++i)
        entries.push_back(jobFor(i).toJson());
    return Json{{"version", 1}, {"jobs", std::move(entries)}};
}

std::unique_ptr<HttpDownloadEngine> loadedEngine(const QString& stateDir)
{
    auto engine = std::make_unique<HttpDownloadEngine>(
        EngineConfig{16 << 20, 4 << 20, 6, 3, qint64(1) << 30, std::chrono::milliseconds(45'000),
                     std::chrono::milliseconds(500),
                     [](int, std::function<double()>) { return std::chrono::milliseconds(1000); }},
        nullptr, nullptr, []() { return QStringLiteral("/home/ann/Videos/Ombla"); }, nullptr,
        nullptr, stateDir, []() { return QString(); }, std::make_shared<IdleRunLoop>());
    engine->init();
    return engine;
}

// Each iteration changes one job's status (pause, or resume, which saves
// the list once each) and then times one plain write, back to back, so
// drift of a shared machine hits both.
void BM_StatusChangeVersusWriteSync(benchmark::State& state)
{
    const QString stateDir = g_dir->filePath(QStringLiteral("downloads"));
    const QString plain = g_dir->filePath(QStringLiteral("plain.json"));
    JsonFile::writeSync(stateDir + QStringLiteral("/downloads.json"), listFor());
    ScopedVirtualScheduler clock;
    auto engine = loadedEngine(stateDir);
    if (engine->jobs().size() != std::size_t(kJobs)) {
        state.SkipWithError("the list did not load whole");
        return;
    }
    const Json document = *JsonFile::readSync(engine->listFilePath());
    const QString paused = engine->jobs().front().id;
    bool resume = true;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (resume)
            engine->resume(paused);
        else
            engine->pause(paused);
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        g_save.seconds += took.count();
        ++g_save.calls;
        resume = !resume;

        start = std::chrono::steady_clock::now();
        JsonFile::writeSync(plain, document);
        took = std::chrono::steady_clock::now() - start;
        g_write.seconds += took.count();
        ++g_write.calls;
    }
    state.counters["save_ms"] = g_save.perCall() * 1e3;
    state.counters["write_ms"] = g_write.perCall() * 1e3;
}

// The first save, where every entry is made: loading the list and saving it
// back, against reading and writing the same file plainly.
void BM_LoadAndFirstSaveVersusReadWrite(benchmark::State& state)
{
    const QString stateDir = g_dir->filePath(QStringLiteral("cold"));
    const QString plain = g_dir->filePath(QStringLiteral("plain-cold.json"));
    const QString list = stateDir + QStringLiteral("/downloads.json");
    JsonFile::writeSync(list, listFor());
    ScopedVirtualScheduler clock;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto engine = loadedEngine(stateDir);
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        g_coldSave.seconds += took.count();
        ++g_coldSave.calls;

        start = std::chrono::steady_clock::now();
        JsonFile::writeSync(plain, *JsonFile::readSync(list));
        took = std::chrono::steady_clock::now() - start;
        g_coldWrite.seconds += took.count();
        ++g_coldWrite.calls;
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["load_save_ms"] = g_coldSave.perCall() * 1e3;
    state.counters["read_write_ms"] = g_coldWrite.perCall() * 1e3;
}

BENCHMARK(BM_StatusChangeVersusWriteSync)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndFirstSaveVersusReadWrite)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runInScratchFolder(argc, argv, g_dir, [] {
        if (g_save.calls && g_write.calls && g_write.perCall() > 0) {
            std::printf("download_list_bench: status change with %d jobs (one save) %.2f ms, "
                        "writeSync of the same list %.2f ms, ratio %.2f\n",
                        kJobs, g_save.perCall() * 1e3, g_write.perCall() * 1e3,
                        g_save.perCall() / g_write.perCall());
        }
        if (g_coldSave.calls && g_coldWrite.calls && g_coldWrite.perCall() > 0) {
            std::printf("download_list_bench: load and first save of %d jobs %.2f ms, readSync and "
                        "writeSync of the same list %.2f ms, ratio %.2f\n",
                        kJobs, g_coldSave.perCall() * 1e3, g_coldWrite.perCall() * 1e3,
                        g_coldSave.perCall() / g_coldWrite.perCall());
        }
    });
}
