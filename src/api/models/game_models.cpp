/*
 * Reads the answers of three session games (judged predictions, star ratings and year guesses) and
 * works out who leads each. The fromJson functions fill plain records, replacing unreadable values
 * with defaults or empty optionals. For ratings and years, leaders named by the server are kept
 * apart in serverLeaders, and leaders() computes its own from the entries only when that list is
 * empty. Ties are kept, so several people can lead at once. YearLine is independent of the JSON
 * and maps years to positions for drawing.
 */
#include "api/models/game_models.h"

#include <algorithm>
#include <cstdlib>

namespace ombla::models {

using reading::Fields;

std::optional<Verdict> parseVerdict(const Json& value)
{
    if (!value.is_string())
        return std::nullopt;
    // Uses find, which reports an unknown name as none, so that it is not mistaken for the table's
    // fallback, "right".
    return verdictWire.find(value.get_ref<const std::string&>());
}

QString emoji(Verdict v)
{
    switch (v) {
    case Verdict::right:
        return QStringLiteral("👍");
    case Verdict::partly:
        return QStringLiteral("🤏");
    case Verdict::wrong:
        return QStringLiteral("👎");
    }
    return {};
}

QString caption(Verdict v)
{
    switch (v) {
    case Verdict::right:
        return QStringLiteral("Right");
    case Verdict::partly:
        return QStringLiteral("Partly");
    case Verdict::wrong:
        return QStringLiteral("Wrong");
    }
    return {};
}

Prediction Prediction::fromJson(const Json& object)
{
    const Fields f(object);
    Prediction p;
    p.id = f.printedText("id").value_or(QString());
    p.user = UserRef::fromJson(f["user"]);
    p.text = f.nonEmptyText("text");
    p.locked = f.flag("locked");
    p.verdict = parseVerdict(f["verdict"]);
    for (const Json& o : reading::objects(f["verdicts"])) {
        const Fields judged(o);
        const auto verdict = parseVerdict(judged["verdict"]);
        // A judgement with an unknown verdict is dropped whole. Keeping it would need some
        // verdict, and the default one is "right", which would count as approval.
        if (!verdict)
            continue;
        p.verdicts.push_back({UserRef::fromJson(judged["user"]), *verdict});
    }
    return p;
}

std::optional<Verdict> Prediction::verdictBy(qint64 userId) const
{
    // The first judgement by that user wins if the list holds more than one.
    for (const auto& v : verdicts) {
        if (v.user.id == userId)
            return v.verdict;
    }
    return std::nullopt;
}

PredictionsView PredictionsView::fromJson(const Json& object)
{
    const Fields f(object);
    PredictionsView v;
    v.sessionId = f.nonEmptyText("session_id");
    // "predictions" is the older key; a present "items" wins even when it
    // is not a list.
    const Json& items = f["items"].is_null() ? f["predictions"] : f["items"];
    v.items = reading::records<Prediction>(items);
    v.winner = f.record<UserRef>("winner");
    // Kept as its own flag because the optional winner can't tell "not revealed yet" from
    // "revealed without a winner": both leave it empty. An empty leader list counts as revealed
    // too.
    v.revealed = f.has("winner") || f["leaders"].is_array();
    v.leaders = f.records<UserRef>("leaders");
    return v;
}

std::optional<Prediction> PredictionsView::of(qint64 userId) const
{
    for (const auto& p : items) {
        if (p.user.id == userId)
            return p;
    }
    return std::nullopt;
}

bool PredictionsView::allJudged() const
{
    // all_of is true for an empty list, so without the first test a session with no predictions
    // would count as fully judged.
    return !items.isEmpty() &&
           std::all_of(items.begin(), items.end(), [](const Prediction& p) { return p.verdict; });
}

QList<UserRef> PredictionsView::leadersOrWinner() const
{
    if (!leaders.isEmpty())
        return leaders;
    if (winner)
        return {*winner};
    return {};
}

Rating Rating::fromJson(const Json& object)
{
    const Fields f(object);
    Rating r;
    r.user = UserRef::fromJson(f["user"]);
    r.stars = f.real("stars").value_or(0);
    r.note = f.nonEmptyText("note");
    return r;
}

QList<qint64> readLeaderIds(const Json& value)
{
    QList<qint64> out;
    if (!value.is_array())
        return out;
    for (const Json& e : value) {
        if (e.is_number()) {
            // Entries that can't be turned into an id are left out without a placeholder, so
            // positions may not match the server's list. Order and duplicates are kept.
            if (auto n = json::toInt(e))
                out.push_back(*n);
        } else if (e.is_object()) {
            if (auto id = Fields(e).whole("id"))
                out.push_back(*id);
        }
    }
    return out;
}

RatingReveal RatingReveal::fromJson(const Json& object)
{
    const Fields f(object);
    RatingReveal r;
    r.sessionId = f.text("session_id").value_or(QString());
    r.ratings = f.records<Rating>("ratings");
    r.serverLeaders = readLeaderIds(f["leaders"]);
    return r;
}

QList<qint64> RatingReveal::leaders() const
{
    if (!serverLeaders.isEmpty())
        return serverLeaders;
    QList<qint64> out;
    // Must come before the search below: for an empty list max_element returns the end iterator,
    // which may not be dereferenced.
    if (ratings.isEmpty())
        return out;
    const double best =
        std::max_element(ratings.begin(), ratings.end(), [](const Rating& a, const Rating& b) {
            return a.stars < b.stars;
        })->stars;
    for (const auto& r : ratings) {
        // Exact comparison of doubles works here because best is a copy of one of these same
        // values. Stars of 4.5, 3 and 4.5 give the first and third person.
        if (r.stars == best)
            out.push_back(r.user.id);
    }
    return out;
}

bool RatingReveal::sameBrain() const
{
    if (ratings.size() < 2)
        return false;
    const auto [lo, hi] =
        std::minmax_element(ratings.begin(), ratings.end(),
                            [](const Rating& a, const Rating& b) { return a.stars < b.stars; });
    // If the highest and lowest are within half a star, every pair is. 4 and 4.5 agree; 3.5, 4 and
    // 4.5 do not, since the ends are 1 apart.
    return hi->stars - lo->stars <= 0.5;
}

YearGuess YearGuess::fromJson(const Json& object, qint64 realYear)
{
    const Fields f(object);
    YearGuess g;
    g.user = UserRef::fromJson(f["user"]);
    g.year = f.whole("year").value_or(0);
    // The fallback subtracts the smaller year from the larger, so it is not negative: a guess of
    // 1994 for 1999 is off by 5, as is 2004. A distance sent by the server takes precedence.
    g.off = f.whole("off").value_or(g.year > realYear ? g.year - realYear : realYear - g.year);
    return g;
}

YearReveal YearReveal::fromJson(const Json& object)
{
    const Fields f(object);
    YearReveal r;
    r.sessionId = f.nonEmptyText("session_id");
    r.title = f.record<TitleCard>("title");
    r.year = f.whole("year").value_or(0);
    // The year has to be read before this point, because the lambda copies it when created and
    // each guess may need it to work out its distance.
    r.guesses = reading::records<YearGuess>(
        f["guesses"], [year = r.year](const Json& o) { return YearGuess::fromJson(o, year); });
    r.winner = f.record<UserRef>("winner");
    r.serverLeaders = readLeaderIds(f["leaders"]);
    return r;
}

QList<qint64> YearReveal::leaders() const
{
    if (!serverLeaders.isEmpty())
        return serverLeaders;
    if (winner)
        return {winner->id};
    QList<qint64> out;
    if (guesses.isEmpty())
        return out;
    // The smallest distance wins, and everybody sharing it leads: misses of 2, 5 and 2 years give
    // two ids. The list is known not to be empty here, so the iterator is valid.
    const qint64 best =
        std::min_element(guesses.begin(), guesses.end(),
                         [](const YearGuess& a, const YearGuess& b) { return a.off < b.off; })
            ->off;
    for (const auto& g : guesses) {
        if (g.off == best)
            out.push_back(g.user.id);
    }
    return out;
}

YearLine YearLine::around(const QList<qint64>& years)
{
    // An arbitrary but non-empty stretch, the same as the type's defaults, so a line without years
    // still has a length.
    if (years.isEmpty())
        return {0, 1};
    const auto [lo, hi] = std::minmax_element(years.begin(), years.end());
    YearLine line{*lo - 2, *hi + 2};
    const qint64 span = line.to - line.from;
    if (span < 10) {
        // Shifts the start back by half the shortfall and sets the end from it, so the length is
        // exactly 10 even when halving drops a remainder. A single year 2000 gives 1998 to 2002, a
        // span of 4, and then 1995 to 2005. For 1999 and 2002 the span is 7, and the line becomes
        // 1996 to 2006.
        line.from -= (10 - span) / 2;
        line.to = line.from + 10;
    }
    return line;
}

double YearLine::at(qint64 year) const
{
    if (to == from)
        return 0;
    // The casts avoid integer division, which would leave only 0 inside the line. On 1995 to 2005,
    // 1999 sits at 0.4, and years beyond either end are clamped to that end.
    const double t = static_cast<double>(year - from) / static_cast<double>(to - from);
    return std::clamp(t, 0.0, 1.0);
}

} // namespace ombla::models

#include "moc_game_models.cpp"
