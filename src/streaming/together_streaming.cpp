/*
 * Turns a session's raw JSON into the waits, names and sentences shown for streaming participants.
 * Small readers pull lists, seconds and milliseconds out of the JSON and hold missing or extreme
 * values within bounds. seatStreamOf feeds slowStreamers and lobbyStreamNotes, while waitingFor
 * feeds both bufferingWaitShows and waitCardText, so the card and the test for showing it agree.
 * The caller passes in the clock and the viewer's id, and nothing is kept between calls.
 * planningRateBps stands apart: it picks a download rate and reads no session.
 */
#include "streaming/together_streaming.h"

#include "api/models/group_words.h"
#include "api/models/model_reading.h"
#include "core/json.h"

#include <algorithm>
#include <cmath>

namespace ombla {

namespace {

// Server milliseconds are held where a double still counts every one of
// them, so the differences below stay exact and finite.
constexpr double kMsLimit = 9.0e15;

// A count of seconds as the session states it: any finite number, cut to
// a whole number inside one day.
std::optional<qint64> secondsOf(const Json& value)
{
    const auto d = json::toDouble(value);
    if (!d)
        return std::nullopt;
    // Negative counts become 0 and fractions are cut off: -5 gives 0, 90.9 gives 90 and 100000
    // gives 86400.
    return qint64(std::clamp(std::trunc(*d), 0.0, double(kMaxWaitS)));
}

// Milliseconds of the server clock, or the fallback when missing.
double msOf(const Json& value, double fallback)
{
    const auto d = json::toDouble(value);
    return d ? std::clamp(*d, -kMsLimit, kMsLimit) : fallback;
}

// Whole seconds from a difference of milliseconds, rounded up and held
// within a day either way.
qint64 ceilSeconds(double ms)
{
    // Rounding up keeps the last part of a second visible: 1 ms gives 1, while -1500 ms gives -1.
    const double s = std::ceil(ms / 1000.0);
    return qint64(std::clamp(s, -double(kMaxWaitS), double(kMaxWaitS)));
}

// Copies the objects of a list in their order. A value that isn't an array gives an empty list,
// and elements that aren't objects are skipped, so callers can read members without checking
// again.
std::vector<Json> mapsOf(const Json& raw, std::string_view key)
{
    const Json& list = json::member(raw, key);
    std::vector<Json> out;
    if (!list.is_array())
        return out;
    for (const Json& e : list)
        if (e.is_object())
            out.push_back(e);
    return out;
}

QString namesOf(const QList<models::UserRef>& people)
{
    QStringList names;
    for (const models::UserRef& u : people)
        names.push_back(u.name());
    return models::groupNames(names);
}

QString namesOf(const QList<models::Participant>& people)
{
    QList<models::UserRef> refs;
    for (const models::Participant& p : people)
        refs.push_back(p.user);
    return namesOf(refs);
}

struct Deadlines
{
    // Starts at 0, so deadlines already past leave it at 0 instead of making it negative.
    qint64 left = 0;
    qint64 window = 0;
    // Kept unrounded, because the ring needs finer steps than whole seconds.
    double latestMs = 0;
    bool any = false;
};

// Takes the longest wait over the entries. With now at 2500, an entry from 0 to 10000 gives left 8
// (7.5 rounded up) and window 10. The two maxima are taken separately, so they may come from
// different entries.
Deadlines deadlinesOf(const std::vector<Json>& entries, qint64 nowMs)
{
    Deadlines d;
    for (const Json& e : entries) {
        const double deadline = msOf(json::member(e, "deadline_ms"), 0);
        // Without a start time the window becomes 0, and waitingFor then falls back to the time
        // left as the total.
        const double since = msOf(json::member(e, "since_ms"), deadline);
        d.left = std::max(d.left, ceilSeconds(deadline - double(nowMs)));
        d.window = std::max(d.window, ceilSeconds(deadline - since));
        // The first deadline is taken as it is; comparing it with the initial 0 would lose a
        // negative one.
        d.latestMs = d.any ? std::max(d.latestMs, deadline) : deadline;
        d.any = true;
    }
    return d;
}

} // namespace

// Matches on the user id and returns the first hit. An entry whose id is missing or unreadable
// matches nobody.
SeatStream seatStreamOf(const models::TogetherSession& session, qint64 userId)
{
    for (const Json& e : mapsOf(session.raw, "participants")) {
        const Json& user = json::member(e, "user");
        if (!user.is_object() || json::toInt(json::member(user, "id")) != userId)
            continue;
        SeatStream s;
        s.source = models::reading::text(json::member(e, "source"));
        s.canStartInS = secondsOf(json::member(e, "can_start_in_s"));
        s.rejoining = models::reading::flag(json::member(e, "rejoining"));
        return s;
    }
    // An empty state has no source, so streams() is false and callers pass over the seat.
    return {};
}

QList<models::Participant> slowStreamers(const models::TogetherSession& session)
{
    QList<models::Participant> out;
    for (const models::Participant& p : session.participants) {
        if (p.state != models::ParticipantState::joined)
            continue;
        const SeatStream s = seatStreamOf(session, p.user.id);
        // A missing head start counts as 0, so it is not slow; exactly 120 is not slow either, but
        // 121 is.
        if (s.streams() && s.canStartInS.value_or(0) > 120)
            out.push_back(p);
    }
    return out;
}

// Splits the waiting list into the viewer and the others. An id that matches no participant adds
// no name, and if nobody is left to name and the viewer isn't listed, there is no summary at all.
std::optional<WaitingSummary> waitingFor(const models::TogetherSession& session, qint64 nowMs,
                                         qint64 meId)
{
    const std::vector<Json> entries = mapsOf(session.raw, "waiting_for");
    if (entries.empty())
        return std::nullopt;
    WaitingSummary w;
    for (const Json& e : entries) {
        const auto id = json::toInt(json::member(e, "user_id"));
        if (id && *id == meId) {
            w.includesMe = true;
        } else if (id) {
            if (const auto p = session.participant(*id))
                w.others.push_back(p->user);
        }
    }
    if (w.others.isEmpty() && !w.includesMe)
        return std::nullopt;
    // The times cover all the entries, including those that gave no name above.
    const Deadlines d = deadlinesOf(entries, nowMs);
    w.leftS = std::max<qint64>(0, d.left);
    // The total is never below the time left, so the ring's share can't start out above full.
    w.totalS = std::max(d.window, w.leftS);
    return w;
}

bool bufferingWaitShows(const models::TogetherSession* session, qint64 nowMs, qint64 meId)
{
    return session && waitingFor(*session, nowMs, meId).has_value();
}

std::optional<WaitCardText> waitCardText(const models::TogetherSession& session, qint64 nowMs,
                                         qint64 meId)
{
    const auto w = waitingFor(session, nowMs, meId);
    if (!w)
        return std::nullopt;
    WaitCardText card;
    const QString left = QString::number(w->leftS);
    if (!w->others.isEmpty()) {
        card.title =
            QStringLiteral("Waiting for ") + namesOf(w->others) + QStringLiteral(" (buffering)");
        card.text = QStringLiteral("Up to ") + left +
                    QStringLiteral(" s, then the movie carries on and they join where you are");
    } else {
        card.title = QStringLiteral("Catching up\u2026");
        card.text = QStringLiteral("Everyone waits up to ") + left +
                    QStringLiteral(" s, then you join where they are");
    }
    card.leftS = w->leftS;
    // The summary holds whole seconds only, so the list is read again for the exact latest
    // deadline. With 7.5 s left of 10 the text says 8 s but the ring stands at 0.75, which lets it
    // shrink smoothly between seconds.
    const Deadlines d = deadlinesOf(mapsOf(session.raw, "waiting_for"), nowMs);
    const double seconds = (d.latestMs - double(nowMs)) / 1000.0;
    card.ring = w->totalS > 0 ? std::clamp(seconds / double(w->totalS), 0.0, 1.0) : 0.0;
    return card;
}

LobbyStreamNotesText lobbyStreamNotes(const models::TogetherSession& session, qint64 meId)
{
    LobbyStreamNotesText notes;
    for (const models::Participant& p : session.participants) {
        if (p.state != models::ParticipantState::joined)
            continue;
        const SeatStream s = seatStreamOf(session, p.user.id);
        if (!s.streams())
            continue;
        const bool me = p.user.id == meId;
        const QString name = me ? QStringLiteral("You") : p.user.name();
        const qint64 seconds = s.canStartInS.value_or(0);
        // The order of the cases matters: rejoining wins even over a ready seat. A seat with 0
        // seconds that isn't ready falls through to the last case, as does a ready one with 30
        // seconds to go.
        if (s.rejoining) {
            notes.lines.push_back(name + QStringLiteral(" will join when the video catches up"));
        } else if (p.ready && seconds <= 0) {
            notes.lines.push_back(name + (me ? QStringLiteral(" are") : QStringLiteral(" is")) +
                                  QStringLiteral(" streaming, ready"));
        } else if (seconds >= 60) {
            // Rounds up to whole minutes: 60 s gives 1, and 61 s gives 2.
            const qint64 m = (seconds + 59) / 60;
            notes.lines.push_back(
                name + QStringLiteral(" can start in about ") + QString::number(m) +
                (m == 1 ? QStringLiteral(" minute") : QStringLiteral(" minutes")));
        } else {
            notes.lines.push_back(name + QStringLiteral(" can start in under a minute"));
        }
    }
    const QList<models::Participant> slow = slowStreamers(session);
    // Any status other than playing or paused counts as before playback.
    const bool before = session.status != models::SessionStatus::playing &&
                        session.status != models::SessionStatus::paused;
    if (session.host.id == meId && before && !slow.isEmpty()) {
        const QString names = namesOf(slow);
        notes.waitLabel = QStringLiteral("Wait for ") + names;
        notes.startLabel = QStringLiteral("Start now, ") + names +
                           (slow.size() == 1 ? QStringLiteral(" joins") : QStringLiteral(" join")) +
                           QStringLiteral(" when ready");
    }
    return notes;
}

// Picks the rate from the user's own downloads, taken at 80 percent, and the network verdict if
// there is one. Away from home, a download of 10,000,000 gives 8,000,000; a tested rate of
// 5,000,000 then caps it at 6,000,000.
double planningRateBps(double downloadBps, const std::optional<NetworkVerdict>& verdict,
                       bool streamLan)
{
    const double measured = downloadBps * 0.8;
    const double tested = verdict ? verdict->rateBps : 0.0;
    // A verdict decides whether this is the home network; streamLan counts only without one.
    const bool lan = verdict ? verdict->lan : streamLan;
    if (lan)
        return measured <= 0 ? kHomePlanningBps : measured;
    // With nothing measured the tested rate stands alone, and without a verdict the result is 0.
    if (measured <= 0)
        return tested < 0 ? 0.0 : tested;
    if (tested > 0)
        return std::min(measured, tested * 1.2);
    return measured;
}

} // namespace ombla
