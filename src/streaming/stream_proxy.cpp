#include "streaming/stream_proxy.h"

#include "core/async.h"
#include "core/local_http_server.h"
#include "core/scheduler.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace ombla {

namespace {

// Digits only; none when empty or past 64 bits.
std::optional<qint64> parseDigits(QByteArrayView digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const int d = c - '0';
        if (value > (std::numeric_limits<qint64>::max() - d) / 10)
            return std::nullopt;
        value = value * 10 + d;
    }
    return value;
}

// An etag goes out only as visible ASCII, so nothing of a server's odd tag
// can reach the header line as a control character.
bool isVisibleAscii(const QString& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() >= 0x21 && c.unicode() <= 0x7E;
    });
}

void answerEmpty(HttpResponse& response, int status, HttpHeaders headers = {})
{
    headers.emplace_back("Content-Length", "0");
    response.writeHead(status, headers);
    response.end();
}

} // namespace

StreamProxy::StreamProxy(std::shared_ptr<DownloadEngine> engine)
    : m_engine(std::move(engine)), m_prefix(randomUuidHex())
{}

StreamProxy::~StreamProxy() = default;

quint16 StreamProxy::port() const
{
    return m_server.port();
}

QCoro::Task<QString> StreamProxy::urlFor(DownloadJob job)
{
    if (m_closed)
        throw std::logic_error("stream proxy closed");
    if (!m_engine)
        throw std::logic_error("no download engine");
    m_server.start(weak_from_this(), &StreamProxy::handle);
    const QString token = randomUuidHex();
    m_tokens[token] = job.id;
    m_engine->attach(job.id);
    const QString suffix = QFileInfo(job.file.fileName).suffix();
    // The extension only names the file for the player; encoded, so an odd
    // name cannot change what the address means.
    const QString extension =
        suffix.isEmpty() ? QString()
                         : QLatin1Char('.') + QString::fromLatin1(QUrl::toPercentEncoding(suffix));
    QString address = QStringLiteral("http://127.0.0.1:%1/%2/%3/video%4")
                          .arg(port())
                          .arg(m_prefix, token, extension);
    co_return address;
}

void StreamProxy::release(const QString& address)
{
    const QStringList segments = QUrl(address).path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.size() < 2)
        return;
    const auto it = m_tokens.find(segments[1]);
    if (it == m_tokens.end())
        return;
    const QString jobId = it->second;
    m_tokens.erase(it);
    if (m_engine)
        m_engine->detach(jobId);
}

QCoro::Task<void> StreamProxy::close()
{
    m_closed = true;
    auto tokens = std::exchange(m_tokens, {});
    if (m_engine)
        for (const auto& [token, jobId] : tokens)
            m_engine->detach(jobId);
    m_server.closeAll();
    co_return;
}

std::optional<ByteRange> StreamProxy::parseRange(const std::optional<QByteArray>& header,
                                                 qint64 size)
{
    if (!header)
        return std::nullopt;
    const QByteArray text = header->trimmed();
    static constexpr QByteArrayView kUnit = "bytes=";
    if (!text.startsWith(kUnit))
        return std::nullopt;
    const QByteArrayView spec = QByteArrayView(text).sliced(kUnit.size());
    const qsizetype dash = spec.indexOf('-');
    if (dash < 0)
        return std::nullopt;
    const QByteArrayView a = spec.first(dash);
    const QByteArrayView b = spec.sliced(dash + 1);
    const auto first = parseDigits(a);
    const auto second = parseDigits(b);
    // Anything but digits on either side (a second dash, a comma of a
    // second range, a number past 64 bits) leaves the header unparsed.
    if ((!a.isEmpty() && !first) || (!b.isEmpty() && !second) || (!first && !second))
        return std::nullopt;
    if (first) {
        qint64 last = size - 1;
        if (second && *second < last)
            last = *second;
        return ByteRange{*first, last};
    }
    if (*second < 1)
        return std::nullopt;
    return ByteRange{std::max<qint64>(size - *second, 0), size - 1};
}

QByteArray StreamProxy::contentTypeFor(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("mkv"))
        return "video/x-matroska";
    if (suffix == QLatin1String("mp4") || suffix == QLatin1String("m4v"))
        return "video/mp4";
    if (suffix == QLatin1String("mov"))
        return "video/quicktime";
    if (suffix == QLatin1String("webm"))
        return "video/webm";
    if (suffix == QLatin1String("avi"))
        return "video/x-msvideo";
    if (suffix == QLatin1String("ts"))
        return "video/mp2t";
    return "application/octet-stream";
}

std::optional<QString> StreamProxy::jobForPath(const QByteArray& path) const
{
    const QList<QByteArray> segments = path.split('/');
    // "", prefix, token, and the file name that only the player reads.
    if (segments.size() < 3 || !segments[0].isEmpty() ||
        QString::fromLatin1(segments[1]) != m_prefix)
        return std::nullopt;
    const auto it = m_tokens.find(QString::fromLatin1(segments[2]));
    if (it == m_tokens.end())
        return std::nullopt;
    return it->second;
}

QCoro::Task<void> StreamProxy::handle(std::weak_ptr<StreamProxy> proxy, HttpRequest request,
                                      std::shared_ptr<HttpResponse> response)
{
    auto self = proxy.lock();
    if (!self || self->m_closed || !self->m_engine) {
        answerEmpty(*response, 404);
        co_return;
    }
    struct Counted
    {
        int& answers;
        explicit Counted(int& n) : answers(++n) {}
        ~Counted() { --answers; }
        Counted(const Counted&) = delete;
        Counted& operator=(const Counted&) = delete;
    } counted(self->m_answers);
    // Only this machine's player reaches the proxy, and only through the
    // address it was given: a page in a browser that names another host
    // (DNS rebinding) finds nothing.
    const QByteArray expectedHost = "127.0.0.1:" + QByteArray::number(self->port());
    const auto host = request.header("host");
    const bool localPeer = request.peer.isLoopback();
    const bool method = request.method == "GET" || request.method == "HEAD";
    const auto jobId = self->jobForPath(request.path);
    if (!localPeer || !host || *host != expectedHost || !method || !jobId) {
        answerEmpty(*response, 404);
        co_return;
    }
    const std::shared_ptr<DownloadEngine> engine = self->m_engine;
    const auto job = engine->jobById(*jobId);
    if (!job) {
        answerEmpty(*response, 404);
        co_return;
    }
    const QString token = QString::fromLatin1(request.path.split('/').value(2));

    const qint64 size = std::max<qint64>(job->file.size, 0);
    HttpHeaders headers{{"Accept-Ranges", "bytes"},
                        {"Content-Type", contentTypeFor(job->file.fileName)},
                        {"Cache-Control", "no-store"}};
    if (isVisibleAscii(job->file.etag))
        headers.emplace_back("ETag", job->file.etag.toLatin1());

    const auto rangeHeader = request.header("range");
    const auto range = parseRange(rangeHeader, size);
    if (rangeHeader && (!range || range->first >= size || range->last < range->first)) {
        headers.emplace_back("Content-Range", "bytes */" + QByteArray::number(size));
        answerEmpty(*response, 416, std::move(headers));
        co_return;
    }
    qint64 first = range ? range->first : 0;
    const qint64 last = range ? range->last : size - 1;
    headers.emplace_back("Content-Length", QByteArray::number(last - first + 1));
    if (range)
        headers.emplace_back("Content-Range", "bytes " + QByteArray::number(first) + '-' +
                                                  QByteArray::number(last) + '/' +
                                                  QByteArray::number(size));
    response->writeHead(range ? 206 : 200, headers);
    if (request.method == "HEAD") {
        response->end();
        co_return;
    }

    Scheduler& clock = Scheduler::instance();
    // The stall limit counts from the last byte that could be read (or
    // from the start), not from the last time the engine had some.
    qint64 lastProgressMs = clock.monotonicMs();
    QFile file;
    QString openPath;
    // One buffer for every step: the socket copies what it is given.
    QByteArray bytes;
    bytes.reserve(kChunkBytes);
    const auto stalled = [&]() { return clock.monotonicMs() - lastProgressMs > kStallLimitMs; };
    try {
        while (first <= last && !response->clientGone() && !self->m_closed &&
               self->m_tokens.contains(token)) {
            const qint64 available = engine->availableFrom(*jobId, first);
            if (available <= 0) {
                const auto now = engine->jobById(*jobId);
                if (!now || now->status == DownloadStatus::canceled ||
                    (now->status == DownloadStatus::failed && !engine->isAttached(*jobId)))
                    break;
                engine->focus(*jobId, first);
                co_await engine->waitForData(*jobId);
                if (stalled())
                    break;
                continue;
            }
            engine->focus(*jobId, first);
            const auto path = engine->readablePath(*jobId);
            bool failed = !path;
            if (path && (!file.isOpen() || *path != openPath)) {
                file.close();
                file.setFileName(*path);
                openPath = *path;
                // Unbuffered: a read-ahead buffer would keep bytes of the
                // growing file from before the engine wrote them.
                failed = !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
            }
            bytes.resize(0);
            if (!failed) {
                const qint64 n = std::min({available, kChunkBytes, last - first + 1});
                failed = !file.seek(first);
                if (!failed) {
                    bytes.resize(n);
                    const qint64 got = file.read(bytes.data(), n);
                    failed = got < 0;
                    bytes.resize(std::max<qint64>(got, 0));
                }
            }
            if (failed) {
                // A file that cannot be read now (a move under way, a full
                // disk) is opened again after new data or a second; errors
                // that last are a stall like missing bytes.
                file.close();
                openPath.clear();
                co_await engine->waitForData(*jobId);
                if (stalled())
                    break;
                continue;
            }
            if (bytes.isEmpty())
                break;
            co_await response->write(bytes);
            first += bytes.size();
            lastProgressMs = clock.monotonicMs();
        }
    } catch (const std::exception&) {
        // Ends this answer short; the server and other answers go on.
    }
    file.close();
    response->end();
}

std::shared_ptr<StreamProxy> buildStreamProxy(reg::Ref& ref)
{
    auto proxy = std::make_shared<StreamProxy>(ref.watch(engineProvider));
    ref.onDispose([proxy]() { detach(proxy->close(), QStringLiteral("streaming")); });
    return proxy;
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<std::shared_ptr<StreamProxy>> streamProxyProvider("streamProxyProvider",
                                                                           buildStreamProxy);

} // namespace ombla
