/*
 * Serves the travel box's files to a player on loopback and decides when playback and downloads
 * use the box. prepareBoxPlayback has the proxy make an address and stores it as the path of a
 * finished job in BoxStreams; requests for that address reach _handle, which reads the current
 * link, opens a BoxFileFetch and passes on head and body. Closing the proxy is final: urlFor then
 * throws and new requests get 404. The availability check and the download choice instead send a
 * HEAD through the link's own client and count just a 200 as having the file.
 */
#include "travel/box_playback.h"

#include "api/connection_policy.h"
#include "core/app_log.h"
#include "core/local_http_server.h"
#include "downloads/download_actions.h"
#include "travel/box_file_fetch.h"
#include "travel/box_streams.h"
#include "travel/trips_entries.h"

#include <QUrl>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <tuple>

namespace ombla {

namespace {

const QString kBoxLog = QStringLiteral("travel");

// What the proxy passes on of the box's answer head.
constexpr std::array<QByteArrayView, 6> kCopiedHeaders = {
    "content-type", "content-length", "content-range", "accept-ranges", "etag", "last-modified"};

void answerNothing(HttpResponse& response, int status)
{
    response.writeHead(status, {{"Content-Length", "0"}});
    response.end();
}

QString streamPinOf(const BoxLink& link)
{
    return link.pass ? link.pass->box.tlsSpki : QString();
}

http::Request fileHead(qint64 mediaFileId)
{
    http::Request r;
    r.method = "HEAD";
    r.path = QStringLiteral("/files/") + QString::number(mediaFileId);
    r.responseType = http::ResponseType::Bytes;
    r.acceptAnyStatus = true;
    return r;
}

} // namespace

// ---- the proxy ---------------------------------------------------------------

BoxPlaybackProxy::BoxPlaybackProxy(LinkFn link) : m_link(std::move(link)), m_token(randomUuidHex())
{}

BoxPlaybackProxy::~BoxPlaybackProxy() = default;

quint16 BoxPlaybackProxy::port() const
{
    return m_server.port();
}

QString BoxPlaybackProxy::urlFor(qint64 mediaFileId)
{
    if (m_closed)
        throw std::logic_error("box playback proxy closed");
    // Comes before port() is read, which is 0 until the server has started. The handler gets a
    // weak pointer, so the server does not keep the proxy alive; the proxy must be owned by a
    // shared_ptr, or that pointer is empty and requests end in 404.
    m_server.start(weak_from_this(), &BoxPlaybackProxy::_handle);
    return QStringLiteral("http://127.0.0.1:%1/%2/files/%3")
        .arg(port())
        .arg(m_token)
        .arg(mediaFileId);
}

void BoxPlaybackProxy::close()
{
    // Set before the answers are cut, so a request that still gets to _handle meets the flag and
    // is answered 404.
    m_closed = true;
    m_server.closeAll();
}

std::optional<qint64> BoxPlaybackProxy::fileIdOf(const QByteArray& path, const QString& token)
{
    if (!path.startsWith('/'))
        return std::nullopt;
    // Splitting comes before percent-decoding, so an encoded slash stays inside its segment and
    // cannot shift the others. With token T, "/T/files/42" gives 42, while "/T/files/42/" has four
    // segments and "/T/files/4x" a non-digit, and both give none.
    const QList<QByteArray> raw = path.mid(1).split('/');
    if (raw.size() != 3)
        return std::nullopt;
    QList<QByteArray> segments;
    for (const QByteArray& s : raw)
        segments << QByteArray::fromPercentEncoding(s);
    if (QString::fromLatin1(segments[0]) != token || segments[1] != "files")
        return std::nullopt;
    // Digits only, so the box address is built from a number and no
    // segment can name another endpoint of the box.
    const QByteArray& id = segments[2];
    // Eighteen nines stay below the 64-bit maximum of about 9.2e18, so the conversion below cannot
    // overflow.
    if (id.isEmpty() || id.size() > kMaxIdDigits ||
        !std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return id.toLongLong();
}

QCoro::Task<void> BoxPlaybackProxy::_handle(std::weak_ptr<BoxPlaybackProxy> proxy,
                                            HttpRequest request,
                                            std::shared_ptr<HttpResponse> response)
{
    // The strong pointer holds the proxy through the waits below, which keeps m_answers valid for
    // counted; counted is declared later and so is destroyed first.
    auto self = proxy.lock();
    if (!self || self->m_closed) {
        answerNothing(*response, 404);
        co_return;
    }
    // Tied to the coroutine's scope, so early returns and exceptions lower the count too; a copy
    // would lower it twice.
    struct Counted
    {
        int& answers;
        explicit Counted(int& n) : answers(++n) {}
        ~Counted() { --answers; }
        Counted(const Counted&) = delete;
        Counted& operator=(const Counted&) = delete;
    } counted(self->m_answers);

    const std::optional<qint64> fileId = fileIdOf(request.path, self->m_token);
    if (!fileId) {
        answerNothing(*response, 404);
        co_return;
    }
    // Only reads reach the box: nothing the player does writes there.
    if (request.method != "GET" && request.method != "HEAD") {
        answerNothing(*response, 405);
        co_return;
    }
    // Read anew for each request: a changed address or token applies from the player's next
    // request, while an answer under way keeps what it started with.
    const BoxLink link = self->m_link ? self->m_link() : BoxLink{};
    if (!link.usable()) {
        answerNothing(*response, 404);
        co_return;
    }

    BoxFileFetch::Request upstream;
    upstream.baseUrl = *link.url;
    upstream.pin = streamPinOf(link);
    upstream.method = request.method;
    upstream.path = QStringLiteral("/files/") + QString::number(*fileId);
    upstream.receiveMs = kReceiveMs;
    upstream.bufferBytes = kUpstreamBufferBytes;
    upstream.headers = {{"authorization", "Bearer " + link.token->toUtf8()},
                        // Ranges count bytes of the file, never of a compressed body.
                        {"accept-encoding", "identity"}};
    // if-range goes along with range so the box can send the whole file when the version the
    // player began with no longer matches.
    for (const QByteArray& name : {QByteArray("range"), QByteArray("if-range")})
        if (const auto value = request.header(name))
            upstream.headers.emplace_back(name, *value);

    try {
        const auto fetch = BoxFileFetch::start(std::move(upstream));
        auto heading = fetch->head();
        // Nothing is written to the player before the box's head is in, so a failure up to here
        // can still become a 502.
        const BoxFileFetch::Head answer = co_await std::move(heading);
        HttpHeaders headers;
        // Takes the first match of each listed name and drops other headers. The status goes
        // through unchanged, such as 206 with its content-range.
        for (const QByteArrayView name : kCopiedHeaders) {
            for (const auto& [key, value] : answer.headers) {
                if (key.compare(name, Qt::CaseInsensitive) == 0) {
                    headers.emplace_back(name.toByteArray(), value);
                    break;
                }
            }
        }
        response->writeHead(answer.status, headers);
        // The next piece is asked for once this one is handed on; the fetch
        // reads ahead of the player by its bounded buffers only, so a
        // player that stops makes the box wait.
        while (!response->clientGone()) {
            auto reading = fetch->next();
            const std::optional<QByteArray> piece = co_await std::move(reading);
            if (!piece)
                break;
            co_await response->write(*piece);
        }
        // The loop also ends when the player leaves mid-file; cancelling then stops a transfer
        // nobody reads.
        fetch->cancel();
    } catch (const std::exception& e) {
        appLog().debug(kBoxLog, QStringLiteral("box playback proxy"),
                       Json{{"error", std::string(e.what())}});
        // Once the head is out its status cannot be changed, so a later failure just ends the body
        // where it stopped.
        if (!response->headWritten()) {
            answerNothing(*response, 502);
            co_return;
        }
    }
    response->end();
}

std::shared_ptr<BoxPlaybackProxy> buildBoxPlaybackProxy(reg::Ref& ref)
{
    reg::Registry* registry = &ref.registry();
    // The link is read inside the callback and not watched, so a link change does not rebuild the
    // proxy and addresses already given out keep their port and token.
    auto proxy = std::make_shared<BoxPlaybackProxy>(
        [registry]() { return registry->read(boxLinkProvider); });
    ref.onDispose([proxy]() { proxy->close(); });
    return proxy;
}

// ---- playing and downloading from the box ------------------------------------

bool prepareBoxPlayback(reg::Registry& registry, const models::TitleDetail& title,
                        const models::MediaFile& file,
                        const std::optional<models::Episode>& episode)
{
    if (!registry.read(boxLinkProvider).usable())
        return false;
    QString address;
    // The address comes first, so a proxy that is closed or cannot bind leaves no job behind.
    try {
        address = registry.read(boxPlaybackProxyProvider)->urlFor(file.id);
    } catch (const std::exception& e) {
        appLog().warn(kBoxLog, QStringLiteral("box playback proxy"),
                      Json{{"error", std::string(e.what())}});
        return false;
    }
    // Made to look like a finished download: the path is the loopback address and bytesDone equals
    // the size. For file 42 the id is "box-42".
    DownloadJob job;
    job.id = QStringLiteral("box-") + QString::number(file.id);
    job.file = snapshotFor(title, file, episode);
    job.destPath = address;
    job.createdAt = utcNow();
    job.status = DownloadStatus::completed;
    job.queuePos = 0;
    job.retries = 0;
    job.bytesDone = job.file.size;
    job.speed = 0;
    job.progressive = false;
    registry.read(boxStreamsProvider)->add(std::move(job));
    return true;
}

QCoro::Task<bool> loadBoxHasFile(reg::Ref ref, qint64 mediaFileId)
{
    const auto usable = ref.watch(boxLinkProvider, [](const BoxLink& link) {
        return std::tuple(link.usable(), link.url, link.token);
    });
    if (!std::get<0>(usable))
        co_return false;
    auto client = ref.holder(boxLinkProvider).boxApi();
    if (!client)
        co_return false;
    try {
        auto asking = client->send(fileHead(mediaFileId));
        const http::Response answer = co_await std::move(asking);
        co_return answer.status == 200;
    } catch (...) {
        co_return false;
    }
}

// The registry is a raw pointer that must not be used once alive is false, so alive is tested on
// entry and again after the wait, both on the normal path and in the catch.
QCoro::Task<std::shared_ptr<http::HttpClient>>
chooseDownloadClient(reg::Registry* registry, AliveToken::Watch alive, DownloadJob job)
{
    if (!alive)
        co_return std::shared_ptr<http::HttpClient>();
    auto box = registry->holder(boxLinkProvider).boxApi();
    if (box) {
        try {
            auto asking = box->send(fileHead(job.file.mediaFileId));
            const http::Response answer = co_await std::move(asking);
            if (!alive)
                co_return std::shared_ptr<http::HttpClient>();
            if (answer.status == 200) {
                appLog().info(kBoxLog, QStringLiteral("downloading from the box"),
                              Json{{"media_file_id", job.file.mediaFileId}});
                co_return box;
            }
        } catch (...) {
            if (!alive)
                co_return std::shared_ptr<http::HttpClient>();
        }
    }
    // The box lacks the file or can't be asked: while the app talks to the
    // box the engine's own client would ask the box again, so the file
    // comes from the home server.
    if (registry->read(onTripProvider))
        co_return registry->read(homeClientProvider);
    co_return std::shared_ptr<http::HttpClient>();
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<std::shared_ptr<BoxPlaybackProxy>>
    boxPlaybackProxyProvider("boxPlaybackProxyProvider", buildBoxPlaybackProxy);

const reg::AsyncFamily<bool, qint64> boxHasFileProvider("boxHasFileProvider", loadBoxHasFile,
                                                        reg::Lifetime::AutoDispose);

} // namespace ombla
