#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// The platform facts and actions removal needs, replaceable in tests.
struct UninstallHost
{
    QString platform;
    QString executable;
    QMap<QString, QString> environment;
    // Starts a program detached from the app, with an argument list (never
    // through a shell).
    std::function<QCoro::Task<void>(QString program, QStringList arguments)> start;
    std::function<void(QString path)> reveal;
    std::function<void()> exit;

    // The installer's uninstaller beside the program.
    QString windowsUninstaller() const;
    // The application bundle around the program, if it runs from one.
    std::optional<QString> macBundle() const;

    static UninstallHost real();
};

struct AppDataPaths
{
    QStringList targets; // deleted with everything in them
    QStringList parents; // deleted afterwards when empty
};

enum class RemovalOutcome { uninstallerStarted, noUninstaller, dragToTrash };

// The app's own folder name: the last segment of its support folder and of
// its folder under LOCALAPPDATA.
QString appFolderName();

// Whether a folder may be deleted as the app's data: its last segment is
// the app's folder name and it is no root, home or standard folder, so a
// misconfigured path can never take the user's files with it.
bool isRemovableAppFolder(const QString& path);

AppDataPaths appDataPaths(const QMap<QString, QString>& environment, const QString& supportDir);
// The files of the download folder that downloads and imports made, sorted.
QCoro::Task<QStringList> ownedDownloadFiles(QString downloadDir);
QCoro::Task<void> deleteOwnedFiles(QStringList files, QString downloadDir);
QCoro::Task<qint64> sizeOfFiles(QStringList files);

// What removal does beyond the file system, each replaceable in tests. The
// entry wires them to the app's services.
struct UninstallSteps
{
    std::function<QString()> downloadDir;
    // Signs out on the server and lists the device as removed.
    std::function<QCoro::Task<void>()> forgetDevice;
    std::function<QCoro::Task<void>()> stopDownloads;
    // Clears the stored sign-in; throws when it could not.
    std::function<QCoro::Task<void>()> clearToken;
    std::function<QCoro::Task<void>()> deleteSecrets;
};

class Uninstaller
{
public:
    static constexpr qint64 kForgetWaitMs = 8000;
    static constexpr qint64 kStopDownloadsWaitMs = 5000;

    Uninstaller(UninstallHost host, QString supportDir, UninstallSteps steps);

    // Removes the app: server sign-out when asked, stored sign-in, secrets,
    // owned downloads when asked, the app's data; then the uninstaller.
    // Fails, before any file is deleted, when the sign-in can't be cleared.
    QCoro::Task<RemovalOutcome> remove(bool deleteDownloads, bool forgetDevice);
    // Stops every writer of the support folder, then deletes the app's
    // data. Never fails.
    QCoro::Task<void> deleteAppData();
    QCoro::Task<qint64> downloadsSize();
    AppDataPaths dataPaths() const;

    const UninstallHost& host() const { return m_host; }

private:
    UninstallHost m_host;
    QString m_supportDir;
    UninstallSteps m_steps;
};

} // namespace ombla
