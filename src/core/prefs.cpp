/*
 * Turns the preferences of one installation into JSON and back, leaving the file itself to
 * PrefsStore. Reading is tolerant: each key is judged on its own, so one bad value costs only its
 * own default. Each enum has one name table that serves both writing and parsing, so what toJson
 * writes parses back to the same value. Changes are made with copyWith, which returns a new
 * AppPrefs and leaves the old one as it was. The free functions at the end build account keys, the
 * default download folder and server addresses.
 */
#include "core/prefs.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace ombla {

namespace {

// The enumerator's number is the index into the table, and N is deduced from the table itself. A
// value outside it, negative ones included since the cast makes them huge, gets the first name
// instead of reading past the end.
template <typename E, std::size_t N> QString _enumName(E value, const char* const (&names)[N])
{
    const auto i = static_cast<std::size_t>(value);
    return QString::fromLatin1(i < N ? names[i] : names[0]);
}

// The position of the match becomes the enum value: "th" sits at index 1 and gives
// SubtitlePref::Th. Letter case counts, so "TH" gives the fallback.
template <typename E, std::size_t N>
E _enumParse(const std::optional<QString>& text, const char* const (&names)[N], E fallback)
{
    if (!text)
        return fallback;
    for (std::size_t i = 0; i < N; ++i) {
        if (*text == QLatin1String(names[i]))
            return static_cast<E>(i);
    }
    return fallback;
}

// The order must follow the enumerators in the header, as the index is the value. The texts are
// also what the file holds: renaming one makes saved settings read as the default.
constexpr const char* kSubtitlePrefNames[] = {"en", "th", "off"};
constexpr const char* kSubtitleSizeNames[] = {"s", "m", "l"};
constexpr const char* kUpdateChannelNames[] = {"stable", "beta"};

// None is written as null rather than left out, so the key stays in the object.
Json _optText(const std::optional<QString>& text)
{
    return text ? Json(json::str(*text)) : Json(nullptr);
}

// The whole numbers of a list, truncated; other items are dropped.
QList<qint64> _intList(const Json& value)
{
    QList<qint64> out;
    if (!value.is_array())
        return out;
    // Order and repeats are kept.
    for (const auto& item : value) {
        if (auto n = json::toInt(item))
            out.append(*n);
    }
    return out;
}

Json _intListJson(const QList<qint64>& values)
{
    // Starting from an array makes an empty list come out as [].
    Json out = Json::array();
    for (qint64 v : values)
        out.push_back(v);
    return out;
}

} // namespace

QString subtitlePref::name(SubtitlePref value)
{
    return _enumName(value, kSubtitlePrefNames);
}
SubtitlePref subtitlePref::parse(const std::optional<QString>& text)
{
    return _enumParse(text, kSubtitlePrefNames, SubtitlePref::En);
}
QString subtitleSize::name(SubtitleSize value)
{
    return _enumName(value, kSubtitleSizeNames);
}
SubtitleSize subtitleSize::parse(const std::optional<QString>& text)
{
    // The default M is not the table's first entry, so the fallback has to be passed in.
    return _enumParse(text, kSubtitleSizeNames, SubtitleSize::M);
}
QString updateChannel::name(UpdateChannel value)
{
    return _enumName(value, kUpdateChannelNames);
}
UpdateChannel updateChannel::parse(const std::optional<QString>& text)
{
    return _enumParse(text, kUpdateChannelNames, UpdateChannel::Stable);
}

// ---- TrackChoice, RecentServer ---------------------------------------------

TrackChoice TrackChoice::fromJson(const Json& value)
{
    return {json::toString(json::member(value, "audio")),
            json::toString(json::member(value, "sub"))};
}

Json TrackChoice::toJson() const
{
    Json out = Json::object();
    out["audio"] = _optText(audio);
    out["sub"] = _optText(sub);
    return out;
}

std::optional<RecentServer> RecentServer::fromJson(const Json& value)
{
    const auto url = json::toString(json::member(value, "url"));
    if (!value.is_object() || !url || url->isEmpty())
        return std::nullopt;
    // The url is taken as stored, without normalizeServerUrl; remember compares it as exact text.
    RecentServer out;
    out.url = *url;
    const auto name = json::toString(json::member(value, "name"));
    out.name = name && !name->isEmpty() ? *name : QStringLiteral("Ombla");
    out.icon = json::toString(json::member(value, "icon"));
    return out;
}

Json RecentServer::toJson() const
{
    Json out = Json::object();
    out["url"] = json::str(url);
    out["name"] = json::str(name);
    out["icon"] = _optText(icon);
    return out;
}

QList<RecentServer> RecentServer::remember(const QList<RecentServer>& list,
                                           const RecentServer& server)
{
    // A known server moves to the front with its new name and icon: A, B, C with a newer B gives
    // B, A, C.
    QList<RecentServer> out{server};
    for (const auto& entry : list) {
        // The limit counts the new server too: A to E with a new F gives F, A, B, C, D.
        if (out.size() >= 5)
            break;
        // Leaves out the older entry of the same server, which would otherwise appear twice.
        if (entry.url != server.url)
            out.append(entry);
    }
    return out;
}

// ---- AppPrefs ----------------------------------------------------------------

AppPrefs AppPrefs::fromJson(const Json& map, const std::function<QString()>& newDeviceId)
{
    const Json& m = json::objectOrEmpty(map);
    // The spelled-out return type keeps this a reference; a deduced one would copy a whole subtree
    // for each key.
    auto at = [&](const char* key) -> const Json& { return json::member(m, key); };
    AppPrefs p;

    // Without a usable value the member initializer in the header stands, so such defaults are
    // stated only there.
    if (auto v = json::toString(at("server_url")))
        p.serverUrl = *v;
    const auto uid = json::toString(at("device_uid"));
    // An empty identity would pair every such installation as one device.
    p.deviceUid = uid && !uid->isEmpty() ? *uid : newDeviceId();
    // This default depends on the user's environment, so it is worked out here and not in a member
    // initializer.
    const auto dir = json::toString(at("download_dir"));
    p.downloadDir = dir ? *dir : defaultDownloadDir();
    // Truncated and clamped while still a double, so a huge number cannot overflow the int: 2.7
    // gives 2, 0 gives 1 and 1e12 gives 3.
    if (auto v = json::toDouble(at("max_concurrent")))
        p.maxConcurrent = static_cast<int>(std::clamp(std::trunc(*v), 1.0, 3.0));
    p.subtitlePref = subtitlePref::parse(json::toString(at("subtitle_pref")));
    p.subtitleSize = subtitleSize::parse(json::toString(at("subtitle_size")));
    if (auto v = json::toBool(at("auto_delete_watched")))
        p.autoDeleteWatched = *v;
    if (auto v = json::toDouble(at("volume")))
        p.volume = *v;
    if (const Json& choices = at("track_choices"); choices.is_object()) {
        for (auto it = choices.begin(); it != choices.end(); ++it) {
            // An entry that is not an object is skipped; it would otherwise become a choice with
            // nothing in it.
            if (it.value().is_object())
                p.trackChoices.insert(json::qstr(it.key()), TrackChoice::fromJson(it.value()));
        }
    }
    p.seenNewTitleIds = _intList(at("seen_new_title_ids"));
    p.notifiedScheduleIds = _intList(at("notified_schedule_ids"));
    if (const Json& user = at("cached_user"); user.is_object())
        p.cachedUser = user;
    p.updateChannel = updateChannel::parse(json::toString(at("update_channel")));
    p.lastRunVersion = json::toString(at("last_run_version"));
    // Unusable entries are dropped and the rest keep their order. The limit of five is applied by
    // remember, not here.
    if (const Json& servers = at("recent_servers"); servers.is_array()) {
        for (const auto& item : servers) {
            if (auto s = RecentServer::fromJson(item))
                p.recentServers.append(*s);
        }
    }
    if (auto v = json::toBool(at("crash_reports")))
        p.crashReports = *v;
    // Unlike the track choices, an account whose value is not a list keeps its key, with an empty
    // list.
    if (const Json& clocks = at("home_clocks"); clocks.is_object()) {
        for (auto it = clocks.begin(); it != clocks.end(); ++it)
            p.homeClocks.insert(json::qstr(it.key()), _intList(it.value()));
    }
    p.whatsNewSeen = json::toString(at("whats_new_seen"));
    if (const Json& list = at("onboarded"); list.is_array()) {
        for (const auto& item : list) {
            if (auto s = json::toString(item))
                p.onboarded.append(*s);
        }
    }
    return p;
}

// A new preference needs a line here, a read in fromJson under the same key and a higher
// kKeyCount, and, if it may change, a field in PrefsChange with its line in copyWith.
Json AppPrefs::toJson() const
{
    Json out = Json::object();
    out["server_url"] = json::str(serverUrl);
    out["device_uid"] = json::str(deviceUid);
    out["download_dir"] = json::str(downloadDir);
    out["max_concurrent"] = maxConcurrent;
    out["subtitle_pref"] = json::str(subtitlePrefName());
    out["subtitle_size"] = json::str(subtitleSizeName());
    out["auto_delete_watched"] = autoDeleteWatched;
    // A double so the encoder writes a fraction (100.0), as readers of the
    // file expect a real number here.
    out["volume"] = static_cast<double>(volume);
    Json choices = Json::object();
    for (auto it = trackChoices.cbegin(); it != trackChoices.cend(); ++it)
        choices[json::str(it.key())] = it.value().toJson();
    out["track_choices"] = std::move(choices);
    out["seen_new_title_ids"] = _intListJson(seenNewTitleIds);
    out["notified_schedule_ids"] = _intListJson(notifiedScheduleIds);
    out["cached_user"] = cachedUser ? *cachedUser : Json(nullptr);
    out["update_channel"] = json::str(updateChannelName());
    out["last_run_version"] = _optText(lastRunVersion);
    Json servers = Json::array();
    for (const auto& s : recentServers)
        servers.push_back(s.toJson());
    out["recent_servers"] = std::move(servers);
    out["crash_reports"] = crashReports;
    Json clocks = Json::object();
    for (auto it = homeClocks.cbegin(); it != homeClocks.cend(); ++it)
        clocks[json::str(it.key())] = _intListJson(it.value());
    out["home_clocks"] = std::move(clocks);
    out["whats_new_seen"] = _optText(whatsNewSeen);
    Json onboardedJson = Json::array();
    for (const auto& key : onboarded)
        onboardedJson.push_back(json::str(key));
    out["onboarded"] = std::move(onboardedJson);
    return out;
}

AppPrefs AppPrefs::copyWith(const PrefsChange& c) const
{
    // The copy also carries deviceUid over, which PrefsChange has no field for.
    AppPrefs p = *this;
    // Tests whether an argument was given, not its value, so false, 0 or an empty list still
    // replaces the field.
    auto keep = [](auto& field, const auto& arg) {
        if (arg)
            field = *arg;
    };
    keep(p.serverUrl, c.serverUrl);
    keep(p.downloadDir, c.downloadDir);
    keep(p.maxConcurrent, c.maxConcurrent);
    keep(p.subtitlePref, c.subtitlePref);
    keep(p.subtitleSize, c.subtitleSize);
    keep(p.autoDeleteWatched, c.autoDeleteWatched);
    keep(p.volume, c.volume);
    keep(p.trackChoices, c.trackChoices);
    keep(p.seenNewTitleIds, c.seenNewTitleIds);
    keep(p.notifiedScheduleIds, c.notifiedScheduleIds);
    // An absent cachedUser already means "keep", so forgetting the user needs its own flag. A
    // value that is not an object is ignored and the old user stays, the same rule as in fromJson.
    if (c.clearCachedUser)
        p.cachedUser.reset();
    else if (c.cachedUser && c.cachedUser->is_object())
        p.cachedUser = c.cachedUser;
    keep(p.updateChannel, c.updateChannel);
    // This field and whatsNewSeen can be replaced here but not set back to none.
    if (c.lastRunVersion)
        p.lastRunVersion = c.lastRunVersion;
    keep(p.recentServers, c.recentServers);
    keep(p.crashReports, c.crashReports);
    keep(p.homeClocks, c.homeClocks);
    if (c.whatsNewSeen)
        p.whatsNewSeen = c.whatsNewSeen;
    keep(p.onboarded, c.onboarded);
    return p;
}

// ---- free functions ----------------------------------------------------------

QString accountKey(const QString& serverUrl, qint64 userId)
{
    // The address goes in exactly as given, so two spellings of one server make two keys. User 7
    // gets the address followed by "#7".
    return serverUrl + QLatin1Char('#') + QString::number(userId);
}

QString defaultDownloadDir()
{
#ifdef Q_OS_WIN
    QString base = qEnvironmentVariable("USERPROFILE");
    if (base.isEmpty())
        base = QStringLiteral("C:\\Users\\Public");
    return base + QStringLiteral("\\Videos\\Ombla");
#else
    // Qt reads XDG_VIDEOS_DIR from user-dirs.dirs and falls back to
    // ~/Videos, which is exactly the rule for the user's videos folder.
    QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (videos.isEmpty())
        videos = QDir::homePath() + QStringLiteral("/Videos");
    // Removes the doubled slash that a videos path ending in "/" would leave.
    return QDir::cleanPath(videos + QStringLiteral("/Ombla"));
#endif
}

QString normalizeServerUrl(const QString& text)
{
    QString out = text.trimmed();
    if (out.isEmpty())
        return QString::fromLatin1(kDefaultServerUrl);
    if (!out.startsWith(QLatin1String("http://")) && !out.startsWith(QLatin1String("https://")))
        out.prepend(QLatin1String("https://"));
    // Gives one spelling with or without slashes, which matters where addresses are compared as
    // exact text.
    while (out.endsWith(QLatin1Char('/')))
        out.chop(1);
    return out;
}

} // namespace ombla

#include "moc_prefs.cpp"
