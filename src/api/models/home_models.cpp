/*
 * Reads the home page and its schedule entries from JSON into value records, putting a default or
 * an absent optional where a field is missing or mistyped. Reading runs from the top down:
 * HomeData reads its rows, each row picks the reader for its items by its type, and the item
 * readers fetch their nested titles, episodes, users and plans. Nothing is shared between the
 * records, so each can be read and copied on its own.
 */
#include "api/models/home_models.h"

#include <algorithm>

namespace ombla::models {

using reading::Fields;

ContinueItem ContinueItem::fromJson(const Json& object)
{
    const Fields f(object);
    ContinueItem c;
    c.title = TitleCard::fromJson(f["title"]);
    c.episode = f.record<EpisodeLite>("episode");
    c.mediaFileId = f.whole("media_file_id").value_or(0);
    c.positionS = f.real("position_s").value_or(0);
    c.durationS = f.real("duration_s").value_or(0);
    return c;
}

double ContinueItem::progress() const
{
    // A missing duration was read as 0, so this also prevents a division by zero. Past it, 30 of
    // 120 seconds gives 0.25, and 130 of 120 is clamped to 1.
    if (durationS <= 0)
        return 0;
    return std::clamp(positionS / durationS, 0.0, 1.0);
}

SchedulePlan SchedulePlan::fromJson(const Json& object)
{
    const Fields f(object);
    SchedulePlan p;
    p.dateId = f.whole("date_id").value_or(0);
    // A text without a zone is read as local time, so toUTC is what makes the field UTC in every
    // case. Without a usable text, two readings of the same JSON at different moments can compare
    // unequal.
    p.startsAt = f.dateTime("starts_at").value_or(readingMomentUtc()).toUTC();
    p.with = f.records<User>("with");
    return p;
}

ScheduleEntry ScheduleEntry::fromJson(const Json& object)
{
    const Fields f(object);
    ScheduleEntry e;
    e.id = f.whole("id").value_or(0);
    e.kind = f.text("kind").value_or(QStringLiteral("release"));
    e.date = f.dateTime("date").value_or(readingMomentUtc()).toUTC();
    e.displayName = f.text("display_name").value_or(QString());
    e.note = f.text("note").value_or(QString());
    e.title = f.record<TitleCard>("title");
    e.episode = f.record<EpisodeLite>("episode");
    e.poster = f.nonEmptyText("poster");
    e.backdrop = f.nonEmptyText("backdrop");
    e.autoQueue = f.flag("auto_queue");
    e.mediaFileIds = f.numberElements("media_file_ids");
    e.movieDateId = f.whole("movie_date_id");
    e.dateStatus = f.nonEmptyText("date_status");
    e.tmdbId = f.whole("tmdb_id");
    e.plans = f.records<SchedulePlan>("plans");
    return e;
}

bool ScheduleEntry::plannable() const
{
    // Any kind except "movie_date" passes, unknown ones included. The optionals are tested for
    // presence, so a tmdbId of 0 still counts.
    return kind != u"movie_date" && (title || tmdbId);
}

HomeRow HomeRow::fromJson(const Json& object)
{
    const Fields f(object);
    HomeRow r;
    r.title = f.text("title").value_or(QString());
    r.type = f.text("type").value_or(QStringLiteral("titles"));
    r.kind = f.nonEmptyText("kind");
    r.note = f.nonEmptyText("note");
    // The type decides which one list is filled from "items". An unknown type fills none, so the
    // row counts as empty and HomeData drops it.
    if (r.type == u"titles")
        r.titles = f.records<TitleCard>("items");
    else if (r.type == u"continue")
        r.continueItems = f.records<ContinueItem>("items");
    else if (r.type == u"schedule")
        r.scheduleEntries = f.records<ScheduleEntry>("items");

    // Rows the server made around a seed title may come without an id; the
    // id is then built from the kind and the row's key or seed.
    const std::optional<TitleCard> seed = f.record<TitleCard>("seed");
    if (auto id = f.nonEmptyText("id")) {
        r.id = *id;
    } else if (r.kind) {
        // A kind "because" with seed id 42 and no key gives "because-42"; with neither key nor
        // seed it gives "because-null". A row with neither id nor kind keeps an empty id.
        QString suffix = QStringLiteral("null");
        if (auto key = f.nonEmptyText("key"))
            suffix = *key;
        else if (seed)
            suffix = QString::number(seed->id);
        r.id = *r.kind + u'-' + suffix;
    }
    // Only an empty title is replaced, so a title from the server stays. An absent kind compares
    // unequal here.
    if (r.title.isEmpty() && r.kind == QStringLiteral("because") && seed)
        r.title = QStringLiteral("Because you both loved ") + seed->name;
    return r;
}

HomeData HomeData::fromJson(const Json& object)
{
    const Fields f(object);
    HomeData h;
    h.hero = f.records<TitleDetail>("hero");
    for (auto& row : f.records<HomeRow>("rows")) {
        // The list being walked is a temporary owned by the loop, so its rows can be moved out
        // instead of copied.
        if (!row.isEmpty())
            h.rows.push_back(std::move(row));
    }
    return h;
}

std::optional<HomeRow> HomeData::row(const QString& id) const
{
    for (const auto& r : rows) {
        if (r.id == id)
            return r;
    }
    return std::nullopt;
}

} // namespace ombla::models

#include "moc_home_models.cpp"
