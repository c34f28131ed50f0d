#pragma once

// The rules of the guess-the-year views: stepping the reels' digits, how
// the reels spin in and settle, the waiting line, and what the reveal shows
// (the line, the markers, the headline and the podium).

#include "api/models/game_models.h"
#include "api/models/together_models.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace ombla {

// The reels' range: a step that would leave it lands on its end.
constexpr qint64 kYearMin = 1888;
constexpr qint64 kYearMax = 2099;
// The reels' spin-in and the reveal's one run.
constexpr int kYearSpinMs = 1200;
constexpr int kYearRevealMs = 1600;

// The four digits of a year, thousands first, padded with zeros.
QList<int> yearDigits(qint64 year);
// The digit at `position` (0 thousands … 3 ones) moved by `delta` (+1 or
// -1), wrapping 9 and 0, then the year clamped to the reels' range.
qint64 stepYear(qint64 year, int position, int delta);
// How much the reel at `position` still spins at spin-in progress t (0…1):
// all spin at first and they settle from the ones to the thousands.
double spinAmount(double t, int position);
// The digit a spinning reel shows: racing ahead, slower as the spin ends.
int racingDigit(int digit, double spin);

// "Waiting for Ana & Sam…", or "Waiting…" with nobody else.
QString yearWaitingLine(const QList<models::UserRef>& others, std::optional<qint64> myId);

// The closest guess, the earlier one on equal misses.
std::optional<models::YearGuess> bestYearGuess(const models::YearReveal& reveal);
// More than two guesses: the group form with leaders and a podium.
bool yearGroupGame(const models::YearReveal& reveal);
// The guessers, in guess order, who are among the reveal's leaders.
QList<models::UserRef> yearTiedLeaders(const models::YearReveal& reveal);
QString yearHeadline(const models::YearReveal& reveal, std::optional<qint64> myId);
// Whether a guesser's marker is picked out once the reveal is far enough.
bool yearMarkerLeads(const models::YearReveal& reveal, qint64 userId);

struct YearPodiumPlace
{
    int place = 0;
    QList<models::YearGuess> guesses;
    bool operator==(const YearPodiumPlace&) const = default;
};
// Places 1 to 3 by miss (shared ranks, the next skips), laid out in the
// order 2, 1, 3 without a place nobody has.
QList<YearPodiumPlace> yearPodium(const models::YearReveal& reveal);

// The same rules for the views.
class YearRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit YearRules(QObject* parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE QVariantList digits(int year) const;
    Q_INVOKABLE int step(int year, int position, int delta) const
    {
        return int(stepYear(year, position, delta));
    }
    Q_INVOKABLE double spin(double t, int position) const { return spinAmount(t, position); }
    Q_INVOKABLE int racing(int digit, double spin) const { return racingDigit(digit, spin); }
    // A wheel turned towards the user (scrolling down) steps down, any
    // other turn up.
    Q_INVOKABLE int wheelStep(double angleDeltaY) const { return angleDeltaY < 0 ? -1 : 1; }
    // A drag whose last movement went down steps down; one that ended
    // going up or without moving steps up.
    Q_INVOKABLE int dragStep(double lastDy) const { return lastDy > 0 ? -1 : 1; }
    Q_INVOKABLE QString waitingLine(const QVariantList& others, const QVariant& myId) const;
    // What the reveal view draws: {title, year, from, to, realAt, group,
    // headline, markers: [{id, name, avatar, year, at, leads}], podium:
    // [{place, height, color, people: [{id, name, avatar, tooltip}]}]}.
    Q_INVOKABLE QVariantMap reveal(const QVariant& reveal, const QVariant& myId) const;
    Q_INVOKABLE double easeOutCubic(double t) const;
    Q_INVOKABLE double bounceOut(double t) const;
};

} // namespace ombla
