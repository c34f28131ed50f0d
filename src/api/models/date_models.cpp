/*
 * Reads movie dates and their nested guests, line-up entries and warnings from JSON, then answers
 * questions about them: what an entry is called, who takes part, whose answer is awaited and which
 * date comes next. MovieDate::fromJson pulls in the smaller records, and the other methods work
 * only on what was stored. Start times are brought to UTC, and a missing one takes the moment of
 * reading, so reading the same JSON twice can give records that compare unequal.
 */
#include "api/models/date_models.h"

#include <algorithm>

namespace ombla::models {

using reading::Fields;

namespace {

// Converts whatever offset the server sent: 20:00+02:00 is stored as 18:00 UTC.
QDateTime _utcOrNow(const Fields& f, std::string_view key)
{
    return f.dateTime(key).value_or(readingMomentUtc()).toUTC();
}

// Two is a minimum width: 3 gives "03", while 100 stays "100".
QString _twoDigits(qint64 n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

DateGuest DateGuest::fromJson(const Json& object)
{
    const Fields f(object);
    DateGuest g;
    g.user = User::fromJson(f["user"]);
    // awaits() compares with this exact word, so a guest sent without a response counts as not
    // having answered.
    g.response = f.nonEmptyText("response").value_or(QStringLiteral("pending"));
    g.downloaded = f.flag("downloaded");
    return g;
}

DateNextUp DateNextUp::fromJson(const Json& object)
{
    const Fields f(object);
    DateNextUp n;
    n.itemId = f.whole("item_id").value_or(0);
    n.startsAt = _utcOrNow(f, "starts_at");
    return n;
}

DateWarning DateWarning::fromJson(const Json& object)
{
    const Fields f(object);
    DateWarning w;
    w.user = User::fromJson(f["user"]);
    w.message = f.nonEmptyText("message").value_or(QString());
    return w;
}

PendingTitle PendingTitle::fromJson(const Json& object)
{
    const Fields f(object);
    PendingTitle p;
    p.name = f.nonEmptyText("name").value_or(QString());
    p.poster = f.nonEmptyText("poster");
    // Absence is kept apart from 0, so name() can still print a season 0.
    p.seasonNumber = reading::numberOnly(f["season_number"]);
    p.episodeNumber = reading::numberOnly(f["episode_number"]);
    return p;
}

DateItem DateItem::fromJson(const Json& object)
{
    const Fields f(object);
    DateItem d;
    d.id = f.whole("id").value_or(0);
    d.title = f.record<TitleCard>("title");
    d.episode = f.record<EpisodeLite>("episode");
    d.pending = f.record<PendingTitle>("pending");
    d.runtimeS = f.whole("runtime_s").value_or(0);
    // Only a missing break becomes 10; a break of 0 from the server stays 0.
    d.breakMin = f.whole("break_min").value_or(10);
    d.status = f.nonEmptyText("status").value_or(QStringLiteral("upcoming"));
    d.startsAt = _utcOrNow(f, "starts_at");
    d.endsAt = _utcOrNow(f, "ends_at");
    d.requestId = reading::numberOnly(f["request_id"]);
    d.downloadedBy = f.numberElements("downloaded_by");
    d.hasFile = f.flagOr("has_file", true);
    return d;
}

QString DateItem::name() const
{
    QString base = QStringLiteral("Something");
    // The title wins when both are set, and a record with an empty name still replaces
    // "Something".
    if (title)
        base = title->name;
    else if (pending)
        base = pending->name;
    if (episode)
        return base + QStringLiteral(" · ") + episode->code();
    // Both numbers are needed, else neither is shown. A pending "Show" with season 1 and episode 5
    // gives "Show · S01E05".
    if (pending && pending->seasonNumber && pending->episodeNumber)
        return base + QStringLiteral(" · S") + _twoDigits(*pending->seasonNumber) + u'E' +
               _twoDigits(*pending->episodeNumber);
    return base;
}

std::optional<QString> DateItem::poster() const
{
    // A title without a poster falls through to the pending one.
    if (title && title->poster)
        return title->poster;
    if (pending)
        return pending->poster;
    return std::nullopt;
}

Json DateItem::keep(std::optional<qint64> breakMinutes) const
{
    Json out = Json::object();
    out["id"] = id;
    // An explicit 0 is written as 0, and the entry's own break is left unchanged.
    out["break_min"] = breakMinutes.value_or(breakMin);
    return out;
}

MovieDate MovieDate::fromJson(const Json& object)
{
    const Fields f(object);
    MovieDate d;
    d.id = f.whole("id").value_or(0);
    d.title = TitleCard::fromJson(f["title"]);
    d.episode = f.record<EpisodeLite>("episode");
    d.startsAt = _utcOrNow(f, "starts_at");
    d.createdBy = User::fromJson(f["created_by"]);
    d.status = dateStatusWire.parse(f["status"]);
    d.guests = f.records<DateGuest>("guests");
    d.items = f.records<DateItem>("items");
    // Unlike the start, a missing end stays empty.
    if (auto ends = f.dateTime("ends_at"))
        d.endsAt = ends->toUTC();
    d.nextUp = f.record<DateNextUp>("next_up");
    d.warnings = f.records<DateWarning>("warnings");
    return d;
}

std::optional<DateGuest> MovieDate::guest(qint64 userId) const
{
    for (const auto& g : guests) {
        if (g.user.id == userId)
            return g;
    }
    return std::nullopt;
}

bool MovieDate::awaits(qint64 userId) const
{
    // Once the date leaves the proposed state, a guest still marked pending is no longer awaited.
    if (status != DateStatus::proposed)
        return false;
    const auto g = guest(userId);
    return g && g->response == u"pending";
}

QList<User> MovieDate::people() const
{
    QList<User> out{createdBy};
    for (const auto& g : guests) {
        // Keeps a creator who is also on the guest list from appearing twice; repeated guests are
        // not merged.
        if (g.user.id != createdBy.id)
            out.push_back(g.user);
    }
    return out;
}

std::optional<MovieDate> nextMovieDate(const QList<MovieDate>& dates, const QDateTime& now)
{
    // At 21:00 the limit is 18:00: a date that began at 18:00 sharp is out, one from 18:01 is in.
    const QDateTime from = now.addSecs(-3 * 3600);
    const MovieDate* best = nullptr;
    for (const auto& d : dates) {
        // A date already marked started is passed over, however recent it is.
        if (d.status != DateStatus::proposed && d.status != DateStatus::confirmed)
            continue;
        if (d.startsAt <= from)
            continue;
        // The strict comparison keeps the earlier list entry when two dates start together. The
        // pointer refers into the caller's list, which must stay unchanged until the copy on
        // return.
        if (!best || d.startsAt < best->startsAt)
            best = &d;
    }
    if (!best)
        return std::nullopt;
    return *best;
}

} // namespace ombla::models

#include "moc_date_models.cpp"
