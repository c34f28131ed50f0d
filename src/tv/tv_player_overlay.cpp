/*
 * Holds what a TV overlay draws over the video and turns left and right steps into one seek.
 * Player notifications, property writes and timers end in changed(), after which the values are
 * computed afresh from the player and a few optionals. The value shown is the scrub target if
 * there is one, else the committed value, else the player's position. scrub() sets the target,
 * release() turns it into the committed value and emits seekTo(), and cancelScrub() drops it. A
 * separate timer hides the overlay during playback.
 */
#include "tv/tv_player_overlay.h"

#include "core/format.h"

#include <QDateTime>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace ombla {

// The step grows with the scrub's age but is capped at a twentieth of the file, with a floor of 10
// s. After 2 s on a 600 s file the 60 s step is cut to 30; on a 100 s file the cap of 5 is raised
// to 10. An unknown duration applies no cap.
double scrubStep(qint64 elapsedMs, double durationS)
{
    double step = 180;
    if (elapsedMs < 700)
        step = 10;
    else if (elapsedMs < 1800)
        step = 30;
    else if (elapsedMs < 3500)
        step = 60;
    if (durationS > 0)
        step = std::max(std::min(step, durationS / 20), 10.0);
    return step;
}

TvPlayerOverlayState::TvPlayerOverlayState(QObject* parent) : QObject(parent)
{
    // The overlay starts out shown, so its countdown has to start here too.
    _arm();
}

TvPlayerOverlayState::~TvPlayerOverlayState()
{
    // The listener captures this, and the controller can outlive the overlay.
    _unsubscribe();
}

void TvPlayerOverlayState::_unsubscribe()
{
    // The pointer is null once the controller has been destroyed, and then there is nothing to
    // remove. An id of 0 stands for no listener.
    if (m_playback && m_listener)
        m_playback->removeListener(m_listener);
    m_listener = 0;
}

void TvPlayerOverlayState::setPlayback(QObject* playback)
{
    // An object of another type casts to null, which detaches the overlay from its current player.
    auto* next = qobject_cast<PlaybackController*>(playback);
    if (next == m_playback)
        return;
    // Must come before m_playback changes, because the id belongs to the old controller.
    _unsubscribe();
    m_playback = next;
    if (next)
        m_listener = next->addListener([this] { _changed(); });
    Q_EMIT changed();
}

void TvPlayerOverlayState::setHideAfter(int ms)
{
    if (ms == m_hideAfter)
        return;
    m_hideAfter = ms;
    // Starts the countdown again so that the new length applies at once.
    _arm();
}

QVariantList TvPlayerOverlayState::chapters() const
{
    QVariantList out;
    for (const Chapter& c : m_chapters)
        out << QVariantMap{{QStringLiteral("start"), c.startS}, {QStringLiteral("title"), c.title}};
    return out;
}

void TvPlayerOverlayState::setChapters(const QVariantList& chapters)
{
    QList<Chapter> list;
    for (const QVariant& v : chapters) {
        const QVariantMap m = v.toMap();
        list << Chapter{m.value(QStringLiteral("start")).toDouble(),
                        m.value(QStringLiteral("title")).toString()};
    }
    setChapterList(std::move(list));
}

void TvPlayerOverlayState::setChapterList(QList<Chapter> chapters)
{
    if (chapters == m_chapters)
        return;
    m_chapters = std::move(chapters);
    Q_EMIT changed();
}

void TvPlayerOverlayState::setCreditsAtS(double s)
{
    // Negative, infinite and NaN input all mean unknown, so the -1 that creditsAtS() returns can
    // be written back unchanged.
    const std::optional<double> next =
        std::isfinite(s) && s >= 0 ? std::optional<double>(s) : std::nullopt;
    if (next == m_creditsAtS)
        return;
    m_creditsAtS = next;
    Q_EMIT changed();
}

void TvPlayerOverlayState::setTogether(bool on)
{
    if (on == m_together)
        return;
    m_together = on;
    Q_EMIT changed();
}

void TvPlayerOverlayState::setOthersBuffering(bool on)
{
    if (on == m_othersBuffering)
        return;
    m_othersBuffering = on;
    Q_EMIT changed();
}

// ---- values ---------------------------------------------------------------

bool TvPlayerOverlayState::playing() const
{
    return _player() && _player()->state().playing;
}

bool TvPlayerOverlayState::showPause() const
{
    // A player that stands still because of buffering or a scrub does not count as paused here.
    const PlaybackController* p = _player();
    return p && !p->state().playing && !scrubbing() && !p->state().buffering && !m_othersBuffering;
}

double TvPlayerOverlayState::durationS() const
{
    return _player() ? double(_player()->state().duration.count()) / 1000.0 : 0;
}

double TvPlayerOverlayState::_positionS() const
{
    // Stands in for the player's own position until the committed timer clears it.
    if (m_committedS)
        return *m_committedS;
    return _player() ? double(_player()->state().position.count()) / 1000.0 : 0;
}

double TvPlayerOverlayState::shownPositionS() const
{
    const double d = durationS();
    const double p = std::max(_positionS(), 0.0);
    // A duration of 0 means not known yet, so it must not clamp the position to 0.
    return d > 0 ? std::min(p, d) : p;
}

double TvPlayerOverlayState::valueS() const
{
    return m_target.value_or(shownPositionS());
}

double TvPlayerOverlayState::_at(double s) const
{
    const double d = durationS();
    return d > 0 ? std::clamp(s / d, 0.0, 1.0) : 0;
}

QString TvPlayerOverlayState::positionText() const
{
    return formatSeconds(valueS());
}

QString TvPlayerOverlayState::deltaText() const
{
    if (!m_target)
        return {};
    // Measured from the position shown, not from the previous step: a target of 130 s over 100 s
    // gives a plus sign and 30 s. The sign is chosen apart from the amount, and no difference
    // counts as plus.
    const double delta = *m_target - shownPositionS();
    const auto ms = std::chrono::milliseconds(qint64(std::round(std::abs(delta) * 1000)));
    return (delta >= 0 ? QStringLiteral("+") : QStringLiteral("\u2212")) + formatClock(ms);
}

QString TvPlayerOverlayState::leftText() const
{
    const double d = durationS();
    if (d <= 0)
        return {};
    // Follows the scrub target, so both the time left and the end time move during a scrub. At
    // 3000 s of 3600 s, 600 s are left and the end is ten minutes from the current wall clock.
    const double r = std::max(d - valueS(), 0.0);
    const QDateTime ends = QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs() +
                                                          qint64(std::round(r * 1000)))
                               .toLocalTime();
    const auto whole = std::chrono::milliseconds(qint64(std::round(r)) * 1000);
    return formatClock(whole) + QStringLiteral(" left \u00B7 Ends at ") + formatTimeOfDay(ends);
}

QString TvPlayerOverlayState::chapterAt() const
{
    const double v = valueS();
    QString kept;
    // The last match wins, so the list has to be in order of start. The half second lets a
    // position just short of a chapter count as inside it: a start of 60 matches from 59.5.
    for (const Chapter& c : m_chapters) {
        if (c.startS <= v + 0.5)
            kept = c.title.trimmed();
    }
    return kept;
}

QString TvPlayerOverlayState::hint() const
{
    // A chapter title outranks the other hints, even during a scrub.
    if (const QString chapter = chapterAt(); !chapter.isEmpty())
        return chapter;
    if (scrubbing())
        return QStringLiteral("Let go to jump there");
    if (m_othersBuffering)
        return QStringLiteral("Paused for someone buffering \u00B7 it plays again by itself");
    if (m_together)
        return QStringLiteral("Seeking moves everyone");
    return QStringLiteral(
        "Hold left or right to scrub \u00B7 OK plays or pauses \u00B7 Up for audio and subtitles");
}

double TvPlayerOverlayState::creditsAt() const
{
    // Credits that start at or past the end have no region to draw.
    const double d = durationS();
    if (!m_creditsAtS || d <= 0 || *m_creditsAtS >= d)
        return -1;
    return _at(*m_creditsAtS);
}

QVariantList TvPlayerOverlayState::ticks() const
{
    QVariantList out;
    const double d = durationS();
    for (const Chapter& c : m_chapters) {
        // Marks within a second of either end are left out. With an unknown duration the upper
        // bound is -1, so the list stays empty.
        if (c.startS > 1 && c.startS < d - 1)
            out << _at(c.startS);
    }
    return out;
}

// ---- showing and hiding -----------------------------------------------------

void TvPlayerOverlayState::_arm()
{
    // A paused player or a running scrub keeps the overlay up; the timer then starts over and asks
    // again after another full wait.
    m_hideTimer = Timer::singleShot(m_hideAfter, [this] {
        if (playing() && !scrubbing()) {
            m_shown = false;
            Q_EMIT changed();
            return;
        }
        _arm();
    });
}

void TvPlayerOverlayState::poke()
{
    if (!m_shown) {
        m_shown = true;
        Q_EMIT changed();
    }
    _arm();
}

void TvPlayerOverlayState::_changed()
{
    const bool now = playing();
    // m_lastPlaying starts empty, so the first notification counts as a change and shows the
    // overlay.
    if (m_lastPlaying != now) {
        m_lastPlaying = now;
        poke();
    }
    Q_EMIT changed();
}

// ---- scrubbing --------------------------------------------------------------

void TvPlayerOverlayState::scrub(int direction, bool held)
{
    const qint64 now = Scheduler::instance().monotonicMs();
    // A dropped repeat leaves m_lastStepAt alone, so the gap is measured from the last accepted
    // step. With repeats every 30 ms, those at 30 and 60 are dropped and the one at 90 counts.
    if (held && m_lastStepAt && now - *m_lastStepAt < kHeldGapMs)
        return;
    m_lastStepAt = now;
    // A new scrub soon after a commit goes on from the committed value, not from a player that may
    // still be seeking.
    const double base = m_target.value_or(_positionS());
    if (!m_scrubStartedAt)
        m_scrubStartedAt = now;
    const double d = durationS();
    // From 100 s in an hour-long file, the first step right goes to 110, and one 700 ms later adds
    // 30 to reach 140.
    double target = base + (direction < 0 ? -1 : 1) * scrubStep(now - *m_scrubStartedAt, d);
    // Stops a second short of the end. The lower bound is applied afterwards, so a file shorter
    // than a second gives 0 and not a negative target.
    if (d > 0)
        target = std::min(target, d - 1);
    target = std::max(target, 0.0);
    m_target = target;
    m_shown = true;
    Q_EMIT changed();
    _arm();
    m_commitTimer = Timer::singleShot(kCommitAfterMs, [this] { release(); });
}

void TvPlayerOverlayState::release()
{
    // With the timer cancelled and the target cleared below, a second call emits no further seek.
    m_commitTimer.cancel();
    if (!m_target)
        return;
    const double t = *m_target;
    m_target.reset();
    m_scrubStartedAt.reset();
    // Set before changed() goes out, so the bar passes from the target to the same committed value
    // without showing the player's old position.
    m_committedS = t;
    Q_EMIT changed();
    m_committedTimer = Timer::singleShot(kCommittedForMs, [this] {
        m_committedS.reset();
        Q_EMIT changed();
    });
    // A slot connected to seekTo() may delete this object, so the pointer is checked before any
    // member is touched again.
    QPointer<TvPlayerOverlayState> self(this);
    Q_EMIT seekTo(std::round(t * 1000));
    if (self)
        _arm();
}

// Ends the scrub without a seek; the values fall back to the position shown before.
void TvPlayerOverlayState::cancelScrub()
{
    m_commitTimer.cancel();
    if (!m_target)
        return;
    m_target.reset();
    m_scrubStartedAt.reset();
    Q_EMIT changed();
}

} // namespace ombla

#include "moc_tv_player_overlay.cpp"
