/*
 * Builds the catalog records from JSON through reading::Fields. A missing value either stays an
 * empty optional or gets a fallback, and those fallbacks repeat the member defaults in the header,
 * so the two must change together. TitleCard::fromJson hands its "critic_scores" to
 * CriticScores::fromJson, whose refusal leaves the card without scores.
 */
#include "api/models/catalog_models.h"

namespace ombla::models {

using reading::Fields;

std::optional<CriticScores> CriticScores::fromJson(const Json& value)
{
    if (!value.is_object())
        return std::nullopt;
    const Fields f(value);
    const Json& imdb = f["imdb"];
    const Json& tomatoes = f["rotten_tomatoes"];
    const Json& meta = f["metacritic"];
    CriticScores out;
    if (imdb.is_object()) {
        out.imdbRating = Fields(imdb).real("rating");
        out.imdbVotes = Fields(imdb).whole("votes");
    }
    if (tomatoes.is_object())
        out.rottenTomatoes = Fields(tomatoes).whole("score");
    if (meta.is_object())
        out.metacritic = Fields(meta).whole("score");
    // The votes are left out on purpose: an "imdb" object with 900 votes and no rating gives none,
    // while a rating of 7.1 keeps both.
    if (!out.imdbRating && !out.rottenTomatoes && !out.metacritic)
        return std::nullopt;
    return out;
}

TitleCard TitleCard::fromJson(const Json& object)
{
    const Fields f(object);
    TitleCard c;
    // A card without a readable id gets 0 and is still returned; nothing here rejects it.
    c.id = f.whole("id").value_or(0);
    c.kind = f.text("kind").value_or(QStringLiteral("movie"));
    c.name = f.text("name").value_or(QString());
    c.year = f.whole("year");
    c.poster = f.nonEmptyText("poster");
    c.backdrop = f.nonEmptyText("backdrop");
    c.logo = f.nonEmptyText("logo");
    c.rating = f.real("rating");
    c.contentRating = f.nonEmptyText("content_rating");
    c.genres = f.texts("genres");
    c.runtimeMin = f.whole("runtime_min");
    c.overview = f.text("overview").value_or(QString());
    c.seasonCount = f.whole("season_count");
    c.addedAt = f.dateTime("added_at");
    c.progress = f.real("progress");
    c.criticScores = CriticScores::fromJson(f["critic_scores"]);
    c.availability = f.text("availability").value_or(QStringLiteral("available"));
    // Keeps the whole object next to the parsed fields, including keys not read above.
    c.raw = f.json();
    return c;
}

LetterIndex LetterIndex::fromJson(const Json& object)
{
    const Fields f(object);
    LetterIndex out;
    out.letter = f.printedText("letter").value_or(QStringLiteral("#"));
    out.index = f.whole("index").value_or(0);
    out.count = f.whole("count").value_or(0);
    return out;
}

} // namespace ombla::models

#include "moc_catalog_models.cpp"
