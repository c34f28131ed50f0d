#include "state/disk_usage_entry.h"

#include "core/prefs.h"
#include "core/scheduler.h"
#include "state/disk_space_entry.h"
#include "state/prefs_entries.h"

#include <memory>

namespace ombla {

QString effectiveDownloadDir(const QString& prefsDownloadDir)
{
    return prefsDownloadDir.isEmpty() ? defaultDownloadDir() : prefsDownloadDir;
}

QCoro::Task<std::optional<DiskSpace>> loadDiskUsage(reg::Ref ref)
{
    const QString dir = ref.watch(prefsProvider, [](const AppPrefs& p) { return p.downloadDir; });
    const auto disk = ref.read(diskSpaceProvider);
    // The next reading is due 30 s after this build; a rebuild or the
    // entry's release cancels it with this build.
    auto timer = std::make_shared<Timer>(
        Timer::singleShot(kDiskUsageRefreshMs, [ref]() mutable { ref.invalidateSelf(); }));
    ref.onDispose([timer] { timer->cancel(); });
    if (!disk)
        co_return std::nullopt;
    auto query = disk->query(effectiveDownloadDir(dir));
    co_return co_await std::move(query);
}

} // namespace ombla

namespace ombla {

const reg::AsyncProvider<std::optional<DiskSpace>>
    diskUsageProvider("diskUsageProvider", loadDiskUsage, reg::Lifetime::AutoDispose);

} // namespace ombla
