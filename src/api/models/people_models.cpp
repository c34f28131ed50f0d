/*
 * Reads the server's answers about people and title ratings into records. Person::fromJson
 * assembles a user, weather and downloads, while RatingsView::fromJson gathers the user's own
 * rating and those of others. Absent fields mostly fall back to defaults, but Weather and
 * TitleRating come back as none without their key number, so no made-up temperature or score
 * appears.
 */
#include "api/models/people_models.h"

#include <algorithm>
#include <cmath>

namespace ombla::models {

using reading::Fields;

std::optional<Weather> Weather::fromJson(const Json& value)
{
    const Fields f(value);
    const auto temp = f.real("temp_c");
    if (!value.is_object() || !temp)
        return std::nullopt;
    Weather w;
    w.tempC = *temp;
    w.code = f.whole("code").value_or(0);
    w.isDay = f.flagOr("is_day", true);
    return w;
}

PersonDownloads PersonDownloads::fromJson(const Json& value)
{
    const Fields f(value);
    PersonDownloads d;
    d.ready = f.whole("ready").value_or(0);
    d.titleIds = f.numberElements("title_ids");
    // An "active" object without a title id still sets activeTitleId, to 0, so a running download
    // is not mistaken for none.
    if (f["active"].is_object()) {
        const Fields active = f.fields("active");
        d.activeTitleId = active.whole("title_id").value_or(0);
        d.activeProgress = active.real("progress");
    }
    return d;
}

Person Person::fromJson(const Json& object)
{
    const Fields f(object);
    Person p;
    p.user = User::fromJson(f["user"]);
    p.updateNeeded = f.flag("update_needed");
    p.placeShared = f.flagOr("place_shared", true);
    // Depends on placeShared having been read just before.
    p.timezone =
        p.placeShared ? f.nonEmptyText("timezone").value_or(QStringLiteral("UTC")) : QString();
    p.city = f.nonEmptyText("city");
    p.online = f.flag("online");
    p.weather = Weather::fromJson(f["weather"]);
    p.downloads = PersonDownloads::fromJson(f["downloads"]);
    return p;
}

QList<Person> parsePeople(const Json& body)
{
    QList<Person> out;
    for (const auto& p : reading::records<Person>(json::member(body, "items"))) {
        if (p.user.id != 0)
            out.push_back(p);
    }
    return out;
}

// Stars are rounded to halves and then limited: 3.3 doubles to 6.6, rounds to 7 and gives 3.5,
// while 0 becomes 0.5 and 9 becomes 5.
std::optional<TitleRating> TitleRating::fromJson(const Json& value)
{
    const Fields f(value);
    const auto stars = f.real("stars");
    if (!value.is_object() || !stars)
        return std::nullopt;
    TitleRating r;
    r.user = User::fromJson(f["user"]);
    // Clamped while still doubled, so no huge value is ever cast.
    r.stars = std::clamp(std::round(*stars * 2), 1.0, 10.0) / 2;
    r.note = f.nonEmptyText("note");
    return r;
}

OtherRating OtherRating::fromJson(const Json& object)
{
    const Fields f(object);
    OtherRating o;
    o.user = User::fromJson(f["user"]);
    // A "rating" object counts as rated even when it has no readable stars and rating stays none.
    o.rated = f.flag("rated") || f["rating"].is_object();
    o.rating = TitleRating::fromJson(f["rating"]);
    return o;
}

RatingsView RatingsView::fromJson(const Json& object)
{
    const Fields f(object);
    RatingsView v;
    v.mine = TitleRating::fromJson(f["mine"]);
    v.others = f.records<OtherRating>("others");
    v.revealed = f.flag("revealed");
    return v;
}

double halfStars(double value)
{
    // 3.25 doubles to 6.5, rounds to 7 and gives 3.5. Both limits are half stars themselves, so
    // limiting after the halving keeps the result on the grid.
    return std::clamp(std::round(value * 2) / 2, 0.5, 5.0);
}

} // namespace ombla::models

#include "moc_people_models.cpp"
