#pragma once

// One import of video files the user already has: scan, fingerprint, match
// against the library, then place each accepted file in the download folder
// as a finished download.

#include "downloads/download_job.h"
#include "downloads/import_file_ops.h"
#include "downloads/import_state.h"
#include "registry/registry.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

namespace ombla {

struct ImportConfig
{
    qint64 minSizeBytes = 52428800;
    qint64 fingerprintBytes = 4194304;
    int matchBatchSize = 200;
};

extern const reg::ValueProvider<ImportConfig> importConfigProvider;

// Replaceable, so a test can stand in for the disk.
extern const reg::ValueProvider<std::shared_ptr<ImportFileOps>> importFileOpsProvider;

// Keeps a title's artwork for offline use after its file was imported. The
// offline library wires itself in here; without it nothing is kept.
using OfflineArtworkSaver = std::function<QCoro::Task<void>(FileSnapshot)>;
extern const reg::ValueProvider<OfflineArtworkSaver> importArtworkSaverProvider;

// The texts an import shows.
namespace import_text {
inline const QString kScanFailed = QStringLiteral(
    "Couldn't read those files. Check that the drive is still connected and try again.");
inline const QString kNoServer =
    QStringLiteral("Can't reach the Ombla server, so these files couldn't be matched.");
inline const QString kMatchFailed = QStringLiteral("Couldn't match these files. Please try again.");
inline const QString kPickerFailed =
    QStringLiteral("Couldn't open the file picker. Please try again.");
inline const QString kUnreadable = QStringLiteral("Couldn't read this file.");
inline const QString kAlready = QStringLiteral("Already downloaded");
inline const QString kNothingToLink = QStringLiteral("No file to link it to.");
inline const QString kTitleUnreachable =
    QStringLiteral("Couldn't reach the server for this title.");
inline const QString kPlaceFailed =
    QStringLiteral("Couldn't import this file. Check that the drive is still connected and there "
                   "is enough free space.");
inline const QString kImported = QStringLiteral("Imported");
inline const QString kLinked = QStringLiteral("Linked (different version)");
} // namespace import_text

// The snapshot of an imported file: marked imported, a guess as a local
// version under the server's stem with the local extension in lower case,
// and the local file's length.
FileSnapshot importedSnapshot(const FileSnapshot& server, const QString& localPath,
                              qint64 localSize, bool exact);

class ImportController : public reg::StateHolder<ImportState>
{
    Q_OBJECT
public:
    ~ImportController() override;
    ImportState build(reg::Ref& ref) override;

    Q_INVOKABLE bool busy() const;
    // Ignored while busy; completes when the new files are matched.
    QCoro::Task<void> addPaths(QStringList paths);
    Q_INVOKABLE void setLink(const QString& path, bool link);
    Q_INVOKABLE void setMove(bool move);
    // Ignored while busy; completes when every row was handled.
    QCoro::Task<void> importAll();
    Q_INVOKABLE void reset();
    Q_INVOKABLE void reportError();

private:
    void publish(const ImportState::Change& change);
    void update(const QString& path, const ImportRow::Change& change);
    const ImportRow* rowAt(const QString& path) const;
    bool alreadyDownloaded(std::optional<qint64> mediaFileId);
    ImportRow applyMatch(const ImportRow& row, const std::optional<models::MatchResult>& result);

    QCoro::Task<void> scanAndMatch(QStringList paths);
    QCoro::Task<bool> fingerprintNew(QStringList paths);
    QCoro::Task<void> matchRows();
    QCoro::Task<void> importOne(ImportRow row);
    QCoro::Task<void> place(ImportRow row, QString destination);
    QCoro::Task<void> finish(FileSnapshot snapshot, QString destination, bool exact);
    QCoro::Task<void> fetchSubtitle(SubtitleSnapshot subtitle, QString target);

    std::shared_ptr<bool> m_living = std::make_shared<bool>(true);
};

extern const reg::StateProvider<ImportController> importProvider;

} // namespace ombla
