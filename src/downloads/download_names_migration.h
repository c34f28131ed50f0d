#pragma once

#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// What a run of the migration gives back: nothing the caller needs.
struct FileNameMigration
{
};

// The file step of the migration, a seam for tests: a rename that never
// replaces a file at the target and throws when it fails.
struct MigrationFiles
{
    std::function<void(const QString& from, const QString& to)> rename;
    static MigrationFiles real();
};

// The name a download side file of an earlier version has now
// (".qvxpart" becomes ".omblapart", likewise "meta.json" and "import"), for
// a bare name or a whole path; nothing when the text has none. Only the
// last occurrence counts, and only inside the last path component.
std::optional<QString> currentFileName(const QString& text);

// Gives the side files of downloads made by an earlier version their
// current names, once: in the download folder and below it, and in the
// folder of every job's file that lies elsewhere. The job list is rewritten
// when one of its file paths has an old name. The marker
// "download-file-names-v1" in the support folder is written after a run
// without failures; until then every start tries again. Never overwrites a
// file and never fails.
QCoro::Task<FileNameMigration>
migrateDownloadFileNames(QString downloadFolder, QString supportFolder,
                         MigrationFiles files = MigrationFiles::real());

} // namespace ombla
