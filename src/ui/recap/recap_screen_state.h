#pragma once

// The recap screen's state for QML: which year it shows, whether that
// year's recap is loading, failed or told as a story, the story's slides
// with the slide shown and its two timelines, and the top bar's parts. It
// follows every entry it reads for as long as the screen lives.

#include "api/models/fun_models.h"
#include "api/models/recap_models.h"
#include "api/models/user_models.h"
#include "registry/registry.h"
#include "ui/recap/story_timeline.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace ombla {

// The year a recap screen opens, first found: the one picked, the route's,
// the newest with a recap, this year of the local calendar.
qint64 chooseRecapYear(std::optional<qint64> picked, std::optional<qint64> routeYear,
                       const QList<qint64>& years, qint64 thisYear);

// The entrance timeline and the slide clock of every slide.
inline constexpr qint64 kRecapEnterMs = 1800;
inline constexpr qint64 kRecapSlideMs = 9000;
// A press held this long is a hold, not a tap: letting go only lets the
// clock run on.
inline constexpr qint64 kRecapHoldMs = 500;

class RecapScreenState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // The route's year: a whole number, or undefined.
    Q_PROPERTY(QVariant routeYear READ routeYear WRITE setRouteYear NOTIFY changed)
    Q_PROPERTY(int year READ year NOTIFY changed)
    Q_PROPERTY(QVariantList years READ years NOTIFY changed)
    // "loading", "failed" or "story".
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(QVariantList slides READ slides NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(int position READ position NOTIFY positionChanged)
    // The slide shown: the position held within the slides.
    Q_PROPERTY(int shown READ shown NOTIFY positionChanged)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool wholeServer READ wholeServer NOTIFY changed)
    Q_PROPERTY(bool wholeServerChip READ wholeServerChip NOTIFY changed)
    Q_PROPERTY(QString pillLabel READ pillLabel NOTIFY changed)
    Q_PROPERTY(bool exportShown READ exportShown NOTIFY changed)
    Q_PROPERTY(bool yearPicker READ yearPicker NOTIFY changed)
    // What the export button is given: the recap, the users and badges.
    Q_PROPERTY(QVariant recap READ recap NOTIFY changed)
    Q_PROPERTY(QVariantList users READ users NOTIFY changed)
    Q_PROPERTY(QVariantList badges READ badges NOTIFY changed)
    Q_PROPERTY(ombla::StoryTimeline* enter READ enter CONSTANT)
    Q_PROPERTY(ombla::StoryTimeline* clock READ clock CONSTANT)
public:
    explicit RecapScreenState(QObject* parent = nullptr);
    ~RecapScreenState() override;

    // Nothing is read before the route's year is set: a screen opened for
    // a year never asks for another one first.
    void classBegin() override {}
    void componentComplete() override;

    QVariant routeYear() const;
    void setRouteYear(const QVariant& year);
    int year() const { return int(m_year); }
    QVariantList years() const;
    QString phase() const { return m_phase; }
    QVariantList slides() const { return m_slides; }
    int count() const { return m_count; }
    int position() const { return m_position; }
    int shown() const { return std::clamp(m_position, 0, std::max(0, m_count - 1)); }
    QString title() const { return m_title; }
    bool wholeServer() const { return m_wholeServer; }
    bool wholeServerChip() const { return m_wholeServerChip; }
    QString pillLabel() const { return m_pillLabel; }
    bool exportShown() const { return m_recap && !m_recap->isEmpty(); }
    bool yearPicker() const { return m_years.size() > 1; }
    QVariant recap() const { return m_recap ? QVariant::fromValue(*m_recap) : QVariant(); }
    QVariantList users() const;
    QVariantList badges() const;
    StoryTimeline* enter() const { return m_enter; }
    StoryTimeline* clock() const { return m_clock; }

    // Moves to slide n (held within the slides) and starts it again;
    // nothing when it is the position already.
    Q_INVOKABLE void go(int n);
    // The next slide; on the last one the screen closes, unless the clock
    // asked, in which case the story rests there.
    Q_INVOKABLE void next(bool fromClock = false);
    // The slide before; the first slide starts again.
    Q_INVOKABLE void prev();
    Q_INVOKABLE void restart();
    Q_INVOKABLE void close() { Q_EMIT closeRequested(); }
    // The year picker's choice: back to the first slide of that year's
    // story, also when it is the year shown.
    Q_INVOKABLE void pickYear(int year);
    Q_INVOKABLE void setWholeServer(bool on);
    // "Try again": drops the failed recap so it is fetched again.
    Q_INVOKABLE void retry();
    // A press on the slide holds the clock; its release is a tap on the
    // left 30 % (back) or the rest (on) unless it was held.
    Q_INVOKABLE void pressed();
    Q_INVOKABLE void released(bool leftPart);
    Q_INVOKABLE void pressCancelled();
    // Once per drawn frame: starts a story waiting for its first frame and
    // brings both timelines up to the clock.
    Q_INVOKABLE void frame();

Q_SIGNALS:
    void changed();
    void positionChanged();
    void closeRequested();

private:
    void _refresh();
    bool m_complete = false;
    void _followYear();
    void _setPosition(int position);

    std::optional<qint64> m_routeYear;
    std::optional<qint64> m_picked;
    qint64 m_year = 0;
    std::optional<qint64> m_followedYear;
    QList<qint64> m_years;
    QString m_phase = QStringLiteral("loading");
    std::optional<models::Recap> m_recap;
    std::optional<models::User> m_user;
    QList<models::CoupleBadge> m_badges;
    QVariantList m_slides;
    int m_count = 1;
    int m_position = 0;
    std::optional<QString> m_storyKey;
    bool m_startPending = false;
    QString m_title;
    bool m_wholeServer = false;
    bool m_wholeServerChip = false;
    QString m_pillLabel;
    std::optional<qint64> m_pressedAt;
    bool m_followsBadges = false;
    // Children of the state, so they live exactly as long as the screen.
    StoryTimeline* m_enter;
    StoryTimeline* m_clock;
    reg::Subscription m_recapSub;
    std::vector<reg::Subscription> m_subs;
};

} // namespace ombla
