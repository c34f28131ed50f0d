#pragma once

// What people type as their server's address, turned into the base
// addresses worth trying, and the race that picks the first one that
// answers (in list order, not the fastest).

#include "core/async.h"
#include "core/scheduler.h"

#include <QString>
#include <QStringList>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

namespace ombla {

inline constexpr int kDefaultServerPort = 47219;
inline constexpr qint64 kProbeLimitMs = 4'000;

struct ServerAddress
{
    QString host;                  // lower case, no trailing dots; IPv6 without brackets
    std::optional<QString> scheme; // "http" or "https" when typed
    std::optional<int> port;       // 1 to 65535 when typed

    static std::optional<ServerAddress> parse(const QString& input);

    // A name or address of the local network (plain http is worth a try).
    bool isLocal() const;
    // The host as it goes into an address: IPv6 in brackets.
    QString hostPart() const;

    bool operator==(const ServerAddress&) const = default;
};

// Base addresses to try, best first: secure before plain, the server's own
// port before the scheme's default. Empty when the input is no address.
QStringList serverCandidates(const QString& input);

// No candidate answered; one failure per candidate, in candidate order.
class ProbeFailure : public std::runtime_error
{
public:
    explicit ProbeFailure(std::vector<std::exception_ptr> errors);
    const std::vector<std::exception_ptr>& errors() const { return m_errors; }
    // "ProbeFailure([...])" with each failure's text.
    QString toString() const;

private:
    std::vector<std::exception_ptr> m_errors;
};

// The failure recorded for a probe still running at its limit.
class ProbeTimeout : public std::runtime_error
{
public:
    ProbeTimeout() : std::runtime_error("probe timed out") {}
};

namespace detail {

// The outcomes of a probe race, filled as probes finish or time out; the
// race waits on one slot at a time.
template <typename T> struct ProbeRace
{
    struct Slot
    {
        bool done = false;
        std::optional<T> value;
        std::exception_ptr error;
        Timer limit;
    };
    std::vector<Slot> outcomes;
    int waitingFor = -1;
    std::coroutine_handle<> waiter;

    // fromLimit: called by the limit timer itself, which must not be
    // cancelled from inside its own callback.
    void settle(int i, std::optional<T> value, std::exception_ptr error, bool fromLimit = false)
    {
        Slot& s = outcomes[i];
        if (s.done)
            return;
        s.done = true;
        s.value = std::move(value);
        s.error = std::move(error);
        if (!fromLimit)
            s.limit.cancel();
        if (waiter && waitingFor == i) {
            auto h = std::exchange(waiter, {});
            waitingFor = -1;
            h.resume();
        }
    }

    struct Awaiter
    {
        std::shared_ptr<ProbeRace> race;
        int index;
        bool await_ready() const { return race->outcomes[index].done; }
        void await_suspend(std::coroutine_handle<> h)
        {
            race->waitingFor = index;
            race->waiter = h;
        }
        void await_resume() const {}
    };
};

template <typename T>
QCoro::Task<void> runProbe(std::shared_ptr<ProbeRace<T>> race, int index, QCoro::Task<T> task)
{
    std::optional<T> value;
    std::exception_ptr error;
    try {
        auto got = co_await std::move(task);
        value.emplace(std::move(got));
    } catch (...) {
        error = std::current_exception();
    }
    race->settle(index, std::move(value), std::move(error));
}

} // namespace detail

// Starts one probe per candidate at once, each limited to 4 s, and answers
// with the first candidate in list order whose probe succeeded. Later
// candidates are not waited for. Fails with ProbeFailure when all fail, or
// std::invalid_argument("no candidates") for an empty list.
template <typename T>
QCoro::Task<std::pair<QString, T>> probeFirst(QStringList candidates,
                                              std::function<QCoro::Task<T>(QString)> probe)
{
    if (candidates.isEmpty())
        throw std::invalid_argument("no candidates");
    auto race = std::make_shared<detail::ProbeRace<T>>();
    race->outcomes.resize(candidates.size());
    for (int i = 0; i < candidates.size(); ++i) {
        std::weak_ptr<detail::ProbeRace<T>> weak = race;
        race->outcomes[i].limit = Timer::singleShot(kProbeLimitMs, [weak, i]() {
            if (auto r = weak.lock())
                r->settle(i, std::nullopt, std::make_exception_ptr(ProbeTimeout()), true);
        });
        try {
            auto task = probe(candidates[i]);
            detach(detail::runProbe<T>(race, i, std::move(task)), QStringLiteral("probe"));
        } catch (...) {
            race->settle(i, std::nullopt, std::current_exception());
        }
    }
    std::vector<std::exception_ptr> errors;
    for (int i = 0; i < candidates.size(); ++i) {
        typename detail::ProbeRace<T>::Awaiter turn{race, i};
        co_await turn;
        auto& slot = race->outcomes[i];
        if (slot.value)
            co_return std::pair<QString, T>(candidates[i], std::move(*slot.value));
        errors.push_back(slot.error);
    }
    throw ProbeFailure(std::move(errors));
}

} // namespace ombla
