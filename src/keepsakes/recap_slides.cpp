/*
 * Turns one year's recap into an ordered list of slides, each with an id, two colours and a map
 * holding the finished texts and values its view shows. buildRecapSlides decides which slides
 * appear; for each one a small builder fills the content map and _slide wraps it up. The builders
 * mostly rely on the caller having checked that their data is there, so a condition and its
 * builder must change together. Map keys and ids are plain strings shared with the views, and the
 * compiler will not notice a mismatch. Nothing is kept between calls: all input comes in as
 * arguments, and slidesVariant converts the result at the end.
 */
#include "keepsakes/recap_slides.h"

#include "core/format.h"
#include "keepsakes/recap_words.h"
#include "keepsakes/story_random.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ombla::recap {

namespace {

// The bytes counted as one disc when downloadsPill turns a download size into a number of DVDs.
constexpr double kDiscBytes = 4.7e9;

// The {name, avatar} map used wherever a slide shows a person. A user without an avatar gets an
// empty string, so the key is always present.
QVariantMap _person(const models::User& user)
{
    return {{QStringLiteral("name"), user.name()},
            {QStringLiteral("avatar"), user.avatar.value_or(QString())}};
}

QVariantList _people(const QList<models::User>& users)
{
    QVariantList out;
    for (const models::User& u : users)
        out << _person(u);
    return out;
}

// Wraps the whole TitleCard as a typed value instead of flattening it to a map, so whatever reads
// it must expect that type.
QVariant _card(const models::TitleCard& title)
{
    return QVariant::fromValue(title);
}

QString _n(qint64 v)
{
    return QString::number(v);
}

// Narrows to int by pinning values outside its range to the nearest limit. A plain cast of a huge
// minute count could wrap to a negative runtime.
int _clampInt(qint64 v)
{
    return int(
        std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// "THIS YEAR YOU WATCHED" and "THIS YEAR WE WATCHED": a slide's second
// form for a recap about the user alone.
QString _form(bool solo, const char* you, const char* we)
{
    return QString::fromUtf8(solo ? you : we);
}

// Expects the people chosen by buildRecapSlides, which may be the screen's users when the recap
// names nobody. The year is sent as text, so the view has no number to format with separators.
QVariantMap _intro(qint64 year, const QList<models::User>& users)
{
    return {{QStringLiteral("people"), _people(users)},
            {QStringLiteral("kicker"), names(users).toUpper()},
            {QStringLiteral("year"), _n(year)}};
}

QVariantMap _quiet(qint64 year)
{
    return {{QStringLiteral("heading"),
             QStringLiteral("A quiet ") + _n(year) + QStringLiteral(" so far")}};
}

// The headline is the total of the whole recap, while each card keeps its own person's figures. A
// person without a longest day, or with one of 0 minutes, gets an empty biggestDay but still gets
// a card.
QVariantMap _minutes(const models::Recap& r, bool solo)
{
    const qint64 total = r.totalMinutes();
    // From two hours on, the headline counts hours: 119 stays "119 minutes", 120 becomes 2 hours.
    // The count and the heading below both test this flag, so number and unit cannot disagree. The
    // minutes on the cards are never converted.
    const bool inHours = total >= 120;
    QVariantList cards;
    for (const models::RecapPerson& p : r.people) {
        QString biggest;
        if (p.longestDay && p.longestDay->minutes > 0) {
            // Shown as it was received: the day in the zone the server sent.
            biggest = QStringLiteral("Biggest day: ") +
                      formatLocale().toString(p.longestDay->day, QStringLiteral("MMM d")) +
                      QStringLiteral(" · ") + formatRuntime(_clampInt(p.longestDay->minutes));
        }
        cards << QVariantMap{
            {QStringLiteral("person"), _person(p.user)},
            {QStringLiteral("name"), p.user.name()},
            {QStringLiteral("minutes"), p.minutesWatched},
            {QStringLiteral("finished"), _n(p.titlesFinished) + QStringLiteral(" titles · ") +
                                             _n(p.episodesFinished) + QStringLiteral(" episodes")},
            {QStringLiteral("biggestDay"), biggest}};
    }
    return {
        {QStringLiteral("kicker"), _form(solo, "THIS YEAR YOU WATCHED", "THIS YEAR WE WATCHED")},
        {QStringLiteral("count"), inHours ? divideRounded(total, 60) : total},
        {QStringLiteral("heading"), inHours ? QStringLiteral("hours of movies & shows")
                                            : QStringLiteral("minutes of movies & shows")},
        {QStringLiteral("cards"), cards}};
}

// Bars come from the genres of everyone combined, the favourites line from each person's own list.
// The heading needs at least one combined genre, which buildRecapSlides checks first; with none it
// would end after "back to".
QVariantMap _genres(const models::Recap& r, bool solo)
{
    const QList<models::RecapGenre> all = r.combinedGenres();
    QVariantList bars;
    // At most five bars, taken in the order combinedGenres gives; nothing is sorted here.
    for (qsizetype i = 0; i < std::min<qsizetype>(5, all.size()); ++i)
        bars << QVariantMap{{QStringLiteral("name"), all[i].name},
                            {QStringLiteral("minutes"), all[i].minutes},
                            {QStringLiteral("label"), hours(all[i].minutes)}};
    QStringList favourites;
    for (const models::RecapPerson& p : r.people) {
        if (!p.topGenres.isEmpty())
            favourites << p.user.name() + QStringLiteral(" ♥ ") + p.topGenres.first().name;
    }
    const QString first = all.isEmpty() ? QString() : all.first().name;
    // The favourites line appears only when two or more people have a top genre; otherwise it is
    // an empty string.
    return {{QStringLiteral("kicker"), _form(solo, "YOUR TOP GENRES", "OUR TOP GENRES")},
            {QStringLiteral("heading"),
             _form(solo, "You", "We") + QStringLiteral(" kept coming back to ") + first},
            {QStringLiteral("bars"), bars},
            {QStringLiteral("favourites"),
             favourites.size() >= 2 ? favourites.join(QStringLiteral("   ·   ")) : QString()}};
}

// People without a top title are left out, and the heading follows how many remain: "Our #1s" for
// several, and for one "Your #1" in a solo recap or "The #1" otherwise.
QVariantMap _topTitles(const models::Recap& r, bool solo)
{
    QVariantList people;
    for (const models::RecapPerson& p : r.people) {
        if (!p.topTitle)
            continue;
        // Counts the entries already added, not the position in r.people, so the tilts keep
        // alternating when somebody is skipped: if the second of three people has no title, the
        // first gets -0.04 and the third 0.04.
        const qsizetype i = people.size();
        people << QVariantMap{
            {QStringLiteral("person"), _person(p.user)},
            {QStringLiteral("caption"), p.user.name() + QStringLiteral("'s favourite")},
            {QStringLiteral("title"), _card(*p.topTitle)},
            {QStringLiteral("tilt"), i % 2 == 0 ? -0.04 : 0.04}};
    }
    QString heading = QStringLiteral("Our #1s");
    if (people.size() == 1)
        heading = solo ? QStringLiteral("Your #1") : QStringLiteral("The #1");
    return {{QStringLiteral("heading"), heading}, {QStringLiteral("people"), people}};
}

QVariantMap _stat(const RecapStat& s)
{
    return {{QStringLiteral("value"), s.value}, {QStringLiteral("label"), s.label}};
}

// Pairs titles and tilts by index. value(i) yields 0 when the tilt list is the shorter one, so a
// missing tilt leaves the poster straight instead of reading out of bounds.
QVariantList _posters(const QList<models::TitleCard>& titles, const QList<double>& tilts)
{
    QVariantList out;
    for (qsizetype i = 0; i < titles.size(); ++i)
        out << QVariantMap{{QStringLiteral("title"), _card(titles[i])},
                           {QStringLiteral("tilt"), tilts.value(i)}};
    return out;
}

// The tilts are seeded with the recap's year, so building the slide again gives the posters the
// same look.
QVariantMap _together(const models::Recap& r)
{
    const auto& t = r.together;
    return {{QStringLiteral("sessions"), _stat(togetherSessions(t.sessions))},
            {QStringLiteral("minutes"), _stat(togetherMinutes(t.minutes))},
            {QStringLiteral("titles"),
             _posters(t.titles, togetherTilts(r.year, int(t.titles.size())))}};
}

QVariantMap _first(const models::RecapFirst& f)
{
    // Shown as it was received: the day in the zone the server sent.
    const QString date =
        f.date ? formatLocale().toString(f.date->date(), QStringLiteral("MMMM d")) : QString();
    return {{QStringLiteral("title"), _card(f.title)},
            {QStringLiteral("name"), f.title.name},
            {QStringLiteral("date"), date}};
}

// The line starts with the episode when there is one, and otherwise holds only the position. The
// full emoji list goes along with row, which is its first six entries at most.
QVariantMap _mostReacted(const models::RecapMostReacted& m)
{
    QStringList parts;
    if (m.episode)
        parts << m.episode->code() + QStringLiteral(" · ") + m.episode->name;
    parts << QStringLiteral("at ") + formatSeconds(m.positionS);
    return {{QStringLiteral("title"), _card(m.title)},
            {QStringLiteral("name"), m.title.name},
            {QStringLiteral("line"), parts.join(QStringLiteral("  ·  "))},
            {QStringLiteral("count"), m.count},
            {QStringLiteral("emojis"), m.emojis},
            {QStringLiteral("row"), QStringList(m.emojis.mid(0, 6))}};
}

// The heading counts the reactions of the whole recap, while only people with a top emoji are
// listed, so the numbers on the lines need not add up to it.
QVariantMap _emojis(const models::Recap& r)
{
    QVariantList people;
    for (const models::RecapPerson& p : r.people) {
        if (!p.topEmoji)
            continue;
        people << QVariantMap{
            {QStringLiteral("person"), _person(p.user)},
            {QStringLiteral("emoji"), *p.topEmoji},
            {QStringLiteral("line"), p.user.name() + QStringLiteral(" · ") + _n(p.reactions)}};
    }
    return {{QStringLiteral("heading"),
             _n(r.totalReactions()) + QStringLiteral(" reactions, and these said it best")},
            {QStringLiteral("people"), people}};
}

// Reads months by position, index 0 being January, and expects at least one month above 0, as
// buildRecapSlides checks.
QVariantMap _months(const models::Recap& r, bool solo)
{
    // The strict comparison lets the earliest month win a tie: 3, 7, 7 gives index 1, and the + 1
    // below turns that into month 2, February, since QLocale numbers months from 1.
    int busiest = 0;
    for (int i = 1; i < r.months.size(); ++i) {
        if (r.months[i] > r.months[busiest])
            busiest = i;
    }
    QVariantList months;
    for (const qint64 m : r.months)
        months << m;
    return {{QStringLiteral("kicker"), _form(solo, "YOUR BUSIEST MONTH", "OUR BUSIEST MONTH")},
            {QStringLiteral("month"), formatLocale().standaloneMonthName(busiest + 1)},
            {QStringLiteral("line"),
             hours(r.months.value(busiest)) + QStringLiteral(" of screen time")},
            {QStringLiteral("months"), months}};
}

// Shows at most the first six favourites, while the heading is given the size of the full list.
QVariantMap _shared(const models::Recap& r)
{
    const QList<models::TitleCard> shown = r.sharedFavorites.mid(0, 6);
    QList<double> tilts;
    // Fans the posters out evenly around an upright middle. Six posters have their middle at 2.5
    // and get -0.10, -0.06, -0.02, 0.02, 0.06 and 0.10; a single one gets 0.
    const double middle = (double(shown.size()) - 1) / 2;
    for (qsizetype i = 0; i < shown.size(); ++i)
        tilts << (double(i) - middle) * 0.04;
    return {{QStringLiteral("heading"), sharedHeading(r.sharedFavorites.size())},
            {QStringLiteral("titles"), _posters(shown, tilts)}};
}

QVariantMap _downloads(const models::RecapDownloads& d)
{
    return {{QStringLiteral("count"), d.count},
            {QStringLiteral("heading"), downloadsWord(d.count)},
            {QStringLiteral("pill"), downloadsPill(d.bytes)}};
}

QVariantList _badgeList(const QList<models::CoupleBadge>& badges)
{
    QVariantList out;
    for (const models::CoupleBadge& b : badges)
        out << QVariant::fromValue(b);
    return out;
}

// Takes the result of badgesOfYear. The heading counts only the earned badges, never those under
// way.
QVariantMap _badges(const RecapBadges& b, qint64 year, bool solo)
{
    return {{QStringLiteral("kicker"), _form(solo, "YOUR BADGES", "OUR BADGES")},
            {QStringLiteral("heading"), badgesHeading(b.earned.size(), year)},
            {QStringLiteral("earned"), _badgeList(b.earned)},
            {QStringLiteral("underWay"), _badgeList(b.underWay)}};
}

QVariantMap _outro(const models::Recap& r, const QList<models::User>& users)
{
    return {
        {QStringLiteral("heading"), QStringLiteral("Here's to ") + _n(r.year + 1)},
        {QStringLiteral("body"),
         QStringLiteral("More movie nights, ") + names(users) + QStringLiteral(".")},
        {QStringLiteral("chips"), outroChips(r)},
        {QStringLiteral("floating"), QStringList{QStringLiteral("❤️"), QStringLiteral("🍿"),
                                                 QStringLiteral("💕"), QStringLiteral("🎬")}}};
}

// Colours are 0xAARRGGBB and fromRgba keeps the alpha byte, so a value written without the leading
// FF would come out transparent.
RecapSlide _slide(const char* id, QRgb first, QRgb last, QVariantMap content = {})
{
    return {QString::fromLatin1(id), QColor::fromRgba(first), QColor::fromRgba(last),
            std::move(content)};
}

} // namespace

// Works in two passes, each keeping the order of the input. A badge earned in another year lands
// in neither list.
RecapBadges badgesOfYear(const QList<models::CoupleBadge>& badges, qint64 year)
{
    RecapBadges out;
    for (const models::CoupleBadge& b : badges) {
        // The evening of 31 December at home counts for that year even when
        // it is already the next one in UTC.
        if (b.earnedAt && b.earnedAt->toLocalTime().date().year() == year)
            out.earned << b;
    }
    // Must come before the second pass: progress alone never fills the result, and an empty earned
    // list is what makes buildRecapSlides leave the slide out.
    if (out.earned.isEmpty())
        return out;
    for (const models::CoupleBadge& b : badges) {
        if (out.underWay.size() == 3)
            break;
        if (!b.earnedAt && b.progress && b.progress->fraction() > 0)
            out.underWay << b;
    }
    return out;
}

// Draws from a generator seeded with the year, one draw per poster in order, so the first tilts
// stay the same when count grows. A draw of 0.5 gives 0 and one of 0.75 gives 0.03. Changing the
// order or number of draws changes the look of every year.
QList<double> togetherTilts(qint64 year, int count)
{
    StoryRandom random(static_cast<std::uint64_t>(year));
    QList<double> out;
    for (int i = 0; i < count; ++i)
        out << (random.next() - 0.5) * 0.12;
    return out;
}

RecapStat togetherSessions(qint64 sessions)
{
    return {sessions, sessions == 1 ? QStringLiteral("night in") : QStringLiteral("nights in")};
}

// Switches to hours at the same two hours as the minutes slide: 119 stays in minutes, 120 becomes
// 2 hours.
RecapStat togetherMinutes(qint64 minutes)
{
    if (minutes < 120)
        return {minutes, QStringLiteral("minutes")};
    return {divideRounded(minutes, 60), QStringLiteral("hours side by side")};
}

QString sharedHeading(qint64 count)
{
    if (count == 1)
        return QStringLiteral("We both finished this one");
    return QStringLiteral("We both finished all ") + _n(count) + QStringLiteral(" of these");
}

QString downloadsWord(qint64 count)
{
    return count == 1 ? QStringLiteral("download") : QStringLiteral("downloads");
}

QString downloadsPill(qint64 bytes)
{
    // Rounds to the nearest whole disc, so the DVDs appear somewhat before two are really full:
    // 7.0e9 bytes is about 1.49 discs and counts as 1, while 8.0e9 is about 1.70 and reads "about
    // 2 DVDs".
    const double discs = std::floor(double(bytes) / kDiscBytes + 0.5);
    const QString size = formatBytes(double(bytes));
    if (discs < 2)
        return size + QStringLiteral(" saved for offline nights");
    return size + QStringLiteral(", about ") + _n(qint64(discs)) +
           QStringLiteral(" DVDs stacked up 📀");
}

QString badgesHeading(qsizetype earned, qint64 year)
{
    if (earned == 1)
        return QStringLiteral("One badge earned together in ") + _n(year);
    return _n(earned) + QStringLiteral(" badges earned together in ") + _n(year);
}

// Each figure at 0 drops its chip, so the list can be empty; the order is fixed.
QStringList outroChips(const models::Recap& r)
{
    QStringList chips;
    if (r.totalMinutes() > 0)
        chips << hours(r.totalMinutes());
    const qint64 nights = r.together.sessions;
    if (nights > 0)
        chips << _n(nights) + (nights == 1 ? QStringLiteral(" night") : QStringLiteral(" nights")) +
                     QStringLiteral(" together");
    if (r.totalReactions() > 0)
        chips << _n(r.totalReactions()) + QStringLiteral(" reactions");
    return chips;
}

// The order of the appends is the order of the story. The intro always comes first, and an empty
// recap gets just the quiet slide after it, without an outro. Otherwise each slide is added only
// when its data has something to show, and the outro closes the list.
QList<RecapSlide> buildRecapSlides(const models::Recap& recap,
                                   const QList<models::CoupleBadge>& badges,
                                   const QList<models::User>& users)
{
    QList<models::User> people;
    for (const models::RecapPerson& p : recap.people)
        people << p.user;
    if (people.isEmpty())
        people = users;
    // A recap without a group counts as not solo and gets the "we" wording.
    const bool solo = recap.group && recap.group->solo;

    QList<RecapSlide> out;
    out << _slide("intro", 0xFFFF5A36, 0xFF6A2BB8, _intro(recap.year, people));
    // Returns before the badges are looked at, so a badge earned in the year does not by itself
    // bring a fuller story.
    if (recap.isEmpty()) {
        out << _slide("quiet", 0xFF2A2F8F, 0xFF1FB5A8, _quiet(recap.year));
        return out;
    }
    if (recap.totalMinutes() > 0)
        out << _slide("minutes", 0xFFB3155C, 0xFF5B6CFF, _minutes(recap, solo));
    if (!recap.combinedGenres().isEmpty())
        out << _slide("genres", 0xFF0B6B63, 0xFF3AA0FF, _genres(recap, solo));
    // Guards _topTitles, which skips people without a title and would otherwise produce a slide
    // with nobody on it.
    if (std::any_of(recap.people.begin(), recap.people.end(),
                    [](const models::RecapPerson& p) { return p.topTitle.has_value(); }))
        out << _slide("top_titles", 0xFFB8321C, 0xFFFF5A36, _topTitles(recap, solo));
    if (recap.together.sessions > 0)
        out << _slide("together", 0xFFFF4F9A, 0xFFB8321C, _together(recap));
    if (recap.together.first)
        out << _slide("first", 0xFFE07A00, 0xFF5C3A21, _first(*recap.together.first));
    if (recap.mostReacted)
        out << _slide("most_reacted", 0xFF6A2BB8, 0xFF1455B8, _mostReacted(*recap.mostReacted));
    if (std::any_of(recap.people.begin(), recap.people.end(),
                    [](const models::RecapPerson& p) { return p.topEmoji.has_value(); }))
        out << _slide("emojis", 0xFFFFC247, 0xFFE0461B, _emojis(recap));
    if (std::any_of(recap.months.begin(), recap.months.end(), [](qint64 m) { return m > 0; }))
        out << _slide("months", 0xFF1E8C3A, 0xFF0B6B63, _months(recap, solo));
    if (!recap.sharedFavorites.isEmpty())
        out << _slide("shared", 0xFFB26BFF, 0xFFFF4F8B, _shared(recap));
    if (recap.downloads.count > 0)
        out << _slide("downloads", 0xFF1455B8, 0xFF1FB5A8, _downloads(recap.downloads));
    // Filtered once, so the check and the slide work from the same lists.
    const RecapBadges ofYear = badgesOfYear(badges, recap.year);
    if (!ofYear.earned.isEmpty())
        out << _slide("badges", 0xFFB8860B, 0xFF6A2BB8, _badges(ofYear, recap.year, solo));
    out << _slide("outro", 0xFFFF5A36, 0xFFFF4F9A, _outro(recap, people));
    return out;
}

// The colours travel as a two-element list, so their order matters: the upper left glow first,
// then the lower right.
QVariantList slidesVariant(const QList<RecapSlide>& slides)
{
    QVariantList out;
    for (const RecapSlide& s : slides)
        out << QVariantMap{{QStringLiteral("id"), s.id},
                           {QStringLiteral("colors"), QVariantList{s.first, s.last}},
                           {QStringLiteral("content"), s.content}};
    return out;
}

} // namespace ombla::recap
