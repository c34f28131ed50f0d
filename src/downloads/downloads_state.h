#pragma once

#include "downloads/download_job.h"
#include "registry/registry.h"

#include <algorithm>
#include <vector>

namespace ombla {

// The watched copy of the download engine's job list. Until the engine
// feeds it the list is empty.
struct DownloadsState
{
    std::vector<DownloadJob> jobs;
    bool anyDownloading() const
    {
        return std::any_of(jobs.begin(), jobs.end(), [](const DownloadJob& j) {
            return j.status == DownloadStatus::downloading;
        });
    }
    bool operator==(const DownloadsState&) const = default;
};

class DownloadsNotifier : public reg::StateHolder<DownloadsState>
{
    Q_OBJECT
public:
    DownloadsState build(reg::Ref&) override { return {}; }
    void setJobs(std::vector<DownloadJob> jobs) { setState(DownloadsState{std::move(jobs)}); }
};
inline const reg::StateProvider<DownloadsNotifier> downloadsProvider("downloadsProvider");

} // namespace ombla
