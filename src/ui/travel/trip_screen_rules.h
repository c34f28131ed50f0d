#pragma once

// The rules of the trips page, the trip page and their dialogs: who may do
// what, the sentences of the cards, the request bodies of planning, the
// settings and picks, and the add-to-trip menu. Plain values only, so each
// rule is tested without a view.

#include "api/api_exception.h"
#include "api/models/title_models.h"
#include "api/models/trip_models.h"
#include "core/json.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace ombla {

// What the signed-in user is offered on a trip's pages, from the trip's
// own word on the user (`me`), its state and whether the user is an admin.
struct TripRights
{
    bool respond = false;      // accept or decline the invitation
    bool addPicks = false;     // "Add picks"
    bool ownPicks = false;     // the "Your picks" section
    bool removeOthers = false; // remove family picks and other members' picks
    bool invite = false;       // "Invite"
    bool changeSpace = false;  // a member's space (also needs the member accepted, the meter known)
    bool settings = false;     // "Trip settings"
    bool deleteTrip = false;   // "Delete trip"
    bool leave = false;        // "Leave the trip"
    bool keepOrClear = false;  // "Keep for next time" and "Clear trip"
    bool planTrip = false;     // "Plan a trip"
    bool operator==(const TripRights&) const = default;
};
TripRights tripRights(const models::TripMe& me, models::TripState state, bool admin);

// A person as the trip views name them: the name, "Someone" without one.
QString shownName(const models::UserRef& user);
// "1 pick", "0 picks", "3 picks".
QString pickCount(qint64 n);
// "2 movies, 1 episode, 3 nights together"; "Nothing watched on the box."
// when every count is 0.
QString tripSummaryText(const models::TripSummary& summary);

// The back-home card of a trip that is home or done.
struct HomeCardView
{
    QString heading;
    QString summaryLine;
    // While the box still sends its summary.
    std::optional<QString> stillSending;
    // Done only: whether the files were kept.
    std::optional<QString> keptLine;
    bool actions = false; // "Clear trip" and "Keep for next time"
    bool operator==(const HomeCardView&) const = default;
};
HomeCardView homeCardView(const models::Trip& trip);

// The second line of a member row: picks (and space once the meter is
// known) for the accepted, "Can't make it", or "Invited".
QString memberLine(const models::TripMember& member, bool meterKnown);
// Each member's colour index among the accepted (in member-list order),
// -1 for the others.
QList<int> memberColourIndexes(const QList<models::TripMember>& members);

// The three groups of the picks column, each in the trip's item order.
struct PickGroups
{
    QList<models::TripItem> family;
    QList<models::TripItem> mine;
    QList<models::TripItem> others;
};
PickGroups pickGroups(const models::Trip& trip, qint64 userId);

// ---- plan-trip dialog ----------------------------------------------------

// "Pick the dates", or "Sat, Jul 5 to Sat, Jul 12".
QString tripDatesButton(const std::optional<QDate>& first, const std::optional<QDate>& last);
// The earliest and latest day the range picker offers in a given year.
QDate tripPickerFirstDay(int year);
QDate tripPickerLastDay(int year);
// "Give the trip a name and dates." when something is missing.
std::optional<QString> planTripRefusal(const QString& name, const std::optional<QDate>& first,
                                       const std::optional<QDate>& last);
// name, starts_on, ends_on, box_id (only with a box), member_ids.
Json planTripBody(const QString& name, const QDate& first, const QDate& last,
                  std::optional<qint64> boxId, const QList<qint64>& memberIds);
// An insertion-ordered set: on adds the id at the end (moving it there
// when it was already in), off drops it.
QList<qint64> pickToggled(QList<qint64> ids, qint64 id, bool on);

// ---- trip settings dialog ------------------------------------------------

// Halves away from zero.
qint64 roundHalfAway(double value);
// name, starts_on, ends_on, no_box or box_id, family_pct, standing_picks.
Json tripSettingsBody(const QString& name, const QDate& first, const QDate& last,
                      std::optional<qint64> boxId, double familyPct, bool standingPicks);
// "Family picks get <p>% of the box".
QString familyShareLine(double familyPct);
// "About <size> for everyone, the rest split between <n> people." while the
// meter is known.
std::optional<QString> familyShareSizeLine(const models::TripMeter& meter, double familyPct,
                                           int partySize);

// ---- add-picks sheet -----------------------------------------------------

// The "My picks"/"Family picks" choice: only for an accepted editor.
bool pickForShown(const models::TripMe& me);
// Where new picks go at first: family for an editor who is not travelling.
bool familyAtFirst(const models::TripMe& me);
// The text of "That doesn't fit" and the label of its second action (empty
// without a smaller version).
QString doesntFitText(const OverQuota& failure);
QString takeSmallerLabel(const OverQuota& failure);
// The retry of an over-quota pick: only "family" and "source" of the first
// body (each only when present) and the smaller version's file.
Json smallerPickBody(const Json& body, qint64 mediaFileId);
// The note of a search result: "Next 6 episodes" for a show.
std::optional<QString> searchResultNote(const models::TitleCard& card);

// ---- add-to-trip button --------------------------------------------------

struct TripChoice
{
    QString label; // empty for a film
    Json body;
    bool operator==(const TripChoice&) const = default;
};
// A film: its title; a show: the episode (when given), the next six
// episodes and the episode's season (when given), in that order.
QList<TripChoice> addToTripChoices(const QString& kind, qint64 titleId,
                                   const std::optional<models::EpisodeLite>& episode);
// "Add to <trip>" for a choice without a label, else "<trip>: <label>".
QString addToTripEntry(const QString& tripName, const QString& label);

} // namespace ombla
