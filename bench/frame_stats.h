#pragma once

// The figures the frame benchmarks report from their lists of times.

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <string>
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

// The process's resident memory in MiB, from /proc/self/status (0 when
// it cannot be read).
inline double residentMiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string row; std::getline(status, row);)
        if (row.rfind("VmRSS:", 0) == 0)
            return std::stod(row.substr(6)) / 1024.0;
    return 0;
}

} // namespace ombla::bench
