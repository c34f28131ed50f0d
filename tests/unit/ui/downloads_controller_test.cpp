// The downloads page's queue model: a progress tick changes only the rows
// that moved, in place, and never resets the model (a tile being dragged
// keeps its delegate); a job that joins or leaves the queue does reset it.

#include "core/scheduler.h"
#include "downloads/download_engine.h"
#include "state/paths_entries.h"
#include "ui/downloads/downloads_controller.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// Only job 0 is downloading; the rest are queued with zero bytes, so two calls with the same count
// differ in nothing but doneOfFirst.
std::vector<DownloadJob> queue(int count, qint64 doneOfFirst)
{
    std::vector<DownloadJob> jobs;
    for (int i = 0; i < count; ++i) {
        DownloadJob j;
        j.id = QStringLiteral("job-%1").arg(i);
        j.file.mediaFileId = i + 1;
        j.file.size = 1000;
        j.status = i == 0 ? DownloadStatus::downloading : DownloadStatus::queued;
        j.bytesDone = i == 0 ? doneOfFirst : 0;
        jobs.push_back(j);
    }
    // The completed job comes on top of count: queue(3, 0) returns four jobs, which the test
    // expects as three model rows and one finished group.
    DownloadJob done;
    done.id = QStringLiteral("done");
    done.file.mediaFileId = 99;
    done.status = DownloadStatus::completed;
    jobs.push_back(done);
    return jobs;
}

TEST(DownloadsController, ProgressTicksChangeRowsInPlace)
{
    ScopedVirtualScheduler clock;
    QTemporaryDir dir;
    reg::Registry registry({
        reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
        reg::overrideValue(engineProvider, std::shared_ptr<DownloadEngine>()),
    });
    const auto publish = [&](std::vector<DownloadJob> jobs) {
        registry.holder(downloadsProvider).setJobs(std::move(jobs));
        registry.flush();
    };
    publish(queue(3, 0));
    // The controller's constructor takes no registry, so this one is made current just while it is
    // built and cleared again afterwards.
    reg::Registry::setCurrent(&registry);
    DownloadsController controller;
    reg::Registry::setCurrent(nullptr);
    const auto& model = controller.queueModel();
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_TRUE(controller.hasJobs());
    EXPECT_EQ(controller.groupList().size(), 1);

    // Both spies start after the first publish, so its changes are not counted among those of the
    // ticks.
    QSignalSpy changedRows(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy groups(&controller, &DownloadsController::groupsChanged);
    const int resetsBefore = controller.resets();
    for (int tick = 1; tick <= 5; ++tick)
        publish(queue(3, tick * 100));
    EXPECT_EQ(controller.resets(), resetsBefore);
    // Five publishes give five signals, one per tick, each spanning row 0 to row 0.
    ASSERT_EQ(changedRows.size(), 5);
    for (const auto& args : changedRows) {
        EXPECT_EQ(args.at(0).toModelIndex().row(), 0);
        EXPECT_EQ(args.at(1).toModelIndex().row(), 0);
    }
    EXPECT_EQ(groups.size(), 0) << "ticks leave the finished groups alone";
    // The last tick left job 0 at 500 of 1000 bytes.
    EXPECT_DOUBLE_EQ(model.items()[0].progress, 0.5);

    // Job 0 keeps its 500 bytes here, so the single extra reset comes from job-2 leaving.
    publish(queue(2, 500));
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(controller.resets(), resetsBefore + 1);
}

} // namespace
} // namespace ombla::test
