// The player's side of online subtitles: pause, the dialog over the
// picture, the fetched file added to the player and remembered, and
// playback as it was before.
#include "account/api_entries.h"
#include "api/http_client.h"
#include "downloads/download_engine.h"
#include "state/prefs_entries.h"
#include "streaming/stream_playback.h"
#include "telemetry/event_queue.h"
#include "ui/player/player_screen_state.h"
#include "ui/player/subtitle_search_state.h"

#include <QFileInfo>
#include <QQmlEngine>

namespace ombla {

namespace {

const QString kFindComponent = QStringLiteral("player");

} // namespace

std::optional<QString> PlayerScreenState::subtitleVideoPath() const
{
    // The download under the player, not what the player reads: a stream
    // plays from the proxy's address while its job fills the real file.
    QString path;
    if (m_registry)
        if (const auto streams = m_registry->read(streamPlaybackProvider))
            if (const auto session = streams->sessionFor(m_mediaFileId))
                path = session->job.destPath;
    // Asked only when no streaming session gave a path.
    if (path.isEmpty() && m_engine)
        if (const auto job = m_engine->jobForMediaFile(m_mediaFileId))
            path = job->destPath;
    // Only an absolute file path is passed on; without one, _openSubtitleSearch() leaves before it
    // pauses anything.
    if (path.isEmpty() || http::hasOwnOrigin(path) || !QFileInfo(path).isAbsolute())
        return std::nullopt;
    return path;
}

SubtitleSearchState* PlayerScreenState::subtitleSearch() const
{
    return m_subtitleSearch.data();
}

QObject* PlayerScreenState::subtitleSearchObject() const
{
    return m_subtitleSearch.data();
}

void PlayerScreenState::findSubtitles()
{
    detach(_openSubtitleSearch(), kFindComponent);
}

QCoro::Task<void> PlayerScreenState::_openSubtitleSearch()
{
    if (!m_job || !m_playback || m_subtitleSearch || m_disposed)
        co_return;
    const auto videoPath = subtitleVideoPath();
    if (!videoPath)
        co_return;
    // Watched from before the wait, because this screen can be destroyed while the coroutine is
    // suspended. After each wait it is tested first, ahead of any member.
    const auto alive = m_alive.watch();
    // Noted before the pause and carried by the finished handler, so a film that was already
    // paused stays paused.
    const bool wasPlaying = m_playback->state().playing;
    if (wasPlaying) {
        auto pausing = m_playback->pause();
        co_await std::move(pausing);
        // A second call may have opened its own search during the pause, so that check is
        // repeated.
        if (!alive || m_disposed || m_subtitleSearch)
            co_return;
    }
    const AppPrefs prefs = m_prefs ? m_prefs->state() : AppPrefs{};
    auto* state = new SubtitleSearchState(m_registry->read(apiProvider), prefs.subtitlePref,
                                          prefs.serverUrl, m_mediaFileId, *videoPath, this);
    // QML gets this object through a property; explicit C++ ownership keeps the engine from
    // collecting it.
    QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    // Connected before search() starts, so that even an immediate finish is heard.
    connect(state, &SubtitleSearchState::finished, this,
            [this, wasPlaying] { _subtitleSearchDone(wasPlaying); });
    m_subtitleSearch = state;
    Q_EMIT subtitleSearchChanged();
    state->search();
}

void PlayerScreenState::_subtitleSearchDone(bool resume)
{
    SubtitleSearchState* state = m_subtitleSearch.data();
    // A repeated finish finds the pointer already cleared and does nothing.
    if (!state)
        return;
    const std::optional<TrackOption> track = state->result();
    // Cleared before the signal so that views reading the property see null and let go of the
    // dialog's state.
    m_subtitleSearch = nullptr;
    // This runs inside a signal of that same object, so it is deleted later, from the event loop.
    state->deleteLater();
    Q_EMIT subtitleSearchChanged();
    if (track) {
        // Resuming is left to this task, which plays only once the track has been added.
        detach(_addFetchedSubtitle(*track, resume), kFindComponent);
        return;
    }
    if (resume && m_playback)
        detach(m_playback->play(), kFindComponent);
    Q_EMIT focusPlayer();
}

// The track is taken by value: the caller's copy is gone by the time the coroutine resumes.
QCoro::Task<void> PlayerScreenState::_addFetchedSubtitle(TrackOption track, bool resume)
{
    if (!m_playback)
        co_return;
    const auto alive = m_alive.watch();
    auto adding = m_playback->addExternalSubtitle(track);
    co_await std::move(adding);
    // The player may have gone away during the wait, so it is tested again before use.
    if (!alive || m_disposed || !m_playback)
        co_return;
    rememberTracks(std::nullopt, track);
    _event(QStringLiteral("subtitle_fetched"),
           Json{{"media_file_id", m_mediaFileId},
                {"language", track.language.value_or(QString()).toStdString()}});
    if (resume)
        detach(m_playback->play(), kFindComponent);
    Q_EMIT focusPlayer();
}

} // namespace ombla
