/*
 * Writes the request that describes local files to the server and reads the matches it answers
 * with. Each result holds an exact match, a guess, both or neither, since the two are read
 * independently. A missing title object just makes a match absent, but a mistyped number in a
 * guess throws, and the exception ends the reading of the whole answer.
 */
#include "api/models/import_models.h"

namespace ombla::models {

using reading::Fields;

Json MatchFile::toJson() const
{
    Json out = Json::object();
    out["key"] = writing::value(key);
    out["name"] = writing::value(name);
    out["size"] = size;
    out["head"] = writing::value(head);
    out["tail"] = writing::value(tail);
    return out;
}

std::optional<ExactMatch> ExactMatch::fromJson(const Json& value)
{
    const Fields f(value);
    if (!f["media_file"].is_object() || !f["title"].is_object())
        return std::nullopt;
    ExactMatch m;
    m.mediaFile = MediaFile::fromJson(f["media_file"]);
    m.title = TitleCard::fromJson(f["title"]);
    m.episode = f.record<EpisodeLite>("episode");
    return m;
}

std::optional<GuessMatch> GuessMatch::fromJson(const Json& value)
{
    const Fields f(value);
    // This comes before the strict checks, so a guess without a title object is absent even if its
    // other fields are mistyped.
    if (!f["title"].is_object())
        return std::nullopt;
    GuessMatch g;
    g.title = TitleCard::fromJson(f["title"]);
    g.episode = f.record<EpisodeLite>("episode");
    g.mediaFileId = f.strictWhole("media_file_id");
    // The confidence is not kept, but a mistyped one means the answer is
    // not what this client understands.
    const Json& confidence = f["confidence"];
    // 0.9, null and a missing key pass; the string "0.9" throws.
    if (!confidence.is_null() && !confidence.is_number())
        throw ModelReadError("type error: guess.confidence should be a number");
    return g;
}

MatchResult MatchResult::fromJson(const Json& object)
{
    const Fields f(object);
    MatchResult r;
    r.key = f.printedText("key").value_or(QString());
    r.exact = ExactMatch::fromJson(f["match"]);
    r.guess = GuessMatch::fromJson(f["guess"]);
    return r;
}

Json matchRequestBody(const QList<MatchFile>& files)
{
    Json list = Json::array();
    // All files go into one body; the list is not split at kMaxMatchFilesPerRequest here.
    for (const auto& file : files)
        list.push_back(file.toJson());
    Json out = Json::object();
    out["files"] = std::move(list);
    return out;
}

QList<MatchResult> parseMatchResults(const Json& answer)
{
    // Elements that are not objects are skipped, so results should be paired with files by key,
    // not by position.
    return reading::records<MatchResult>(json::member(answer, "results"));
}

} // namespace ombla::models

#include "moc_import_models.cpp"
