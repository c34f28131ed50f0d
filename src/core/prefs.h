#pragma once

#include "core/json.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace ombla {

// The server address of a fresh installation: the local machine over
// plain HTTP, where a home server listens by default.
inline constexpr const char* kDefaultServerUrl = "http://127.0.0.1:8080";

enum class SubtitlePref { En, Th, Off };
enum class SubtitleSize { S, M, L };
enum class UpdateChannel { Stable, Beta };

// Enums are written by their value names and read back by name; an
// unknown or absent name gives the default.
namespace subtitlePref {
QString name(SubtitlePref value);
SubtitlePref parse(const std::optional<QString>& text);
} // namespace subtitlePref
namespace subtitleSize {
QString name(SubtitleSize value);
SubtitleSize parse(const std::optional<QString>& text);
} // namespace subtitleSize
namespace updateChannel {
QString name(UpdateChannel value);
UpdateChannel parse(const std::optional<QString>& text);
} // namespace updateChannel

// The audio and subtitle choice remembered for one title; none means no
// remembered choice ("off" as sub means subtitles switched off).
struct TrackChoice
{
    std::optional<QString> audio;
    std::optional<QString> sub;

    static TrackChoice fromJson(const Json& value);
    // Both keys, null included.
    Json toJson() const;
    bool operator==(const TrackChoice&) const = default;
};

// A server the user signed in to.
struct RecentServer
{
    Q_GADGET
    Q_PROPERTY(QString url MEMBER url)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QVariant icon READ iconVariant)
public:
    QString url;
    QString name;
    std::optional<QString> icon;

    // Only an object whose "url" is non-empty text; a missing or empty
    // name reads as "Ombla".
    static std::optional<RecentServer> fromJson(const Json& value);
    Json toJson() const;
    // The server first, then the others of the list with another url, at
    // most five.
    static QList<RecentServer> remember(const QList<RecentServer>& list,
                                        const RecentServer& server);

    QVariant iconVariant() const { return icon ? QVariant(*icon) : QVariant(); }
    bool operator==(const RecentServer&) const = default;
};

// One optional argument per field of AppPrefs (except the device identity,
// which never changes once made); an argument left out keeps the field.
// Used with designated initializers: prefs.copyWith({.volume = 80.0}).
struct PrefsChange
{
    std::optional<QString> serverUrl;
    std::optional<QString> downloadDir;
    std::optional<int> maxConcurrent;
    std::optional<SubtitlePref> subtitlePref;
    std::optional<SubtitleSize> subtitleSize;
    std::optional<bool> autoDeleteWatched;
    std::optional<double> volume;
    std::optional<QMap<QString, TrackChoice>> trackChoices;
    std::optional<QList<qint64>> seenNewTitleIds;
    std::optional<QList<qint64>> notifiedScheduleIds;
    std::optional<Json> cachedUser;
    std::optional<UpdateChannel> updateChannel;
    std::optional<QString> lastRunVersion;
    std::optional<QList<RecentServer>> recentServers;
    std::optional<bool> crashReports;
    std::optional<QMap<QString, QList<qint64>>> homeClocks;
    std::optional<QString> whatsNewSeen;
    std::optional<QStringList> onboarded;
    // Sets the cached user back to none; wins over cachedUser.
    bool clearCachedUser = false;
};

// The app-wide preferences and small remembered facts of one installation,
// kept in "prefs.json". Members are in the file's key order.
struct AppPrefs
{
    Q_GADGET
    Q_PROPERTY(QString serverUrl MEMBER serverUrl)
    Q_PROPERTY(QString deviceUid MEMBER deviceUid)
    Q_PROPERTY(QString downloadDir MEMBER downloadDir)
    Q_PROPERTY(int maxConcurrent MEMBER maxConcurrent)
    Q_PROPERTY(QString subtitlePref READ subtitlePrefName)
    Q_PROPERTY(QString subtitleSize READ subtitleSizeName)
    Q_PROPERTY(bool autoDeleteWatched MEMBER autoDeleteWatched)
    Q_PROPERTY(double volume MEMBER volume)
    Q_PROPERTY(QString updateChannel READ updateChannelName)
    Q_PROPERTY(QList<ombla::RecentServer> recentServers MEMBER recentServers)
    Q_PROPERTY(bool crashReports MEMBER crashReports)
public:
    static constexpr int kKeyCount = 19;

    QString serverUrl = QString::fromLatin1(kDefaultServerUrl);
    QString deviceUid;
    QString downloadDir;
    int maxConcurrent = 1;
    SubtitlePref subtitlePref = SubtitlePref::En;
    SubtitleSize subtitleSize = SubtitleSize::M;
    bool autoDeleteWatched = false;
    double volume = 100.0;
    // Title id in decimal text → choice.
    QMap<QString, TrackChoice> trackChoices;
    QList<qint64> seenNewTitleIds;
    QList<qint64> notifiedScheduleIds;
    // The signed-in user's JSON object as last known.
    std::optional<Json> cachedUser;
    UpdateChannel updateChannel = UpdateChannel::Stable;
    std::optional<QString> lastRunVersion;
    QList<RecentServer> recentServers;
    bool crashReports = true;
    // Account key → ids of the people whose clocks are pinned, in order.
    QMap<QString, QList<qint64>> homeClocks;
    std::optional<QString> whatsNewSeen;
    QStringList onboarded;

    // Reads every key; absent, null or wrongly typed values take the key's
    // default. newDeviceId is called only when there is no usable
    // "device_uid" (a non-empty text).
    static AppPrefs fromJson(const Json& map, const std::function<QString()>& newDeviceId);
    // All 19 keys in the file's order, nulls included; volume always with
    // a fraction.
    Json toJson() const;
    AppPrefs copyWith(const PrefsChange& change) const;

    QString subtitlePrefName() const { return subtitlePref::name(subtitlePref); }
    QString subtitleSizeName() const { return subtitleSize::name(subtitleSize); }
    QString updateChannelName() const { return updateChannel::name(updateChannel); }
    bool operator==(const AppPrefs&) const = default;
};

// The key of a signed-in account on this device: server address, "#",
// user id in decimal.
QString accountKey(const QString& serverUrl, qint64 userId);

// Where downloaded videos go unless the user chose a folder: on Linux the
// user's videos folder (the XDG one, else "Videos" in the home folder), on
// Windows USERPROFILE\Videos (C:\Users\Public without it); then "Ombla".
QString defaultDownloadDir();

// A typed server address made usable: trimmed, "https://" in front unless
// it names http:// or https:// (letter case counts), no trailing slashes;
// the default server address when nothing is left.
QString normalizeServerUrl(const QString& text);

} // namespace ombla
