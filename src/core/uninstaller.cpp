/*
 * Removes the app from the device: its sign-in, secrets, data folders and, on request, the files
 * it downloaded, then starts the installer's uninstaller. Uninstaller::remove sets the order and
 * awaits the steps one after another, so the stored sign-in is cleared before files go and the app
 * exits last. Outside actions come in through UninstallHost and UninstallSteps, while the free
 * functions work out and delete paths. File deletions report through error codes, so one stubborn
 * file doesn't stop the rest.
 */
#include "core/uninstaller.h"

#include "core/app_log.h"
#include "core/app_writers.h"
#include "core/async.h"
#include "core/scheduler.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

namespace ombla {

namespace fs = std::filesystem;

namespace {

const QString kUninstallerLog = QStringLiteral("uninstall");

// Windows paths go over as wide strings, because a narrow string would pass through the code page
// and could lose characters. Elsewhere the bytes of Qt's file name encoding are used; qPath
// reverses both.
fs::path fsPath(const QString& path)
{
#ifdef _WIN32
    return fs::path(path.toStdWString());
#else
    return fs::path(QFile::encodeName(path).toStdString());
#endif
}

QString qPath(const fs::path& path)
{
#ifdef _WIN32
    return QString::fromStdWString(path.wstring());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
#endif
}

QString normalised(const QString& path)
{
    // Makes paths comparable as plain text: "/home/u/x/../Ombla/" becomes "/home/u/Ombla". A
    // relative path is resolved against the current folder, and symbolic links are not resolved.
    return QDir::cleanPath(QDir(path).absolutePath());
}

// The step's failure is noted in the log; removal goes on either way.
QCoro::Task<void> logged(std::function<QCoro::Task<void>()> work)
{
    // The callable is a by-value parameter, so it and its captures live in this coroutine's frame
    // until the awaited step ends. Exceptions not derived from std::exception still pass through.
    try {
        auto running = work();
        co_await std::move(running);
    } catch (const std::exception& e) {
        appLog().info(kUninstallerLog, QStringLiteral("step failed"), {{"error", e.what()}});
    }
}

QCoro::Task<void> waitForStep(std::function<QCoro::Task<void>()> work, qint64 ms)
{
    if (!work)
        co_return;
    auto waiting = waitAtMost(logged(std::move(work)), ms);
    co_await std::move(waiting);
}

void deletePath(const QString& path)
{
    std::error_code ec;
    const fs::path p = fsPath(path);
    // symlink_status looks at the link itself, so a path that is a link loses the link and its
    // target stays. A path that doesn't exist is no error.
    const auto status = fs::symlink_status(p, ec);
    if (ec || !fs::exists(status))
        return;
    if (fs::is_directory(status))
        fs::remove_all(p, ec); // links inside are removed, never followed
    else
        fs::remove(p, ec);
    if (ec)
        appLog().info(kUninstallerLog, QStringLiteral("could not delete"), {{"error", ec.message()}});
}

bool isEmptyDir(const fs::path& p)
{
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(p, ec)) || ec)
        return false;
    const bool empty = fs::is_empty(p, ec);
    return !ec && empty;
}

} // namespace

QString UninstallHost::windowsUninstaller() const
{
    return QDir(QFileInfo(executable).absolutePath()).filePath(QStringLiteral("unins000.exe"));
}

std::optional<QString> UninstallHost::macBundle() const
{
    // Two steps up from the program's folder: "/Applications/Ombla.app/Contents/MacOS/ombla"
    // starts in "MacOS", passes "Contents" and arrives at "Ombla.app".
    QDir dir = QFileInfo(executable).absoluteDir();
    for (int i = 0; i < 2; ++i) {
        if (!dir.cdUp())
            return std::nullopt;
    }
    if (!dir.dirName().endsWith(QStringLiteral(".app")))
        return std::nullopt;
    return dir.absolutePath();
}

namespace {

QCoro::Task<void> startDetached(QString program, QStringList arguments)
{
    // The exception is stored in the task and comes out where the caller awaits it, so a failed
    // start keeps remove from exiting the app.
    if (!QProcess::startDetached(program, arguments))
        throw std::runtime_error("could not start " + program.toStdString());
    co_return;
}

} // namespace

UninstallHost UninstallHost::real()
{
    UninstallHost host;
#ifdef Q_OS_WIN
    host.platform = QStringLiteral("windows");
#else
    host.platform = QStringLiteral("linux");
#endif
    host.executable = QCoreApplication::applicationFilePath();
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& key : env.keys())
        host.environment.insert(key, env.value(key));
    host.start = startDetached;
    host.reveal = [](QString path) {
#ifdef Q_OS_WIN
        QProcess::startDetached(QStringLiteral("explorer.exe"),
                                {QStringLiteral("/select,"), QDir::toNativeSeparators(path)});
#else
        QProcess::startDetached(QStringLiteral("xdg-open"), {QFileInfo(path).absolutePath()});
#endif
    };
    // QCoreApplication::exit only tells the event loop to end and then returns, so remove can
    // still finish with its outcome.
    host.exit = []() { QCoreApplication::exit(0); };
    return host;
}

QString appFolderName()
{
    return QStringLiteral("Ombla");
}

bool isRemovableAppFolder(const QString& path)
{
    // Must come before normalised, which would turn an empty path into the current folder.
    if (path.trimmed().isEmpty())
        return false;
    const QString clean = normalised(path);
    const QDir dir(clean);
    if (dir.isRoot())
        return false;
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    // The whole last segment must match: "/home/u/.local/share/Ombla" passes here, while its
    // parent "share" doesn't.
    if (dir.dirName().compare(appFolderName(), cs) != 0)
        return false;
    static const QStandardPaths::StandardLocation kStandard[] = {
        QStandardPaths::HomeLocation,         QStandardPaths::DesktopLocation,
        QStandardPaths::DocumentsLocation,    QStandardPaths::DownloadLocation,
        QStandardPaths::MusicLocation,        QStandardPaths::MoviesLocation,
        QStandardPaths::PicturesLocation,     QStandardPaths::TempLocation,
        QStandardPaths::GenericDataLocation,  QStandardPaths::GenericConfigLocation,
        QStandardPaths::GenericCacheLocation, QStandardPaths::ApplicationsLocation,
    };
    // The name alone isn't enough: for a user called Ombla the home folder "/home/Ombla" has the
    // right last segment and is turned down here.
    for (const auto location : kStandard) {
        for (const QString& standard : QStandardPaths::standardLocations(location)) {
            if (!standard.isEmpty() && normalised(standard).compare(clean, cs) == 0)
                return false;
        }
    }
    return normalised(QDir::homePath()).compare(clean, cs) != 0;
}

AppDataPaths appDataPaths(const QMap<QString, QString>& environment, const QString& supportDir)
{
    AppDataPaths out;
    const QFileInfo support(supportDir);
    out.targets << supportDir;
    out.parents << support.absolutePath();
    const QString local = environment.value(QStringLiteral("LOCALAPPDATA"));
    if (!local.isEmpty()) {
        // The second folder copies the last two segments of supportDir: with ".../Roaming/V/Ombla"
        // and LOCALAPPDATA "C:\L" the target is "C:\L\V\Ombla" and its parent "C:\L\V". Without
        // LOCALAPPDATA only the support folder is listed.
        const QString vendor = QFileInfo(support.absolutePath()).fileName();
        const QString appName = support.fileName();
        out.targets << local + QLatin1Char('\\') + vendor + QLatin1Char('\\') + appName;
        out.parents << local + QLatin1Char('\\') + vendor;
    }
    return out;
}

QCoro::Task<QStringList> ownedDownloadFiles(QString downloadDir)
{
    QStringList out;
    std::error_code ec;
    const fs::path root = fsPath(downloadDir);
    if (downloadDir.isEmpty() || !fs::is_directory(root, ec))
        co_return out;
    std::map<fs::path, std::vector<fs::path>> byFolder;
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec);
    // Links to folders aren't entered, so files outside the download folder can't be listed
    // through one; the link itself counts as a file. An error ends the walk, and the files found
    // so far are still used.
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const auto status = it->symlink_status(ec);
        if (ec)
            break;
        if (!fs::is_directory(status))
            byFolder[it->path().parent_path()].push_back(it->path());
    }
    // A set, since a file can be claimed by its own name and by a metadata file; it also sorts the
    // result.
    std::set<QString> owned;
    const QString meta = QStringLiteral(".omblameta.json");
    for (const auto& [folder, files] : byFolder) {
        QStringList names;
        for (const auto& f : files)
            names << qPath(f.filename());
        for (int i = 0; i < names.size(); ++i) {
            const QString& name = names[i];
            if (name.contains(QStringLiteral(".omblapart")) ||
                name.endsWith(QStringLiteral(".omblaimport"))) {
                owned.insert(qPath(files[i]));
            } else if (name.endsWith(meta)) {
                // "clip.omblameta.json" gives the stem "clip.", which claims "clip.mp4" and the
                // metadata file itself. The closing dot keeps "clip2.mp4" out.
                const QString stem = name.left(name.size() - meta.size()) + QLatin1Char('.');
                for (int j = 0; j < names.size(); ++j) {
                    if (names[j].startsWith(stem))
                        owned.insert(qPath(files[j]));
                }
            }
        }
    }
    for (const QString& path : owned)
        out << path;
    co_return out;
}

QCoro::Task<void> deleteOwnedFiles(QStringList files, QString downloadDir)
{
    std::set<QString> folders;
    for (const QString& file : files) {
        std::error_code ec;
        fs::remove(fsPath(file), ec);
        folders.insert(QFileInfo(file).absolutePath());
    }
    std::vector<QString> ordered(folders.begin(), folders.end());
    // Longer paths first, so a subfolder goes before its parent, which can then be found empty.
    // With files in "/dl/a" and "/dl/a/b", the run for "/dl/a/b" removes b, then a, and then "/dl"
    // if nothing is left in it.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    const QString top = normalised(downloadDir);
    for (const QString& start : ordered) {
        QString folder = normalised(start);
        // Climbing stays within the download folder; the added slash keeps a neighbour such as
        // "/dl2" from matching "/dl".
        while (folder == top || folder.startsWith(top + QLatin1Char('/'))) {
            if (!isEmptyDir(fsPath(folder)))
                break;
            std::error_code ec;
            fs::remove(fsPath(folder), ec);
            if (ec || folder == top)
                break;
            folder = QFileInfo(folder).absolutePath();
        }
    }
    co_return;
}

QCoro::Task<qint64> sizeOfFiles(QStringList files)
{
    qint64 total = 0;
    for (const QString& file : files) {
        std::error_code ec;
        const auto size = fs::file_size(fsPath(file), ec);
        if (!ec)
            total += static_cast<qint64>(size);
    }
    co_return total;
}

Uninstaller::Uninstaller(UninstallHost host, QString supportDir, UninstallSteps steps)
    : m_host(std::move(host)), m_supportDir(std::move(supportDir)), m_steps(std::move(steps))
{}

AppDataPaths Uninstaller::dataPaths() const
{
    return appDataPaths(m_host.environment, m_supportDir);
}

QCoro::Task<qint64> Uninstaller::downloadsSize()
{
    const QString dir = m_steps.downloadDir ? m_steps.downloadDir() : QString();
    // The same listing that remove deletes from, so the size covers the files a removal would
    // take. An unset or empty folder gives 0.
    auto listing = ownedDownloadFiles(dir);
    QStringList files = co_await std::move(listing);
    auto sizing = sizeOfFiles(files);
    const qint64 size = co_await std::move(sizing);
    co_return size;
}

QCoro::Task<void> Uninstaller::deleteAppData()
{
    const AppDataPaths paths = dataPaths();
    // Writers first, or the log and the next preference save would make
    // the folder again right after it went.
    auto flushing = appLog().flush();
    co_await std::move(flushing);
    appLog().stopFiles();
    appWriters::stopAll();
    for (const QString& target : paths.targets) {
        const QString shown = QDir::toNativeSeparators(target);
        // appDataPaths joins the LOCALAPPDATA paths with backslashes, so they are turned into
        // forward slashes for the check and the deletion. A refused target is skipped and the
        // others are still handled.
        if (!isRemovableAppFolder(QDir::fromNativeSeparators(target))) {
            appLog().warn(kUninstallerLog,
                          QStringLiteral("refused to delete a folder that is not the app's"),
                          {{"path", shown.toStdString()}});
            continue;
        }
        deletePath(QDir::fromNativeSeparators(target));
    }
    // Parents come after the targets, since a parent still holding its target isn't empty. A
    // vendor folder with something else in it stays.
    for (const QString& parent : paths.parents) {
        const fs::path p = fsPath(QDir::fromNativeSeparators(parent));
        if (isEmptyDir(p)) {
            std::error_code ec;
            fs::remove(p, ec);
        }
    }
}

QCoro::Task<RemovalOutcome> Uninstaller::remove(bool deleteDownloads, bool forgetDevice)
{
    const QString downloadDir = m_steps.downloadDir ? m_steps.downloadDir() : QString();
    if (forgetDevice) {
        auto forgetting = waitForStep(m_steps.forgetDevice, kForgetWaitMs);
        co_await std::move(forgetting);
    }
    auto stopping = waitForStep(m_steps.stopDownloads, kStopDownloadsWaitMs);
    co_await std::move(stopping);
    // The one step whose failure ends removal: deleting the files while the
    // sign-in stays stored would sign the next installation in.
    if (m_steps.clearToken) {
        auto clearing = m_steps.clearToken();
        co_await std::move(clearing);
    }
    if (m_steps.deleteSecrets) {
        try {
            auto deleting = m_steps.deleteSecrets();
            co_await std::move(deleting);
        } catch (const std::exception& e) {
            appLog().info(kUninstallerLog, QStringLiteral("secrets not deleted"), {{"error", e.what()}});
        }
    }
    if (deleteDownloads) {
        auto listing = ownedDownloadFiles(downloadDir);
        QStringList files = co_await std::move(listing);
        auto deleting = deleteOwnedFiles(files, downloadDir);
        co_await std::move(deleting);
    }
    auto wiping = deleteAppData();
    co_await std::move(wiping);
    const QString uninstaller = m_host.windowsUninstaller();
    // The presence of the file decides, not the platform name. Without it the data is gone but the
    // app isn't told to exit, and the caller learns so from the outcome.
    if (!QFileInfo::exists(uninstaller))
        co_return RemovalOutcome::noUninstaller;
    auto starting =
        m_host.start(uninstaller, {QStringLiteral("/SILENT"), QStringLiteral("/NORESTART")});
    co_await std::move(starting);
    if (m_host.exit)
        m_host.exit();
    co_return RemovalOutcome::uninstallerStarted;
}

} // namespace ombla
