#pragma once

#include "registry/registry.h"
#include "travel/mdns_querier.h"

#include <QList>
#include <QMap>
#include <QString>

#include <memory>

#include <qcoro/qcorotask.h>

namespace ombla {

// One server found on the local network.
struct DiscoveredServer
{
    // The TXT "name", else the first label of the instance name.
    QString name;
    // "https://<ipv4>:<srv port>" for a box (TXT role "satellite"), else http.
    QString url;
    QMap<QString, QString> txt;
    bool operator==(const DiscoveredServer&) const = default;
};

// The key=value strings of TXT records; a later key wins, strings without
// "=" past their first character are skipped.
QMap<QString, QString> parseTxt(const QList<QByteArray>& strings);

class ServerDiscovery
{
public:
    static constexpr qint64 kDefaultWindowMs = 3'000;
    virtual ~ServerDiscovery() = default;
    // Never fails: without multicast networking, or with malformed answers,
    // fewer servers or none.
    virtual QCoro::Task<QList<DiscoveredServer>> find(qint64 timeoutMs = kDefaultWindowMs) = 0;
};

// Finds "_ombla._tcp.local" services: PTR over the window, then per
// instance TXT, SRV and A lookups one after the other.
class MdnsDiscovery : public ServerDiscovery
{
public:
    struct Options
    {
        MdnsQuerier::Options querier;
        // The window of each TXT, SRV and A lookup.
        qint64 lookupMs = 1'000;
    };
    MdnsDiscovery() = default;
    explicit MdnsDiscovery(Options options) : m_options(std::move(options)) {}

    QCoro::Task<QList<DiscoveredServer>> find(qint64 timeoutMs = kDefaultWindowMs) override;

    // A PTR flood must not hold a find for minutes: each instance is looked
    // up once, at most this many per find, and at most kMaxTargets SRV
    // targets of each.
    static constexpr int kMaxInstances = 16;
    static constexpr int kMaxTargets = 4;

    QCoro::Task<QList<DiscoveredServer>> _find(qint64 timeoutMs);

private:
    Options m_options;
};

extern const reg::ValueProvider<std::shared_ptr<ServerDiscovery>> serverDiscoveryProvider;

} // namespace ombla
