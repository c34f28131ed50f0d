#pragma once

#include "api/http_client.h"
#include "api/models/title_models.h"
#include "core/async.h"
#include "core/loopback_server.h"
#include "downloads/download_job.h"
#include "registry/registry.h"
#include "travel/box_link.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// Lets the player read a file of the travel box as if it were a local
// address: a small HTTP server on 127.0.0.1 that forwards GET and HEAD of
// "/<path token>/files/<media file id>" to the box over the pinned channel
// with the box token, range headers included, and streams the box's answer
// back as it arrives. libmpv checks no certificate, so the pin is applied
// here. Only a client that knows the path token is served; the addresses
// carry it, so a path is never logged.
class BoxPlaybackProxy : public std::enable_shared_from_this<BoxPlaybackProxy>
{
public:
    using LinkFn = std::function<BoxLink()>;

    // Longest silence of the box before the head or within the body; time
    // the player spends not reading does not count.
    static constexpr qint64 kReceiveMs = 30'000;
    // The most the connection to the box holds of what the player has not
    // taken yet. Larger pieces were no faster on loopback and only held
    // more memory.
    static constexpr qint64 kUpstreamBufferBytes = 256 * 1024;
    // The most digits a file id may have: it always fits in 64 bits.
    static constexpr int kMaxIdDigits = 18;

    explicit BoxPlaybackProxy(LinkFn link);
    ~BoxPlaybackProxy();
    BoxPlaybackProxy(const BoxPlaybackProxy&) = delete;
    BoxPlaybackProxy& operator=(const BoxPlaybackProxy&) = delete;

    // "http://127.0.0.1:<port>/<path token>/files/<id>", starting the
    // server on the first call. Throws std::runtime_error when it cannot
    // bind, std::logic_error once closed.
    QString urlFor(qint64 mediaFileId);
    // Closes the server and cuts its open answers.
    void close();

    // 32 lowercase hexadecimal digits, the same for the proxy's life.
    const QString& pathToken() const { return m_token; }
    // 0 before the first address.
    quint16 port() const;
    // Answers under way (tests wait for them to end).
    int answersUnderWay() const { return m_answers; }

    // The file id of a request path, none when the path is not one this
    // proxy serves: exactly three decoded segments, the token, "files" and
    // 1 to kMaxIdDigits decimal digits.
    static std::optional<qint64> fileIdOf(const QByteArray& path, const QString& token);

private:
    static QCoro::Task<void> _handle(std::weak_ptr<BoxPlaybackProxy> proxy, HttpRequest request,
                                     std::shared_ptr<HttpResponse> response);

    LinkFn m_link;
    LoopbackServer m_server;
    QString m_token;
    bool m_closed = false;
    int m_answers = 0;
};

std::shared_ptr<BoxPlaybackProxy> buildBoxPlaybackProxy(reg::Ref& ref);
// The one proxy; disposing the entry closes it.
extern const reg::ValueProvider<std::shared_ptr<BoxPlaybackProxy>> boxPlaybackProxyProvider;

// Registers a completed-looking job that plays the file from the box
// through the proxy; false, and nothing registered, while the link is not
// usable. The player then opens "/play/<file id>".
bool prepareBoxPlayback(reg::Registry& registry, const models::TitleDetail& title,
                        const models::MediaFile& file,
                        const std::optional<models::Episode>& episode);

// Whether the box answers HEAD of the file with 200; false without asking
// while the link is not usable, and on any failure. Asked again when the
// link's address, token or reachability change.
QCoro::Task<bool> loadBoxHasFile(reg::Ref ref, qint64 mediaFileId);
extern const reg::AsyncFamily<bool, qint64> boxHasFileProvider;

// The download engine's client for one run: the box when it holds the
// file, the home server while the app is on the trip, else none (the
// engine's own). Never fails; `alive` turning false (the travel wiring
// gone) gives none.
QCoro::Task<std::shared_ptr<http::HttpClient>>
chooseDownloadClient(reg::Registry* registry, AliveToken::Watch alive, DownloadJob job);

} // namespace ombla
