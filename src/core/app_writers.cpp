/*
 * Keeps one process-wide list of stop callbacks, which stopAll() takes out and runs in reverse
 * order of registration.
 */
#include "core/app_writers.h"

#include <vector>

namespace ombla::appWriters {

namespace {

struct State
{
    quint64 next = 1;
    std::vector<std::pair<quint64, Stop>> stops;
    bool stopped = false;
};

State& state()
{
    static State s;
    return s;
}

} // namespace

quint64 add(Stop stop)
{
    // Ids start at 1 and count up, so 0 is never handed out.
    const quint64 id = state().next++;
    state().stops.emplace_back(id, std::move(stop));
    return id;
}

void remove(quint64 id)
{
    auto& stops = state().stops;
    std::erase_if(stops, [id](const auto& s) { return s.first == id; });
}

void stopAll()
{
    State& s = state();
    // The flag is set before the stops run, so a stop already sees stopped() as true. They run
    // from a local list, so one that calls add() or remove() cannot disturb the loop.
    s.stopped = true;
    auto stops = std::move(s.stops);
    s.stops.clear();
    for (auto it = stops.rbegin(); it != stops.rend(); ++it) {
        if (it->second)
            it->second();
    }
}

bool stopped()
{
    return state().stopped;
}

void resetForTests()
{
    state() = State{};
}

} // namespace ombla::appWriters
