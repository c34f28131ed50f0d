// What the library, title editor, schedule and collections pages send and
// say: a details save with only the changed fields, a collection order
// written back as few sorts as it needs, a schedule entry's body, and the
// lines of titles, files and subtitles.
#include "ui/admin/admin_library_rules.h"

#include "api/admin_error_text.h"
#include "api/api_exception.h"

#include <gtest/gtest.h>

namespace ombla {
namespace {

// Builds a title from base values, with the given fields replacing or adding whole keys. A row
// that writes {} for its title yields a null Json, which update would reject with a type error,
// hence the check.
models::TitleDetail title(Json fields)
{
    Json base{{"id", 7}, {"name", "Up"}, {"year", 1999}, {"overview", "A house."}};
    if (fields.is_object())
        base.update(fields);
    return models::TitleDetail::fromJson(base);
}

// Each pair is a collection's id and the sort it has now; the order of the pairs is the order of
// the list.
QList<models::Collection> stored(std::initializer_list<std::pair<qint64, qint64>> idAndSort)
{
    QList<models::Collection> out;
    for (const auto& [id, sort] : idAndSort)
        out << models::Collection::fromJson({{"id", id}, {"sort", sort}});
    return out;
}

TEST(AdminLibraryRules, DetailsSaveSendsOnlyWhatChangedInOrder)
{
    struct Case
    {
        const char* name;
        Json title;
        // The editor's fields as typed. The year is text too, so that blanks and unreadable input
        // can be tried; name_ is the title's name, while name labels the row.
        QString name_, year, tagline, overview;
        Json body;
    };
    // Text is trimmed before it is compared, so "1999 " equals the stored 1999 and sends nothing.
    // A year that is empty or can't be read goes out as null, which differs from 1999 and so
    // counts as a change, while an emptied overview goes out as "". The base title has no tagline,
    // and an empty field counts as unchanged against that.
    const Case cases[] = {
        {"nothing changed", {}, "Up", "1999", "", "A house.", Json::object()},
        {"the year with a space", {}, "Up", "1999 ", "", "A house.", Json::object()},
        {"only the overview", {}, "Up", "1999", "", " Balloons. ", {{"overview", "Balloons."}}},
        {"a cleared year", {}, "Up", "", "", "A house.", {{"year", nullptr}}},
        {"an unreadable year", {}, "Up", "19x9", "", "A house.", {{"year", nullptr}}},
        {"a year for a title without one",
         {{"year", nullptr}},
         "Up",
         "2009",
         "",
         "A house.",
         {{"year", 2009}}},
        {"a tagline kept", {{"tagline", "Fly"}}, "Up", "1999", "Fly ", "A house.", Json::object()},
        {"all four, in order",
         {},
         " Down ",
         "2001",
         "Sink",
         "",
         {{"name", "Down"}, {"year", 2001}, {"tagline", "Sink"}, {"overview", ""}}},
    };
    for (const auto& c : cases) {
        const Json got = titleChanges(title(c.title), c.name_, c.year, c.tagline, c.overview);
        // Comparing the dumped text checks the order of the keys as well as their values.
        EXPECT_EQ(got.dump(), c.body.dump()) << c.name;
    }
}

TEST(AdminLibraryRules, MovingACollectionWritesTheSortsThatDiffer)
{
    struct Case
    {
        const char* name;
        QList<models::Collection> list;
        int index, delta;
        QList<std::pair<qint64, qint64>> writes;
    };
    // Sorts are renumbered from 0 by position, and an entry is written when its stored sort
    // differs. In the first row the new order is 1, 3, 2: id 1 already has 0, so 3 gets 1 and 2
    // gets 2. With 5 7 9 no stored sort fits its new position, so all three are written, in the
    // new order.
    const Case cases[] = {
        {"0 1 2, third up", stored({{1, 0}, {2, 1}, {3, 2}}), 2, -1, {{3, 1}, {2, 2}}},
        {"5 7 9, third up", stored({{1, 5}, {2, 7}, {3, 9}}), 2, -1, {{1, 0}, {3, 1}, {2, 2}}},
        {"first down", stored({{1, 0}, {2, 1}, {3, 2}}), 0, 1, {{2, 0}, {1, 1}}},
    };
    for (const auto& c : cases) {
        const auto moved = movedCollections(c.list, c.index, c.delta);
        ASSERT_TRUE(moved) << c.name;
        EXPECT_EQ(sortWrites(*moved), c.writes) << c.name;
    }
    const auto three = stored({{1, 0}, {2, 1}, {3, 2}});
    // The first can't go up and the last can't go down: there is no list at all, rather than an
    // unchanged one.
    EXPECT_FALSE(movedCollections(three, 0, -1));
    EXPECT_FALSE(movedCollections(three, 2, 1));
}

TEST(AdminLibraryRules, CollectionItems)
{
    // The second argument is a position, not an id. Position 0 has nothing to its left, so the
    // list comes back as it was.
    EXPECT_EQ(itemsMovedLeft({11, 22, 33}, 1), (QList<qint64>{22, 11, 33}));
    EXPECT_EQ(itemsMovedLeft({11, 22, 33}, 0), (QList<qint64>{11, 22, 33}));
    // Position 2 holds 11, and removing it takes out both copies of that id, not just the one at
    // that position.
    EXPECT_EQ(itemsWithout({11, 22, 11, 33}, 2), (QList<qint64>{22, 33}));
    EXPECT_EQ(itemsWith({11, 22}, 33), (QList<qint64>{11, 22, 33}));
    // An id already in the list gives no result, so the caller can tell a duplicate from a list to
    // save.
    EXPECT_FALSE(itemsWith({11, 22}, 22));
}

// A release with its fields filled in, so that a test names just what it varies. Since update
// replaces whole keys, a null title removes the title instead of merging into it.
models::ScheduleEntry entry(Json fields)
{
    Json base{{"id", 4},
              {"kind", "release"},
              {"date", "2030-01-05T19:00:00.000Z"},
              {"note", "n"},
              {"display_name", "Film"},
              {"auto_queue", true},
              {"title", {{"id", 3}, {"name", "Gamma"}}}};
    if (fields.is_object())
        base.update(fields);
    return models::ScheduleEntry::fromJson(base);
}

// Copies an entry into a draft without edits, the starting point for the comparison in
// scheduleBody. The title shrinks to its id, and the display name is the entry's own "Film", not
// the title's "Gamma".
ScheduleDraft draftOf(const models::ScheduleEntry& e)
{
    return {e.kind,        e.date, e.title ? std::optional<qint64>(e.title->id) : std::nullopt,
            e.displayName, e.note, e.autoQueue};
}

TEST(AdminLibraryRules, ScheduleBodies)
{
    const auto e = entry({});
    // An unchanged entry sends an empty body.
    EXPECT_EQ(scheduleBody(draftOf(e), e).dump(), "{}");

    // Taking the title away changes two keys: title_id is sent as an explicit null, and auto_queue
    // turns false although the draft still says true, because without a title there is nothing to
    // queue.
    auto cleared = draftOf(e);
    cleared.titleId.reset();
    EXPECT_EQ(scheduleBody(cleared, e).dump(), R"({"title_id":null,"auto_queue":false})");

    // With no stored entry to compare against, even the empty note is sent, but the absent
    // title_id is left out. The name is trimmed, the date goes out in UTC with milliseconds, and
    // auto_queue is false again for want of a title.
    ScheduleDraft fresh{QStringLiteral("date_night"),
                        QDateTime::fromString(QStringLiteral("2030-02-01T20:00:00Z"), Qt::ISODate),
                        std::nullopt,
                        QStringLiteral(" Movie night "),
                        QString(),
                        true};
    EXPECT_EQ(scheduleBody(fresh, std::nullopt).dump(),
              R"({"kind":"date_night","date":"2030-02-01T20:00:00.000Z","note":"",)"
              R"("display_name":"Movie night","auto_queue":false})");
}

TEST(AdminLibraryRules, ScheduleDates)
{
    // The proposal is 20:00 on the following day, whatever the time is now. Starting from 31
    // January checks that the day rolls over into February.
    const QDateTime lastOfMonth(QDate(2030, 1, 31), QTime(9, 15), Qt::LocalTime);
    EXPECT_EQ(proposedScheduleStart(lastOfMonth),
              QDateTime(QDate(2030, 2, 1), QTime(20, 0), Qt::LocalTime));
    const QDateTime at(QDate(2030, 1, 5), QTime(21, 30), Qt::LocalTime);
    // Picking just a day keeps the 21:30 of the old date; a time passed as well replaces it.
    EXPECT_EQ(withPickedDay(at, QDate(2030, 3, 2)),
              QDateTime(QDate(2030, 3, 2), QTime(21, 30), Qt::LocalTime));
    EXPECT_EQ(withPickedDay(at, QDate(2030, 3, 2), QTime(8, 5)),
              QDateTime(QDate(2030, 3, 2), QTime(8, 5), Qt::LocalTime));
}

TEST(AdminLibraryRules, ScheduleRows)
{
    // The name falls back in steps: the entry's own display name, then the title's name, then
    // "Untitled".
    EXPECT_EQ(scheduleRowTitle(entry({{"display_name", ""}, {"title", nullptr}})), "Untitled");
    EXPECT_EQ(scheduleRowTitle(entry({{"display_name", ""}})), "Gamma");
    EXPECT_EQ(scheduleRowSubtitle(entry({{"note", "Bring snacks"}})),
              "New release · downloads ahead · Bring snacks");
    // Without auto_queue and with an empty note, those parts vanish together with their
    // separators.
    EXPECT_EQ(
        scheduleRowSubtitle(entry({{"kind", "movie_date"}, {"auto_queue", false}, {"note", ""}})),
        "Movie date");
    EXPECT_EQ(scheduleKindLabel(QStringLiteral("party")), "party");
}

TEST(AdminLibraryRules, TitleLines)
{
    EXPECT_EQ(nameWithYear(QStringLiteral("Up"), 2009), "Up (2009)");
    EXPECT_EQ(nameWithYear(QStringLiteral("Up"), std::nullopt), "Up");
    // Dots and underscores become spaces, but the text is not trimmed: the space at the end stays.
    EXPECT_EQ(fixMatchQuery(QStringLiteral("The.Big_Film ")), "The Big Film ");
    EXPECT_EQ(foldersTooltip({QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/c")}),
              "Merged from:\n/a\n/b\n/c");
    EXPECT_EQ(editorSubtitle(QStringLiteral("/a"), {QStringLiteral("/a")}), "/a");
    EXPECT_EQ(editorSubtitle(std::nullopt, {}), "");
    // A count and the joined list appear when there are several folders; a single one is shown as
    // its bare path.
    EXPECT_EQ(editorSubtitle(QStringLiteral("/a"),
                             {QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/c")}),
              "3 folders: /a · /b · /c");
    EXPECT_EQ(lockedFieldLabel(QStringLiteral("content_rating")), "Rating");
    EXPECT_EQ(lockedFieldLabel(QStringLiteral("studio")), "studio");
    // The braces decide the shape here: this items is an array holding one object, a number and a
    // string, and just the object counts. On the next line, one pair fewer makes items an object
    // instead of a list, which yields no candidates.
    EXPECT_EQ(tmdbCandidates(Json{{"items", {{{"tmdb_id", 5}}, 7, "x"}}}).size(), 1);
    EXPECT_TRUE(tmdbCandidates(Json{{"items", {{"tmdb_id", 5}}}}).isEmpty());
    EXPECT_TRUE(tmdbCandidates(Json::object()).isEmpty());
}

TEST(AdminLibraryRules, FileAndSubtitleLines)
{
    // Sizes count in powers of 1000: 4,700,000,000 bytes are 4.7 GB, where powers of 1024 would
    // give 4.4.
    EXPECT_EQ(fileLine(QStringLiteral("1080p"), 4700000000), "1080p · 4.7 GB");
    EXPECT_EQ(fileLine(QString(), 4700000000), "4.7 GB");
    const auto sub = [](Json fields) { return models::Subtitle::fromJson(fields); };
    // The label comes first and the language code stands in when there is none; the marks for
    // forced and SDH follow in that order.
    EXPECT_EQ(subtitleTitle(sub({{"id", 1}, {"language", "th"}})), "th");
    EXPECT_EQ(subtitleTitle(sub({{"id", 1}, {"label", "Thai"}, {"forced", true}, {"sdh", true}})),
              "Thai (forced) (SDH)");
    // A subtitle that names neither format nor source reads as an SRT lying beside the video file.
    EXPECT_EQ(subtitleOrigin(sub({{"id", 1}})), "SRT · next to the file");
    EXPECT_EQ(subtitleOrigin(sub({{"id", 1}, {"format", "vtt"}, {"source", "upload"}})),
              "VTT · uploaded");
}

TEST(AdminLibraryRules, SubtitleRemovalAndLanguage)
{
    const auto sub = [](const char* source) {
        return models::Subtitle::fromJson({{"id", 1}, {"source", source}});
    };
    EXPECT_EQ(subtitleRemoveTooltip(sub("sidecar")), "Hide");
    EXPECT_EQ(subtitleRemoveMessage(sub("sidecar")),
              "The file on the server stays; it is just hidden.");
    EXPECT_EQ(subtitleRemoveTooltip(models::Subtitle::fromJson({{"id", 1}})), "Hide")
        << "an absent source is a sidecar";
    for (const char* source : {"upload", "opensubtitles"}) {
        EXPECT_EQ(subtitleRemoveTooltip(sub(source)), "Delete") << source;
        EXPECT_EQ(subtitleRemoveMessage(sub(source)), "They are deleted from the server.");
    }
    // Codes are trimmed and put in lower case, and blanks alone give no language instead of an
    // empty one.
    EXPECT_EQ(subtitleLanguageCode(QStringLiteral("  EN ")), QStringLiteral("en"));
    EXPECT_EQ(subtitleLanguageCode(QStringLiteral("   ")), std::nullopt);

    const auto failure = [](ApiException e) { return std::make_exception_ptr(e); };
    const QString noKey = QStringLiteral("Add an OpenSubtitles key in Admin → Settings first.");
    // The missing key is recognised by the text not_configured, whatever the status: 400 here and
    // 503 below. Other failures keep the sentence adminErrorText gives them.
    EXPECT_EQ(subtitleSearchError(failure(
                  ApiException(400, QStringLiteral("not_configured"), QStringLiteral("No key.")))),
              noKey);
    EXPECT_EQ(subtitleSearchError(failure(ApiException(
                  503, QString(), QStringLiteral("OpenSubtitles is not_configured here")))),
              noKey)
        << "the message counts too";
    const auto other = failure(ApiException(500, QStringLiteral("boom"), QStringLiteral("Down.")));
    EXPECT_EQ(subtitleSearchError(other), adminErrorText(other));
}

TEST(AdminLibraryRules, ArtworkKindsAndCandidates)
{
    struct Case
    {
        const char* kind;
        double aspect;
        int tileWidth, tileHeight;
        bool contain;
        const char* current;
    };
    // The tile height follows from the width and the aspect: 100 / (2/3) is 150, and 180 / (16/9)
    // is 101.25, cut to 101. The null in the logo row means the title below has no logo, so no
    // current picture is expected.
    const Case cases[] = {
        {"poster", 2.0 / 3.0, 100, 150, false, "/p.jpg"},
        {"backdrop", 16.0 / 9.0, 180, 101, false, "/b.jpg"},
        {"logo", 16.0 / 9.0, 180, 101, true, nullptr},
    };
    const auto detail = models::AdminTitleDetail::fromJson(
        {{"id", 7}, {"name", "Up"}, {"poster", "/p.jpg"}, {"backdrop", "/b.jpg"}});
    for (const Case& c : cases) {
        const ArtworkLook look = artworkLook(QString::fromUtf8(c.kind));
        EXPECT_DOUBLE_EQ(look.aspect, c.aspect) << c.kind;
        EXPECT_EQ(look.tileWidth, c.tileWidth) << c.kind;
        EXPECT_EQ(look.tileHeight, c.tileHeight) << c.kind;
        EXPECT_EQ(look.contain, c.contain) << c.kind;
        const auto current = currentArtwork(detail, QString::fromUtf8(c.kind));
        EXPECT_EQ(current,
                  c.current ? std::optional<QString>(QString::fromUtf8(c.current)) : std::nullopt)
            << c.kind;
    }

    Json items = Json::array();
    // There are 55 candidates against a limit of 40, numbered from 0, so the last one shown is
    // number 39. The second loses its preview to try the fallback.
    for (int i = 0; i < 55; ++i)
        items.push_back({{"url", "http://x/full" + std::to_string(i)},
                         {"preview_url", "http://x/small" + std::to_string(i)}});
    items[1].erase("preview_url");
    const auto shown = shownCandidates(models::parseTitleImages({{"items", items}}));
    ASSERT_EQ(shown.size(), 40);
    EXPECT_EQ(shown.last().url, "http://x/full39");
    EXPECT_EQ(candidateThumb(shown[0]), "http://x/small0");
    EXPECT_EQ(candidateThumb(shown[1]), "http://x/full1") << "no preview: the full picture";
}

} // namespace
} // namespace ombla
