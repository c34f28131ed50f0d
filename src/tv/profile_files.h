#pragma once

// The couch profiles as "profiles.json" keeps them, the names of their
// keyring entries and account folders, and the PIN hash.

#include "api/models/user_models.h"
#include "core/app_paths.h"
#include "core/json.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace ombla {

// One account signed in on this device for one server.
struct TvProfile
{
    Q_GADGET
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString name READ name)
    Q_PROPERTY(bool primary MEMBER primary)
    Q_PROPERTY(bool locked READ locked)
    Q_PROPERTY(bool showActivity MEMBER showActivity)
public:
    QString key;    // "u" and the user id
    QString server; // the server_url it belongs to
    Json user = Json::object();
    QString deviceUid;
    bool primary = false;
    std::optional<QString> pinHash;
    std::optional<QString> pinSalt;
    bool showActivity = true;

    static QString keyFor(qint64 userId) { return QStringLiteral("u") + QString::number(userId); }

    // None unless "key" is text and "user" an object. A "server" or
    // "device_uid" of another type counts as absent; a "pin_hash" or
    // "pin_salt" of another type skips the entry, so a damaged lock never
    // reads as no lock.
    static std::optional<TvProfile> fromJson(const Json& value);
    // The eight keys in the file's order, nulls included.
    Json toJson() const;

    models::User account() const { return models::User::fromJson(user); }
    QString name() const { return account().name(); }
    bool locked() const { return pinHash.has_value(); }

    struct Change
    {
        std::optional<Json> user;
        std::optional<QString> pinHash;
        std::optional<QString> pinSalt;
        std::optional<bool> showActivity;
        // Removes both PIN values, whatever else is given.
        bool clearPin = false;
    };
    TvProfile copyWith(const Change& change) const;

    bool operator==(const TvProfile&) const = default;
};

// Every profile of the file (all servers), in file order; a missing,
// unreadable or malformed file gives none.
QList<TvProfile> readProfiles(const QString& path);
// Writes the whole list atomically; throws on failure.
void writeProfiles(const QString& path, const QList<TvProfile>& profiles);

// The name of a profile's keyring entry and account folder: its key, "@"
// and 12 hex digits of the SHA-256 of its server, so the same user id on two
// servers never shares a token or a folder.
QString profileAccountName(const QString& key, const QString& server);

// Entries and folders named by the key alone come from older versions.
// They still belong to the profile of key on server while it is the only
// profile of the whole list with that key.
bool legacyNameApplies(const QList<TvProfile>& all, const QString& key, const QString& server);
// Moves "profiles/<key>" to "profiles/<name>" when the old folder exists and
// the new one does not; failures leave the old folder where it is.
void adoptLegacyFolder(const AppPaths& paths, const QString& key, const QString& name);
// The account folder of a name ("profiles/<name>" in the support root).
QString accountFolder(const AppPaths& paths, const QString& name);

// SHA-256 of the UTF-8 of salt ":" pin, as 64 lower-case hex digits.
QString hashPin(const QString& pin, const QString& salt);
// 12 bytes of the system's secure random source in base64url: 16 characters.
QString newPinSalt();

} // namespace ombla
