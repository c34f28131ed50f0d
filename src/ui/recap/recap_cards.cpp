/*
 * Turns a year's recap into a list of picture cards and draws them to PNG. buildRecapCards()
 * decides from the numbers which cards exist and fills each with the strings and variants its view
 * shows, with one content function per card. recapCardImages() lists the artwork separately but
 * goes through the same topTitles(), so the posters it names match those on the cards.
 * renderRecapCards() warms the artwork first, then draws card by card while the previous picture
 * is being encoded. A card's position matters to the end, because it becomes the number in its
 * file name.
 */
#include "ui/recap/recap_cards.h"

#include "growth/invite_words.h"
#include "keepsakes/offscreen.h"
#include "keepsakes/recap_words.h"
#include "ui/kit_rules.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>

namespace ombla::recap {

namespace {

// Index 0 is January, as in peakMonth(); QDate counts months from 1, so cardMonthDay() subtracts
// one. The names are English whatever the device's locale.
const QStringList kMonths = {
    QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
    QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
    QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
    QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};

// The poster width goes into the image request as it is, while the two avatar sizes first pass
// through avatarPhotoWidth().
constexpr int kPosterWidth = 342;
constexpr int kCoverAvatar = 64;
constexpr int kRowAvatar = 52;

QString plural(qint64 n, const QString& one, const QString& many)
{
    return n == 1 ? one : many;
}

QString shownName(const models::User& user)
{
    // Trimming only decides whether the display name counts as blank; a name that is used keeps
    // its own spaces.
    return user.displayName.trimmed().isEmpty() ? user.username : user.displayName;
}

QString firstOf(const models::User& user)
{
    return firstName(shownName(user));
}

QVariantMap avatarOf(const models::User& user)
{
    return {{QStringLiteral("name"), shownName(user)},
            {QStringLiteral("avatar"), user.avatar.value_or(QString())}};
}

bool isSolo(const models::Recap& recap)
{
    // A recap without a group counts as not solo and gets the "we" wording.
    return recap.group && recap.group->solo;
}

QList<models::User> cardPeople(const models::Recap& recap, const QList<models::User>& fallback)
{
    // The fallback replaces the recap's people as a whole and is never merged with them.
    if (recap.people.isEmpty())
        return fallback;
    QList<models::User> out;
    for (const auto& p : recap.people)
        out << p.user;
    return out;
}

QList<models::TitleCard> topTitles(const models::Recap& recap)
{
    // The order is the priority: titles watched together, then each person's top title, then
    // shared favorites. The first six distinct ids win, so shared ids 4 and 7 followed by top
    // titles 7 and 9 give 4, 7, 9.
    QList<models::TitleCard> all = recap.together.titles;
    for (const auto& p : recap.people)
        if (p.topTitle)
            all << *p.topTitle;
    all << recap.sharedFavorites;
    QList<models::TitleCard> out;
    QSet<qint64> seen;
    for (const auto& t : all) {
        if (out.size() == 6)
            break;
        if (seen.contains(t.id))
            continue;
        seen.insert(t.id);
        out << t;
    }
    return out;
}

QList<models::CoupleBadge> badgesOfTheYear(const QList<models::CoupleBadge>& badges, qint64 year)
{
    QList<models::CoupleBadge> out;
    // The year is read in local time: a badge earned at 23:30 UTC on December 31 belongs to the
    // next year on a device one hour ahead. Badges without an earned date are left out.
    for (const auto& b : badges)
        if (b.earnedAt && b.earnedAt->toLocalTime().date().year() == year)
            out << b;
    return out;
}

QVariantList titlesVariant(const QList<models::TitleCard>& titles)
{
    QVariantList out;
    for (const auto& t : titles)
        out << QVariant::fromValue(t);
    return out;
}

QVariantMap stat(qint64 value, const QString& one, const QString& many)
{
    // The noun is chosen from the raw number, not from the grouped text shown beside it.
    return {{QStringLiteral("value"), cardCount(value)},
            {QStringLiteral("label"), plural(value, one, many)}};
}

QVariantMap chip(const QString& emoji, const QString& text)
{
    return {{QStringLiteral("emoji"), emoji}, {QStringLiteral("text"), text}};
}

QVariantMap coverContent(const models::Recap& recap, const QString& title,
                         const QList<models::User>& people)
{
    QVariantList avatars;
    QStringList names;
    for (const auto& u : people) {
        // Only the pictures stop at six. Every name still goes into the line, so eight people give
        // six avatars and eight names.
        if (avatars.size() < 6)
            avatars << avatarOf(u);
        names << firstOf(u);
    }
    return {{QStringLiteral("title"), title},
            {QStringLiteral("year"), QString::number(recap.year)},
            {QStringLiteral("avatars"), avatars},
            {QStringLiteral("names"), cardNames(names)},
            {QStringLiteral("tagline"),
             isSolo(recap) ? QStringLiteral("Everything you watched this year, in a few pictures.")
                           : QStringLiteral("Our movie nights, the laughs and everything we "
                                            "watched, in a few pictures.")}};
}

QVariantMap hoursContent(const models::Recap& recap)
{
    const qint64 total = recap.totalMinutes();
    const bool solo = isSolo(recap);
    QString sentence;
    // Stays empty for a solo recap or when no minutes were shared. With 150 shared minutes in one
    // session it reads "3 hours of it side by side, across 1 night."
    if (recap.together.minutes > 0 && !solo) {
        const qint64 nights = recap.together.sessions;
        sentence = QStringLiteral("%1 %2 of it side by side, across %3 %4.")
                       .arg(cardHours(recap.together.minutes))
                       .arg(cardHoursUnit(recap.together.minutes))
                       .arg(nights)
                       .arg(plural(nights, QStringLiteral("night"), QStringLiteral("nights")));
    }
    qint64 titles = 0, episodes = 0;
    // These are sums over people, so a title that two of them finished counts twice.
    for (const auto& p : recap.people) {
        titles += p.titlesFinished;
        episodes += p.episodesFinished;
    }
    const qint64 nights = recap.together.sessions;
    QVariantList stats;
    // The three figures come as a set or not at all: one night together with nothing finished
    // still shows 0 titles and 0 episodes.
    if (titles > 0 || episodes > 0 || nights > 0) {
        stats << stat(titles, QStringLiteral("title"), QStringLiteral("titles"))
              << stat(episodes, QStringLiteral("episode"), QStringLiteral("episodes"))
              << stat(nights, QStringLiteral("night together"), QStringLiteral("nights together"));
    }
    return {{QStringLiteral("kicker"), solo ? QStringLiteral("THIS YEAR YOU WATCHED")
                                            : QStringLiteral("THIS YEAR WE WATCHED")},
            {QStringLiteral("big"), cardCount(cardHours(total))},
            {QStringLiteral("unit"), cardHoursUnit(total) + QStringLiteral(" of movies & shows")},
            {QStringLiteral("sentence"), sentence},
            {QStringLiteral("stats"), stats}};
}

QVariantMap titlesContent(const models::Recap& recap, const QList<models::TitleCard>& titles)
{
    // Without shared titles the posters come from personal top titles and shared favorites, so the
    // heading must not claim they were watched together.
    const bool together = !recap.together.titles.isEmpty() && !isSolo(recap);
    QVariantMap out{
        {QStringLiteral("kicker"),
         together ? QStringLiteral("WATCHED TOGETHER") : QStringLiteral("TOP TITLES")},
        {QStringLiteral("heading"), together ? QStringLiteral("The ones we\nwatched together")
                                             : QStringLiteral("The year in posters")},
        {QStringLiteral("titles"), titlesVariant(titles)},
        {QStringLiteral("startName"), QString()},
        {QStringLiteral("startDate"), QString()}};
    // Both start keys are already in the map as empty strings, so the view finds them in every
    // case. The title can be known while its date is not, which is why the date is tested on its
    // own.
    if (recap.together.first && !isSolo(recap)) {
        out[QStringLiteral("startName")] = recap.together.first->title.name;
        if (recap.together.first->date)
            out[QStringLiteral("startDate")] = cardMonthDay(recap.together.first->date->date());
    }
    return out;
}

QVariantMap personRow(const models::RecapPerson& p)
{
    const qint64 m = p.minutesWatched;
    // The first fact is there even at 0 minutes, and later ones are added only when they exist.
    // Both "hour" and "hours" shorten to "h": 45 minutes give "45 min", and 150 minutes with two
    // titles give "3 h · 2 titles".
    QStringList facts{QStringLiteral("%1 %2")
                          .arg(cardHours(m))
                          .arg(cardHoursUnit(m) == QStringLiteral("minutes")
                                   ? QStringLiteral("min")
                                   : QStringLiteral("h"))};
    if (p.titlesFinished >= 1)
        facts << QStringLiteral("%1 %2")
                     .arg(p.titlesFinished)
                     .arg(plural(p.titlesFinished, QStringLiteral("title"),
                                 QStringLiteral("titles")));
    if (!p.topGenres.isEmpty())
        facts << p.topGenres.first().name;
    return {{QStringLiteral("name"), firstOf(p.user)},
            {QStringLiteral("avatar"), avatarOf(p.user)},
            {QStringLiteral("facts"), facts.join(QStringLiteral(" · "))},
            {QStringLiteral("loved"),
             p.topTitle ? QStringLiteral("Loved ") + p.topTitle->name : QString()},
            {QStringLiteral("emoji"), p.topEmoji.value_or(QString())}};
}

QVariantMap peopleContent(const models::Recap& recap)
{
    QList<models::RecapPerson> people = recap.people;
    // Sorts a copy, so the recap keeps its own order. The sort is stable, so people with equal
    // minutes stay as the recap lists them, also when the cut after five falls between them.
    std::stable_sort(people.begin(), people.end(), [](const auto& a, const auto& b) {
        return a.minutesWatched > b.minutesWatched;
    });
    QVariantList rows;
    for (const auto& p : people.mid(0, 5))
        rows << personRow(p);
    return {{QStringLiteral("rows"), rows}};
}

QVariantMap reactionsContent(const models::Recap& recap)
{
    QStringList emojis;
    // Keeps the first appearance of each emoji. People's favorites are added before those of the
    // most reacted moment, so they are the ones that survive the cut to five.
    auto add = [&emojis](const QString& e) {
        if (!e.isEmpty() && !emojis.contains(e))
            emojis << e;
    };
    for (const auto& p : recap.people)
        if (p.topEmoji)
            add(*p.topEmoji);
    if (recap.mostReacted)
        for (const auto& e : recap.mostReacted->emojis)
            add(e);
    const qint64 total = recap.totalReactions();
    // The card can exist for its moment alone, so a total of 0 becomes an empty string rather than
    // a shown zero. The moment likewise stays an empty QVariant until one is found.
    QVariantMap out{
        {QStringLiteral("emojis"), emojis.mid(0, 5).join(QLatin1Char(' '))},
        {QStringLiteral("total"), total > 0 ? cardCount(total) : QString()},
        {QStringLiteral("totalWord"),
         total == 1 ? QStringLiteral("reaction") : QStringLiteral("reactions, sent mid-movie")},
        {QStringLiteral("moment"), QVariant()}};
    if (const auto& m = recap.mostReacted) {
        QStringList details;
        // Only an episode puts its code in front. A film with 3 reactions at 725 seconds gives
        // "12:05 · 3 reactions".
        if (m->episode)
            details << m->episode->code();
        details << cardClock(m->positionS)
                << QStringLiteral("%1 %2").arg(m->count).arg(
                       plural(m->count, QStringLiteral("reaction"), QStringLiteral("reactions")));
        out[QStringLiteral("moment")] =
            QVariantMap{{QStringLiteral("title"), QVariant::fromValue(m->title)},
                        {QStringLiteral("details"), details.join(QStringLiteral(" · "))}};
    }
    return out;
}

QVariantMap monthsContent(const models::Recap& recap, const QList<models::CoupleBadge>& badges,
                          const std::optional<models::Streak>& streak)
{
    QVariantMap out;
    const std::optional<int> peak = peakMonth(recap.months);
    // With no peak month the heading and the bars are both empty, and the card lives on its chips
    // alone.
    out[QStringLiteral("heading")] =
        peak ? kMonths[*peak] + QStringLiteral(" was\nthe big one") : QString();
    QVariantList bars;
    if (peak) {
        const qint64 largest = std::max<qint64>(1, recap.months[*peak]);
        for (int i = 0; i < 12; ++i) {
            // Bars are scaled so that the peak is 180 high, with a floor of 4 that keeps an empty
            // month visible. With a peak of 600 minutes, a month of 200 gets 60 and a month of 0
            // gets 4.
            const double h = std::max(4.0, double(recap.months[i]) * 180.0 / double(largest));
            bars << QVariantMap{{QStringLiteral("height"), h},
                                {QStringLiteral("peak"), i == *peak},
                                {QStringLiteral("letter"), kMonths[i].left(1)}};
        }
    }
    out[QStringLiteral("bars")] = bars;
    QVariantList chips;
    // The streak takes one of six chip places, so badges get five beside it and six without it.
    // The threshold of 2 is repeated in buildRecapCards() and has to stay the same there, or a
    // card could appear with nothing on it.
    const bool streakChip = streak && streak->best >= 2;
    if (streakChip)
        chips << chip(QStringLiteral("🔥"), QStringLiteral("%1-week streak").arg(streak->best));
    for (const auto& b : badges.mid(0, streakChip ? 5 : 6))
        chips << chip(b.emoji, b.name);
    out[QStringLiteral("chips")] = chips;
    return out;
}

QVariantMap squareContent(const models::Recap& recap, const QString& title,
                          const QList<models::TitleCard>& titles)
{
    // A figure of zero is left out rather than shown, so this list can hold anything from no facts
    // to three.
    QStringList facts;
    const qint64 total = recap.totalMinutes();
    if (total > 0)
        facts << QStringLiteral("%1 %2").arg(cardHours(total)).arg(cardHoursUnit(total));
    const qint64 nights = recap.together.sessions;
    if (nights > 0 && !isSolo(recap))
        facts << QStringLiteral("%1 %2 together")
                     .arg(nights)
                     .arg(plural(nights, QStringLiteral("night"), QStringLiteral("nights")));
    const qint64 reactions = recap.totalReactions();
    if (reactions > 0)
        facts << cardCount(reactions) +
                     plural(reactions, QStringLiteral(" reaction"), QStringLiteral(" reactions"));
    return {{QStringLiteral("title"), title},
            {QStringLiteral("year"), QString::number(recap.year)},
            {QStringLiteral("facts"), facts},
            {QStringLiteral("posters"), titlesVariant(titles.mid(0, 2))}};
}

} // namespace

QString cardCount(qint64 count)
{
    return grouped(count);
}

qint64 cardHours(qint64 minutes)
{
    // The limits here and in cardHoursUnit() belong together, and both must be given the same
    // minutes: 59 reads "59 minutes", 89 rounds down to "1 hour" and 90 rounds up to "2 hours".
    return minutes < 60 ? minutes : divideRounded(minutes, 60);
}

QString cardHoursUnit(qint64 minutes)
{
    if (minutes < 60)
        return QStringLiteral("minutes");
    return minutes < 90 ? QStringLiteral("hour") : QStringLiteral("hours");
}

QString cardClock(double seconds)
{
    // Rounding to whole seconds happens before the split, so 59.6 becomes 60 and reads "1:00", not
    // "0:60". A negative position counts as 0.
    const qint64 s = std::llround(std::max(0.0, seconds));
    const qint64 h = s / 3600, m = (s % 3600) / 60, r = s % 60;
    if (h == 0)
        return QStringLiteral("%1:%2").arg(m).arg(r, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3")
        .arg(h)
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(r, 2, 10, QLatin1Char('0'));
}

QString cardNames(const QStringList& firstNames)
{
    // value(0) gives an empty string for an empty list, whereas last() below needs at least one
    // name.
    if (firstNames.size() <= 1)
        return firstNames.value(0);
    return firstNames.mid(0, firstNames.size() - 1).join(QStringLiteral(", ")) +
           QStringLiteral(" & ") + firstNames.last();
}

QString cardMonthDay(const QDate& date)
{
    // An invalid date has month 0, which would index the month names at -1.
    if (!date.isValid())
        return {};
    return kMonths[date.month() - 1] + QLatin1Char(' ') + QString::number(date.day());
}

std::optional<int> peakMonth(const QList<qint64>& months)
{
    std::optional<int> peak;
    // The strict comparison keeps the earlier month on a tie: 0, 30, 30 gives 1. Entries past the
    // twelfth are ignored, and a shorter list is read only to its end.
    for (int i = 0; i < months.size() && i < 12; ++i)
        if (months[i] > 0 && (!peak || months[i] > months[*peak]))
            peak = i;
    return peak;
}

QList<RecapCard> buildRecapCards(const models::Recap& recap,
                                 const QList<models::CoupleBadge>& badges,
                                 const QList<models::User>& fallback,
                                 const std::optional<models::Streak>& streak, const QString& title)
{
    // Fallback people reach only the cover; the people card below counts the recap's own list.
    const QList<models::User> people = cardPeople(recap, fallback);
    const QString label = title + QLatin1Char(' ') + QString::number(recap.year);
    const QList<models::TitleCard> titles = topTitles(recap);
    const QList<models::CoupleBadge> yearBadges = badgesOfTheYear(badges, recap.year);
    const QSizeF story(540, 960);
    // fromRgba() keeps the alpha byte, so each color needs its leading FF to be opaque.
    auto argb = [](quint32 v) { return QColor::fromRgba(v); };

    // The order of these blocks is the order of the pictures. The cover and the square are
    // unconditional, so even an empty recap yields two cards; both carry the title and year in
    // their content and therefore have no label.
    QList<RecapCard> cards;
    cards << RecapCard{QStringLiteral("cover"),
                       story,
                       argb(0xFFFF5A36),
                       argb(0xFF6A2BB8),
                       {},
                       QStringLiteral("RecapCardCover"),
                       coverContent(recap, title, people)};
    if (recap.totalMinutes() > 0)
        cards << RecapCard{QStringLiteral("hours"), story, argb(0xFFB3155C),
                           argb(0xFF5B6CFF),        label, QStringLiteral("RecapCardHours"),
                           hoursContent(recap)};
    if (!titles.isEmpty())
        cards << RecapCard{QStringLiteral("titles"),
                           story,
                           argb(0xFFB8321C),
                           argb(0xFFFF5A36),
                           label,
                           QStringLiteral("RecapCardTitles"),
                           titlesContent(recap, titles)};
    if (!isSolo(recap) && recap.people.size() >= 2)
        cards << RecapCard{QStringLiteral("people"), story, argb(0xFFFF4F9A),
                           argb(0xFFB8321C),         label, QStringLiteral("RecapCardPeople"),
                           peopleContent(recap)};
    // A most reacted moment is enough by itself, even with a total of 0.
    if (recap.totalReactions() > 0 || recap.mostReacted)
        cards << RecapCard{QStringLiteral("reactions"),
                           story,
                           argb(0xFFFFC247),
                           argb(0xFFE0461B),
                           label,
                           QStringLiteral("RecapCardReactions"),
                           reactionsContent(recap)};
    // Each condition matches something monthsContent() can show: a peak gives heading and bars,
    // badges and a streak of at least 2 give chips. Change one side only together with the other.
    if (peakMonth(recap.months) || !yearBadges.isEmpty() || (streak && streak->best >= 2))
        cards << RecapCard{QStringLiteral("months"),
                           story,
                           argb(0xFF1E8C3A),
                           argb(0xFF0B6B63),
                           label,
                           QStringLiteral("RecapCardMonths"),
                           monthsContent(recap, yearBadges, streak)};
    cards << RecapCard{QStringLiteral("square"),
                       QSizeF(540, 540),
                       argb(0xFFFF5A36),
                       argb(0xFFFF4F9A),
                       {},
                       QStringLiteral("RecapCardSquare"),
                       squareContent(recap, title, titles)};
    return cards;
}

QList<ArtImage> recapCardImages(const models::Recap& recap, const QList<models::User>& people)
{
    QList<ArtImage> out;
    // Equal requests are kept once, which lets the people lists below overlap freely and the two
    // avatar sizes resolve to the same width.
    auto add = [&out](const ArtImage& image) {
        if (!out.contains(image))
            out << image;
    };
    QList<models::TitleCard> posters = topTitles(recap);
    // The most reacted title need not be among the six top titles, so its poster is requested
    // separately.
    if (recap.mostReacted)
        posters << recap.mostReacted->title;
    for (const auto& t : posters)
        if (t.poster && !t.poster->isEmpty())
            add(ArtImage{*t.poster, kPosterWidth});
    QList<models::User> users;
    for (const auto& p : recap.people)
        users << p.user;
    users << people;
    for (const auto& u : users) {
        if (!u.avatar || !u.avatar->startsWith(QStringLiteral("/art/")))
            continue;
        add(ArtImage{*u.avatar, avatarPhotoWidth(kCoverAvatar)});
        add(ArtImage{*u.avatar, avatarPhotoWidth(kRowAvatar)});
    }
    return out;
}

QString recapCardFileName(int index, const QString& stem)
{
    // The two digits make a plain sort by name follow the card order: index 0 gives 01 and index 9
    // gives 10.
    return QStringLiteral("%1-%2.png").arg(index + 1, 2, 10, QLatin1Char('0')).arg(stem);
}

namespace {

QCoro::Task<void> warmAll(QQmlEngine* engine, QList<ArtImage> images, keepsakes::WarmImages* keep)
{
    // All at once; each ends within the warming limit.
    std::vector<QCoro::Task<void>> warming;
    // A QCoro task starts running when it is called, so this loop sets every request going and the
    // next one only waits for them. Awaiting inside this loop would warm the images one by one.
    for (const auto& image : images)
        warming.push_back(keepsakes::precacheOffscreen(engine, image.url(), keep));
    for (auto& task : warming)
        co_await std::move(task);
}

} // namespace

QCoro::Task<QList<RecapPicture>> renderRecapCards(QQmlEngine* engine, QList<RecapCard> cards,
                                                  QList<ArtImage> images)
{
    // Lives in this coroutine's frame, so it outlasts the drawing of the last card.
    keepsakes::WarmImages warm;
    co_await warmAll(engine, std::move(images), &warm);
    // One GL context for the whole set; each card still has a tree of its
    // own. A card's picture is encoded on a worker while the next card is
    // drawn, one encoding at a time.
    const auto gl = keepsakes::OffscreenGl::create();
    // One component serves every card; what differs between cards arrives through the properties.
    auto frame = std::make_unique<QQmlComponent>(engine);
    frame->setData("import Ombla\nRecapCardFrame {}", QUrl());
    QList<RecapPicture> out;
    std::optional<QCoro::Task<QByteArray>> encoding;
    for (int i = 0; i < cards.size(); ++i) {
        const RecapCard& card = cards[i];
        const QVariantMap properties{{QStringLiteral("first"), card.first},
                                     {QStringLiteral("last"), card.last},
                                     {QStringLiteral("label"), card.label},
                                     {QStringLiteral("square"), card.stem == u"square"},
                                     {QStringLiteral("body"), card.body},
                                     {QStringLiteral("content"), card.content}};
        // While this waits for card i, the encoding of card i - 1 runs. For three cards the steps
        // are: draw 0, encode 0 while drawing 1, collect 0, encode 1 while drawing 2, collect 1,
        // encode 2, collect 2 after the loop.
        QImage picture =
            co_await keepsakes::renderOffscreenImage(frame.get(), properties, card.size, gl);
        // The waiting bytes belong to the previous card, hence i - 1 for both number and stem.
        // They must be collected before the assignment below replaces the task.
        if (encoding)
            out << RecapPicture{recapCardFileName(i - 1, cards[i - 1].stem),
                                co_await std::move(*encoding)};
        encoding = keepsakes::encodeOffscreenPng(std::move(picture));
    }
    // The last card has no following pass to collect it. With no cards at all nothing was ever
    // encoded, and the result is an empty list.
    if (encoding)
        out << RecapPicture{recapCardFileName(int(cards.size()) - 1, cards.back().stem),
                            co_await std::move(*encoding)};
    co_return out;
}

} // namespace ombla::recap
