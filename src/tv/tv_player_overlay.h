#pragma once

// The TV player's overlay: what it shows over the video and how the remote
// scrubs with it. Left and Right move a target along the timeline in steps
// that grow while the viewer keeps going; the player seeks once, when the
// viewer lets go (or 650 ms after the last step from an action), and the
// committed value stands for 1200 ms so the bar does not jump back while
// the player is still seeking. Everything runs on the Scheduler's timers.

#include "core/scheduler.h"
#include "playback/playback_controller.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace ombla {

// What plays next, as the overlay's pill and the up-next card show it.
struct TvNextUp
{
    QString label;
    std::optional<QString> image;
    qint64 seed = 0;
};

// The size in seconds of one scrub step after the scrub has been going for
// elapsedMs, on a file of durationS seconds (0 while not reported yet).
double scrubStep(qint64 elapsedMs, double durationS);

class TvPlayerOverlayState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* playback READ playbackObject WRITE setPlayback NOTIFY changed)
    Q_PROPERTY(int hideAfter READ hideAfter WRITE setHideAfter NOTIFY changed)
    Q_PROPERTY(QVariantList chapters READ chapters WRITE setChapters NOTIFY changed)
    // Negative while the credits' start is not known.
    Q_PROPERTY(double creditsAtS READ creditsAtS WRITE setCreditsAtS NOTIFY changed)
    Q_PROPERTY(bool together READ together WRITE setTogether NOTIFY changed)
    Q_PROPERTY(bool othersBuffering READ othersBuffering WRITE setOthersBuffering NOTIFY changed)

    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool isVisible READ isVisible NOTIFY changed)
    Q_PROPERTY(bool scrubbing READ scrubbing NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(bool showPause READ showPause NOTIFY changed)
    Q_PROPERTY(double durationS READ durationS NOTIFY changed)
    Q_PROPERTY(double positionS READ shownPositionS NOTIFY changed)
    Q_PROPERTY(double valueS READ valueS NOTIFY changed)
    Q_PROPERTY(double targetS READ targetS NOTIFY changed)
    Q_PROPERTY(QString positionText READ positionText NOTIFY changed)
    Q_PROPERTY(QString deltaText READ deltaText NOTIFY changed)
    Q_PROPERTY(QString leftText READ leftText NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    // Places along the timeline, 0 .. 1; the credits' place is negative
    // when no credits region is drawn.
    Q_PROPERTY(double playedAt READ playedAt NOTIFY changed)
    Q_PROPERTY(double knobAt READ knobAt NOTIFY changed)
    Q_PROPERTY(double targetAt READ targetAt NOTIFY changed)
    Q_PROPERTY(double creditsAt READ creditsAt NOTIFY changed)
    Q_PROPERTY(QVariantList ticks READ ticks NOTIFY changed)
public:
    static constexpr qint64 kCommitAfterMs = 650;
    static constexpr qint64 kCommittedForMs = 1200;
    static constexpr qint64 kHeldGapMs = 90;

    explicit TvPlayerOverlayState(QObject* parent = nullptr);
    ~TvPlayerOverlayState() override;

    QObject* playbackObject() const { return m_playback.data(); }
    void setPlayback(QObject* playback);
    int hideAfter() const { return m_hideAfter; }
    void setHideAfter(int ms);
    QVariantList chapters() const;
    void setChapters(const QVariantList& chapters);
    void setChapterList(QList<Chapter> chapters);
    double creditsAtS() const { return m_creditsAtS.value_or(-1); }
    void setCreditsAtS(double s);
    bool together() const { return m_together; }
    void setTogether(bool on);
    bool othersBuffering() const { return m_othersBuffering; }
    void setOthersBuffering(bool on);

    bool shown() const { return m_shown; }
    bool isVisible() const { return m_shown || scrubbing(); }
    bool scrubbing() const { return m_target.has_value(); }
    bool playing() const;
    bool showPause() const;
    double durationS() const;
    // The player's position (or the committed one), inside the file.
    double shownPositionS() const;
    double valueS() const;
    double targetS() const { return m_target.value_or(-1); }
    QString positionText() const;
    QString deltaText() const;
    QString leftText() const;
    QString hint() const;
    double playedAt() const { return _at(shownPositionS()); }
    double knobAt() const { return _at(valueS()); }
    double targetAt() const { return m_target ? _at(*m_target) : -1; }
    double creditsAt() const;
    QVariantList ticks() const;
    // The title of the chapter at the value shown; empty for none.
    QString chapterAt() const;

    Q_INVOKABLE void poke();
    Q_INVOKABLE void scrub(int direction, bool held = false);
    Q_INVOKABLE void release();
    Q_INVOKABLE void cancelScrub();
    Q_INVOKABLE static double stepSeconds(double elapsedMs, double durationS)
    {
        return scrubStep(qint64(elapsedMs), durationS);
    }

Q_SIGNALS:
    void changed();
    // The one seek of a committed scrub, in whole milliseconds.
    void seekTo(double ms);

private:
    const PlaybackController* _player() const { return m_playback.data(); }
    double _positionS() const;
    double _at(double s) const;
    void _arm();
    void _changed();
    void _unsubscribe();

    QPointer<PlaybackController> m_playback;
    PlaybackController::ListenerId m_listener = 0;
    int m_hideAfter = 4000;
    QList<Chapter> m_chapters;
    std::optional<double> m_creditsAtS;
    bool m_together = false;
    bool m_othersBuffering = false;

    bool m_shown = true;
    std::optional<double> m_target;
    std::optional<qint64> m_scrubStartedAt;
    std::optional<qint64> m_lastStepAt;
    std::optional<double> m_committedS;
    std::optional<bool> m_lastPlaying;
    Timer m_hideTimer;
    Timer m_commitTimer;
    Timer m_committedTimer;
};

} // namespace ombla
