#pragma once

#include "core/json.h"
#include "registry/registry.h"
#include "travel/travel_secrets.h"
#include "travel/trip_pass_entry.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace ombla {

// What the box link keeps on the device between runs, in "travel.json" of
// the support folder: the trip passes (without their texts), the box
// addresses that answered, and "Use home instead". Pass texts and box
// tokens live in TravelSecrets. Nothing is cached: every call reads the
// file afresh, and every setter rewrites the whole object, keeping keys it
// does not know. It never fails towards its callers.
class TravelStore
{
public:
    TravelStore(QString path, std::shared_ptr<TravelSecrets> secrets);

    static constexpr int kMaxAddrs = 6;

    std::vector<TripPassEntry> passes() const;
    // Trips no longer listed lose their pass text.
    void setPasses(const std::vector<TripPassEntry>& passes);

    std::optional<QString> tokenFor(qint64 boxId) const;
    void setToken(qint64 boxId, std::optional<QString> token);

    // Most recent first.
    QStringList addrsFor(qint64 boxId) const;
    void addAddr(qint64 boxId, const QString& address);

    bool preferHome() const;
    void setPreferHome(bool preferHome);

    // The file as an object: a missing, unreadable or non-object file is an
    // empty one. Only the file itself is read, never a temporary beside it:
    // a write that did not complete must not bring back older passes.
    Json _read() const;
    // Swallows every failure; the old file then stays.
    void _write(const Json& object) const;

    // The secure entries the file refers to, for loading before the store
    // is first read; credentials an older file still holds in the clear are
    // moved into `secrets` and the file is rewritten without them.
    static QStringList secretKeys(const QString& path);
    static void migrateCredentials(const QString& path, TravelSecrets& secrets);

private:
    QString m_path;
    std::shared_ptr<TravelSecrets> m_secrets;
};

// Start-up replaces this with secrets on the keyring, loaded before the
// first frame; the default keeps them for this run only.
extern const reg::ValueProvider<std::shared_ptr<TravelSecrets>> travelSecretsProvider;

// "travel.json" directly in the support folder: the box link serves the
// device, whichever account is signed in.
QString travelFileIn(const QString& supportRoot);
std::shared_ptr<TravelStore> buildTravelStore(reg::Ref& ref);
extern const reg::ValueProvider<std::shared_ptr<TravelStore>> travelStoreProvider;

// Loads the secure entries "travel.json" names, moving any credentials it
// still holds into them.
QCoro::Task<std::shared_ptr<TravelSecrets>>
loadTravelSecrets(QString travelFile, std::shared_ptr<SecureStorage> storage);

} // namespace ombla
