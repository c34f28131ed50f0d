// Offline search over a 5,000-title snapshot in the cache folder, against a
// plain linear scan of the already decoded snapshot in the same run. The
// search reads and decodes every saved answer and walks it whole, so the
// ratio is what reading from disk and walking nested answers cost over the
// least possible work; the walk over the decoded file alone is shown too.
#include "core/json_file.h"
#include "services/library_snapshot.h"
#include "services/offline_search.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

using namespace ombla;

namespace {

constexpr int kTitles = 5000;
const QString kQuery = QStringLiteral("alien");

const char* const kWords[] = {"Alien",  "River",  "Night",  "Storm", "Garden", "Echo", "Paper",
                              "Harbor", "Winter", "Signal", "Orbit", "Velvet", "Atlas"};

// A snapshot as the server sends its cards, with realistic card fields.
Json makeSnapshot()
{
    std::vector<Json> items;
    items.reserve(kTitles);
    for (int i = 0; i < kTitles; ++i) {
        const std::string name =
            std::string(kWords[i % 13]) + " " + kWords[(i / 13) % 13] + " " + std::to_string(i);
        items.push_back(Json{
            {"id", i + 1},
            {"kind", i % 4 == 0 ? "show" : "movie"},
            {"name", name},
            {"year", 1950 + i % 75},
            {"poster", "/art/p/" + std::to_string(i) + ".jpg"},
            {"backdrop", "/art/b/" + std::to_string(i) + ".jpg"},
            {"rating", 5.0 + (i % 50) / 10.0},
            {"content_rating", "PG-13"},
            {"genres", Json::array({"Drama", "Science Fiction"})},
            {"runtime_min", 90 + i % 60},
            {"overview", "A story told over a long evening, number " + std::to_string(i) + "."},
            {"added_at", "2025-03-04T05:06:07.000Z"}});
    }
    return snapshotFile(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC), std::move(items));
}

struct Fixture
{
    QTemporaryDir dir;
    Json decoded;
    Fixture() : decoded(makeSnapshot())
    {
        JsonFile::writeSync(QDir(dir.path()).filePath("library_snapshot.json"), decoded, false);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_OfflineSearch(benchmark::State& state)
{
    const QString dir = fixture().dir.path();
    qsizetype found = 0;
    for (auto _ : state)
        found = searchCacheFolder(dir, kQuery).size();
    state.counters["found"] = double(found);
}
BENCHMARK(BM_OfflineSearch)->Unit(benchmark::kMillisecond);

void BM_WalkDecoded(benchmark::State& state)
{
    const Json& decoded = fixture().decoded;
    qsizetype found = 0;
    for (auto _ : state) {
        OfflineCardSearch search(kQuery);
        search.walk(decoded);
        found = search.results().size();
    }
    state.counters["found"] = double(found);
}
BENCHMARK(BM_WalkDecoded)->Unit(benchmark::kMillisecond);

// The baseline: one pass over the decoded items, reading the matches.
void BM_LinearScan(benchmark::State& state)
{
    const Json& items = fixture().decoded["items"];
    qsizetype found = 0;
    for (auto _ : state) {
        QList<models::TitleCard> out;
        for (const Json& item : items) {
            const QString name = QString::fromStdString(item["name"].get<std::string>());
            if (name.toLower().contains(kQuery) ||
                QString::number(item["year"].get<int>()) == kQuery)
                out.push_back(models::TitleCard::fromJson(item));
        }
        found = out.size();
    }
    state.counters["found"] = double(found);
}
BENCHMARK(BM_LinearScan)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            const std::string& name = run.run_name.function_name;
            if (name == "BM_OfflineSearch")
                m_search = run.GetAdjustedRealTime();
            else if (name == "BM_WalkDecoded")
                m_walk = run.GetAdjustedRealTime();
            else if (name == "BM_LinearScan")
                m_scan = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        if (m_scan > 0 && m_search > 0)
            std::printf("ratio offline search/linear scan (%d titles): %.1f\n", kTitles,
                        m_search / m_scan);
        if (m_scan > 0 && m_walk > 0)
            std::printf("ratio walk of the decoded file/linear scan: %.1f\n", m_walk / m_scan);
    }

private:
    double m_search = 0;
    double m_walk = 0;
    double m_scan = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
