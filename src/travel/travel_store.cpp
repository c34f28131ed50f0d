/*
 * Keeps trip passes, box addresses and the home preference in one JSON file, while the credentials
 * live in TravelSecrets. Nothing of the file is cached: readers parse it anew, and a change reads
 * the whole object, edits its part and writes it back, so other keys survive. Each write strips
 * credentials, so loadTravelSecrets has to move those still in the file into TravelSecrets before
 * a store writes to it.
 */
#include "travel/travel_store.h"

#include "core/json_file.h"
#include "state/paths_entries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <set>

namespace ombla {

namespace {

// Returns a reference, hence the static null. The result may point into v, so v must outlive it.
const Json& arrayOrNull(const Json& v)
{
    static const Json kNull;
    return v.is_array() ? v : kNull;
}

// JSON object keys are text, so box 7 is filed under "7".
std::string idKey(qint64 id)
{
    return std::to_string(id);
}

// The pass objects of the file, as they stand.
std::vector<Json> passObjects(const Json& file)
{
    return json::itemsOfObjects(arrayOrNull(json::member(file, "passes")));
}

// Works on its own copy, so the caller's object keeps its credentials. It drops the "token" of
// each pass object and the whole "tokens" entry.
Json withoutCredentials(Json file)
{
    if (file.contains("passes") && file["passes"].is_array()) {
        for (Json& p : file["passes"])
            if (p.is_object())
                p.erase("token");
    }
    file.erase("tokens");
    return file;
}

// Looks for the keys, not their values: an empty "token" counts too and leads to a rewrite.
bool holdsCredentials(const Json& file)
{
    if (file.contains("tokens"))
        return true;
    for (const Json& p : passObjects(file))
        if (p.contains("token"))
            return true;
    return false;
}

// A file that is absent, unreadable, malformed or not an object reads as an empty object, so
// callers need no error path.
Json readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Json::object();
    auto parsed = json::parse(f.readAll());
    if (!parsed || !parsed->is_object())
        return Json::object();
    return std::move(*parsed);
}

void writeFile(const QString& path, const Json& object)
{
    try {
        // The first write may come before the directory exists.
        QDir().mkpath(QFileInfo(path).absolutePath());
        JsonFile::writeSync(path, object);
    } catch (...) {
        // Dropped: the next write copies what the file holds and so carries
        // the full state again.
    }
}

} // namespace

TravelStore::TravelStore(QString path, std::shared_ptr<TravelSecrets> secrets)
    : m_path(std::move(path)), m_secrets(std::move(secrets))
{}

Json TravelStore::_read() const
{
    return readFile(m_path);
}

void TravelStore::_write(const Json& object) const
{
    writeFile(m_path, object);
}

std::vector<TripPassEntry> TravelStore::passes() const
{
    std::vector<TripPassEntry> out;
    // passObjects returns a vector of its own, so the temporary from _read may go before the loop
    // runs.
    for (const Json& object : passObjects(_read())) {
        TripPassEntry p = TripPassEntry::fromJson(object);
        p.pass = m_secrets->get(TravelSecrets::passKey(p.tripId)).value_or(QString());
        out.push_back(std::move(p));
    }
    return out;
}

// Replaces the whole list. The pass text goes to the secrets and the other fields to the file.
void TravelStore::setPasses(const std::vector<TripPassEntry>& passes)
{
    std::set<qint64> kept;
    Json list = Json::array();
    for (const TripPassEntry& p : passes) {
        kept.insert(p.tripId);
        m_secrets->set(TravelSecrets::passKey(p.tripId), p.pass);
        Json object = p.toJson();
        object.erase("token");
        list.push_back(std::move(object));
    }
    Json file = _read();
    // The file still holds the former list here, which shows whose secrets to drop. With trips 1
    // and 2 on file and 2 and 3 passed in, the secret of trip 1 is removed.
    for (const Json& old : passObjects(file)) {
        const qint64 id = json::toInt(json::member(old, "trip_id")).value_or(0);
        if (!kept.count(id))
            m_secrets->set(TravelSecrets::passKey(id), std::nullopt);
    }
    file["passes"] = std::move(list);
    _write(withoutCredentials(std::move(file)));
}

std::optional<QString> TravelStore::tokenFor(qint64 boxId) const
{
    return m_secrets->get(TravelSecrets::tokenKey(boxId));
}

void TravelStore::setToken(qint64 boxId, std::optional<QString> token)
{
    m_secrets->set(TravelSecrets::tokenKey(boxId), std::move(token));
    const Json file = _read();
    // An ordinary token change leaves the file alone; it is rewritten only while it still holds
    // credentials.
    if (holdsCredentials(file))
        _write(withoutCredentials(file));
}

QStringList TravelStore::addrsFor(qint64 boxId) const
{
    QStringList out;
    const Json file = _read();
    const Json& addrs = json::member(file, "addrs");
    const Json& list = arrayOrNull(json::member(addrs, idKey(boxId)));
    // Entries that give no text are skipped rather than failing the list.
    if (list.is_array())
        for (const Json& a : list)
            if (const auto text = json::toString(a))
                out.append(*text);
    return out;
}

void TravelStore::addAddr(qint64 boxId, const QString& address)
{
    Json file = _read();
    Json addrs = json::objectOrEmpty(json::member(file, "addrs"));
    QStringList list = addrsFor(boxId);
    // Removing before prepending moves a known address to the front: adding b to a, b, c gives b,
    // a, c. The cut to kMaxAddrs then drops from the end, the addresses added longest ago.
    list.removeAll(address);
    list.prepend(address);
    Json kept = Json::array();
    for (const QString& a : list.mid(0, kMaxAddrs))
        kept.push_back(json::str(a));
    addrs[idKey(boxId)] = std::move(kept);
    file = _read();
    file["addrs"] = std::move(addrs);
    _write(withoutCredentials(std::move(file)));
}

bool TravelStore::preferHome() const
{
    const Json file = _read();
    const Json& v = json::member(file, "prefer_home");
    // Only a JSON true counts; a missing key, the number 1 or the text "true" all give false.
    return v.is_boolean() && v.get<bool>();
}

void TravelStore::setPreferHome(bool preferHome)
{
    Json file = _read();
    file["prefer_home"] = preferHome;
    _write(withoutCredentials(std::move(file)));
}

QStringList TravelStore::secretKeys(const QString& path)
{
    QStringList keys;
    for (const Json& p : passObjects(readFile(path))) {
        const TripPassEntry entry = TripPassEntry::fromJson(p);
        keys.append(TravelSecrets::passKey(entry.tripId));
        keys.append(TravelSecrets::tokenKey(entry.box.id));
    }
    // Trips that share a box yield the same token key, which would otherwise be read from storage
    // once per trip.
    keys.removeDuplicates();
    return keys;
}

void TravelStore::migrateCredentials(const QString& path, TravelSecrets& secrets)
{
    const Json file = readFile(path);
    if (!holdsCredentials(file))
        return;
    for (const Json& p : passObjects(file)) {
        // Skipped because setting an empty pass would remove the secret that preload has just
        // loaded.
        if (!p.contains("token"))
            continue;
        const TripPassEntry entry = TripPassEntry::fromJson(p);
        secrets.set(TravelSecrets::passKey(entry.tripId), entry.pass);
    }
    const Json& tokens = json::member(file, "tokens");
    if (tokens.is_object()) {
        for (const auto& [box, token] : tokens.items()) {
            bool ok = false;
            const qint64 id = QString::fromStdString(box).toLongLong(&ok);
            // A key that is no whole number names no box: "12" becomes box 12, while "x" is passed
            // over.
            if (ok)
                secrets.set(TravelSecrets::tokenKey(id), json::toString(token));
        }
    }
    writeFile(path, withoutCredentials(file));
}

QString travelFileIn(const QString& supportRoot)
{
    return QDir(supportRoot).filePath(QStringLiteral("travel.json"));
}

std::shared_ptr<TravelStore> buildTravelStore(reg::Ref& ref)
{
    const QString file = travelFileIn(ref.watch(appPathsProvider).root());
    return std::make_shared<TravelStore>(file, ref.read(travelSecretsProvider));
}

QCoro::Task<std::shared_ptr<TravelSecrets>>
loadTravelSecrets(QString travelFile, std::shared_ptr<SecureStorage> storage)
{
    auto secrets = std::make_shared<TravelSecrets>(std::move(storage));
    // Only entries named by the file's passes are loaded, so a stored token whose box appears in
    // no pass stays out of memory.
    auto loading = secrets->preload(TravelStore::secretKeys(travelFile));
    co_await std::move(loading);
    // After loading, so a credential still in the file wins over an older
    // one on the keyring.
    TravelStore::migrateCredentials(travelFile, *secrets);
    co_return secrets;
}

} // namespace ombla

namespace ombla {

// Built without storage, so changes stay in memory and no pump starts.
const reg::ValueProvider<std::shared_ptr<TravelSecrets>>
    travelSecretsProvider("travelSecretsProvider",
                          [](reg::Ref&) { return std::make_shared<TravelSecrets>(); });

const reg::ValueProvider<std::shared_ptr<TravelStore>> travelStoreProvider("travelStoreProvider",
                                                                           buildTravelStore);

} // namespace ombla
