/*
 * Keeps a badge's view of a box up to date by asking its hello endpoint at once and then at a
 * fixed interval. refresh asks through fetchLocalBox, which reads the reply with fromHello, then
 * stores the status and this machine's addresses and emits changed; message, pinText and
 * addressLine are computed from that stored state. Without a URL the model does not ask. A failed
 * ask clears the status, so old pairing text does not linger.
 */
#include "travel/local_box.h"

#include "core/async.h"
#include "travel/box_address.h"
#include "travel/box_client.h"
#include "travel/box_pairing.h"

#include <QNetworkInterface>
#include <QPointer>
#include <QUrl>

namespace ombla {

namespace {

// A JSON value written as text: a text as it is, a number or a flag as
// written; none for null, objects and lists.
std::optional<QString> textForm(const Json& v)
{
    if (v.is_string())
        return json::qstr(v.get<std::string>());
    if (v.is_number() || v.is_boolean())
        return json::qstr(v.dump());
    return std::nullopt;
}

QCoro::Task<std::optional<LocalBoxStatus>> askLocalBox(QString address)
{
    const QString base = normalizeBoxAddress(address);
    if (base.isEmpty())
        co_return std::nullopt;
    // Shared with the callback, so the string stays valid for as long as the client may call it.
    auto seen = std::make_shared<QString>();
    BoxClientOptions options;
    options.connectTimeoutMs = 3'000;
    options.onSeen = [seen](const QString& pin) { *seen = pin; };
    auto client = boxClient(base, std::move(options));
    Json answer;
    try {
        http::Request r;
        r.method = "POST";
        r.path = QStringLiteral("/api/box/pair/hello");
        auto sending = client->send(std::move(r));
        answer = (co_await std::move(sending)).data;
    } catch (...) {
        co_return std::nullopt;
    }
    if (!answer.is_object())
        co_return std::nullopt;
    LocalBoxStatus status = LocalBoxStatus::fromHello(answer);
    // The pin is the one reported for the connection, not one the reply names.
    status.pin = *seen;
    co_return status;
}

} // namespace

LocalBoxStatus LocalBoxStatus::fromHello(const Json& map)
{
    LocalBoxStatus s;
    s.name = textForm(json::member(map, "name")).value_or(QStringLiteral("Ombla Box"));
    // Matches the exact JSON value, so "Paired" is not paired; likewise the text "true" or the
    // number 1 does not open pairing below.
    s.paired = json::member(map, "state") == Json("paired");
    const Json& home = json::member(map, "home");
    if (home.is_object())
        s.homeName = textForm(json::member(home, "name"));
    const Json& fp = json::member(map, "fingerprint");
    if (fp.is_object()) {
        s.emoji = textForm(json::member(fp, "emoji")).value_or(QString());
        s.code = textForm(json::member(fp, "code")).value_or(QString());
    }
    s.pairingOpen = json::member(map, "pairing_open") == Json(true);
    return s;
}

QCoro::Task<std::optional<LocalBoxStatus>> fetchLocalBox(QString address)
{
    return askLocalBox(std::move(address));
}

// Keeps IPv4 addresses that another device could reach: a LAN address stays, while loopback,
// link-local, IPv6 and docker interface addresses are dropped.
QStringList pairingAddresses(const QList<LocalInterface>& interfaces)
{
    QStringList out;
    for (const LocalInterface& i : interfaces) {
        if (i.loopback || i.name.startsWith(QLatin1String("docker")))
            continue;
        for (const QHostAddress& a : i.addresses) {
            if (a.protocol() != QAbstractSocket::IPv4Protocol || a.isLoopback() || a.isLinkLocal())
                continue;
            out << a.toString();
        }
    }
    return out;
}

QStringList localAddresses()
{
    QList<LocalInterface> found;
    for (const QNetworkInterface& n : QNetworkInterface::allInterfaces()) {
        LocalInterface i;
        i.name = n.name();
        i.loopback = n.flags().testFlag(QNetworkInterface::IsLoopBack);
        for (const QNetworkAddressEntry& e : n.addressEntries())
            i.addresses << e.ip();
        found << i;
    }
    return pairingAddresses(found);
}

int localBoxPort(const QString& url)
{
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    if (!u.isValid() || u.host().isEmpty())
        return 8443;
    // An explicit port wins; without one http gives 80, https 443 and another scheme 8443. A bare
    // "box" parses as a path without a host and has already returned 8443.
    return u.port(u.scheme() == u"http" ? 80 : u.scheme() == u"https" ? 443 : 8443);
}

LocalBoxBadgeModel::LocalBoxBadgeModel(QObject* parent)
    : LocalBoxBadgeModel(qEnvironmentVariableIsEmpty("OMBLA_LOCAL_BOX")
                             ? std::nullopt
                             : std::optional<QString>(qEnvironmentVariable("OMBLA_LOCAL_BOX")),
                         parent)
{}

LocalBoxBadgeModel::LocalBoxBadgeModel(std::optional<QString> url, QObject* parent)
    : QObject(parent), m_url(std::move(url))
{
    // Blank text counts as no URL, so start below sets no timer.
    if (m_url && m_url->trimmed().isEmpty())
        m_url.reset();
    start();
}

void LocalBoxBadgeModel::start()
{
    if (!m_url)
        return;
    QPointer<LocalBoxBadgeModel> self(this);
    const auto tick = [self]() {
        if (self)
            detach(self->refresh(), QStringLiteral("travel"));
    };
    // The first ask runs now, or the badge would stay empty for a whole interval.
    tick();
    m_timer = Timer::periodic(kRefreshMs, tick);
}

QCoro::Task<void> LocalBoxBadgeModel::refresh()
{
    if (!m_url)
        co_return;
    QPointer<LocalBoxBadgeModel> self(this);
    const quint64 generation = ++m_generation;
    auto asking = fetchLocalBox(*m_url);
    std::optional<LocalBoxStatus> status = co_await std::move(asking);
    // The newest call wins: if call 3 starts while call 2 waits, call 2 finds 2 != 3 and drops its
    // answer, so a slow reply cannot overwrite a newer one. self is tested first because the
    // model, and m_generation with it, may be destroyed during the wait.
    if (!self || generation != m_generation)
        co_return;
    m_status = std::move(status);
    m_addresses = localAddresses();
    Q_EMIT changed();
}

QString LocalBoxBadgeModel::message() const
{
    if (!m_status)
        return {};
    if (m_status->paired)
        return m_status->homeName
                   ? QStringLiteral("This box is paired with ") + *m_status->homeName + u'.'
                   : QStringLiteral("This box is paired.");
    if (m_status->pairingOpen)
        return QStringLiteral(
            "Waiting to be paired. On a computer: Ombla, Admin, Travel Box, Pair a "
            "box. Check it shows this key:");
    return QStringLiteral("Pairing is closed. Restart this box to pair it within 30 minutes.");
}

QString LocalBoxBadgeModel::pinText() const
{
    // Shows the key in just the state whose message ends by announcing it, so this condition and
    // the order of cases in message() must change together.
    if (!m_status || m_status->paired || !m_status->pairingOpen)
        return {};
    return pinGroups(m_status->pin);
}

QString LocalBoxBadgeModel::addressLine() const
{
    if (m_addresses.isEmpty() || !m_url)
        return {};
    // The hosts come from the interfaces and just the port from the URL, since the URL may name
    // loopback, which another device cannot use.
    const int port = localBoxPort(*m_url);
    QStringList parts;
    for (const QString& a : m_addresses)
        parts << a + u':' + QString::number(port);
    return QStringLiteral("Address: ") + parts.join(QStringLiteral(", "));
}

} // namespace ombla

#include "moc_local_box.cpp"
