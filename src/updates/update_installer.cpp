/*
 * Starts a downloaded setup program on Windows and refuses to on other platforms. prepare() checks
 * the file and wraps its path, then launch() builds the arguments from that path and hands them to
 * the starter. Failures reach the caller as UpdateInstallException with a sentence to show. The
 * executable path, the environment and the starter are passed in, so the Windows rules run without
 * touching the real system.
 */
#include "updates/update_installer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace ombla {

namespace {

const QString kNotForWindows =
    QStringLiteral("This update isn't for Windows, so it wasn't installed.");
const QString kCouldNotStart = QStringLiteral("The update couldn't start. Try again in a moment.");

#ifdef Q_OS_WIN
// The copy is looked up by exact letter case, so installedForAllUsers must spell the names as
// Windows lists them.
QHash<QString, QString> _processEnvironment()
{
    QHash<QString, QString> out;
    const auto env = QProcessEnvironment::systemEnvironment();
    for (const QString& key : env.keys())
        out.insert(key, env.value(key));
    return out;
}
#endif

} // namespace

bool startDetachedProcess(const QString& program, const QStringList& arguments,
                          const QString& workingDirectory)
{
    return QProcess::startDetached(program, arguments, workingDirectory);
}

WindowsUpdateInstaller::WindowsUpdateInstaller(QString executable,
                                               QHash<QString, QString> environment,
                                               DetachedStarter starter)
    : m_executable(std::move(executable)), m_environment(std::move(environment)),
      m_starter(std::move(starter))
{}

PreparedUpdate WindowsUpdateInstaller::prepare(const QString& file) const
{
    // Setup.EXE passes and setup.msi throws; the path is returned with its case unchanged.
    if (!file.toLower().endsWith(QStringLiteral(".exe")))
        throw UpdateInstallException(kNotForWindows);
    return PreparedUpdate{file};
}

bool WindowsUpdateInstaller::installedForAllUsers() const
{
    const QString exe = m_executable.toLower();
    for (const char* name : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432"}) {
        const QString folder = m_environment.value(QString::fromLatin1(name)).toLower();
        // The empty test is needed because every path starts with an empty string: one unset
        // variable would make any copy count as installed for all users.
        if (!folder.isEmpty() && exe.startsWith(folder))
            return true;
    }
    return false;
}

QStringList WindowsUpdateInstaller::argsFor(const PreparedUpdate& prepared) const
{
    // /NORESTART concerns Windows itself, while /RESTARTAPPLICATIONS brings back the apps that the
    // setup closed.
    QStringList args = {QStringLiteral("/VERYSILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
                        QStringLiteral("/NORESTART"), QStringLiteral("/CLOSEAPPLICATIONS"),
                        QStringLiteral("/RESTARTAPPLICATIONS")};
    if (installedForAllUsers())
        args << QStringLiteral("/ALLUSERS");
    const QString folder = QFileInfo(prepared.path).absolutePath();
    // The log lands beside the installer: C:\Updates\setup.exe writes C:\Updates\install.log. No
    // quotes are added for a folder with spaces, since QProcess does that on Windows.
    args << QStringLiteral("/LOG=") +
                QDir::toNativeSeparators(QDir(folder).filePath(QStringLiteral("install.log")));
    return args;
}

void WindowsUpdateInstaller::launch(const PreparedUpdate& prepared) const
{
    const QString folder = QFileInfo(prepared.path).absolutePath();
    bool started = false;
    try {
        // An empty starter, a false result and an exception all end in the same message. A true
        // result says only that the setup began, not that it succeeded.
        started = m_starter && m_starter(prepared.path, argsFor(prepared), folder);
    } catch (const std::exception&) {
        started = false;
    }
    if (!started)
        throw UpdateInstallException(kCouldNotStart);
}

// Throws instead of returning an empty path, so nothing reaches launch() from here.
PreparedUpdate UnsupportedUpdateInstaller::prepare(const QString&) const
{
    throw UpdateInstallException(QStringLiteral("Updates aren't available on this platform"));
}

void UnsupportedUpdateInstaller::launch(const PreparedUpdate&) const
{
    throw UpdateInstallException(kCouldNotStart);
}

std::shared_ptr<UpdateInstaller> platformUpdateInstaller()
{
#ifdef Q_OS_WIN
    return std::make_shared<WindowsUpdateInstaller>(QCoreApplication::applicationFilePath(),
                                                    _processEnvironment());
#else
    // Taken on every platform but Windows, not on Linux alone.
    return std::make_shared<UnsupportedUpdateInstaller>();
#endif
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<std::shared_ptr<UpdateInstaller>>
    updateInstallerProvider("updateInstallerProvider",
                            [](reg::Ref&) { return platformUpdateInstaller(); });

} // namespace ombla
