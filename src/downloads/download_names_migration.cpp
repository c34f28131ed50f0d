#include "downloads/download_names_migration.h"

#include "core/json.h"
#include "core/json_file.h"
#include "downloads/download_names.h"
#include "downloads/import_file_ops.h"
#include "downloads/native_file_calls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include <qcoro/qcorofuture.h>

namespace ombla {

namespace {

const QString kMarker = QStringLiteral("download-file-names-v1");

bool _within(const QString& folder, const QString& root, const PathRules& rules)
{
    if (rules.same(folder, root))
        return true;
    const QString prefix = root.endsWith(rules.separator()) ? root : root + rules.separator();
    const Qt::CaseSensitivity cs =
        rules.style() == PathRules::Style::windows ? Qt::CaseInsensitive : Qt::CaseSensitive;
    return folder.startsWith(prefix, cs);
}

// The files (not folders) of a folder, or of it and everything below it,
// whose names have a new name; links are listed, never followed. Nothing
// when the listing fails part way: the folder is then left alone.
std::optional<std::vector<QString>> _oldNamed(const QString& folder, bool below)
{
    std::vector<QString> found;
    std::error_code ec;
    const auto keep = [&](const std::filesystem::directory_entry& entry) {
        std::error_code statEc;
        if (entry.is_directory(statEc) && !entry.is_symlink(statEc))
            return;
        if (currentFileName(qPathOf(entry.path().filename())))
            found.push_back(qPathOf(entry.path()));
    };
    if (below) {
        std::filesystem::recursive_directory_iterator it(fsPathOf(folder), ec), end;
        for (; !ec && it != end; it.increment(ec))
            keep(*it);
    } else {
        std::filesystem::directory_iterator it(fsPathOf(folder), ec), end;
        for (; !ec && it != end; it.increment(ec))
            keep(*it);
    }
    if (ec)
        return std::nullopt;
    return found;
}

// Renames in one folder; false when anything failed.
bool _renameIn(const QString& folder, bool below, const MigrationFiles& files)
{
    if (!QFileInfo(folder).isDir())
        return true;
    const auto listed = _oldNamed(folder, below);
    if (!listed)
        return false;
    bool ok = true;
    for (const QString& path : *listed) {
        const QFileInfo info(path);
        const QString target = QDir(info.path()).filePath(*currentFileName(info.fileName()));
        if (entryExists(target))
            continue; // the newer file wins; nothing is overwritten
        try {
            files.rename(path, target);
        } catch (const FileOpError& e) {
            // A file that appeared at the target since the check is kept too.
            if (!native::isAlreadyThere(e.code(), native::thisSystem()))
                ok = false;
        } catch (...) {
            ok = false;
        }
    }
    return ok;
}

// The jobs of the job list: its `jobs` entries (or the list itself).
Json* _jobs(Json& document)
{
    if (document.is_object()) {
        auto it = document.find("jobs");
        return it != document.end() && it->is_array() ? &*it : nullptr;
    }
    return document.is_array() ? &document : nullptr;
}

struct Walked
{
    bool failed = false;
    std::optional<Json> jobList;
};

// The listing and renaming, on a pool thread.
Walked _walk(QString downloadFolder, QString supportFolder, MigrationFiles files)
{
    const PathRules rules = PathRules::native();
    Walked out;
    QStringList roots;
    if (!downloadFolder.isEmpty())
        roots << rules.normalize(downloadFolder);

    const QString listPath =
        QDir(supportFolder).filePath(QStringLiteral("downloads/downloads.json"));
    QFile listFile(listPath);
    if (listFile.open(QIODevice::ReadOnly))
        out.jobList = json::parse(listFile.readAll());
    listFile.close();

    // Only the jobs' own file paths choose folders: other texts of the list
    // (art paths, server names) are not places on this disk.
    QStringList jobFolders;
    if (out.jobList) {
        if (Json* jobs = _jobs(*out.jobList)) {
            for (const Json& job : *jobs) {
                const auto dest = json::toString(json::member(job, "dest_path"));
                if (!dest || dest->isEmpty() || !QDir::isAbsolutePath(*dest))
                    continue;
                const QString folder = rules.dirName(rules.normalize(*dest));
                if (!jobFolders.contains(folder))
                    jobFolders << folder;
            }
        }
    }

    for (const QString& root : roots)
        out.failed |= !_renameIn(root, true, files);
    for (const QString& folder : jobFolders) {
        bool inside = false;
        for (const QString& root : roots)
            inside |= _within(folder, root, rules);
        if (!inside)
            out.failed |= !_renameIn(folder, false, files);
    }
    return out;
}

// The job list with every job's file path under its new name; whether
// anything changed.
bool _rewrite(Json& document)
{
    bool changed = false;
    Json* jobs = _jobs(document);
    if (!jobs)
        return false;
    for (Json& job : *jobs) {
        if (!job.is_object())
            continue;
        auto it = job.find("dest_path");
        if (it == job.end() || !it->is_string())
            continue;
        if (const auto renamed = currentFileName(json::qstr(it->get<std::string>()))) {
            *it = json::str(*renamed);
            changed = true;
        }
    }
    return changed;
}

} // namespace

MigrationFiles MigrationFiles::real()
{
    return {[](const QString& from, const QString& to) { renameWithoutReplacing(from, to); }};
}

std::optional<QString> currentFileName(const QString& text)
{
    static const char* const words[] = {"meta.json", "part", "import"};
    for (const char* word : words) {
        const QString old = QStringLiteral(".qvx") + QLatin1String(word);
        const qsizetype at = text.lastIndexOf(old);
        if (at <= 0)
            continue;
        const QString tail = text.mid(at + old.size());
        if (!tail.isEmpty() && !tail.startsWith(u'.'))
            continue;
        if (tail.contains(u'/') || tail.contains(u'\\'))
            continue;
        const QString head = text.left(at);
        if (head.endsWith(u'/') || head.endsWith(u'\\'))
            continue;
        return head + QStringLiteral(".ombla") + QLatin1String(word) + tail;
    }
    return std::nullopt;
}

QCoro::Task<FileNameMigration> migrateDownloadFileNames(QString downloadFolder,
                                                        QString supportFolder, MigrationFiles files)
{
    const QString marker = QDir(supportFolder).filePath(kMarker);
    if (entryExists(marker))
        co_return FileNameMigration{};

    QFuture<Walked> walking = QtConcurrent::run(_walk, downloadFolder, supportFolder, files);
    Walked walked;
    try {
        walked = co_await walking;
    } catch (...) {
        walked.failed = true;
    }

    if (walked.jobList && _rewrite(*walked.jobList)) {
        const QString listPath =
            QDir(supportFolder).filePath(QStringLiteral("downloads/downloads.json"));
        try {
            co_await JsonFile::write(listPath, std::move(*walked.jobList));
        } catch (...) {
            walked.failed = true;
        }
    }
    if (!walked.failed) {
        try {
            JsonFile::writeBytesSync(marker, QByteArrayLiteral("done\n"), true);
        } catch (...) {
            // The next start runs again and finds nothing left to rename.
        }
    }
    co_return FileNameMigration{};
}

} // namespace ombla
