#pragma once

#include "core/loopback_server.h"
#include "downloads/download_engine.h"
#include "downloads/download_job.h"
#include "registry/registry.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// The bytes of one answer, both ends included.
struct ByteRange
{
    qint64 first = 0;
    qint64 last = 0;
    bool operator==(const ByteRange&) const = default;
};

// Serves the files of download jobs to the player over HTTP on the loopback
// interface while they are still being written: every read asks the engine
// how much is on disk from the offset, sends that, points the engine at the
// offset and waits for the rest, so the player sees a slow ordinary file.
// Addresses are secret (a random prefix and a token per address) and are
// only answered for this machine's own peers.
class StreamProxy : public std::enable_shared_from_this<StreamProxy>
{
public:
    // The most bytes read from disk and sent in one step.
    static constexpr qint64 kChunkBytes = 256 * 1024;
    // The longest an answer waits without any readable byte.
    static constexpr qint64 kStallLimitMs = 120'000;

    // The engine may be absent (a registry without downloads): then every
    // request gets 404 and urlFor throws.
    explicit StreamProxy(std::shared_ptr<DownloadEngine> engine);
    ~StreamProxy();
    StreamProxy(const StreamProxy&) = delete;
    StreamProxy& operator=(const StreamProxy&) = delete;

    // A new address for the job ("http://127.0.0.1:<port>/<prefix>/<token>
    // /video<ext>"), starting the server on first use, and one streaming
    // attachment on the job. Each call makes a new address. Throws
    // std::runtime_error when the server cannot bind, std::logic_error
    // without an engine or once closed.
    QCoro::Task<QString> urlFor(DownloadJob job);
    // Forgets the address's token and drops its attachment; unknown or
    // already released addresses change nothing.
    void release(const QString& address);
    // Drops every attachment, forgets every token and closes the server,
    // cutting open answers. The proxy serves nothing afterwards.
    QCoro::Task<void> close();

    const std::shared_ptr<DownloadEngine>& engine() const { return m_engine; }
    // 32 lowercase hexadecimal digits; every served path starts with it.
    const QString& prefix() const { return m_prefix; }
    // The server's port, 0 before the first address.
    quint16 port() const;
    // Answers still running; after close() each ends at its next step.
    int answersUnderWay() const { return m_answers; }

    // The "Range" header's one range against the file size: none when the
    // header is absent or does not parse (also when a number does not fit
    // in 64 bits). A range whose last byte is before its first is returned
    // as it is; the caller refuses it.
    static std::optional<ByteRange> parseRange(const std::optional<QByteArray>& header,
                                               qint64 size);
    static QByteArray contentTypeFor(const QString& fileName);

private:
    static QCoro::Task<void> handle(std::weak_ptr<StreamProxy> proxy, HttpRequest request,
                                    std::shared_ptr<HttpResponse> response);
    std::optional<QString> jobForPath(const QByteArray& path) const;

    std::shared_ptr<DownloadEngine> m_engine;
    QString m_prefix;
    LoopbackServer m_server;
    bool m_closed = false;
    int m_answers = 0;
    // Address token -> download job id, one per address not yet released.
    std::map<QString, QString> m_tokens;
};

// Builds the proxy over the app's download engine (stream_proxy.cpp).
std::shared_ptr<StreamProxy> buildStreamProxy(reg::Ref& ref);

// The one proxy of the current download engine: a new engine gives a new
// proxy, and the old one is closed when its entry is disposed.
extern const reg::ValueProvider<std::shared_ptr<StreamProxy>> streamProxyProvider;

} // namespace ombla
