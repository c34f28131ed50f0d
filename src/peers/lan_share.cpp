/*
 * Serves finished downloads over HTTP to devices on the local network and keeps the home server
 * told which files there are and where to reach them. startLanShare watches the sign-in and the
 * server's capabilities and calls start or stop; start opens the listener, then has the downloads
 * and a timer lead to registerShare. The answer to a registration brings the secret and the device
 * id, and _grant refuses every file until both are there. Callbacks hold the share weakly and test
 * m_gone, since it can be disposed of while work is still pending.
 */
#include "peers/lan_share.h"

#include "account/auth_controller.h"
#include "api/api_exception.h"
#include "core/app_log.h"
#include "core/async.h"
#include "core/json_file.h"
#include "core/local_http_server.h"
#include "downloads/downloads_state.h"
#include "peers/lan_share_start.h"
#include "peers/lan_ticket.h"
#include "services/server_caps.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"
#include "travel/trips_entries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ombla {

namespace {

const QString kPeersLog = QStringLiteral("peers");
const QString kPeersCapability = QStringLiteral("peers.v1");
const QString kRegistration = QStringLiteral("/api/peers/me");
constexpr qint64 kReadBytes = 256 * 1024;
// A file id always fits in 64 bits.
constexpr qsizetype kMaxIdDigits = 18;

void answerEmpty(HttpResponse& response, int status)
{
    response.writeHead(status, {{"Content-Length", "0"}});
}

// The path must be the prefix followed by digits and nothing else, so a sign, a space or a further
// slash gives no id.
std::optional<qint64> fileIdIn(const QByteArray& path)
{
    const QByteArrayView prefix(LanShare::kFilesPath);
    if (!path.startsWith(prefix))
        return std::nullopt;
    const QByteArray digits = path.mid(prefix.size());
    if (digits.isEmpty() || digits.size() > kMaxIdDigits ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Eighteen digits reach at most 999999999999999999, below the 64-bit limit of about 9.22e18,
    // so the conversion cannot overflow. Leading zeros are accepted: "007" gives 7.
    return digits.toLongLong();
}

// registerShare compares the dumped text of this list with the last one sent, so the order of the
// files counts as part of the content.
Json fileList(const std::vector<DownloadJob>& files)
{
    Json list = Json::array();
    for (const DownloadJob& job : files)
        list.push_back(Json{{"media_file_id", job.file.mediaFileId},
                            {"etag", job.file.etag.toStdString()},
                            {"size", job.file.size}});
    return list;
}

// What a share that is gone answers.
QCoro::Task<void> refuseAll(std::shared_ptr<HttpResponse> response)
{
    answerEmpty(*response, 404);
    response->end();
    co_return;
}

size_t completedCount(const DownloadsState& state)
{
    return state.completed().size();
}

} // namespace

// ---- settings ----------------------------------------------------------------

LanShareSettings LanShareSettings::fromJson(const std::optional<Json>& value)
{
    LanShareSettings s;
    if (!value || !value->is_object())
        return s;
    const auto enabled = value->find("enabled");
    // The two settings treat odd values differently: sharing is off only on an explicit false,
    // connections are on only on an explicit true. So {"enabled": "no"} gives enabled true and
    // connections false.
    s.enabled = !(enabled != value->end() && enabled->is_boolean() && !enabled->get<bool>());
    const auto connections = value->find("connections");
    s.connections =
        connections != value->end() && connections->is_boolean() && connections->get<bool>();
    return s;
}

Json LanShareSettings::toJson() const
{
    return Json{{"enabled", enabled}, {"connections", connections}};
}

// Keeps the addresses of the private IPv4 ranges, in their given order. An IPv6 address that
// merely wraps an IPv4 one converts too and is written in the plain dotted form.
QStringList privateAddrs(const QList<QHostAddress>& addresses)
{
    QStringList out;
    for (const QHostAddress& a : addresses) {
        bool ipv4 = false;
        const quint32 v = a.toIPv4Address(&ipv4);
        if (!ipv4)
            continue;
        // The top byte is the first octet and the next byte the second. With a first octet of 172,
        // a second of 16 or 31 passes, while 15 or 32 does not.
        const quint32 first = v >> 24;
        const quint32 second = (v >> 16) & 0xFF;
        if (first == 10 || (first == 192 && second == 168) ||
            (first == 172 && second >= 16 && second <= 31))
            out << QHostAddress(v).toString();
    }
    return out;
}

// ---- the share ---------------------------------------------------------------

LanShare::LanShare(reg::Registry& registry)
    : m_registry(&registry), m_localAddrs(&LanShare::localAddrs)
{}

LanShare::~LanShare() = default;

QString LanShare::settingsPath() const
{
    return QDir(m_registry->read(appPathsProvider).root()).filePath(QString::fromLatin1(kFileName));
}

// Read from disk on each call, with no copy kept, so start and the next registration see what
// setSettings last wrote.
LanShareSettings LanShare::settings() const
{
    return LanShareSettings::fromJson(JsonFile::readSync(settingsPath()));
}

bool LanShare::isServing() const
{
    return m_server && m_server->isListening();
}

quint16 LanShare::port() const
{
    return m_server ? m_server->port() : 0;
}

QStringList LanShare::localAddrs()
{
    QList<QHostAddress> found;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        if (iface.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() == QAbstractSocket::IPv4Protocol && !ip.isLinkLocal())
                found << ip;
        }
    }
    return privateAddrs(found);
}

// A download recorded as completed may have lost its file, so the disk is asked each time. Both
// the registered list and _grant go through here, which keeps a vanished file from being offered
// or served.
std::vector<DownloadJob> LanShare::_files() const
{
    std::vector<DownloadJob> out;
    for (DownloadJob& job : m_registry->read(downloadsProvider).completed())
        if (QFileInfo(job.destPath).isFile())
            out.push_back(std::move(job));
    return out;
}

void LanShare::_keep(reg::Subscription subscription)
{
    m_wiring.push_back(std::move(subscription));
}

// May be called again while the share is running: the listener, the subscription and the timer are
// each created only if missing, and every call that gets past the checks ends in a forced
// registration.
QCoro::Task<void> LanShare::start()
{
    if (m_gone || !settings().enabled)
        co_return;
    if (!m_registry->read(serverCapsProvider).contains(kPeersCapability))
        co_return;
    std::weak_ptr<LanShare> weak = weak_from_this();
    if (!m_server) {
        auto server = std::make_unique<LocalHttpServer>(
            [weak](HttpRequest request,
                   std::shared_ptr<HttpResponse> response) -> QCoro::Task<void> {
                // The strong pointer lasts only until this lambda returns the task, so _serve must
                // not touch members after it has waited.
                auto self = weak.lock();
                if (!self || self->m_gone)
                    return refuseAll(std::move(response));
                return self->_serve(std::move(request), std::move(response));
            });
        try {
            // Port 0 lets the system choose a free port, which port() then reports. The server
            // becomes m_server only after listening worked; on failure nothing is stored, so a
            // later start tries again.
            server->listen(QHostAddress(QHostAddress::AnyIPv4), 0);
        } catch (const std::exception& e) {
            appLog().warn(kPeersLog, QStringLiteral("listen failed"),
                          Json{{"error", std::string(e.what())}});
            co_return;
        }
        m_server = std::move(server);
        const PeerAnnouncer announcer = m_registry->read(peerAnnouncerProvider);
        if (announcer.announce) {
            QMap<QString, QString> txt{
                {QStringLiteral("v"), QStringLiteral("1")},
                {QStringLiteral("server"), m_registry->read(prefsProvider).serverUrl}};
            detach(announcer.announce(port(), std::move(txt)), kPeersLog);
        }
    }
    if (!m_completed.active()) {
        m_completed = m_registry->listen(
            downloadsProvider,
            [weak](const std::optional<DownloadsState>& before, const DownloadsState& after) {
                auto self = weak.lock();
                if (!self || self->m_gone)
                    return;
                // Only a change in the number of finished downloads counts, so the progress of a
                // running one causes no registration. This call is unforced and still skips a list
                // that was already sent.
                if (!before || completedCount(*before) != completedCount(after))
                    detach(self->registerShare(false), kPeersLog);
            });
    }
    if (!m_timer.isActive()) {
        m_timer = Timer::periodic(kRegisterEveryMs, [weak]() {
            if (auto self = weak.lock(); self && !self->m_gone)
                detach(self->registerShare(true), kPeersLog);
        });
    }
    auto registering = registerShare(true);
    co_await std::move(registering);
}

Json LanShare::registrationBody(Json files) const
{
    Json addrs = Json::array();
    for (const QString& a : m_localAddrs())
        addrs.push_back(a.toStdString());
    return Json{{"port", port()},
                {"addrs", std::move(addrs)},
                {"files", std::move(files)},
                {"share_connections", settings().connections}};
}

// Takes over what the home server assigned. An answer without a secret string leaves the earlier
// secret in place, while a null device id clears the stored one, after which _grant refuses every
// file.
void LanShare::takeAnswer(const Json& answer)
{
    if (!answer.is_object())
        return;
    const Json& secret = json::member(answer, "secret");
    if (secret.is_string()) {
        const auto bytes = LanTicket::_unb64(json::qstr(secret.get<std::string>()));
        if (!bytes)
            throw std::runtime_error("the registration's secret is not base64url");
        m_secret = *bytes;
    }
    const Json& device = json::member(answer, "device_id");
    if (device.is_null()) {
        m_deviceId.reset();
        return;
    }
    const std::optional<qint64> id = json::toInt(device);
    if (!id)
        throw std::runtime_error("the registration's device id is not a number");
    m_deviceId = id;
}

QCoro::Task<void> LanShare::registerShare(bool force)
{
    // A call that comes while another registration is under way is dropped, not queued; the
    // timer's next forced call makes up for it.
    if (m_gone || !m_server || m_registering)
        co_return;
    Json files = fileList(_files());
    const QByteArray text = json::dump(files);
    // Unforced calls stop here when the list is the one last accepted. Forced calls go on, since
    // the home server forgets a share that stops registering.
    if (!force && m_lastFiles == text)
        co_return;
    if (m_localAddrs().isEmpty())
        co_return;
    // Set before the first wait, so that no second call can slip in while the request is out.
    m_registering = true;
    const Json body = registrationBody(std::move(files));
    auto client = m_registry->read(homeClientProvider);
    std::weak_ptr<LanShare> weak = weak_from_this();
    std::optional<Json> answer;
    try {
        auto sending = client->send(http::Request::withJson("PUT", kRegistration, body));
        const http::Response response = co_await std::move(sending);
        answer = response.data;
    } catch (...) {
        // A failed request is only logged. The answer stays empty and control goes on below, where
        // the flag is cleared so later registrations can run.
        const ApiException e = ApiException::from(std::current_exception());
        appLog().warn(kPeersLog, QStringLiteral("register failed"),
                      Json{{"status", e.status() ? Json(*e.status()) : Json()}});
    }
    // The share may be gone after the wait, so the pointer is tested before a member is read, and
    // holding it keeps the share alive to the end.
    auto self = weak.lock();
    if (!self || m_gone)
        co_return;
    // Cleared before takeAnswer, which can throw; otherwise a bad answer would block every later
    // registration. m_lastFiles is set last, so a list whose answer failed is not taken for sent.
    m_registering = false;
    if (answer) {
        takeAnswer(*answer);
        m_lastFiles = text;
    }
}

QCoro::Task<void> LanShare::setSettings(LanShareSettings settings)
{
    std::weak_ptr<LanShare> weak = weak_from_this();
    // The file must be written before start runs, because start reads the settings from disk and
    // would otherwise still see the old ones.
    auto writing = JsonFile::write(settingsPath(), settings.toJson());
    co_await std::move(writing);
    auto self = weak.lock();
    if (!self || m_gone)
        co_return;
    if (settings.enabled) {
        m_lastFiles.reset();
        auto starting = start();
        co_await std::move(starting);
    } else {
        auto stopping = stop(true);
        co_await std::move(stopping);
    }
}

void LanShare::_dispose()
{
    // Set first, so that callbacks and coroutines still pending find it and leave. Unlike stop
    // this is final: start returns at once from now on, and the subscriptions in m_wiring go too.
    m_gone = true;
    m_timer.cancel();
    m_completed.reset();
    m_wiring.clear();
    if (m_server)
        m_server->closeAll();
    m_server.reset();
    m_secret.reset();
}

// Ends serving but leaves m_wiring in place, so a later sign-in can start the share again. The
// listener and the secret are gone before the first wait, however long the withdrawal takes. With
// unregister false the home server is not contacted.
QCoro::Task<void> LanShare::stop(bool unregister)
{
    if (m_gone)
        co_return;
    m_timer.cancel();
    m_completed.reset();
    if (m_server)
        m_server->closeAll();
    m_server.reset();
    m_secret.reset();
    const PeerAnnouncer announcer = m_registry->read(peerAnnouncerProvider);
    if (announcer.stop)
        detach(announcer.stop(), kPeersLog);
    if (!unregister)
        co_return;
    auto client = m_registry->read(homeClientProvider);
    http::Request withdraw;
    withdraw.method = "DELETE";
    withdraw.path = kRegistration;
    try {
        auto sending = client->send(std::move(withdraw));
        co_await std::move(sending);
    } catch (...) {
        // Withdrawing is a courtesy: the home server forgets a share that
        // stops registering.
    }
}

std::optional<DownloadJob> LanShare::_grant(const HttpRequest& request, int& refusal) const
{
    if (request.method != "GET" && request.method != "HEAD") {
        refusal = 405;
        return std::nullopt;
    }
    // From here every failure gives the same 404, be it a malformed path, a missing or wrong
    // ticket, or an unknown file, so the answer does not tell which it was. The value has no
    // meaning when a job is returned.
    refusal = 404;
    const std::optional<qint64> fileId = fileIdIn(request.path);
    const QUrlQuery query(QString::fromLatin1(request.query));
    if (!fileId || !m_secret || !m_deviceId || !query.hasQueryItem(QStringLiteral("t")))
        return std::nullopt;
    const QString ticket = query.queryItemValue(QStringLiteral("t"), QUrl::FullyDecoded);
    // The ticket is checked with the id from the path, not one the client names elsewhere, so the
    // file looked up below is the one the ticket was checked for.
    if (!LanTicket::verify(*m_secret, ticket, *m_deviceId, *fileId, Scheduler::instance().wallMs()))
        return std::nullopt;
    for (DownloadJob& job : _files())
        if (job.file.mediaFileId == *fileId)
            return std::move(job);
    return std::nullopt;
}

QCoro::Task<void> LanShare::_serve(HttpRequest request, std::shared_ptr<HttpResponse> response)
{
    try {
        int refusal = 0;
        const std::optional<DownloadJob> job = _grant(request, refusal);
        if (job) {
            // The job is a local copy, so the path and the tag stay valid during the transfer even
            // if the downloads change.
            auto serving = serveFile(std::move(request), response, job->destPath, job->file.etag);
            co_await std::move(serving);
        } else {
            answerEmpty(*response, refusal);
        }
    } catch (const std::exception& e) {
        appLog().warn(kPeersLog, QStringLiteral("serve failed"),
                      Json{{"error", std::string(e.what())}});
        // Once the head is out the status can no longer change, so a later failure is only logged
        // and the response ended. A file that cannot be opened fails before that and gives 500.
        if (!response->headWritten()) {
            try {
                answerEmpty(*response, 500);
            } catch (const std::exception&) {
            }
        }
    }
    response->end();
}

QCoro::Task<void> serveFile(HttpRequest request, std::shared_ptr<HttpResponse> response,
                            QString file, QString etag)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("the file cannot be read");
    const qint64 length = f.size();
    const QByteArray tag = etag.toUtf8();
    HttpHeaders headers{{"accept-ranges", "bytes"}, {"content-type", "application/octet-stream"}};
    if (!tag.isEmpty())
        headers.emplace_back("ETag", tag);
    std::optional<LanRange> range = parseRange(request.header("range"), length);
    if (range) {
        // With If-Range the client wants a part only if its copy is of the same version. On
        // another tag the range is dropped and the whole file goes out with 200, so parts of two
        // versions are not joined.
        const auto ifRange = request.header("if-range");
        if (ifRange && *ifRange != tag)
            range.reset();
    }
    if (range && range->unsatisfiable()) {
        headers.emplace_back("content-range", "bytes */" + QByteArray::number(length));
        headers.emplace_back("content-length", "0");
        response->writeHead(416, headers);
        co_return;
    }
    // Both ends are inclusive. For start 200 and end 499 of a 1000-byte file the length is 499 -
    // 200 + 1 = 300 and the range header reads "bytes 200-499/1000". Without a range, end is 999
    // and the length 1000.
    const qint64 start = range ? range->start : 0;
    const qint64 end = range ? range->end : length - 1;
    headers.emplace_back("content-length", QByteArray::number(length == 0 ? 0 : end - start + 1));
    if (range)
        headers.emplace_back("content-range", "bytes " + QByteArray::number(start) + '-' +
                                                  QByteArray::number(end) + '/' +
                                                  QByteArray::number(length));
    response->writeHead(range ? 206 : 200, headers);
    // A HEAD request gets the same headers as a GET, but no body.
    if (request.method == "HEAD" || length == 0 || !f.seek(start))
        co_return;
    qint64 at = start;
    QByteArray bytes;
    while (at <= end && !response->clientGone()) {
        // The last piece is cut to what remains: 600000 bytes go out as 262144, 262144 and 75712.
        // Each write is awaited before the next read, so one buffer is enough for a file of any
        // size.
        bytes.resize(std::min(kReadBytes, end - at + 1));
        const qint64 got = f.read(bytes.data(), bytes.size());
        // The length was already promised in the head, so a file that shrank meanwhile is an error
        // and not a normal end.
        if (got <= 0)
            throw std::runtime_error("the file ended early");
        bytes.resize(got);
        co_await response->write(bytes);
        at += got;
    }
}

std::shared_ptr<LanShare> buildLanShare(reg::Ref& ref)
{
    auto share = std::make_shared<LanShare>(ref.registry());
    // The callback holds a strong pointer, so the share still exists when the registry disposes of
    // it.
    ref.onDispose([share]() { share->_dispose(); });
    return share;
}

// ---- start-up ------------------------------------------------------------------

void startLanShare(reg::Registry& registry)
{
    reg::Registry* r = &registry;
    // Reads the present state instead of what a listener was handed, so both listeners and the
    // first call below can use it. Without a token or the capability it stops the share without
    // contacting the home server.
    auto kick = [r]() {
        auto share = r->read(lanShareProvider);
        const bool go = r->read(authProvider).token.has_value() &&
                        r->read(serverCapsProvider).contains(kPeersCapability);
        detach(go ? share->start() : share->stop(false), kPeersLog);
    };
    auto share = registry.read(lanShareProvider);
    // The share keeps both subscriptions, so they last until _dispose clears them.
    share->_keep(registry.listen(serverCapsProvider, [kick](const auto&, const auto&) { kick(); }));
    share->_keep(registry.listen(
        authProvider, [kick](const std::optional<AuthState>& before, const AuthState& after) {
            // Other changes to the sign-in state are passed over; only a new, changed or lost
            // token matters here.
            if (!before || before->token != after.token)
                kick();
        }));
    // Covers a sign-in and a capability that were already there before the listeners were added.
    kick();
}

} // namespace ombla

namespace ombla {

// A default-built announcer may hold no functions, which is why start and stop test each one
// before calling it.
const reg::ValueProvider<PeerAnnouncer>
    peerAnnouncerProvider("peerAnnouncerProvider", [](reg::Ref&) { return PeerAnnouncer{}; });

const reg::ValueProvider<std::shared_ptr<LanShare>> lanShareProvider("lanShareProvider",
                                                                     buildLanShare);

} // namespace ombla
