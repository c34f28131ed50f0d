/*
 * Carries out download commands by looking up the engine and the catalog in the registry on each
 * call instead of holding on to them. A bare file id is first resolved to its file and title by
 * the catalog, then takes the same path as a direct download: a snapshot goes into the engine's
 * queue. The season command queues its episodes' files one at a time.
 */
#include "services/download_actions_entry.h"

#include "downloads/download_engine.h"
#include "services/catalog_entries.h"

#include <stdexcept>

namespace ombla {

namespace {

class RegistryDownloadActions final : public DownloadActions
{
public:
    explicit RegistryDownloadActions(reg::Registry* registry) : m_registry(registry) {}

    DownloadJob download(const models::TitleDetail& detail, const models::MediaFile& file,
                         std::optional<models::Episode> episode) override
    {
        return engine()->enqueue(snapshotFor(detail, file, std::move(episode)));
    }

    QCoro::Task<DownloadJob> downloadFileId(qint64 mediaFileId) override
    {
        auto catalog = m_registry->read(catalogProvider);
        auto fetching = catalog->mediaWithTitle(mediaFileId);
        auto [file, detail] = co_await std::move(fetching);
        // The lookup yields no episode, so the snapshot is made without one.
        co_return download(detail, file, std::nullopt);
    }

    int downloadSeason(const models::TitleDetail& detail, const models::Season& season) override
    {
        // Fetched before the loop, so a missing engine throws before anything is queued.
        auto e = engine();
        int queued = 0;
        for (const models::Episode& episode : season.episodes) {
            if (!episode.file)
                continue;
            // A failed job is queued again (enqueue resumes it); any other
            // job of the file stays as it is.
            if (auto job = e->jobForMediaFile(episode.file->id);
                job && job->status != DownloadStatus::failed)
                continue;
            e->enqueue(snapshotFor(detail, *episode.file, episode));
            ++queued;
        }
        // Counts only what this call queued: of 10 episodes, 2 without a file and 3 with a job
        // that has not failed, it answers 5.
        return queued;
    }

private:
    std::shared_ptr<DownloadEngine> engine() const
    {
        auto e = m_registry->read(engineProvider);
        if (!e)
            throw std::logic_error("downloads are not available");
        return e;
    }

    // Not owned; the registry must outlive this object.
    reg::Registry* m_registry;
};

} // namespace

std::shared_ptr<DownloadActions> buildDownloadActions(reg::Ref& ref)
{
    return std::make_shared<RegistryDownloadActions>(&ref.registry());
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<std::shared_ptr<DownloadActions>>
    downloadActionsProvider("downloadActionsProvider", buildDownloadActions);

} // namespace ombla
