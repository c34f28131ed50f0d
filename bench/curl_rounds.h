#pragma once

// The round of the benchmarks that put one of the app's servers beside a
// peer serving the same file: curl fetches the whole file from each in
// turn, round after round, and the best round of each side is compared.

#include "download/bench_peer.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

namespace ombla::bench {

// Runs the event loop until the task has finished (at most 30 s).
inline void await(QCoro::Task<void> task)
{
    bool done = false;
    auto runner = [](QCoro::Task<void> t, bool* d) -> QCoro::Task<void> {
        co_await std::move(t);
        *d = true;
    }(std::move(task), &done);
    pump([&] { return done; }, nullptr, 30'000);
}

template <class T> T await(QCoro::Task<T> task)
{
    std::optional<T> out;
    auto runner = [](QCoro::Task<T> t, std::optional<T>* o) -> QCoro::Task<void> {
        *o = co_await std::move(t);
    }(std::move(task), &out);
    pump([&] { return out.has_value(); }, nullptr, 30'000);
    return std::move(*out);
}

// The fastest round's seconds.
inline double bestSeconds(const std::vector<Round>& rounds)
{
    return std::min_element(rounds.begin(), rounds.end(),
                            [](const Round& a, const Round& b) { return a.seconds < b.seconds; })
        ->seconds;
}

// One side of a round: who serves (for the printed lines), where, and
// curl's extra options for it.
struct CurlSide
{
    const char* name = "";
    QString url;
    QStringList options;
};

struct CurlRounds
{
    std::vector<Round> ours;
    std::vector<Round> theirs;

    // Seconds of the peer's best round over ours: 1 is as fast as the peer.
    double ratio() const { return bestSeconds(theirs) / bestSeconds(ours); }
    // The most the resident memory grew while one of our rounds ran.
    qint64 peakGrowth() const
    {
        qint64 most = 0;
        for (const Round& r : ours)
            most = std::max(most, r.rssGrowth);
        return most;
    }
};

// `rounds` turns of curl fetching the `size` bytes from our server, then
// from the peer, each written to sink and printed as it ends. With a
// source, what our server sent is checked against it after each of its
// rounds (sink must then be a file), and the benchmark fails on a
// difference.
inline CurlRounds curlRounds(const CurlSide& ours, const CurlSide& theirs, int rounds, qint64 size,
                             const QString& sink, const QString& source = {})
{
    CurlRounds out;
    const QByteArray expected = source.isEmpty() ? QByteArray() : sha256Of(source);
    for (int r = 0; r < rounds; ++r) {
        out.ours.push_back(runCurls(ours.url, sink, 1, size, ours.options));
        if (!source.isEmpty() && sha256Of(sink) != expected)
            fail(QStringLiteral("%1 sent other bytes than the file")
                     .arg(QString::fromLatin1(ours.name)));
        out.theirs.push_back(runCurls(theirs.url, sink, 1, size, theirs.options));
        std::printf("round %d: %s %.3f s, %s %.3f s\n", r + 1, ours.name, out.ours.back().seconds,
                    theirs.name, out.theirs.back().seconds);
    }
    return out;
}

} // namespace ombla::bench
