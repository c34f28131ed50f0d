/*
 * Turns JSON answers about shared watching into value types and derives the short texts, fractions
 * and matches shown for them. Each fromJson reads its fields leniently, putting a default or an
 * empty optional where a value can't be read, and the larger records build their nested ones
 * through the same functions. parseBadges, parseCatchup and Tonight::fromJson also drop entries
 * whose id is missing, so later code can rely on ids being there. The remaining functions work
 * only on those finished records and keep no state; the caller passes in the current time or the
 * user's id where one is needed.
 */
#include "api/models/fun_models.h"

#include <algorithm>
#include <cmath>

namespace ombla::models {

using reading::Fields;

namespace {

// The numeric offset a date-time text ends with ("+02:00", "-0530"), in
// seconds; none for "Z", no zone or no time part.
std::optional<int> _statedOffset(const QString& text)
{
    // A missing character gives -1, so the larger position is whichever separator is present, and
    // -1 means the text is a bare date.
    const qsizetype timeAt = std::max(text.indexOf(u'T'), text.indexOf(u' '));
    if (timeAt < 0)
        return std::nullopt;
    // The date's own hyphens come before the time separator, so a sign counts as an offset only
    // when it stands after it. In "2024-05-01T20:30:00Z" the last hyphen is at 7 and the T at 10,
    // so there is no offset.
    const qsizetype sign = std::max(text.lastIndexOf(u'+'), text.lastIndexOf(u'-'));
    if (sign <= timeAt)
        return std::nullopt;
    QString digits = text.mid(sign + 1);
    // With the colon gone, "+02:00" and "+0200" read the same: hours 02, minutes 00, 7200 seconds.
    // "-0530" gives -(5 * 3600 + 30 * 60) = -19800, and a bare "+02" has too few digits for
    // minutes, which count as 0.
    digits.remove(u':');
    const int hours = digits.left(2).toInt();
    const int minutes = digits.size() >= 4 ? digits.mid(2, 2).toInt() : 0;
    const int secs = hours * 3600 + minutes * 60;
    return text[sign] == u'-' ? -secs : secs;
}

// A date-time kept in the zone its text states: a UTC instant for "Z", a
// fixed offset for a numeric one, local time without a zone.
std::optional<QDateTime> _dateTimeAsStated(const Json& v)
{
    auto t = reading::dateTime(v);
    // Local time means the text named no zone, so there is nothing to restore. This check must
    // also come before get_ref below, which throws on a value that is not a string; a failed parse
    // has returned by then.
    if (!t || t->timeSpec() == Qt::LocalTime)
        return t;
    // toOffsetFromUtc keeps the instant and changes only the clock it is shown on, so comparing
    // two badge dates is unaffected by their zones.
    if (auto offset = _statedOffset(QString::fromStdString(v.get_ref<const std::string&>())))
        return t->toOffsetFromUtc(*offset);
    return t;
}

} // namespace

Streak Streak::fromJson(const Json& object)
{
    const Fields f(object);
    Streak s;
    s.weeks = f.whole("weeks").value_or(0);
    s.best = f.whole("best").value_or(0);
    s.group = GroupView::tryParse(f["group"]);
    s.thisWeek = f.flag("this_week");
    // Normalised to UTC whatever zone the text used, unlike a badge's earnedAt, which keeps the
    // stated one.
    if (auto ends = f.dateTime("week_ends_at"))
        s.weekEndsAt = ends->toUTC();
    return s;
}

bool Streak::atRisk(const QDateTime& now) const
{
    constexpr qint64 k48hMs = 48LL * 3600 * 1000;
    if (weeks <= 0 || thisWeek || !weekEndsAt)
        return false;
    // Comparing epoch milliseconds makes the zone of "now" irrelevant. Exactly 48 hours left is
    // not yet at risk, and a week end in the past gives a negative difference, which is.
    return weekEndsAt->toMSecsSinceEpoch() - now.toMSecsSinceEpoch() < k48hMs;
}

BadgeProgress BadgeProgress::fromJson(const Json& object)
{
    const Fields f(object);
    BadgeProgress p;
    p.current = f.whole("current").value_or(0);
    p.target = f.whole("target").value_or(0);
    return p;
}

double BadgeProgress::fraction() const
{
    // Keeps a zero target out of the division and a negative one from flipping the sign. Past the
    // guard, 3 of 4 gives 0.75, while 7 of 5 is clamped to 1.
    if (target < 1)
        return 0;
    return std::clamp(static_cast<double>(current) / static_cast<double>(target), 0.0, 1.0);
}

CoupleBadge CoupleBadge::fromJson(const Json& object)
{
    const Fields f(object);
    CoupleBadge b;
    b.id = f.nonEmptyText("id").value_or(QString());
    b.name = f.nonEmptyText("name").value_or(QString());
    b.description = f.nonEmptyText("description").value_or(QString());
    b.emoji = f.nonEmptyText("emoji").value_or(QStringLiteral("🏅"));
    b.earnedAt = _dateTimeAsStated(f["earned_at"]);
    b.progress = f.record<BadgeProgress>("progress");
    return b;
}

double CoupleBadge::fraction() const
{
    // The earned date decides alone, so an earned badge shows as full even when its progress is
    // missing or still below the target.
    if (earnedAt)
        return 1;
    return progress ? progress->fraction() : 0;
}

QList<CoupleBadge> parseBadges(const Json& body)
{
    QList<CoupleBadge> out;
    for (const auto& b : reading::records<CoupleBadge>(json::member(body, "items"))) {
        if (!b.id.isEmpty())
            out.push_back(b);
    }
    // The order has three levels: earned before unearned, then later dates first among the earned,
    // then larger fractions first among the rest, so 3 of 4 precedes 1 of 2. Both dereferences are
    // reached only when both badges are earned. The stable sort leaves ties in the order they
    // arrived.
    std::stable_sort(out.begin(), out.end(), [](const CoupleBadge& a, const CoupleBadge& b) {
        if (a.earned() != b.earned())
            return a.earned();
        if (a.earned())
            return *a.earnedAt > *b.earnedAt;
        return a.fraction() > b.fraction();
    });
    return out;
}

std::optional<Mood> moodFromName(const QString& name)
{
    // Looks up the wire name, not the label: "short" is found, "Something short" is not.
    return moodWire.find(name.toStdString());
}

QString moodLabel(Mood m)
{
    // There is no default case, so compilers that warn about unhandled enum values can point here
    // when a mood is added. The empty result after the switch covers only values outside the enum.
    switch (m) {
    case Mood::cozy:
        return QStringLiteral("Cozy");
    case Mood::laugh:
        return QStringLiteral("Laugh");
    case Mood::cry:
        return QStringLiteral("Cry");
    case Mood::scare:
        return QStringLiteral("Scare me");
    case Mood::thrill:
        return QStringLiteral("Thrill");
    case Mood::mind:
        return QStringLiteral("Mind-bending");
    case Mood::short_:
        return QStringLiteral("Something short");
    case Mood::epic:
        return QStringLiteral("Epic");
    }
    return {};
}

QString moodEmoji(Mood m)
{
    switch (m) {
    case Mood::cozy:
        return QStringLiteral("🛋️");
    case Mood::laugh:
        return QStringLiteral("😂");
    case Mood::cry:
        return QStringLiteral("😭");
    case Mood::scare:
        return QStringLiteral("👻");
    case Mood::thrill:
        return QStringLiteral("💥");
    case Mood::mind:
        return QStringLiteral("🌀");
    case Mood::short_:
        return QStringLiteral("⏱️");
    case Mood::epic:
        return QStringLiteral("🏔️");
    }
    return {};
}

bool moodMatches(std::optional<Mood> mood, const TitleCard& card)
{
    if (!mood)
        return true;
    // True when at least one of the card's genres equals a wanted one. The comparison is exact and
    // case-sensitive, so these English names must match the genre texts on the card.
    const auto anyGenre = [&card](std::initializer_list<const char16_t*> wanted) {
        return std::any_of(card.genres.begin(), card.genres.end(), [&wanted](const QString& g) {
            return std::any_of(wanted.begin(), wanted.end(),
                               [&g](const char16_t* w) { return g == QStringView(w); });
        });
    };
    const auto& runtime = card.runtimeMin;
    switch (*mood) {
    // Short and epic go by length alone, so a card without a runtime fits neither. Titles of 96 to
    // 139 minutes fall between the two.
    case Mood::short_:
        return runtime && *runtime <= 95;
    case Mood::epic:
        return runtime && *runtime >= 140;
    case Mood::cozy:
        // Only a known runtime can rule a title out here; a comedy of unknown length still counts
        // as cozy, one of 121 minutes does not.
        if (runtime && *runtime > 120)
            return false;
        return anyGenre({u"Comedy", u"Romance", u"Family", u"Animation"});
    case Mood::laugh:
        return anyGenre({u"Comedy"});
    case Mood::cry:
        return anyGenre({u"Drama", u"Romance"});
    case Mood::scare:
        return anyGenre({u"Horror", u"Thriller"});
    case Mood::thrill:
        return anyGenre({u"Action", u"Adventure", u"Thriller"});
    case Mood::mind:
        return anyGenre({u"Science Fiction", u"Mystery"});
    }
    return false;
}

Bedtime Bedtime::fromJson(const Json& object)
{
    const Fields f(object);
    Bedtime b;
    b.user = User::fromJson(f["user"]);
    b.minutesLeft = f.whole("minutes_left").value_or(0);
    return b;
}

TonightPick TonightPick::fromJson(const Json& object)
{
    const Fields f(object);
    TonightPick p;
    p.title = TitleCard::fromJson(f["title"]);
    p.reason = f.nonEmptyText("reason").value_or(QString());
    p.readyFor = f.numberElements("ready_for");
    // A pick that says nothing about fitting is taken to fit, matching the field's default.
    p.fits = f.flagOr("fits", true);
    return p;
}

Tonight Tonight::fromJson(const Json& object)
{
    const Fields f(object);
    Tonight t;
    t.bedtimes = f.records<Bedtime>("bedtime");
    for (const auto& p : f.records<TonightPick>("picks")) {
        if (p.title.id != 0)
            t.picks.push_back(p);
    }
    return t;
}

std::optional<QString> bedtimeLine(const Tonight& tonight, qint64 myUserId)
{
    const Bedtime* soonest = nullptr;
    for (const auto& b : tonight.bedtimes) {
        if (b.user.id == myUserId)
            continue;
        // The strict comparison keeps the first person listed when two bedtimes are equally close.
        // The pointer refers into the caller's list, which stays unchanged during the call.
        if (!soonest || b.minutesLeft < soonest->minutesLeft)
            soonest = &b;
    }
    if (!soonest)
        return std::nullopt;
    const qint64 m = soonest->minutesLeft;
    const QString name = soonest->user.name();
    if (m <= 0)
        return QStringLiteral("It's past ") + name +
               QStringLiteral("'s bedtime, so pick something short 😴");
    QString left;
    if (m < 60) {
        left = QString::number(m) + QStringLiteral(" min");
    } else {
        // Rounds to the nearest half hour. 70 minutes leaves 10 over and gives "~1 h", 100 leaves
        // 40 and gives "~1½ h", and 110 leaves 50, so 1.83 rounds up to "~2 h".
        const qint64 rest = m % 60;
        if (rest < 15 || rest >= 45)
            left = u'~' + QString::number(std::llround(static_cast<double>(m) / 60)) +
                   QStringLiteral(" h");
        else
            left = u'~' + QString::number(m / 60) + QStringLiteral("½ h");
    }
    return QStringLiteral("You have ") + left + QStringLiteral(" before ") + name +
           QStringLiteral("'s bedtime");
}

CatchupPerson CatchupPerson::fromJson(const Json& object)
{
    const Fields f(object);
    CatchupPerson p;
    p.user = User::fromJson(f["user"]);
    p.last = f.record<EpisodeLite>("last");
    return p;
}

CatchupItem CatchupItem::fromJson(const Json& object)
{
    const Fields f(object);
    CatchupItem c;
    c.title = TitleCard::fromJson(f["title"]);
    c.people = f.records<CatchupPerson>("people");
    // Stays empty when no number was sent, so "unknown" remains distinct from 0; the gap below
    // makes no such distinction.
    c.behind = reading::numberOnly(f["behind"]);
    c.gap = f.whole("gap").value_or(0);
    c.togetherNext = f.record<EpisodeLite>("together_next");
    return c;
}

QList<CatchupItem> parseCatchup(const Json& body)
{
    QList<CatchupItem> out;
    for (const auto& c : reading::records<CatchupItem>(json::member(body, "items"))) {
        if (c.title.id != 0)
            out.push_back(c);
    }
    return out;
}

QString catchupLine(const CatchupItem& item, qint64 myUserId)
{
    // Unpadded, unlike the episode code: S2E5.
    const auto where = [](const EpisodeLite& e) {
        return u'S' + QString::number(e.seasonNumber) + u'E' + QString::number(e.episodeNumber);
    };
    QStringList parts;
    const CatchupPerson* mine = nullptr;
    for (const auto& p : item.people) {
        if (p.user.id == myUserId) {
            // The user's own entry is only remembered here and added after the loop, which puts it
            // last wherever it stood in the list. A repeated own entry is skipped.
            if (!mine)
                mine = &p;
            continue;
        }
        parts.push_back(p.last ? p.user.name() + QStringLiteral(" is on ") + where(*p.last)
                               : p.user.name() + QStringLiteral(" hasn't started"));
    }
    if (mine)
        parts.push_back(mine->last ? QStringLiteral("you're on ") + where(*mine->last)
                                   : QStringLiteral("you haven't started"));
    // A typical result is "Ana is on S2E5 · you haven't started". Without any people it is an
    // empty string.
    return parts.join(QStringLiteral(" · "));
}

} // namespace ombla::models

#include "moc_fun_models.cpp"
