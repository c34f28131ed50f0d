#pragma once

#include "core/scheduler.h"
#include "downloads/download_job.h"
#include "registry/registry.h"
#include "services/now_playing.h"
#include "streaming/container_index.h"
#include "streaming/streaming_models.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

class DownloadEngine;
class StreamProxy;
class StreamingApi;

// One running stream: a reservation on the server, a progressive download
// job, a proxy address the player reads and the file's time-to-byte curve.
struct StreamSession
{
    DownloadJob job;
    QString url;
    // Linear at first; the container index's curve once it has been read.
    ByteCurve curve;
    StreamGrant grant;
    bool lan = false;
    // The player has shown this file; never goes back.
    bool played = false;
    Timer heartbeat;

    // What the player opens as if it were a finished download.
    DownloadJob playable() const;

    // The services the stream was started with; its end gives back to them.
    std::shared_ptr<StreamingApi> api;
    std::shared_ptr<StreamProxy> proxy;
    std::shared_ptr<DownloadEngine> engine;
};

// Seconds of film on disk ahead of the position, by the session's curve and
// the contiguous bytes on disk from an offset.
double streamLeadAt(const StreamSession& session,
                    const std::function<qint64(qint64)>& availableFrom, double positionS);

// Lets a second start of a file wait for the first one.
class StreamStartGate : public QObject
{
    Q_OBJECT
public:
    bool done = false;
    std::shared_ptr<StreamSession> session;
    std::exception_ptr error;
Q_SIGNALS:
    void finished();
};

// The app's running streams, one per media file.
class StreamPlayback : public std::enable_shared_from_this<StreamPlayback>
{
public:
    static constexpr qint64 kHeartbeatMs = 15'000;
    static constexpr double kMaxLeadS = 86'400;

    explicit StreamPlayback(reg::Registry* registry);

    // The stream of the file, started when it has none: reserves, queues
    // the progressive job, makes the proxy address. A start already under
    // way for the same file is awaited instead. Raises what the reservation
    // raises (StreamRefused, ApiException); a failure after the grant gives
    // the reservation and the attachment back first.
    QCoro::Task<std::shared_ptr<StreamSession>>
    start(FileSnapshot file, double needBps, std::optional<QString> togetherSessionId = {});
    // Ends the stream: heartbeat off, address released, reservation given
    // back. The download job stays and goes on as an ordinary download.
    QCoro::Task<void> end(qint64 mediaFileId);

    std::shared_ptr<StreamSession> sessionFor(qint64 mediaFileId) const;
    std::optional<DownloadJob> jobFor(qint64 mediaFileId) const;
    // Infinite for a file that does not stream.
    double leadS(qint64 mediaFileId, double positionS) const;
    bool canPlayAt(qint64 mediaFileId, double positionS) const;
    double rateBps(qint64 mediaFileId) const;

    void onNowPlaying(const std::optional<NowPlaying>& nowPlaying);
    // Ends every stream; the registry is not read again.
    void dispose();

private:
    QCoro::Task<std::shared_ptr<StreamSession>> _start(FileSnapshot file, double needBps,
                                                       std::optional<QString> togetherSessionId);
    QCoro::Task<void> _heartbeat(qint64 mediaFileId, std::weak_ptr<StreamSession> session);
    QCoro::Task<void> _findIndex(qint64 mediaFileId, std::shared_ptr<StreamSession> session);
    QCoro::Task<void> _mp4Curve(qint64 mediaFileId, std::shared_ptr<StreamSession> session,
                                IndexLocation location, std::function<bool()> wanted);
    bool _current(qint64 mediaFileId, const std::shared_ptr<StreamSession>& session) const;
    void _event(const QString& type, Json payload);

    reg::Registry* m_registry;
    bool m_disposed = false;
    std::map<qint64, std::shared_ptr<StreamSession>> m_sessions;
    std::map<qint64, std::shared_ptr<StreamStartGate>> m_starting;
};

// Bytes of the job's file from the offset, waiting up to 60 s for them to
// be on disk while pointing the engine there; none when they do not come,
// the reader stops wanting them, or the file cannot be read.
QCoro::Task<std::optional<QByteArray>> readStreamBytes(std::shared_ptr<DownloadEngine> engine,
                                                       QString jobId, qint64 offset, qint64 length,
                                                       std::function<bool()> wanted = {});

std::shared_ptr<StreamPlayback> buildStreamPlayback(reg::Ref& ref);

// Follows the player's now-playing record; ends every stream when disposed.
extern const reg::ValueProvider<std::shared_ptr<StreamPlayback>> streamPlaybackProvider;

} // namespace ombla
