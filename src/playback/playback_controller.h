#pragma once

#include "playback/playback_state.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

class QQuickItem;

namespace ombla {

// How the video view draws text subtitles.
struct SubtitleStyle
{
    QString fontFamily = QStringLiteral("Roboto");
    double fontSize = 34;
    int fontWeight = 600;
    QString color = QStringLiteral("#FFFFFF");
    // Outline drawn around each glyph for contrast on bright pictures.
    QString outlineColor = QStringLiteral("#CC000000");
    double outline = 2;
    bool operator==(const SubtitleStyle&) const = default;
};

// The one interface through which the app drives video playback. It
// publishes an immutable PlaybackState and tells its listeners after each
// replacement. Every command returns a task that completes once the
// player has taken it; callers may start the next one before.
class PlaybackController : public QObject
{
    Q_OBJECT
public:
    using Listener = std::function<void()>;
    using ListenerId = std::uint64_t;

    using QObject::QObject;
    ~PlaybackController() override = default;

    const PlaybackState& state() const { return m_state; }

    ListenerId addListener(Listener fn);
    void removeListener(ListenerId id);

    // The view that shows the picture and draws subtitles in the style;
    // parented to the given item.
    virtual QQuickItem* buildVideo(const SubtitleStyle& style, QQuickItem* parent) = 0;

    virtual QCoro::Task<void> seek(Millis position) = 0;
    virtual QCoro::Task<void> play() = 0;
    virtual QCoro::Task<void> pause() = 0;
    virtual QCoro::Task<void> playOrPause() = 0;
    virtual QCoro::Task<void> selectAudio(TrackOption option) = 0;
    virtual QCoro::Task<void> selectSubtitle(TrackOption option) = 0;
    // Empty when the media has none or they cannot be read; never fails.
    virtual QCoro::Task<QList<Chapter>> chapters() = 0;
    // A relative seek kept inside the media: not before 0, and a target
    // past the end lands one second before it.
    QCoro::Task<void> skip(Millis delta);
    virtual QCoro::Task<void> setVolume(double volume) = 0;
    virtual QCoro::Task<void> toggleMute() = 0;
    virtual QCoro::Task<void> addExternalSubtitle(TrackOption option) = 0;
    virtual QCoro::Task<void> setRate(double rate) = 0;
    // Stops, releases the player and drops every listener.
    virtual void dispose() = 0;

    // The target skip seeks to (for callers that show it first).
    static Millis skipTarget(const PlaybackState& state, Millis delta);

Q_SIGNALS:
    // After every notification of the listeners.
    void changed();

protected:
    // Replaces the state without telling anyone.
    void store(PlaybackState next) { m_state = std::move(next); }
    // Replaces the state and tells the listeners at once.
    void set(PlaybackState next);
    void notify();
    void dropListeners() { m_listeners.clear(); }

private:
    PlaybackState m_state;
    std::vector<std::pair<ListenerId, Listener>> m_listeners;
    ListenerId m_nextId = 1;
};

} // namespace ombla
