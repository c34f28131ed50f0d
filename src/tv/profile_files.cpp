/*
 * Turns couch profiles into JSON entries and back, and derives the names and PIN hashes that
 * belong to them. Reading passes each entry of the "profiles" array through a strict parser, and
 * writing replaces the whole array, so a caller must hand over the full list and not one server's
 * part. The naming helpers work on text alone, while the folder move touches the disk.
 */
#include "tv/profile_files.h"

#include "core/json_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

namespace ombla {

namespace {

// A text member, or none when it is absent or not text.
std::optional<QString> textOf(const Json& object, const char* key)
{
    return json::toString(json::member(object, key));
}

// Text, null or absent are fine; anything else marks the entry damaged.
bool textOrNull(const Json& object, const char* key)
{
    const Json& v = json::member(object, key);
    return v.is_null() || v.is_string();
}

Json optionalText(const std::optional<QString>& v)
{
    return v ? Json(json::str(*v)) : Json(nullptr);
}

} // namespace

std::optional<TvProfile> TvProfile::fromJson(const Json& value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto key = textOf(value, "key");
    const Json& user = json::member(value, "user");
    if (!key || !user.is_object())
        return std::nullopt;
    if (!textOrNull(value, "pin_hash") || !textOrNull(value, "pin_salt"))
        return std::nullopt;
    TvProfile p;
    p.key = *key;
    p.server = textOf(value, "server").value_or(QString());
    p.user = user;
    p.deviceUid = textOf(value, "device_uid").value_or(QString());
    const Json& primary = json::member(value, "primary");
    p.primary = primary.is_boolean() && primary.get<bool>();
    p.pinHash = textOf(value, "pin_hash");
    p.pinSalt = textOf(value, "pin_salt");
    const Json& show = json::member(value, "show_activity");
    // A missing or mistyped "show_activity" counts as true, and only a literal false turns it off.
    // "primary" works the other way round: only a literal true sets it.
    p.showActivity = !(show.is_boolean() && !show.get<bool>());
    return p;
}

Json TvProfile::toJson() const
{
    Json out = Json::object();
    out["key"] = json::str(key);
    out["server"] = json::str(server);
    // The user object goes back as it was read, so members this code does not know survive a read
    // and a write.
    out["user"] = user;
    out["device_uid"] = json::str(deviceUid);
    out["primary"] = primary;
    out["pin_hash"] = optionalText(pinHash);
    out["pin_salt"] = optionalText(pinSalt);
    out["show_activity"] = showActivity;
    return out;
}

TvProfile TvProfile::copyWith(const Change& change) const
{
    // A field of the change that is none means "leave as it is", so passing no PIN cannot remove
    // one. That is what clearPin is for, and it is applied last so that it wins.
    TvProfile next = *this;
    if (change.user)
        next.user = *change.user;
    if (change.pinHash)
        next.pinHash = change.pinHash;
    if (change.pinSalt)
        next.pinSalt = change.pinSalt;
    if (change.showActivity)
        next.showActivity = *change.showActivity;
    if (change.clearPin) {
        next.pinHash.reset();
        next.pinSalt.reset();
    }
    return next;
}

QList<TvProfile> readProfiles(const QString& path)
{
    QList<TvProfile> out;
    std::optional<Json> file;
    try {
        file = JsonFile::readSync(path);
    } catch (...) {
        return out;
    }
    if (!file)
        return out;
    const Json& list = json::member(*file, "profiles");
    if (!list.is_array())
        return out;
    for (const Json& entry : list) {
        // A rejected entry is skipped on its own, so one damaged profile does not cost the others.
        if (auto p = TvProfile::fromJson(entry))
            out.push_back(*p);
    }
    return out;
}

void writeProfiles(const QString& path, const QList<TvProfile>& profiles)
{
    Json list = Json::array();
    for (const auto& p : profiles)
        list.push_back(p.toJson());
    JsonFile::writeSync(path, Json{{"profiles", std::move(list)}});
}

QString profileAccountName(const QString& key, const QString& server)
{
    // The server text is hashed exactly as given, so a different case or a trailing slash gives
    // another name. For key "u7" the result is "u7@" and 12 digits, 15 characters in total.
    const QByteArray digest =
        QCryptographicHash::hash(server.toUtf8(), QCryptographicHash::Sha256).toHex();
    return key + QLatin1Char('@') + QString::fromLatin1(digest.left(12));
}

bool legacyNameApplies(const QList<TvProfile>& all, const QString& key, const QString& server)
{
    // With "u7" listed once, on server A, the result is true for A and false for B. With "u7" on
    // both it is false for both, because the old name cannot tell which of them it belonged to.
    const TvProfile* only = nullptr;
    for (const auto& p : all) {
        if (p.key != key)
            continue;
        if (only)
            return false;
        only = &p;
    }
    return only && only->server == server;
}

QString accountFolder(const AppPaths& paths, const QString& name)
{
    return paths.forAccount(name).accountBase();
}

void adoptLegacyFolder(const AppPaths& paths, const QString& key, const QString& name)
{
    const QString from = accountFolder(paths, key);
    const QString to = accountFolder(paths, name);
    // An existing target ends the move, so data already stored under the new name is neither
    // merged nor replaced. This also makes repeated calls harmless.
    if (from == to || !QFileInfo(from).isDir() || QFileInfo::exists(to))
        return;
    // A plain rename inside one folder: the folder is either still old or
    // entirely new, never half copied.
    QDir().rename(from, to);
}

QString hashPin(const QString& pin, const QString& salt)
{
    // The salt goes in as its text, not as decoded bytes. Changing the order, the separator or the
    // encoding would make every stored PIN hash stop matching.
    const QByteArray text = (salt + QLatin1Char(':') + pin).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

QString newPinSalt()
{
    // The bytes start uninitialized, which is fine because the loop sets each one to a value from
    // 0 to 255.
    QByteArray bytes(12, Qt::Uninitialized);
    auto* random = QRandomGenerator::system();
    for (auto& b : bytes)
        b = static_cast<char>(random->bounded(256));
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace ombla

#include "moc_profile_files.cpp"
