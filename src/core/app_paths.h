#pragma once

#include "registry/registry.h"

#include <QString>

#include <optional>
#include <stdexcept>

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

// The application-support folder; start-up supplies it, and reading the
// entry without that start value fails.
inline const reg::ValueProvider<AppPaths>
    appPathsProvider("appPathsProvider", [](reg::Ref&) -> AppPaths {
        throw std::logic_error("appPathsProvider must be overridden");
    });

// The couch-profile key to start with; none unless start-up gives one.
inline const reg::ValueProvider<std::optional<QString>>
    bootAccountKeyProvider("bootAccountKeyProvider",
                           [](reg::Ref&) { return std::optional<QString>(); });

// The key of the active account's folder, none for the primary account.
// Switching couch profiles publishes a new key, which moves every
// per-account entry to that profile's folder.
class ActiveAccountKey : public reg::StateHolder<std::optional<QString>>
{
public:
    std::optional<QString> build(reg::Ref& ref) override;
    void set(std::optional<QString> key) { setState(std::move(key)); }
};
inline const reg::StateProvider<ActiveAccountKey>
    activeAccountKeyProvider("activeAccountKeyProvider");

// The paths of the active account.
inline const reg::ValueProvider<AppPaths>
    accountPathsProvider("accountPathsProvider", [](reg::Ref& ref) {
        return ref.watch(appPathsProvider).forAccount(ref.watch(activeAccountKeyProvider));
    });

} // namespace ombla
