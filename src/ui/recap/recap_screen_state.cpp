/*
 * Gathers what a recap screen shows from registry entries, and turns taps, presses and the slide
 * clock into moves through the story. Each registry listener ends in _refresh, which reads the
 * entries anew and works out year, phase, slides and title together before it tells QML. A scope
 * switch or a retry only changes the registry and comes back the same way. componentComplete has
 * to run before anything is read, and frame has to be called as the screen draws, since it starts
 * a pending story and steps both timelines.
 */
#include "ui/recap/recap_screen_state.h"

#include "account/auth_controller.h"
#include "api/models/role_models.h"
#include "keepsakes/recap_slides.h"
#include "keepsakes/recap_words.h"
#include "services/circles.h"
#include "services/feature_flags.h"
#include "services/group_scope_entry.h"
#include "services/people_entries.h"
#include "services/recap_entries.h"
#include "services/server_caps.h"
#include "services/streak_entry.h"

#include <QDateTime>

namespace ombla {

// The list is not sorted here, so it has to come newest first: with nothing picked, no route year
// and the years 2026, 2025 the answer is 2026.
qint64 chooseRecapYear(std::optional<qint64> picked, std::optional<qint64> routeYear,
                       const QList<qint64>& years, qint64 thisYear)
{
    if (picked)
        return *picked;
    if (routeYear)
        return *routeYear;
    if (!years.isEmpty())
        return years.first();
    return thisYear;
}

RecapScreenState::RecapScreenState(QObject* parent)
    : QObject(parent), m_enter(new StoryTimeline(kRecapEnterMs, this)),
      m_clock(new StoryTimeline(kRecapSlideMs, this))
{
    // Running out counts as a step by the clock, not by the user, so the last slide stays up
    // instead of closing the screen.
    connect(m_clock, &StoryTimeline::finished, this, [this]() { next(true); });
    if (auto* r = reg::Registry::current()) {
        auto again = [this](const auto&, const auto&) { _refresh(); };
        m_subs.push_back(r->listen(recapYearsProvider, again));
        m_subs.push_back(r->listen(authProvider, again));
        m_subs.push_back(r->listen(featureFlagsProvider, again));
        m_subs.push_back(r->listen(wholeServerProvider, again));
        m_subs.push_back(r->listen(groupsProvider, again));
        m_subs.push_back(r->listen(circlesProvider, again));
        m_subs.push_back(r->listen(connectionsByIdProvider, again));
    }
}

RecapScreenState::~RecapScreenState() = default;

void RecapScreenState::componentComplete()
{
    m_complete = true;
    _refresh();
}

QVariant RecapScreenState::routeYear() const
{
    return m_routeYear ? QVariant::fromValue(*m_routeYear) : QVariant();
}

void RecapScreenState::setRouteYear(const QVariant& year)
{
    std::optional<qint64> next;
    bool ok = false;
    const qint64 y = year.toLongLong(&ok);
    if (year.isValid() && !year.isNull() && ok)
        next = y;
    if (next == m_routeYear)
        return;
    m_routeYear = next;
    _refresh();
}

QVariantList RecapScreenState::years() const
{
    QVariantList out;
    for (const qint64 y : m_years)
        out << y;
    return out;
}

QVariantList RecapScreenState::users() const
{
    return m_user ? QVariantList{QVariant::fromValue(*m_user)} : QVariantList{};
}

QVariantList RecapScreenState::badges() const
{
    QVariantList out;
    for (const models::CoupleBadge& b : m_badges)
        out << QVariant::fromValue(b);
    return out;
}

void RecapScreenState::_followYear()
{
    if (m_followedYear == m_year)
        return;
    // The old subscription is dropped before the new one is made, so at most one year's recap
    // drives _refresh. Refreshes for the same year return above and keep theirs.
    m_followedYear = m_year;
    m_recapSub.reset();
    if (auto* r = reg::Registry::current())
        m_recapSub =
            r->listen(recapProvider(m_year), [this](const auto&, const auto&) { _refresh(); });
}

void RecapScreenState::_refresh()
{
    auto* r = reg::Registry::current();
    if (!r || !m_complete)
        return;
    const auto years = r->read(recapYearsProvider);
    // A failed list counts as empty; one loading again keeps the years it
    // had, so a reload does not move the story to another year and back.
    m_years = years.hasError() ? QList<qint64>{} : years.value.value_or(QList<qint64>{});
    const qint64 thisYear =
        QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs(), Qt::LocalTime).date().year();
    // Without a year of its own the screen waits for the list on its
    // first load rather than fetch this year's recap only to drop it for
    // the newest one a moment later.
    const bool waiting = !m_picked && !m_routeYear && years.isLoading() && !years.value;
    if (!waiting) {
        m_year = chooseRecapYear(m_picked, m_routeYear, m_years, thisYear);
        _followYear();
    }

    m_user = r->read(authProvider).user;
    const bool groups = r->read(groupsProvider);
    const auto rights = models::Permissions::of(m_user);
    m_wholeServerChip = groups && (rights.admin || rights.owner);
    // The switch tells only where it changes what is fetched.
    m_wholeServer = m_wholeServerChip && r->read(wholeServerProvider);
    m_pillLabel = groups ? QStringLiteral("🙋 Just you") : QString();

    const bool badgesOn = r->read(featureFlagsProvider).badges();
    // m_followsBadges keeps later refreshes from adding a second subscription. The one made stays
    // when the flag goes off again, but the read below is then skipped and the list is empty.
    if (badgesOn && !m_followsBadges) {
        m_followsBadges = true;
        m_subs.push_back(
            r->listen(badgesProvider, [this](const auto&, const auto&) { _refresh(); }));
    }
    m_badges = badgesOn ? r->read(badgesProvider).value.value_or(QList<models::CoupleBadge>{})
                        : QList<models::CoupleBadge>{};

    if (waiting) {
        m_phase = QStringLiteral("loading");
        m_recap = std::nullopt;
    } else {
        // Loading is tested first, so an entry that loads again while it still holds an old value
        // or error counts as loading. Outside the story phase m_recap is empty, which also hides
        // the export button.
        const auto recap = r->read(recapProvider(m_year));
        m_phase = recap.isLoading()  ? QStringLiteral("loading")
                  : recap.hasError() ? QStringLiteral("failed")
                                     : QStringLiteral("story");
        m_recap = m_phase == u"story" ? recap.value : std::nullopt;
    }

    if (m_recap) {
        const QList<models::User> users =
            m_user ? QList<models::User>{*m_user} : QList<models::User>{};
        m_slides = recap::slidesVariant(recap::buildRecapSlides(*m_recap, m_badges, users));
        // A new count can change shown while the position stays: at position 7, going from 10
        // slides to 5 moves it from 7 to 4. QML hears of that only through positionChanged, so the
        // old value is taken before m_count changes.
        const int before = shown();
        m_count = int(m_slides.size());
        const auto circles = r->read(circlesProvider);
        const auto label =
            groupLabelOf(m_recap->group, circles.value.value_or(QList<models::Circle>{}),
                         r->read(connectionsByIdProvider));
        m_title = m_wholeServer ? QStringLiteral("The server's year")
                                : recap::title(m_recap->group, label);
        const QString key = QString::number(m_recap->year);
        // Only another year starts the story afresh. New badges or another scope for the same year
        // rebuild the slides but leave the timelines running, unless pickYear has cleared the key.
        if (m_storyKey != key) {
            m_storyKey = key;
            m_startPending = true;
        }
        if (shown() != before)
            Q_EMIT positionChanged();
    } else if (m_wholeServer) {
        m_title = QStringLiteral("The server's year");
    }
    Q_EMIT changed();
}

void RecapScreenState::_setPosition(int position)
{
    if (position == m_position)
        return;
    m_position = position;
    Q_EMIT positionChanged();
}

void RecapScreenState::restart()
{
    m_enter->restart();
    m_clock->restart();
}

void RecapScreenState::go(int n)
{
    if (n == m_position)
        return;
    _setPosition(std::clamp(n, 0, std::max(0, m_count - 1)));
    restart();
}

// Both steps count from the slide shown: after the story lost slides (a
// narrower scope), "back" is the slide before the one on screen.
void RecapScreenState::next(bool fromClock)
{
    if (shown() < m_count - 1)
        go(shown() + 1);
    else if (!fromClock)
        close();
}

void RecapScreenState::prev()
{
    if (shown() > 0)
        go(shown() - 1);
    else
        restart();
}

void RecapScreenState::pickYear(int year)
{
    // From here on the pick outranks the route's year; nothing clears it again.
    m_picked = year;
    _setPosition(0);
    m_storyKey.reset();
    _refresh();
}

void RecapScreenState::setWholeServer(bool on)
{
    // m_wholeServer is not set here: the listener on this entry leads to _refresh, which also
    // checks that the user may have the switch.
    if (auto* r = reg::Registry::current())
        r->holder(wholeServerProvider).set(on);
}

void RecapScreenState::retry()
{
    if (auto* r = reg::Registry::current())
        r->invalidate(recapProvider(m_year));
}

void RecapScreenState::pressed()
{
    m_pressedAt = Scheduler::instance().monotonicMs();
    m_clock->hold();
}

void RecapScreenState::released(bool leftPart)
{
    if (!m_pressedAt)
        return;
    const qint64 heldMs = Scheduler::instance().monotonicMs() - *m_pressedAt;
    m_pressedAt.reset();
    // The clock is let go before the length is judged, so it runs on after a hold too. A press of
    // 499 ms is still a tap, one of 500 ms a hold.
    m_clock->release();
    if (heldMs >= kRecapHoldMs)
        return;
    if (leftPart)
        prev();
    else
        next();
}

void RecapScreenState::pressCancelled()
{
    m_pressedAt.reset();
    m_clock->release();
}

void RecapScreenState::frame()
{
    // The restart comes before the steps below and waits for a frame in the story phase, so the
    // timelines don't use up their time while the recap is still loading.
    if (m_startPending && m_phase == u"story") {
        m_startPending = false;
        restart();
    }
    m_enter->step();
    m_clock->step();
}

} // namespace ombla

#include "moc_recap_screen_state.cpp"
