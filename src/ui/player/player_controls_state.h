#pragma once

#include "core/scheduler.h"
#include "playback/playback_controller.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace ombla {

// What the control bar shows of the player; the bar changes only when
// one of these does.
struct ControlsShown
{
    bool playing = false;
    bool buffering = false;
    qint64 positionMs = 0;
    qint64 durationMs = 0;
    double volume = 100;
    bool muted = false;
    QList<TrackOption> audio;
    QList<TrackOption> subtitles;
    std::optional<QString> audioId;
    std::optional<QString> subtitleId;
    bool operator==(const ControlsShown& o) const;
};

// The rules of the desktop control bar: when it shows and hides, what a
// tap on the video means, and the player values it draws. Commands go
// back to the screen through the request signals; the bar itself only
// drives the player's volume and track choice.
class PlayerControlsState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QObject* playback READ playbackObject WRITE setPlayback NOTIFY changed)
    Q_PROPERTY(int hideAfter READ hideAfter WRITE setHideAfter NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool panelOpen READ panelOpen NOTIFY changed)
    Q_PROPERTY(bool menuOpen READ menuOpen NOTIFY changed)
    Q_PROPERTY(bool isVisible READ isVisible NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(bool buffering READ buffering NOTIFY changed)
    Q_PROPERTY(double positionMs READ positionMs NOTIFY positionChanged)
    Q_PROPERTY(double durationMs READ durationMs NOTIFY changed)
    Q_PROPERTY(QString timeText READ timeText NOTIFY positionChanged)
    Q_PROPERTY(QString remainingText READ remainingText NOTIFY positionChanged)
    Q_PROPERTY(double remainingMs READ remainingMs NOTIFY positionChanged)
    Q_PROPERTY(double volume READ effectiveVolume NOTIFY changed)
    Q_PROPERTY(bool muted READ muted NOTIFY changed)
    Q_PROPERTY(QString volumeIcon READ volumeIcon NOTIFY changed)
    Q_PROPERTY(QString muteTooltip READ muteTooltip NOTIFY changed)
    Q_PROPERTY(QVariantList audioTracks READ audioTracks NOTIFY changed)
    Q_PROPERTY(QVariantList subtitleTracks READ subtitleTracks NOTIFY changed)
public:
    static constexpr double kNarrowBelow = 600;

    explicit PlayerControlsState(QObject* parent = nullptr);
    ~PlayerControlsState() override;

    void classBegin() override {}
    void componentComplete() override;

    QObject* playbackObject() const { return m_playback.data(); }
    void setPlayback(QObject* playback);
    int hideAfter() const { return m_hideAfter; }
    void setHideAfter(int ms) { m_hideAfter = ms; }

    bool shown() const { return m_shownFlag; }
    bool panelOpen() const { return m_panelOpen; }
    bool menuOpen() const { return m_menuOpen; }
    bool isVisible() const { return m_shownFlag || m_panelOpen || m_menuOpen || !playing(); }
    bool playing() const { return m_values.playing; }
    bool buffering() const { return m_values.buffering; }
    double positionMs() const { return double(m_values.positionMs); }
    double durationMs() const { return double(m_values.durationMs); }
    QString timeText() const;
    QString remainingText() const;
    double remainingMs() const;
    double effectiveVolume() const { return m_values.muted ? 0 : m_values.volume; }
    bool muted() const { return m_values.muted; }
    QString volumeIcon() const;
    QString muteTooltip() const;
    QVariantList audioTracks() const;
    QVariantList subtitleTracks() const;

    // Shows the bar and starts its hide timer over.
    Q_INVOKABLE void poke();
    Q_INVOKABLE void togglePanel();
    Q_INVOKABLE void toggleTogetherMenu();
    Q_INVOKABLE void closePopups();

    // Taps on the video under the bar, in a window of the given width.
    Q_INVOKABLE void tap(double width, bool canAct);
    Q_INVOKABLE void doubleTapDown(double x);
    Q_INVOKABLE void doubleTap(double width, bool canAct);

    // A seek of the scrubber: the screen seeks, then the bar wakes.
    Q_INVOKABLE void seek(double ms);
    Q_INVOKABLE void playPause() { Q_EMIT playPauseRequested(); }
    Q_INVOKABLE void skip(int deltaMs) { Q_EMIT skipRequested(deltaMs); }

    // The panel's rows and the volume control drive the player directly.
    Q_INVOKABLE void chooseAudio(const QString& id);
    Q_INVOKABLE void chooseSubtitle(const QString& id);
    Q_INVOKABLE void setVolume(double volume);
    Q_INVOKABLE void toggleMute();

    // The scrubber's arithmetic: the played fraction, a tap's target and
    // the hover bubble's text (empty while the duration is unknown).
    static double playedFraction(double positionMs, double durationMs);
    static double seekTarget(double x, double width, double durationMs);
    static QString hoverText(double x, double width, double durationMs);

Q_SIGNALS:
    void changed();
    // The position alone moved: only what shows it follows.
    void positionChanged();
    void playPauseRequested();
    void skipRequested(int deltaMs);
    void seekRequested(double ms);
    void toggleFullScreenRequested();
    // A track the viewer picked; the other id is empty.
    void tracksChosen(const QString& audioId, const QString& subtitleId);
    // The bar's visibility after a change, reported once per change.
    void visibilityReported(bool visible);

private:
    PlaybackController* player() const { return m_playback.data(); }
    void _changed();
    void _hideTimerFired();
    void _report();
    void _unsubscribe();

    QPointer<PlaybackController> m_playback;
    PlaybackController::ListenerId m_listener = 0;
    int m_hideAfter = 3000;
    bool m_shownFlag = true;
    bool m_panelOpen = false;
    bool m_menuOpen = false;
    std::optional<bool> m_reported;
    bool m_reportQueued = false;
    Timer m_hideTimer;
    std::optional<double> m_doubleTapX;
    bool m_wasPlaying = false;
    bool m_complete = false;
    ControlsShown m_values;
};

// The player views' arithmetic for QML: PlayerRules.clock(ms), ...
class PlayerRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString clock(double ms) const;
    Q_INVOKABLE double playedFraction(double positionMs, double durationMs) const
    {
        return PlayerControlsState::playedFraction(positionMs, durationMs);
    }
    Q_INVOKABLE double seekTarget(double x, double width, double durationMs) const
    {
        return PlayerControlsState::seekTarget(x, width, durationMs);
    }
    Q_INVOKABLE QString hoverText(double x, double width, double durationMs) const
    {
        return PlayerControlsState::hoverText(x, width, durationMs);
    }
    // The fill of the up-next button: 1 - secondsLeft / 10, within 0..1.
    Q_INVOKABLE double countdownFill(int secondsLeft, int total) const;
};

} // namespace ombla
