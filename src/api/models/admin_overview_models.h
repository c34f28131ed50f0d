/*
 * Value records that carry admin data from JSON to QML. A static fromJson builds a record from one
 * object where one is declared, the Q_PROPERTY lines expose it through Qt's meta-object system,
 * and the defaulted == lets two states be compared member by member. Plain members are exposed
 * with MEMBER, while optional ones go through a qml getter that calls qmlOptional and yields a
 * QVariant. AdminOverview holds the scan, device, download and now-playing records by value, and
 * SetupChecklist holds its items the same way, so copying the outer record copies the whole state.
 */
#pragma once

// How the server is doing, as an admin sees it: the overview's summary,
// the library scan, the health of the media share, the set-up checklist of
// a young server and, before an owner exists, the first-run set-up status.

#include "api/models/device_models.h"

namespace ombla::models {

// Both progress counters start at 0, so code that divides done by total has to handle a total of 0
// first.
struct ScanStatus
{
    // Q_GADGET ends in private access, so the "public:" after the property list must stay, or the
    // fields and fromJson become unreachable from outside.
    Q_GADGET
    Q_PROPERTY(bool running MEMBER running)
    Q_PROPERTY(QString phase MEMBER phase)
    Q_PROPERTY(qint64 done MEMBER done)
    Q_PROPERTY(qint64 total MEMBER total)
    Q_PROPERTY(QVariant lastFinished READ qmlLastFinished)
    Q_PROPERTY(QVariant lastError READ qmlLastError)
    Q_PROPERTY(qint64 added MEMBER added)
    Q_PROPERTY(qint64 updated MEMBER updated)
    Q_PROPERTY(qint64 removed MEMBER removed)
public:
    bool running = false;
    QString phase;
    qint64 done = 0;
    qint64 total = 0;
    // An empty optional is a state of its own, distinct from an invalid date or an empty text. The
    // matching property has only a READ getter, so QML can't write it, whereas MEMBER properties
    // are writable.
    std::optional<QDateTime> lastFinished;
    std::optional<QString> lastError;
    qint64 added = 0;
    qint64 updated = 0;
    qint64 removed = 0;

    static ScanStatus fromJson(const Json& object);
    QVariant qmlLastFinished() const { return qmlOptional(lastFinished); }
    QVariant qmlLastError() const { return qmlOptional(lastError); }
    // Takes in the counters too: two snapshots of one scan with done at 10 and 11 are unequal.
    bool operator==(const ScanStatus&) const = default;
};

// Who watches what on which device, as the overview lists it.
struct NowPlayingEntry
{
    // Unlike the other records here it declares no parser, so whoever builds the entry fills in
    // the three texts.
    Q_GADGET
    Q_PROPERTY(QString who MEMBER who)
    Q_PROPERTY(QString what MEMBER what)
    Q_PROPERTY(QString device MEMBER device)
public:
    QString who;
    QString what;
    QString device;
    bool operator==(const NowPlayingEntry&) const = default;
};

struct AdminOverview
{
    // The nested types below are spelled with their full namespace because moc stores a property's
    // type name as written, and the meta-type is looked up by that name.
    Q_GADGET
    Q_PROPERTY(qint64 movies MEMBER movies)
    Q_PROPERTY(qint64 shows MEMBER shows)
    Q_PROPERTY(qint64 episodes MEMBER episodes)
    Q_PROPERTY(qint64 totalBytes MEMBER totalBytes)
    Q_PROPERTY(qint64 unmatched MEMBER unmatched)
    Q_PROPERTY(ombla::models::ScanStatus scan MEMBER scan)
    Q_PROPERTY(QList<ombla::models::DeviceSummary> devices MEMBER devices)
    Q_PROPERTY(QList<ombla::models::AdminDownload> activeDownloads MEMBER activeDownloads)
    Q_PROPERTY(qint64 requestsOpen MEMBER requestsOpen)
    Q_PROPERTY(QVariant version READ qmlVersion)
    Q_PROPERTY(QList<ombla::models::NowPlayingEntry> nowPlaying MEMBER nowPlaying)
    Q_PROPERTY(QList<ombla::models::DeviceSummary> online READ online)
    Q_PROPERTY(QList<ombla::models::DeviceSummary> playing READ playing)
public:
    qint64 movies = 0;
    qint64 shows = 0;
    qint64 episodes = 0;
    qint64 totalBytes = 0;
    qint64 unmatched = 0;
    // Part of the overview's ==, so progress in the scan alone already makes two overviews differ.
    ScanStatus scan;
    // The source for online() and playing(). No member stores their results, so there is no second
    // list to keep in step when this one is replaced.
    QList<DeviceSummary> devices;
    QList<AdminDownload> activeDownloads;
    qint64 requestsOpen = 0;
    std::optional<QString> version;
    QList<NowPlayingEntry> nowPlaying;

    static AdminOverview fromJson(const Json& object);

    // Connected devices that were not removed, in order.
    QList<DeviceSummary> online() const;
    // Devices playing something that were not removed, in order.
    QList<DeviceSummary> playing() const;

    QVariant qmlVersion() const { return qmlOptional(version); }
    bool operator==(const AdminOverview&) const = default;
};

struct LibraryHealth
{
    Q_GADGET
    Q_PROPERTY(QString state MEMBER state)
    Q_PROPERTY(QString message MEMBER message)
    Q_PROPERTY(QVariant checkedAt READ qmlCheckedAt)
    Q_PROPERTY(qint64 unreadable MEMBER unreadable)
    Q_PROPERTY(qint64 unreadableDirs MEMBER unreadableDirs)
    Q_PROPERTY(qint64 pendingRemoval MEMBER pendingRemoval)
    Q_PROPERTY(qint64 removalsOnHold MEMBER removalsOnHold)
    Q_PROPERTY(qint64 offlineRoots MEMBER offlineRoots)
    Q_PROPERTY(QStringList examples MEMBER examples)
    Q_PROPERTY(bool needsAttention READ needsAttention)
public:
    // The value before anything was read. It is not one of the two states needsAttention() looks
    // for, so a fresh record raises no alarm.
    QString state = QStringLiteral("unknown");
    QString message;
    std::optional<QDateTime> checkedAt;
    qint64 unreadable = 0;
    qint64 unreadableDirs = 0;
    qint64 pendingRemoval = 0;
    qint64 removalsOnHold = 0;
    qint64 offlineRoots = 0;
    // At most five example paths, collected over the roots in order.
    QStringList examples;

    // Throws ModelReadError when a root's "examples" is neither a list nor null.
    static LibraryHealth fromJson(const Json& object);
    // Goes by the state text alone, compared exactly. With state "unknown" and unreadable at 5 the
    // result is still false, since the counters are not consulted.
    bool needsAttention() const { return state == u"unhealthy" || state == u"removals_held"; }

    QVariant qmlCheckedAt() const { return qmlOptional(checkedAt); }
    bool operator==(const LibraryHealth&) const = default;
};

struct ChecklistItem
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(bool done MEMBER done)
    Q_PROPERTY(bool optional MEMBER optional)
    Q_PROPERTY(QVariant detail READ qmlDetail)
public:
    QString id;
    QString label;
    bool done = false;
    bool optional = false;
    std::optional<QString> detail;

    static ChecklistItem fromJson(const Json& object);
    QVariant qmlDetail() const { return qmlOptional(detail); }
    bool operator==(const ChecklistItem&) const = default;
};

// A default-constructed checklist counts as done, which fits its empty list: no item is left open.
struct SetupChecklist
{
    Q_GADGET
    Q_PROPERTY(QList<ombla::models::ChecklistItem> items MEMBER items)
    Q_PROPERTY(bool done MEMBER done)
public:
    QList<ChecklistItem> items;
    // The server's word when it sends a boolean, else every item done or optional.
    bool done = true;

    static SetupChecklist fromJson(const Json& object);
    bool operator==(const SetupChecklist&) const = default;
};

struct SetupStatus
{
    Q_GADGET
    Q_PROPERTY(bool needed MEMBER needed)
    Q_PROPERTY(QStringList movieRoots MEMBER movieRoots)
    Q_PROPERTY(QStringList tvRoots MEMBER tvRoots)
    Q_PROPERTY(qint64 moviesFiles MEMBER moviesFiles)
    Q_PROPERTY(qint64 tvFiles MEMBER tvFiles)
public:
    // False by default, so a status that was never filled in does not ask for the first-run
    // set-up.
    bool needed = false;
    QStringList movieRoots;
    QStringList tvRoots;
    qint64 moviesFiles = 0;
    qint64 tvFiles = 0;

    static SetupStatus fromJson(const Json& object);
    bool operator==(const SetupStatus&) const = default;
};

} // namespace ombla::models
