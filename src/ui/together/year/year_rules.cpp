/*
 * Turns a guess-the-year round into what its views draw: the digits of the reels, their spin, and
 * the revealed result. The plain functions hold the rules and keep no state; the YearRules methods
 * convert QML values to models, call those functions and pack the answers into lists and maps. A
 * reveal flows from its guesses to a shared year line, then to markers, podium and headline.
 * Rounds with more than two guesses follow the reveal's leaders, smaller ones its winner.
 */
#include "ui/together/year/year_rules.h"

#include "api/models/group_words.h"
#include "core/json.h"
#include "ui/together/games/game_views.h"

#include <QJSValue>

#include <algorithm>
#include <cmath>

namespace ombla {

namespace {

// A value that is missing or not a number gives nullopt, and the texts then name everybody by
// their own name instead of "You".
std::optional<qint64> yearRulesId(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    bool ok = false;
    const qint64 id = v.toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

QString yearRulesYears(qint64 n)
{
    return QString::number(n) + (n == 1 ? QStringLiteral(" year") : QStringLiteral(" years")) +
           QStringLiteral(" off");
}

// The views hand the game's values; a plain map (a test's, or anything in
// the server's shape) is read as the server's JSON.
QVariant yearRulesPlain(const QVariant& v)
{
    // QML can wrap an object in a QJSValue, which has to be unwrapped before the type test for a
    // map can succeed.
    return v.metaType() == QMetaType::fromType<QJSValue>() ? v.value<QJSValue>().toVariant() : v;
}

std::optional<models::YearReveal> yearRulesReveal(const QVariant& value)
{
    // A typed reveal is taken as it is; going through JSON is just for maps. Anything else gives
    // nullopt, which reveal() answers with an empty map.
    if (value.metaType() == QMetaType::fromType<models::YearReveal>())
        return value.value<models::YearReveal>();
    const QVariant v = yearRulesPlain(value);
    if (v.metaType() == QMetaType::fromType<QVariantMap>())
        return models::YearReveal::fromJson(json::fromVariant(v));
    return std::nullopt;
}

models::UserRef yearRulesUser(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<models::UserRef>())
        return value.value<models::UserRef>();
    return models::UserRef::fromJson(json::fromVariant(yearRulesPlain(value)));
}

QString yearRulesPersonName(const models::UserRef& user, std::optional<qint64> myId)
{
    return myId && user.id == *myId ? QStringLiteral("You") : user.name();
}

} // namespace

QList<int> yearDigits(qint64 year)
{
    // A negative year counts as 0 and a longer number keeps its last four digits, so the result
    // has four entries: 987 gives 0, 9, 8, 7 and 12345 gives 2, 3, 4, 5. stepYear() relies on that
    // size.
    const QString text = QString::number(std::max<qint64>(0, year)).rightJustified(4, u'0');
    QList<int> out;
    for (QChar c : text.right(4))
        out << c.digitValue();
    return out;
}

qint64 stepYear(qint64 year, int position, int delta)
{
    QList<int> d = yearDigits(year);
    // A position outside the four reels changes no digit but still brings the year into range.
    if (position < 0 || position >= d.size())
        return std::clamp(year, kYearMin, kYearMax);
    // The second modulo keeps a step below zero positive: 0 - 1 gives -1, then 9. Nothing carries
    // into the next reel, so 1999 with the ones moved up becomes 1990. The clamp acts on the whole
    // year afterwards: 2024 with the thousands moved up makes 3024 and lands on 2099.
    d[position] = ((d[position] + delta) % 10 + 10) % 10;
    const qint64 next = d[0] * 1000 + d[1] * 100 + d[2] * 10 + d[3];
    return std::clamp(next, kYearMin, kYearMax);
}

double spinAmount(double t, int position)
{
    // Each reel further right settles 0.15 of the progress earlier. The ones (position 3) begin to
    // slow at t = 0.3 and stand still at 0.55, while the thousands slow from 0.75 and stop exactly
    // at 1.
    return std::clamp((1.0 - t) * 4.0 - 0.6 * position, 0.0, 1.0);
}

int racingDigit(int digit, double spin)
{
    // At spin 0 the offset is 0, so the reel rests on its true digit. Digit 4 at spin 0.5 is moved
    // by 18 and shows 2.
    return (digit + int(std::floor(spin * 37))) % 10;
}

QString yearWaitingLine(const QList<models::UserRef>& others, std::optional<qint64> myId)
{
    // The others are named as themselves: the user is not among them.
    (void)myId;
    const QString names = leaderNames(others, std::nullopt);
    return names.isEmpty() ? QStringLiteral("Waiting…")
                           : QStringLiteral("Waiting for ") + names + QStringLiteral("…");
}

std::optional<models::YearGuess> bestYearGuess(const models::YearReveal& reveal)
{
    std::optional<models::YearGuess> best;
    // The strict comparison keeps the earlier guess on equal misses; no guesses give nullopt.
    for (const models::YearGuess& g : reveal.guesses)
        if (!best || g.off < best->off)
            best = g;
    return best;
}

bool yearGroupGame(const models::YearReveal& reveal)
{
    return reveal.guesses.size() > 2;
}

QList<models::UserRef> yearTiedLeaders(const models::YearReveal& reveal)
{
    const QList<qint64> leaders = reveal.leaders();
    QList<models::UserRef> out;
    for (const models::YearGuess& g : reveal.guesses)
        if (leaders.contains(g.user.id))
            out << g.user;
    return out;
}

// Tries the group wording first and falls through to the single winner when a group reveal has no
// leaders. The miss shown is that of the closest guess, not one looked up for the person named.
QString yearHeadline(const models::YearReveal& reveal, std::optional<qint64> myId)
{
    const std::optional<models::YearGuess> best = bestYearGuess(reveal);
    const qint64 miss = best ? best->off : 0;
    if (yearGroupGame(reveal)) {
        const QList<models::UserRef> tied = yearTiedLeaders(reveal);
        if (!tied.isEmpty()) {
            const QString names = leaderNames(tied, myId);
            if (miss == 0)
                return names + QStringLiteral(" nailed it! 🎯");
            // "You" takes the plural verb even alone: "You win", "Ana wins", "Ana & Sam win".
            const bool plural = tied.size() > 1 || (myId && tied.first().id == *myId);
            return names + (plural ? QStringLiteral(" win") : QStringLiteral(" wins")) +
                   QStringLiteral(" · ") + yearRulesYears(miss);
        }
    }
    if (!reveal.winner)
        return QStringLiteral("It's a tie 🤝");
    const bool mine = myId && reveal.winner->id == *myId;
    // Without a guess the miss is 0 merely by default, so this test keeps the headline from
    // claiming an exact hit.
    if (!best || miss != 0)
        return (mine ? QStringLiteral("You win")
                     : reveal.winner->name() + QStringLiteral(" wins")) +
               QStringLiteral(" · ") + yearRulesYears(miss);
    return mine ? QStringLiteral("You nailed it! 🎯")
                : reveal.winner->name() + QStringLiteral(" nailed it! 🎯");
}

bool yearMarkerLeads(const models::YearReveal& reveal, qint64 userId)
{
    // Several markers can lead in a group round; otherwise only the winner's does, and a tie
    // without a winner picks out none.
    if (yearGroupGame(reveal))
        return reveal.leaders().contains(userId);
    return reveal.winner && reveal.winner->id == userId;
}

QList<YearPodiumPlace> yearPodium(const models::YearReveal& reveal)
{
    const auto ranked = models::rankBy(
        reveal.guesses, [](const models::YearGuess& g) { return g.off; }, true);
    QList<YearPodiumPlace> byRank;
    for (const auto& [rank, guess] : ranked) {
        // Stopping here relies on the guesses coming in rank order, as does adding each one to the
        // last place. Misses of 0, 2, 2 and 5 rank 1, 2, 2 and 4: place 2 gets two guesses, the
        // fourth guess is left out and there is no place 3.
        if (rank > 3)
            break;
        if (byRank.isEmpty() || byRank.back().place != rank)
            byRank << YearPodiumPlace{rank, {}};
        byRank.back().guesses << guess;
    }
    QList<YearPodiumPlace> out;
    // Second, first, third is the order from left to right, with the winner in the middle. A place
    // without guesses is skipped, not left as a gap.
    for (int place : {2, 1, 3})
        for (const YearPodiumPlace& p : byRank)
            if (p.place == place)
                out << p;
    return out;
}

QVariantList YearRules::digits(int year) const
{
    QVariantList out;
    for (int d : yearDigits(year))
        out << d;
    return out;
}

QString YearRules::waitingLine(const QVariantList& others, const QVariant& myId) const
{
    QList<models::UserRef> people;
    for (const QVariant& v : others)
        people << yearRulesUser(v);
    return yearWaitingLine(people, yearRulesId(myId));
}

QVariantMap YearRules::reveal(const QVariant& value, const QVariant& myIdValue) const
{
    const std::optional<models::YearReveal> read = yearRulesReveal(value);
    if (!read)
        return {};
    const models::YearReveal& r = *read;
    const std::optional<qint64> myId = yearRulesId(myIdValue);
    // The real year joins the guesses so that the line is built around all the years drawn on it.
    QList<qint64> years{r.year};
    for (const models::YearGuess& g : r.guesses)
        years << g.year;
    const models::YearLine line = models::YearLine::around(years);

    QVariantList markers;
    // The map keys here and below are what the views read by name, so renaming one means changing
    // the QML too.
    for (const models::YearGuess& g : r.guesses)
        markers << QVariantMap{{QStringLiteral("id"), g.user.id},
                               {QStringLiteral("name"), g.user.name()},
                               {QStringLiteral("avatar"), g.user.avatar.value_or(QString())},
                               {QStringLiteral("year"), g.year},
                               {QStringLiteral("at"), line.at(g.year)},
                               {QStringLiteral("leads"), yearMarkerLeads(r, g.user.id)}};
    QVariantList podium;
    for (const YearPodiumPlace& p : yearPodium(r)) {
        QVariantList people;
        for (const models::YearGuess& g : p.guesses)
            people << QVariantMap{{QStringLiteral("id"), g.user.id},
                                  {QStringLiteral("name"), g.user.name()},
                                  {QStringLiteral("avatar"), g.user.avatar.value_or(QString())},
                                  {QStringLiteral("tooltip"), yearRulesPersonName(g.user, myId) +
                                                                  QStringLiteral(": ") +
                                                                  QString::number(g.year)}};
        const int height = p.place == 1 ? 74 : p.place == 2 ? 54 : 40;
        const QString color = p.place == 1   ? QStringLiteral("#F5C518")
                              : p.place == 2 ? QStringLiteral("#C0C0C0")
                                             : QStringLiteral("#CD7F32");
        podium << QVariantMap{{QStringLiteral("place"), p.place},
                              {QStringLiteral("height"), height},
                              {QStringLiteral("color"), color},
                              {QStringLiteral("people"), people}};
    }
    return {{QStringLiteral("title"), r.title ? r.title->name : QStringLiteral("The year")},
            {QStringLiteral("year"), r.year},
            {QStringLiteral("from"), line.from},
            {QStringLiteral("to"), line.to},
            {QStringLiteral("realAt"), line.at(r.year)},
            {QStringLiteral("group"), yearGroupGame(r)},
            {QStringLiteral("headline"), yearHeadline(r, myId)},
            {QStringLiteral("markers"), markers},
            {QStringLiteral("podium"), podium}};
}

double YearRules::easeOutCubic(double t) const
{
    // Progress outside 0 to 1 is held at the ends. Halfway through, the value is already 1 - 0.125
    // = 0.875.
    const double u = 1.0 - std::clamp(t, 0.0, 1.0);
    return 1.0 - u * u * u;
}

// Four parabolas joined where each reaches 1, at t = 1/2.75, 2/2.75 and 2.5/2.75. Between those
// joins the value dips to 0.75, 0.9375 and 0.984375, ever smaller bounces, and the last arc ends
// at exactly 1.
double YearRules::bounceOut(double t) const
{
    t = std::clamp(t, 0.0, 1.0);
    constexpr double n = 7.5625;
    constexpr double d = 2.75;
    if (t < 1 / d)
        return n * t * t;
    if (t < 2 / d) {
        t -= 1.5 / d;
        return n * t * t + 0.75;
    }
    if (t < 2.5 / d) {
        t -= 2.25 / d;
        return n * t * t + 0.9375;
    }
    t -= 2.625 / d;
    return n * t * t + 0.984375;
}

} // namespace ombla

#include "moc_year_rules.cpp"
