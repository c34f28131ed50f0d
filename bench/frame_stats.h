#pragma once

// The figures the frame benchmarks report from their lists of times.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace ombla::bench {

// The 95th percentile (0 for none).
inline double p95(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(0.95 * static_cast<double>(v.size() - 1))];
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace ombla::bench
