#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace ombla {

// The server's answers about streaming, read tolerantly: a value of the
// wrong JSON type counts as absent and takes the stated default.

struct StreamGrant
{
    QString id;
    // The server sees this client on its home network.
    bool lan = false;
    static StreamGrant fromJson(const Json& j);
    bool operator==(const StreamGrant&) const = default;
};

struct CapacitySample
{
    QDateTime at;
    double bps = 0;
    QString source;
    bool operator==(const CapacitySample&) const = default;
};

// The server's upload capacity and where its figure comes from.
struct ServerCapacity
{
    std::optional<double> uploadBps;
    QString source = QStringLiteral("none");
    std::optional<QDateTime> measuredAt;
    std::optional<double> observedBps;
    std::optional<double> selftestBps;
    std::optional<double> manualBps;
    std::optional<double> capBps;
    QList<CapacitySample> history;
    static ServerCapacity fromJson(const Json& j);
    bool operator==(const ServerCapacity&) const = default;
};

struct StreamingStatus
{
    bool enabled = false;
    bool lan = false;
    QString clientAddr;
    ServerCapacity capacity;
    qint64 activeStreams = 0;
    qint64 maxStreams = 0;
    std::optional<double> budgetBps;
    std::optional<double> availableBps;
    std::optional<QString> serverTimezone;
    // The key under which verdicts about this network are kept: "lan", or
    // "wan:" and the address the server saw.
    QString network() const
    {
        return lan ? QStringLiteral("lan") : QStringLiteral("wan:") + clientAddr;
    }
    static StreamingStatus fromJson(const Json& j);
    bool operator==(const StreamingStatus&) const = default;
};

// One running stream in the administrator's list.
struct ActiveStream
{
    QString id;
    QString who;
    QString titleName;
    // "S01E02"; absent for a film.
    std::optional<QString> episodeCode;
    double needBps = 0;
    std::optional<double> leadS;
    std::optional<double> rateBps;
    bool lan = false;
    static ActiveStream fromJson(const Json& j);
    bool operator==(const ActiveStream&) const = default;
};

struct AdminStreaming
{
    bool enabled = true;
    qint64 maxStreams = 2;
    qint64 budgetPct = 70;
    qint64 bulkFloorPct = 25;
    QString bufferingDefault = QStringLiteral("wait20");
    bool selftestAllowed = false;
    double homeUploadMbps = 0;
    ServerCapacity capacity;
    QList<ActiveStream> streams;
    std::optional<QDateTime> selftestLastAt;
    std::optional<double> selftestLastBps;
    std::optional<QString> selftestError;
    static AdminStreaming fromJson(const Json& j);
    bool operator==(const AdminStreaming&) const = default;
};

} // namespace ombla
