#pragma once

#include "registry/registry.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace ombla {

// A failure of the installer step with a sentence meant for the user.
class UpdateInstallException : public std::runtime_error
{
public:
    explicit UpdateInstallException(QString message)
        : std::runtime_error(message.toStdString()), m_message(std::move(message))
    {}
    const QString& message() const { return m_message; }
    // "UpdateInstallException: <message>"
    QString toString() const { return QStringLiteral("UpdateInstallException: ") + m_message; }

private:
    QString m_message;
};

// An installer file that may be started.
struct PreparedUpdate
{
    QString path;
    bool operator==(const PreparedUpdate&) const = default;
};

// The platform's installer step: it starts a verified installer, which
// closes, updates and restarts the app. Every operation is a plain call:
// none waits on anything, and the install on quit must finish inside the
// quit request.
class UpdateInstaller
{
public:
    virtual ~UpdateInstaller() = default;
    // Whether this platform can install updates at all.
    virtual bool supported() const = 0;
    // Why this copy of the app cannot update itself, if it cannot.
    virtual std::optional<QString> installBlocker() const = 0;
    // Throws UpdateInstallException.
    virtual PreparedUpdate prepare(const QString& file) const = 0;
    // Starts the installer detached; throws UpdateInstallException.
    virtual void launch(const PreparedUpdate& prepared) const = 0;
};

// Starts a program detached from the app, in a working directory; false
// when it could not be started.
using DetachedStarter = std::function<bool(const QString& program, const QStringList& arguments,
                                           const QString& workingDirectory)>;
bool startDetachedProcess(const QString& program, const QStringList& arguments,
                          const QString& workingDirectory);

// The maker's Windows setup program, run silently. Plain Qt, so its rules
// are tested on any platform.
class WindowsUpdateInstaller final : public UpdateInstaller
{
public:
    WindowsUpdateInstaller(QString executable, QHash<QString, QString> environment,
                           DetachedStarter starter = startDetachedProcess);

    bool supported() const override { return true; }
    std::optional<QString> installBlocker() const override { return std::nullopt; }
    PreparedUpdate prepare(const QString& file) const override;
    void launch(const PreparedUpdate& prepared) const override;

    // The app counts as installed for all users when it runs from inside a
    // program-files folder (any letter case).
    bool installedForAllUsers() const;
    QStringList argsFor(const PreparedUpdate& prepared) const;

private:
    QString m_executable;
    QHash<QString, QString> m_environment;
    DetachedStarter m_starter;
};

// Linux copies are updated by the system's packages, never by the app.
class UnsupportedUpdateInstaller final : public UpdateInstaller
{
public:
    bool supported() const override { return false; }
    std::optional<QString> installBlocker() const override { return std::nullopt; }
    PreparedUpdate prepare(const QString& file) const override;
    void launch(const PreparedUpdate& prepared) const override;
};

// The installer of the running platform.
std::shared_ptr<UpdateInstaller> platformUpdateInstaller();

extern const reg::ValueProvider<std::shared_ptr<UpdateInstaller>> updateInstallerProvider;

} // namespace ombla
