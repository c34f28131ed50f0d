/*
 * Reads the server's own update status and the app releases offered for download, and writes
 * schedules and app releases back as JSON. App releases arrive by two routes: AppRelease::fromJson
 * reads a release record, and UpdateCheck::fromFeed builds the same struct from a feed with a
 * nested release and asset. Both fill in a file name by guessing when they must, and safeVersion
 * and safeFileName later screen the stored texts on request. The stored version and file name
 * themselves stay as they were read, so code that builds a path has to ask for the screened forms.
 */
#include "api/models/update_models.h"

#include <QUrl>

#include <algorithm>

namespace ombla::models {

using reading::Fields;

namespace {

// Longest file name kept as given; longer ones fall back to the made-up name.
constexpr qsizetype kMaxFileNameLength = 200;

// The fallback replaces only a missing text; an empty one passes through. Use _printedOr where
// empty has to trigger the fallback too.
QString _printed(const Fields& f, std::string_view key, const QString& fallback = {})
{
    return f.printedText(key).value_or(fallback);
}

std::optional<QString> _printedNonEmpty(const Fields& f, std::string_view key)
{
    return reading::printedNonEmpty(f[key]);
}

// A text of nothing but spaces counts as missing: "  Summer  " gives "Summer" and "   " gives
// none.
std::optional<QString> _trimmedPrinted(const Fields& f, std::string_view key)
{
    auto s = f.printedText(key);
    if (!s)
        return std::nullopt;
    QString t = s->trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

// A printed text where an empty one counts as missing.
QString _printedOr(const Fields& f, std::string_view key, const QString& fallback)
{
    auto s = _printedNonEmpty(f, key);
    return s ? *s : fallback;
}

// Spelled out as ASCII ranges, because QChar's own letter and digit tests also accept characters
// of other scripts.
bool _isVersionChar(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
           c == u'.' || c == u'+' || c == u'-';
}

bool _isSafeSegment(const QString& name)
{
    // Two dots are refused anywhere in the name, so "a..b" fails as well as "..". A name of
    // exactly 200 characters still passes and one of 201 does not.
    if (name.isEmpty() || name.size() > kMaxFileNameLength || name == u"." ||
        name.contains(QStringLiteral("..")))
        return false;
    // Both kinds of slash and the colon are refused on every platform, as either slash or a drive
    // colon can turn a name into a path. The category test adds the control characters from 0x80
    // to 0x9f, which the numeric tests leave out.
    return std::none_of(name.begin(), name.end(), [](QChar c) {
        return c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20 || c.unicode() == 0x7f ||
               c.category() == QChar::Other_Control;
    });
}

} // namespace

QString label(ServerUpdateMode m)
{
    switch (m) {
    case ServerUpdateMode::manual:
        return QStringLiteral("Manual");
    case ServerUpdateMode::nightly:
        return QStringLiteral("Every night");
    case ServerUpdateMode::weekly:
        return QStringLiteral("Once a week");
    }
    // Reached only by a value outside the three enumerators, for example one made by a cast;
    // without it the function would end without returning.
    return QStringLiteral("Manual");
}

ServerRelease ServerRelease::fromJson(const Json& object)
{
    const Fields f(object);
    ServerRelease r;
    r.version = _printed(f, "version");
    r.title = _trimmedPrinted(f, "title");
    r.publishedAt = f.dateTime("published_at");
    r.notes = _printed(f, "notes");
    r.minApp = _printedNonEmpty(f, "min_app");
    r.breaking = f.flag("breaking");
    r.mandatory = f.flag("mandatory");
    r.critical = f.flag("critical");
    return r;
}

ServerUpdateEntry ServerUpdateEntry::fromJson(const Json& object)
{
    const Fields f(object);
    ServerUpdateEntry e;
    e.id = f.strictWhole("id").value_or(0);
    e.from = _printed(f, "from");
    e.to = _printed(f, "to");
    e.ok = f.flag("ok");
    e.startedAt = f.dateTime("started_at");
    e.backup = _printedNonEmpty(f, "backup");
    e.error = _printedNonEmpty(f, "error");
    return e;
}

ServerUpdateSchedule ServerUpdateSchedule::fromJson(const Json& object)
{
    const Fields f(object);
    ServerUpdateSchedule s;
    s.mode = parseServerUpdateMode(f["mode"]);
    // A missing hour becomes 3, and an out-of-range one moves to the nearest end: 25 becomes 23
    // and -1 becomes 0.
    s.hour = std::clamp<qint64>(f.strictWhole("hour").value_or(3), 0, 23);
    s.weekday = std::clamp<qint64>(f.strictWhole("weekday").value_or(0), 0, 6);
    s.autoUpdate = f.flag("auto");
    s.nextAt = f.dateTime("next_at");
    return s;
}

// Writes only what a person can set. nextAt is left out, as it is a time read from the server and
// not a setting.
Json ServerUpdateSchedule::toJson() const
{
    Json out = Json::object();
    out["mode"] = writing::value(wireName(mode));
    out["hour"] = hour;
    // The weekday has a meaning only for the weekly mode, so the manual and nightly modes send
    // none.
    if (mode == ServerUpdateMode::weekly)
        out["weekday"] = weekday;
    out["auto"] = autoUpdate;
    return out;
}

// Each argument that is none keeps the present value, so a caller can change one setting and pass
// nothing for the others. The original is untouched.
ServerUpdateSchedule ServerUpdateSchedule::copyWith(std::optional<ServerUpdateMode> newMode,
                                                    std::optional<qint64> newHour,
                                                    std::optional<qint64> newWeekday,
                                                    std::optional<bool> newAuto) const
{
    ServerUpdateSchedule s = *this;
    s.mode = newMode.value_or(mode);
    s.hour = newHour.value_or(hour);
    s.weekday = newWeekday.value_or(weekday);
    s.autoUpdate = newAuto.value_or(autoUpdate);
    // The next run time was read for the old settings and may not fit the new ones, so the copy
    // has none until the server reports it again.
    s.nextAt.reset();
    return s;
}

ServerUpdateStart ServerUpdateStart::fromJson(const Json& object)
{
    const Fields f(object);
    ServerUpdateStart s;
    s.state = _printed(f, "state", QStringLiteral("updating"));
    s.from = _printed(f, "from");
    s.to = _printed(f, "to");
    return s;
}

ServerUpdateStatus ServerUpdateStatus::fromJson(const Json& object)
{
    const Fields f(object);
    ServerUpdateStatus s;
    s.current = _printed(f, "current");
    s.releases = f.records<ServerRelease>("releases");
    // An absent changelog stays none while an empty array gives an empty list; qmlChangelog passes
    // that difference on.
    if (f["changelog"].is_array())
        s.changelog = f.records<ServerRelease>("changelog");
    s.updater = updaterStateWire.parse(f["updater"]);
    s.state = _printed(f, "state", QStringLiteral("idle"));
    s.waitingUntil = f.dateTime("waiting_until");
    // Without a schedule record the default-built schedule stays in place.
    if (auto schedule = f.record<ServerUpdateSchedule>("schedule"))
        s.schedule = *schedule;
    s.lastCheck = f.dateTime("last_check");
    s.checkError = _printedNonEmpty(f, "check_error");
    s.history = f.records<ServerUpdateEntry>("history");
    s.mandatory = f.flag("mandatory");
    s.critical = f.flag("critical");
    const Json& rollback = f["rollback"];
    // Null is accepted as no rollback, but any other value that is not an object throws. The
    // caller then gets no status at all, not one with the rollback silently dropped.
    if (!rollback.is_null() && !rollback.is_object())
        throw ModelReadError("type error: rollback should be an object");
    const Fields r(rollback);
    s.rollbackMessage = _printedNonEmpty(r, "message");
    s.rollbackBackup = _printedNonEmpty(r, "backup");
    return s;
}

// Looks at the offered releases and not at the changelog; an empty list gives false.
bool ServerUpdateStatus::anyBreaking() const
{
    return std::any_of(releases.begin(), releases.end(),
                       [](const ServerRelease& r) { return r.breaking; });
}

QVariant ServerUpdateStatus::qmlChangelog() const
{
    if (!changelog)
        return {};
    return QVariant::fromValue(*changelog);
}

// Takes the last path segment if it contains a dot, and otherwise makes up a name. A path ending
// in "/files/app.zip" gives "app.zip", while one ending in "/download" with version 1.4.0 gives
// "Ombla-1.4.0". The query is no part of the path and is ignored. A decoded segment may contain a
// slash, so the result is a suggestion that safeFileName still has to screen.
QString guessReleaseFileName(const QString& address, const QString& version)
{
    const QUrl url(address, QUrl::TolerantMode);
    QString segment;
    if (url.isValid()) {
        // Split the still-encoded path, so an encoded "/" stays inside its
        // segment, then decode the last one.
        const QString path = url.path(QUrl::FullyEncoded);
        const QString last = path.mid(path.lastIndexOf(u'/') + 1);
        segment = QUrl::fromPercentEncoding(last.toUtf8());
    }
    if (segment.contains(u'.'))
        return segment;
    return QStringLiteral("Ombla-") + version;
}

AppRelease AppRelease::fromJson(const Json& object)
{
    const Fields f(object);
    AppRelease r;
    r.id = f.strictWhole("id").value_or(0);
    r.platform = _printed(f, "platform");
    r.version = _printed(f, "version", QStringLiteral("0.0.0"));
    r.channel = _printed(f, "channel", QStringLiteral("stable"));
    r.notes = _printed(f, "notes");
    const QString address = _printed(f, "download_url");
    // An empty file_name counts as missing too. The guess sees the address as sent, not the
    // fallback path set below, so a release without an address gets the made-up name and not one
    // based on "download".
    r.fileName = _printedOr(f, "file_name", guessReleaseFileName(address, r.version));
    r.size = f.strictWhole("size").value_or(0);
    // Hex digests are written in either case; lowering the letters lets a plain text comparison
    // with a lower-case digest work.
    r.sha256 = _printed(f, "sha256").toLower();
    r.signature = _printedNonEmpty(f, "signature");
    r.mandatory = f.flag("mandatory");
    r.critical = f.flag("critical");
    r.minServer = f.nonEmptyText("min_server");
    r.title = f.nonEmptyText("title");
    r.createdAt = f.dateTime("created_at");
    // Without an address the release is fetched by its id from the server's own path, so id 12
    // gives "/api/app/releases/12/download".
    r.downloadUrl =
        address.isEmpty() ? QStringLiteral("/api/app/releases/%1/download").arg(r.id) : address;
    return r;
}

// Uses the keys that fromJson reads. The file name and download address go out as already worked
// out, so reading the result back does not need to guess them again.
Json AppRelease::toJson() const
{
    Json out = Json::object();
    out["id"] = id;
    out["platform"] = writing::value(platform);
    out["version"] = writing::value(version);
    out["channel"] = writing::value(channel);
    out["notes"] = writing::value(notes);
    out["file_name"] = writing::value(fileName);
    out["size"] = size;
    out["sha256"] = writing::value(sha256);
    out["signature"] = writing::nullable(signature);
    out["mandatory"] = mandatory;
    out["critical"] = critical;
    out["min_server"] = writing::nullable(minServer);
    out["title"] = writing::nullable(title);
    out["created_at"] = writing::nullable(createdAt);
    out["download_url"] = writing::value(downloadUrl);
    return out;
}

// Gives the version only if it is not empty, has no two dots in a row and uses just the characters
// _isVersionChar allows. "1.4.0-beta+7" is returned as it is; "1..2" and "1.4/2" both give
// "0.0.0".
QString AppRelease::safeVersion() const
{
    const bool ok = !version.isEmpty() && !version.contains(QStringLiteral("..")) &&
                    std::all_of(version.begin(), version.end(), _isVersionChar);
    return ok ? version : QStringLiteral("0.0.0");
}

QString AppRelease::safeFileName() const
{
    if (_isSafeSegment(fileName))
        return fileName;
    // The made-up name uses the screened version, as the raw one could bring back the very
    // characters that were just refused.
    return QStringLiteral("Ombla-") + safeVersion();
}

// The channel and platform come from the caller and are copied into the release, and its id is 0,
// as none is read from the feed.
UpdateCheck UpdateCheck::fromFeed(const Json& answer, const QString& channel,
                                  const QString& platform)
{
    const Fields feed(answer);
    const Json& releaseJson = feed["release"];
    const Json& assetJson = json::member(releaseJson, "asset");
    // All three conditions must hold, or the caller gets a default-built check. The asset is
    // looked up before this test, so that lookup has to cope with a release that is not an object.
    if (!releaseJson.is_object() || !assetJson.is_object() || !feed.flag("available"))
        return {};
    const Fields release(releaseJson);
    const Fields asset(assetJson);

    const QString address = _printed(asset, "url");
    const QString rawVersion = _printed(release, "version", QStringLiteral("0.0.0"));
    // Drops a single leading v, so "v1.4.0" becomes "1.4.0" and a version without one is
    // unchanged.
    const QString version = rawVersion.startsWith(u'v') ? rawVersion.mid(1) : rawVersion;

    UpdateCheck check;
    check.mandatory = feed.flag("mandatory");
    // Either level can mark the update as critical, whereas mandatory is taken from the feed's top
    // level alone.
    check.critical = feed.flag("critical") || release.flag("critical");

    AppRelease r;
    r.id = 0;
    r.platform = platform;
    r.channel = channel;
    r.version = version;
    r.notes = _printed(release, "notes");
    // The guess keeps the feed's own spelling of the version, leading v too.
    r.fileName = guessReleaseFileName(address, rawVersion);
    r.size = asset.strictWhole("size").value_or(0);
    r.sha256 = _printed(asset, "sha256").toLower();
    r.downloadUrl = address;
    r.signature = _printedNonEmpty(asset, "signature");
    r.mandatory = check.mandatory;
    r.critical = check.critical;
    r.minServer = release.nonEmptyText("min_server");
    r.title = release.nonEmptyText("title");
    r.createdAt = release.dateTime("published_at");
    check.release = r;
    // A release without an address cannot be downloaded, so the check reports it as unavailable
    // although the release details are still filled in.
    check.available = !address.isEmpty();
    return check;
}

} // namespace ombla::models

#include "moc_update_models.cpp"
