/*
 * Turns the server's JSON for a yearly recap into value structs and derives a few figures from
 * them. Recap::fromJson is the root: it reads the nested records through the smaller fromJson
 * functions and drops people and months it can't place. The totals, the empty check and the merged
 * genre list are worked out from the stored fields on each call, so nothing cached can fall out of
 * step with them. Sums go through _add, which clamps at the ends of the range.
 */
#include "api/models/recap_models.h"

#include <algorithm>
#include <limits>

namespace ombla::models {

using reading::Fields;

namespace {

qint64 _whole(const Fields& f, std::string_view key)
{
    return f.whole(key).value_or(0);
}

// Totals are sums of server numbers; they stop at the ends of the range
// rather than wrap into nonsense.
qint64 _add(qint64 a, qint64 b)
{
    // Overflow needs both operands on the same side of zero, so the sign of b alone tells which
    // end was passed: max + 1 gives max, min + -1 gives min.
    qint64 out = 0;
    if (__builtin_add_overflow(a, b, &out))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return out;
}

} // namespace

RecapGenre RecapGenre::fromJson(const Json& object)
{
    const Fields f(object);
    RecapGenre g;
    g.name = f.nonEmptyText("name").value_or(QString());
    g.minutes = _whole(f, "minutes");
    return g;
}

std::optional<RecapDay> RecapDay::fromJson(const Json& value)
{
    if (!value.is_object())
        return std::nullopt;
    const Fields f(value);
    const auto date = f.dateTime("date");
    if (!date)
        return std::nullopt;
    // get_ref throws on anything but a string, so this stays behind the date check. The raw text
    // is read again because date no longer shows the written offset: 23:30 at -05:00 is 04:30 UTC
    // a day later, while the first ten characters still hold the day as written. If they don't
    // parse, the day of date is used.
    const std::string& text = json::member(value, "date").get_ref<const std::string&>();
    const QDate day = QDate::fromString(QString::fromStdString(text.substr(0, 10)), Qt::ISODate);
    return RecapDay{*date, day.isValid() ? day : date->date(), _whole(f, "minutes")};
}

std::optional<RecapFirst> RecapFirst::fromJson(const Json& value)
{
    // Checked first so that no card is built from a missing title. An unreadable date, by
    // contrast, only leaves the date empty.
    if (!value.is_object() || !json::member(value, "title").is_object())
        return std::nullopt;
    const Fields f(value);
    return RecapFirst{TitleCard::fromJson(f["title"]), f.dateTime("date")};
}

RecapTogether RecapTogether::fromJson(const Json& object)
{
    const Fields f(object);
    RecapTogether t;
    t.sessions = _whole(f, "sessions");
    t.minutes = _whole(f, "minutes");
    t.titles = f.records<TitleCard>("titles");
    t.first = RecapFirst::fromJson(f["first"]);
    return t;
}

std::optional<RecapMostReacted> RecapMostReacted::fromJson(const Json& value)
{
    if (!value.is_object() || !json::member(value, "title").is_object())
        return std::nullopt;
    const Fields f(value);
    RecapMostReacted m;
    m.title = TitleCard::fromJson(f["title"]);
    m.episode = f.record<EpisodeLite>("episode");
    m.positionS = f.real("position_s").value_or(0);
    m.count = _whole(f, "count");
    m.emojis = f.texts("emojis");
    return m;
}

RecapDownloads RecapDownloads::fromJson(const Json& object)
{
    const Fields f(object);
    return RecapDownloads{_whole(f, "count"), _whole(f, "bytes")};
}

RecapPerson RecapPerson::fromJson(const Json& object)
{
    const Fields f(object);
    RecapPerson p;
    p.user = User::fromJson(f["user"]);
    p.minutesWatched = _whole(f, "minutes_watched");
    p.titlesFinished = _whole(f, "titles_finished");
    p.episodesFinished = _whole(f, "episodes_finished");
    p.topGenres = f.records<RecapGenre>("top_genres");
    // A genre without a readable name arrives here with an empty one. Left in, combinedGenres
    // would merge the nameless genres of different people into one entry.
    p.topGenres.removeIf([](const RecapGenre& g) { return g.name.isEmpty(); });
    p.topTitle = f.record<TitleCard>("top_title");
    p.reactions = _whole(f, "reactions");
    p.topEmoji = f.nonEmptyText("top_emoji");
    p.longestDay = RecapDay::fromJson(f["longest_day"]);
    return p;
}

Recap Recap::fromJson(const Json& answer, qint64 year)
{
    const Fields f(answer);
    Recap r;
    r.year = f.whole("year").value_or(year);
    r.group = GroupView::tryParse(f["group"]);
    r.people = f.records<RecapPerson>("people");
    // The totals and combinedGenres walk this list, so a person dropped here counts in none of
    // them.
    r.people.removeIf([](const RecapPerson& p) { return p.user.id == 0; });
    r.together = RecapTogether::fromJson(f["together"]);
    r.mostReacted = RecapMostReacted::fromJson(f["most_reacted"]);
    for (const Json& o : reading::objects(f["months"])) {
        const Fields m(o);
        const qint64 month = _whole(m, "month");
        // The bounds guard the index below. A missing month reads as 0 and is skipped; two entries
        // for month 3 with 40 and 20 minutes leave 60 at index 2.
        if (month < 1 || month > 12)
            continue;
        r.months[month - 1] = _add(r.months[month - 1], _whole(m, "minutes"));
    }
    r.sharedFavorites = f.records<TitleCard>("shared_favorites");
    r.downloads = RecapDownloads::fromJson(f["downloads"]);
    return r;
}

qint64 Recap::totalMinutes() const
{
    qint64 sum = 0;
    for (const auto& p : people)
        sum = _add(sum, p.minutesWatched);
    return sum;
}

qint64 Recap::totalReactions() const
{
    qint64 sum = 0;
    for (const auto& p : people)
        sum = _add(sum, p.reactions);
    return sum;
}

bool Recap::isEmpty() const
{
    // The number of people, the months and the most reacted moment don't count here: a recap that
    // lists people who all stand at zero is still empty.
    return totalMinutes() == 0 && together.sessions == 0 && totalReactions() == 0 &&
           downloads.count == 0 && sharedFavorites.isEmpty();
}

QList<RecapGenre> Recap::combinedGenres() const
{
    // First-seen order keeps equal totals stable from one reading to the next.
    QList<RecapGenre> out;
    for (const auto& p : people) {
        for (const auto& g : p.topGenres) {
            // Names match exactly, case included. Drama 50 and Comedy 60 from one person and Drama
            // 30 from the next give Drama 80, Comedy 60.
            auto it = std::find_if(out.begin(), out.end(),
                                   [&g](const RecapGenre& o) { return o.name == g.name; });
            if (it == out.end())
                out.push_back(g);
            else
                it->minutes = _add(it->minutes, g.minutes);
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const RecapGenre& a, const RecapGenre& b) {
        return a.minutes > b.minutes;
    });
    // Runs after the adding up, so it judges the sum for a name and not one person's share.
    out.removeIf([](const RecapGenre& g) { return g.minutes <= 0; });
    return out;
}

QList<qint64> parseRecapYears(const Json& answer)
{
    const Json& years = Fields(answer)["years"];
    QList<qint64> out;
    if (!years.is_array())
        return out;
    for (const Json& e : years) {
        // An unreadable element becomes 0 and fails the test below along with years up to 1900.
        // The contains check drops repeats, so 2022, 2024, 2022 ends as 2024, 2022.
        const qint64 y = reading::whole(e).value_or(0);
        if (y > 1900 && !out.contains(y))
            out.push_back(y);
    }
    std::sort(out.begin(), out.end(), std::greater<>());
    return out;
}

} // namespace ombla::models

#include "moc_recap_models.cpp"
