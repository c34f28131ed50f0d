// One state change fanning out to 1,000 dependent entries with listeners,
// against calling 1,000 plain callbacks with the same work. The ratio is the
// registry's overhead per dependent.
#include "core/scheduler.h"
#include "registry/registry.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

using namespace ombla;
using namespace ombla::reg;

namespace {

class Source : public StateHolder<int>
{
public:
    int build(Ref&) override { return 0; }
    void set(int v) { setState(v); }
};
const StateProvider<Source> sourceProvider("benchSourceProvider");

// Entry i is the source's value plus i, so with the source at 3, entry 5 yields 8; watching the
// source is what makes each entry depend on it.
const ValueFamily<int, int> dependentFamily("benchDependentFamily", [](Ref& ref, const int& i) {
    return ref.watch(sourceProvider) + i;
});

constexpr int kDependents = 1000;

void BM_RegistryFanOut(benchmark::State& state)
{
    // Declared before the registry, so it is destroyed after it; the subscriptions, declared last,
    // go first, while the sum their listeners write to still exists.
    ScopedVirtualScheduler clock;
    Registry r;
    std::int64_t sum = 0;
    std::vector<Subscription> subs;
    subs.reserve(kDependents);
    for (int i = 0; i < kDependents; ++i)
        subs.push_back(r.listen(dependentFamily(i), [&sum](const std::optional<int>&, int v) { sum += v; }));
    int value = 0;
    for (auto _ : state) {
        // Counting up from the built value 0 gives 1, 2, 3 and so on, so no round sets the value
        // already held.
        r.holder(sourceProvider).set(++value);
        // Flushing inside the timed loop counts any work the registry had put off until then.
        r.flush();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kDependents);
}
BENCHMARK(BM_RegistryFanOut);

void BM_PlainCallbacks(benchmark::State& state)
{
    std::int64_t sum = 0;
    std::vector<std::function<void(int)>> callbacks;
    callbacks.reserve(kDependents);
    // Same arithmetic as a dependent entry and its listener: the first round, with v at 1, adds
    // 1,000 + 499,500 = 500,500.
    for (int i = 0; i < kDependents; ++i)
        callbacks.push_back([&sum, i](int v) { sum += v + i; });
    int value = 0;
    for (auto _ : state) {
        ++value;
        for (auto& cb : callbacks)
            cb(value);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kDependents);
}
BENCHMARK(BM_PlainCallbacks);

// Prints the ratio of the two runs once both finished.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // A later run of the same benchmark, such as a repetition, overwrites the earlier time.
        for (const auto& run : runs) {
            if (run.run_name.function_name == "BM_RegistryFanOut")
                m_registry = run.GetAdjustedRealTime();
            else if (run.run_name.function_name == "BM_PlainCallbacks")
                m_plain = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // Both times start at 0, so a filter that leaves out either benchmark prints no ratio and
        // nothing is divided by zero.
        if (m_registry > 0 && m_plain > 0)
            std::printf("ratio registry/plain fan-out: %.1f\n", m_registry / m_plain);
    }

private:
    double m_registry = 0;
    double m_plain = 0;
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
