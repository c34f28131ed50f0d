#pragma once

#include <QString>

#include <optional>

namespace ombla {

// Where the app keeps its state on disk: one application-support folder
// for the installation and, for a secondary account on the same device (a
// couch profile), a folder of its own under "profiles". Getters return
// full paths; the account ones use the account folder when there is one.
class AppPaths
{
public:
    // The paths of the primary account (no account folder).
    explicit AppPaths(QString root);

    // The same root with the folder of the given account key ("u" and the
    // user's id), or the primary account's paths when no key is given.
    AppPaths forAccount(const std::optional<QString>& key) const;

    const QString& root() const { return m_root; }
    const std::optional<QString>& accountDir() const { return m_accountDir; }

    QString prefsFile() const;
    QString profilesFile() const;
    QString tvPrefsFile() const;
    QString autoQueueFile() const;
    QString downloadsStateDir() const;
    QString updatesDir() const;
    QString artCacheDir() const;

    QString eventsFile() const;
    QString watchStateFile() const;
    QString requestsSeenFile() const;
    QString catalogCacheDir() const;

    // The account folder when there is one, else the root: the base other
    // owners join their own per-account file names to.
    QString accountBase() const;

    bool operator==(const AppPaths&) const = default;

private:
    QString m_root;
    std::optional<QString> m_accountDir;
};

// Joins path segments with the platform's separator.
QString joinPath(const QString& base, const QString& name);

} // namespace ombla
