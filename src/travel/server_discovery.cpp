/*
 * Finds servers on the local network by multicast DNS and turns each address it learns into a url.
 * One querier serves a whole find: the PTR window gathers instance names, then TXT, SRV and A
 * questions follow for each instance. They run one after the other because the querier fills only
 * its newest inbox, so overlapping questions would cut off the earlier one. A failure midway ends
 * the search but keeps the servers found so far.
 */
#include "travel/server_discovery.h"

#include "core/app_log.h"

#include <QUrl>

#include <exception>
#include <vector>

namespace ombla {

namespace {

const QString kTravel = QStringLiteral("travel");
const QString kService = QStringLiteral("_ombla._tcp.local");

QString errorText(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

// The found servers by url, in the order their urls first came up.
struct Found
{
    std::vector<DiscoveredServer> list;
    // A repeated url keeps its place in the list but takes the newer name and txt, so answers from
    // two instances at one address give one server.
    void put(DiscoveredServer s)
    {
        for (auto& k : list) {
            if (k.url == s.url) {
                k = std::move(s);
                return;
            }
        }
        list.push_back(std::move(s));
    }
};

} // namespace

QMap<QString, QString> parseTxt(const QList<QByteArray>& strings)
{
    QMap<QString, QString> out;
    for (const QByteArray& record : strings) {
        // One string may hold several lines: "a=1\nb=2" gives two entries. Only the first "="
        // splits, so "k=x=y" gives k the value "x=y".
        for (const QByteArray& part : record.split('\n')) {
            const qsizetype eq = part.indexOf('=');
            // Covers both a missing "=" (-1) and an empty key (0).
            if (eq < 1)
                continue;
            out.insert(QString::fromUtf8(part.first(eq)), QString::fromUtf8(part.sliced(eq + 1)));
        }
    }
    return out;
}

QCoro::Task<QList<DiscoveredServer>> MdnsDiscovery::find(qint64 timeoutMs)
{
    // A second net behind the catch in _find, for what is thrown outside its try block, such as
    // while the querier is built.
    try {
        auto finding = _find(timeoutMs);
        co_return co_await std::move(finding);
    } catch (...) {
        appLog().debug(kTravel, QStringLiteral("mDNS socket error"),
                       Json{{"error", json::str(errorText(std::current_exception()))}});
    }
    co_return {};
}

QCoro::Task<QList<DiscoveredServer>> MdnsDiscovery::_find(qint64 timeoutMs)
{
    // Copies: a finder may be dropped while its find runs on.
    const Options options = m_options;
    Found found;
    MdnsQuerier querier(options.querier);
    try {
        querier.start();
        auto asking = querier.ask(kService, dns::PTR, timeoutMs);
        const QList<dns::Record> pointers = co_await std::move(asking);
        QStringList instances;
        for (const dns::Record& p : pointers) {
            // Each lookup waits out its full window even when answered at once, so the caps bound
            // the time. With the defaults: 3 s for PTR, then 16 instances of 1 TXT, 1 SRV and 4 A
            // lookups at 1 s each, 99 s at worst.
            if (instances.size() >= kMaxInstances)
                break;
            if (!instances.contains(p.target, Qt::CaseInsensitive))
                instances.push_back(p.target);
        }
        for (const QString& instance : instances) {
            auto askingTxt = querier.ask(instance, dns::TXT, options.lookupMs);
            QList<QByteArray> strings;
            const QList<dns::Record> texts = co_await std::move(askingTxt);
            for (const dns::Record& t : texts)
                strings += t.texts;
            const QMap<QString, QString> txt = parseTxt(strings);
            const QString scheme = txt.value(QStringLiteral("role")) == u"satellite"
                                       ? QStringLiteral("https")
                                       : QStringLiteral("http");
            // Tests for the key, not for text, so an empty "name" stays empty. Without the key,
            // "Attic._ombla._tcp.local" gives "Attic".
            const QString name = txt.contains(QStringLiteral("name"))
                                     ? txt.value(QStringLiteral("name"))
                                     : instance.section(u'.', 0, 0);

            auto askingSrv = querier.ask(instance, dns::SRV, options.lookupMs);
            const QList<dns::Record> services = co_await std::move(askingSrv);
            QList<std::pair<QString, quint16>> targets;
            for (const dns::Record& s : services) {
                if (targets.size() >= kMaxTargets)
                    break;
                // Lower case makes one host spelled two ways a single target; the same host on two
                // ports stays two.
                const std::pair<QString, quint16> t{s.target.toLower(), s.port};
                if (!targets.contains(t))
                    targets.push_back(t);
            }
            for (const auto& [target, port] : targets) {
                auto askingA = querier.ask(target, dns::A, options.lookupMs);
                const QList<dns::Record> addresses = co_await std::move(askingA);
                // A host with several addresses gives one entry for each, all with the same name
                // and txt.
                for (const dns::Record& a : addresses) {
                    QUrl url;
                    url.setScheme(scheme);
                    url.setHost(a.address);
                    url.setPort(port);
                    found.put(DiscoveredServer{name, url.toString(), txt});
                }
            }
        }
    } catch (...) {
        appLog().debug(kTravel, QStringLiteral("mDNS lookup failed"),
                       Json{{"error", json::str(errorText(std::current_exception()))}});
    }
    querier.stop();
    co_return QList<DiscoveredServer>(found.list.begin(), found.list.end());
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<std::shared_ptr<ServerDiscovery>>
    serverDiscoveryProvider("serverDiscoveryProvider",
                            [](reg::Ref&) -> std::shared_ptr<ServerDiscovery> {
                                return std::make_shared<MdnsDiscovery>();
                            });

} // namespace ombla
