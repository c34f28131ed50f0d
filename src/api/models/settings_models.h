/*
 * Declares value types that carry administration data from JSON to QML. The static readers fill
 * them, and the Q_GADGET properties expose them: plain members directly, optional ones through
 * getters that wrap them in a QVariant, since QML has no notion of std::optional. Member defaults
 * equal the fallbacks used by the readers, so a default-constructed record looks like one read
 * from an empty answer; a change to one side needs the same change on the other. The defaulted
 * comparisons cover every data member, so a newly added field takes part in equality by itself.
 */
#pragma once

// The administration's settings and integrations: server settings, the
// connections to the film and series download managers, request profiles,
// outgoing mail with its log, and the usage report's history. The server
// never sends a stored secret back, only whether one is set.

#include "api/models/model_reading.h"

#include <QMap>
#include <QObject>

namespace ombla::models {

// The feature switches the settings page shows, in its order.
inline constexpr std::array<std::string_view, 9> kAdminFeatureNames{
    "games",       "badges",     "streaks",      "seasonal_rows", "seats",
    "predictions", "guess_year", "avatar_packs", "soundboard",
};

// Mixes two kinds of switches: plain bools, for which "not sent" and "off" are the same, and
// optional bools, for which they differ. Turning an optional into a plain bool would make a
// setting the server does not know look like one that is switched off.
struct AdminSettings
{
    // MEMBER properties can also be written through the meta-object, while those with only READ
    // cannot. Changing a gadget in QML changes that copy, and no change signal is sent.
    Q_GADGET
    Q_PROPERTY(double uploadCapMbps MEMBER uploadCapMbps)
    Q_PROPERTY(QVariant uncappedStart READ qmlUncappedStart)
    Q_PROPERTY(QVariant uncappedEnd READ qmlUncappedEnd)
    Q_PROPERTY(qint64 scanIntervalMin MEMBER scanIntervalMin)
    Q_PROPERTY(bool tmdbConfigured MEMBER tmdbConfigured)
    Q_PROPERTY(bool omdbConfigured MEMBER omdbConfigured)
    Q_PROPERTY(bool opensubtitlesConfigured MEMBER opensubtitlesConfigured)
    Q_PROPERTY(QVariantMap features READ qmlFeatures)
    Q_PROPERTY(QVariant demoEnabled READ qmlDemoEnabled)
    Q_PROPERTY(QString serverName MEMBER serverName)
    Q_PROPERTY(QString serverIcon MEMBER serverIcon)
    Q_PROPERTY(bool accessRequests MEMBER accessRequests)
    Q_PROPERTY(QVariant memberInvites READ qmlMemberInvites)
    Q_PROPERTY(bool memberInvitesAutoApprove MEMBER memberInvitesAutoApprove)
    Q_PROPERTY(bool peopleDirectory MEMBER peopleDirectory)
    Q_PROPERTY(QVariant requestsAutoApproveMembers READ qmlRequestsAutoApproveMembers)
    Q_PROPERTY(QVariant requestsAutoApproveAdmins READ qmlRequestsAutoApproveAdmins)
    Q_PROPERTY(QVariant shareUsageStats READ qmlShareUsageStats)
    Q_PROPERTY(bool usageStatsPrompt MEMBER usageStatsPrompt)
    Q_PROPERTY(bool usageStatsAvailable MEMBER usageStatsAvailable)
public:
    double uploadCapMbps = 0;
    // Both ends of the window are kept as the server's text, neither parsed nor checked here;
    // either may be none without the other.
    std::optional<QString> uncappedStart;
    std::optional<QString> uncappedEnd;
    // In minutes by its name on the wire, and 15 when the server sends none. No range is enforced,
    // so 0 or a negative number would pass through.
    qint64 scanIntervalMin = 15;
    bool tmdbConfigured = false;
    bool omdbConfigured = false;
    bool opensubtitlesConfigured = false;
    // Exactly the nine feature names; a feature the server did not switch
    // off is on.
    QMap<QString, bool> features = defaultFeatures();
    // None means the server did not send the setting: its card is left out.
    std::optional<bool> demoEnabled;
    // Empty when the server sent no name; no product name is filled in here, unlike in ServerInfo.
    QString serverName;
    QString serverIcon;
    bool accessRequests = false;
    std::optional<bool> memberInvites;
    bool memberInvitesAutoApprove = false;
    // A bool here although the wire carries text, of which only "on" maps to true.
    bool peopleDirectory = false;
    std::optional<bool> requestsAutoApproveMembers;
    std::optional<bool> requestsAutoApproveAdmins;
    std::optional<bool> shareUsageStats;
    bool usageStatsPrompt = false;
    // The one usage-report flag that starts as true: a server that does not mention availability
    // is taken to offer the report.
    bool usageStatsAvailable = true;

    static AdminSettings fromJson(const Json& object);
    // Also the initial value of features, so the map is complete before any JSON is read. QMap
    // sorts by key, so walking it starts at "avatar_packs"; for the page's order, walk
    // kAdminFeatureNames, which starts at "games".
    static QMap<QString, bool> defaultFeatures();

    QVariant qmlUncappedStart() const { return qmlOptional(uncappedStart); }
    QVariant qmlUncappedEnd() const { return qmlOptional(uncappedEnd); }
    // Builds a new QVariantMap on each call, so editing the result does not alter features.
    QVariantMap qmlFeatures() const;
    QVariant qmlDemoEnabled() const { return qmlOptional(demoEnabled); }
    QVariant qmlMemberInvites() const { return qmlOptional(memberInvites); }
    QVariant qmlRequestsAutoApproveMembers() const
    {
        return qmlOptional(requestsAutoApproveMembers);
    }
    QVariant qmlRequestsAutoApproveAdmins() const { return qmlOptional(requestsAutoApproveAdmins); }
    QVariant qmlShareUsageStats() const { return qmlOptional(shareUsageStats); }
    // The upload cap is compared as an exact double, without a tolerance.
    bool operator==(const AdminSettings&) const = default;
};

// One pair of paths for the same place, as the download manager and as this server name it. It is
// both read and written, so the keys in fromJson and toJson must stay the same.
struct PathMapping
{
    Q_GADGET
    Q_PROPERTY(QString arrPath MEMBER arrPath)
    Q_PROPERTY(QString serverPath MEMBER serverPath)
public:
    // The order of these two members matters, because fromJson fills them by position. The type
    // must also stay an aggregate: adding a constructor would break that initialisation.
    QString arrPath;
    QString serverPath;

    static PathMapping fromJson(const Json& object);
    Json toJson() const;
    bool operator==(const PathMapping&) const = default;
};

// Combines what was configured with the outcome of the last test, which the server nests under
// "status" and which is flattened into ok, version and error here.
struct ArrConnection
{
    Q_GADGET
    Q_PROPERTY(bool enabled MEMBER enabled)
    Q_PROPERTY(QString baseUrl MEMBER baseUrl)
    Q_PROPERTY(bool apiKeySet MEMBER apiKeySet)
    Q_PROPERTY(QVariant webUrl READ qmlWebUrl)
    Q_PROPERTY(QList<ombla::models::PathMapping> pathMappings MEMBER pathMappings)
    Q_PROPERTY(QVariant ok READ qmlOk)
    Q_PROPERTY(QVariant version READ qmlVersion)
    Q_PROPERTY(QVariant error READ qmlError)
public:
    // On unless the server says otherwise, so a connection without this key counts as enabled.
    bool enabled = true;
    QString baseUrl;
    // Tells only that a key is stored; an edit form has to treat the key itself as unknown.
    bool apiKeySet = false;
    std::optional<QString> webUrl;
    QList<PathMapping> pathMappings;
    // The last connection test; none before one ran.
    std::optional<bool> ok;
    // Set or none independently of ok, so test ok for the result instead of inferring it from
    // these.
    std::optional<QString> version;
    std::optional<QString> error;

    // None unless the value is an object.
    static std::optional<ArrConnection> fromJson(const Json& value);

    QVariant qmlWebUrl() const { return qmlOptional(webUrl); }
    QVariant qmlOk() const { return qmlOptional(ok); }
    QVariant qmlVersion() const { return qmlOptional(version); }
    QVariant qmlError() const { return qmlOptional(error); }
    bool operator==(const ArrConnection&) const = default;
};

// The two connections are separate optionals: none means the answer held no object for that
// service, which is not the same as a connection that is present but disabled.
struct Integrations
{
    Q_GADGET
    Q_PROPERTY(QVariant radarr READ qmlRadarr)
    Q_PROPERTY(QVariant sonarr READ qmlSonarr)
    Q_PROPERTY(QString webhookPath MEMBER webhookPath)
    Q_PROPERTY(QVariant webhookUrl READ qmlWebhookUrl)
public:
    std::optional<ArrConnection> radarr;
    std::optional<ArrConnection> sonarr;
    // Appended to the base unchanged by webhookFor, so it needs its own leading slash. It is empty
    // when not sent, and the result is then just the base.
    QString webhookPath;
    std::optional<QString> webhookUrl;

    static Integrations fromJson(const Json& object);
    // The callback address to show: the server's own when it knows it,
    // else the base address (one trailing "/" dropped) and the path.
    Q_INVOKABLE QString webhookFor(const QString& base) const;

    QVariant qmlRadarr() const { return qmlOptional(radarr); }
    QVariant qmlSonarr() const { return qmlOptional(sonarr); }
    QVariant qmlWebhookUrl() const { return qmlOptional(webhookUrl); }
    bool operator==(const Integrations&) const = default;
};

// Has no reader of its own: ArrOptions::fromJson fills it by position, id first, so the member
// order must be kept.
struct QualityProfile
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
public:
    qint64 id = 0;
    QString name;
    bool operator==(const QualityProfile&) const = default;
};

// The choices a download manager offers. Both lists keep the server's order, and duplicates are
// not removed.
struct ArrOptions
{
    Q_GADGET
    Q_PROPERTY(QList<ombla::models::QualityProfile> qualityProfiles MEMBER qualityProfiles)
    Q_PROPERTY(QStringList rootFolders MEMBER rootFolders)
public:
    QList<QualityProfile> qualityProfiles;
    QStringList rootFolders;

    static ArrOptions fromJson(const Json& object);
    bool operator==(const ArrOptions&) const = default;
};

// Describes how a request is handed to a download manager: which service, which quality and
// folder, and whether to search at once.
struct RequestProfile
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString service MEMBER service)
    Q_PROPERTY(bool isDefault MEMBER isDefault)
    Q_PROPERTY(qint64 qualityProfileId MEMBER qualityProfileId)
    Q_PROPERTY(QString rootFolderPath MEMBER rootFolderPath)
    Q_PROPERTY(bool searchOnAdd MEMBER searchOnAdd)
    Q_PROPERTY(QVariant minimumAvailability READ qmlMinimumAvailability)
    Q_PROPERTY(QVariant monitor READ qmlMonitor)
public:
    qint64 id = 0;
    QString name;
    // "radarr" (films) or "sonarr" (series).
    QString service = QStringLiteral("radarr");
    // Nothing here ensures a single default per service; a list may hold several or none.
    bool isDefault = false;
    // 0 when the server sent none, so 0 cannot be told apart from a missing choice.
    qint64 qualityProfileId = 0;
    QString rootFolderPath;
    bool searchOnAdd = true;
    // This and monitor stay optional so that a profile which leaves them out is not shown with an
    // invented value.
    std::optional<QString> minimumAvailability;
    std::optional<QString> monitor;

    static RequestProfile fromJson(const Json& object);
    QVariant qmlMinimumAvailability() const { return qmlOptional(minimumAvailability); }
    QVariant qmlMonitor() const { return qmlOptional(monitor); }
    bool operator==(const RequestProfile&) const = default;
};

// Reads the objects under "items" in their order, without sorting or filtering by service.
QList<RequestProfile> parseRequestProfiles(const Json& answer);

// Separates three questions: whether mail is set up (configured), whether it is switched on
// (enabled), and whether the last check passed (statusOk). They are read independently, so a
// server that is enabled but not configured is a possible state.
struct SmtpSettings
{
    Q_GADGET
    Q_PROPERTY(bool configured MEMBER configured)
    Q_PROPERTY(bool enabled MEMBER enabled)
    Q_PROPERTY(QString host MEMBER host)
    Q_PROPERTY(qint64 port MEMBER port)
    Q_PROPERTY(QString security MEMBER security)
    Q_PROPERTY(QString username MEMBER username)
    Q_PROPERTY(bool passwordSet MEMBER passwordSet)
    Q_PROPERTY(QString fromName MEMBER fromName)
    Q_PROPERTY(QString fromAddress MEMBER fromAddress)
    Q_PROPERTY(QVariant statusOk READ qmlStatusOk)
    Q_PROPERTY(QVariant statusError READ qmlStatusError)
public:
    bool configured = false;
    bool enabled = true;
    QString host;
    // 587 is the standard mail submission port and goes with the "starttls" default below; a value
    // from the server is not range-checked.
    qint64 port = 587;
    QString security = QStringLiteral("starttls");
    QString username;
    bool passwordSet = false;
    QString fromName;
    QString fromAddress;
    // The last check's result; none when no check has run.
    std::optional<bool> statusOk;
    // Can be filled even when statusOk is none, as it is read without regard to whether a check
    // ran.
    std::optional<QString> statusError;

    static SmtpSettings fromJson(const Json& object);
    QVariant qmlStatusOk() const { return qmlOptional(statusOk); }
    QVariant qmlStatusError() const { return qmlOptional(statusError); }
    bool operator==(const SmtpSettings&) const = default;
};

// One line of the outgoing mail log. Recipient and subject become empty text when missing, so a
// line is not lost for lack of them.
struct EmailLogEntry
{
    Q_GADGET
    Q_PROPERTY(QString to MEMBER to)
    Q_PROPERTY(QString subject MEMBER subject)
    Q_PROPERTY(bool sent MEMBER sent)
    Q_PROPERTY(QVariant error READ qmlError)
    Q_PROPERTY(QVariant createdAt READ qmlCreatedAt)
public:
    QString to;
    QString subject;
    // False only for the status "failed", so true means no failure was reported, not that delivery
    // was confirmed.
    bool sent = true;
    std::optional<QString> error;
    std::optional<QDateTime> createdAt;

    static EmailLogEntry fromJson(const Json& object);
    QVariant qmlError() const { return qmlOptional(error); }
    QVariant qmlCreatedAt() const { return qmlOptional(createdAt); }
    bool operator==(const EmailLogEntry&) const = default;
};

// One attempt to send the usage report, as recorded in the history. Time, code and error are
// optional because an attempt may lack any of them.
struct UsageStatsSend
{
    Q_GADGET
    Q_PROPERTY(QVariant at READ qmlAt)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(QVariant code READ qmlCode)
    Q_PROPERTY(QVariant error READ qmlError)
public:
    std::optional<QDateTime> at;
    // The server's own word, kept as sent and empty when missing; it is not checked against a
    // fixed set.
    QString status;
    // None differs from 0 here, so a missing code is not shown as a number.
    std::optional<qint64> code;
    std::optional<QString> error;

    static UsageStatsSend fromJson(const Json& object);
    // The objects of the answer's "history"; throws ModelReadError when
    // "history" is neither a list nor null.
    static QList<UsageStatsSend> listFrom(const Json& answer);

    QVariant qmlAt() const { return qmlOptional(at); }
    QVariant qmlCode() const { return qmlOptional(code); }
    QVariant qmlError() const { return qmlOptional(error); }
    bool operator==(const UsageStatsSend&) const = default;
};

} // namespace ombla::models
