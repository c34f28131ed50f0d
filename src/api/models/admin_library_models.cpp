/*
 * Reads the administration's library answers into plain value structs. Each fromJson picks its
 * fields by name and fills in a default where a plain value is missing, while the parse functions
 * take the list under "items" and have reading::records build the structs. AdminTitle and
 * AdminTitleDetail hand the same object to the general title parser as well, so their extra fields
 * sit beside the title's own, not in a nested object.
 */
#include "api/models/admin_library_models.h"

#include <algorithm>

namespace ombla::models {

using reading::Fields;

AdminTitle AdminTitle::fromJson(const Json& object)
{
    const Fields f(object);
    AdminTitle t;
    t.card = TitleCard::fromJson(object);
    // A row that names no status counts as matched, so unmatched() is true only when the server
    // says so.
    t.matchStatus = f.nonEmptyText("match_status").value_or(QStringLiteral("matched"));
    t.folderPath = f.nonEmptyText("folder_path");
    t.folders = reading::nonEmptyTexts(f["folders"]);
    return t;
}

QList<AdminTitle> parseAdminTitles(const Json& answer)
{
    return reading::records<AdminTitle>(json::member(answer, "items"));
}

AdminTitleDetail AdminTitleDetail::fromJson(const Json& object)
{
    const Fields f(object);
    AdminTitleDetail d;
    d.detail = TitleDetail::fromJson(object);
    d.lockedFields = f.texts("locked_fields");
    d.folderPath = f.nonEmptyText("folder_path");
    d.folders = reading::nonEmptyTexts(f["folders"]);
    // Derived from the detail and not read from the answer, so it has to come after detail is
    // filled. A later change to detail does not update it.
    d.files = labelledFiles(d.detail);
    return d;
}

QList<LabelledFile> labelledFiles(const TitleDetail& detail)
{
    QList<LabelledFile> files;
    for (const auto& file : detail.files)
        files.push_back({file, file.fileName});
    for (const auto& episode : detail.allEpisodes()) {
        // The file is optional and must be tested before it is dereferenced. Two files of the
        // title's own and three episodes, one of them without a file, give four entries.
        if (episode.file)
            files.push_back({*episode.file, episode.code() + QStringLiteral(" · ") + episode.name});
    }
    return files;
}

TitleImage TitleImage::fromJson(const Json& object)
{
    const Fields f(object);
    TitleImage i;
    i.url = f.nonEmptyText("url").value_or(QString());
    i.previewUrl = f.nonEmptyText("preview_url");
    i.language = f.nonEmptyText("language");
    return i;
}

QList<TitleImage> parseTitleImages(const Json& answer)
{
    return reading::records<TitleImage>(json::member(answer, "items"));
}

TmdbCandidate TmdbCandidate::fromJson(const Json& object)
{
    const Fields f(object);
    TmdbCandidate c;
    // A missing id becomes 0, whereas a missing year stays empty, so an unknown year can be told
    // from a real number.
    c.tmdbId = f.whole("tmdb_id").value_or(0);
    c.name = f.nonEmptyText("name").value_or(QString());
    c.year = f.whole("year");
    c.overview = f.nonEmptyText("overview").value_or(QString());
    return c;
}

Collection Collection::fromJson(const Json& object)
{
    const Fields f(object);
    Collection c;
    c.id = f.whole("id").value_or(0);
    c.name = f.nonEmptyText("name").value_or(QString());
    c.note = f.nonEmptyText("note").value_or(QString());
    c.sort = f.whole("sort").value_or(0);
    c.titleIds = f.numberElements("title_ids");
    return c;
}

QList<Collection> parseCollections(const Json& answer)
{
    auto out = reading::records<Collection>(json::member(answer, "items"));
    // The sort must be stable to keep equal places in the order they came: A with 2, B with 0 and
    // C with 0 become B, C, A. A collection without a place reads as 0 and so lands among the
    // zeros.
    std::stable_sort(out.begin(), out.end(),
                     [](const Collection& a, const Collection& b) { return a.sort < b.sort; });
    return out;
}

QList<AvatarPack> parseAdminAvatarPacks(const Json& answer)
{
    return reading::records<AvatarPack>(json::member(answer, "items"));
}

} // namespace ombla::models

#include "moc_admin_library_models.cpp"
