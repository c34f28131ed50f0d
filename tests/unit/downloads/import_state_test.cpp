/*
 * Checks how an import row decides what it will import and how a whole import run sums itself up.
 * Small builders make exact and guessed matches and wrap them in rows; status, link, message and
 * progress are then layered on through copyWith, which returns a new value and leaves its source
 * alone. Two tables drive the derived answers: one per row for file id, import decision and label,
 * one per state for the summary line.
 */
#include "downloads/import_state.h"

#include <gtest/gtest.h>

using namespace ombla;

namespace import_state_test {

models::MatchResult exact(qint64 fileId, const char* title, std::optional<qint64> year)
{
    models::ExactMatch m;
    m.mediaFile.id = fileId;
    m.title.name = QString::fromUtf8(title);
    m.title.year = year;
    return {QString(), m, std::nullopt};
}

// The file id is optional because a guess can name a title and episode without pointing at a media
// file; such a guess can't be imported even when linked.
models::MatchResult guess(std::optional<qint64> fileId, const char* title, int season, int episode)
{
    models::GuessMatch g;
    g.title.name = QString::fromUtf8(title);
    g.mediaFileId = fileId;
    models::EpisodeLite e;
    e.seasonNumber = season;
    e.episodeNumber = episode;
    g.episode = e;
    return {QString(), std::nullopt, g};
}

ImportRow row(const char* path, std::optional<ImportKind> kind = std::nullopt,
              std::optional<models::MatchResult> match = std::nullopt)
{
    ImportRow r;
    r.path = QString::fromUtf8(path);
    r.kind = kind;
    r.match = match;
    return r;
}

TEST(ImportRow, CopyWithNeverClearsAValue)
{
    const ImportRow base = row("/v/a.mkv", ImportKind::exact, exact(7, "Film", 2020))
                               .copyWith({.message = QString("Imported")});
    // Only progress is named in this patch. The other members stay unset, and an unset member
    // means "keep", so kind, message and match must survive.
    const ImportRow next = base.copyWith({.progress = 0.5});
    EXPECT_EQ(next.kind, ImportKind::exact);
    EXPECT_EQ(next.message, "Imported");
    EXPECT_TRUE(next.match.has_value());
    EXPECT_EQ(next.progress, 0.5);
}

TEST(ImportRow, WhatWillImportAndHowItIsLabelled)
{
    // An exact match imports by default, while a guess needs both a link and a file id. The id and
    // the label don't depend on that decision: the "already" row still reports 7 and "Film (2020)"
    // though it won't import. Season 1, episode 2 is padded to S01E02.
    struct Case
    {
        const char* name;
        ImportRow row;
        std::optional<qint64> mediaFileId;
        bool willImport;
        std::optional<QString> label;
    } cases[] = {
        {"exact", row("/a.mkv", ImportKind::exact, exact(7, "Film", 2020)), 7, true, "Film (2020)"},
        {"exact without year", row("/a.mkv", ImportKind::exact, exact(7, "Film", std::nullopt)), 7,
         true, "Film"},
        {"guess not linked", row("/a.mkv", ImportKind::guess, guess(9, "Show", 1, 2)), 9, false,
         "Show · S01E02"},
        {"guess linked",
         row("/a.mkv", ImportKind::guess, guess(9, "Show", 1, 2)).copyWith({.link = true}), 9, true,
         "Show · S01E02"},
        {"guess without file, linked",
         row("/a.mkv", ImportKind::guess, guess(std::nullopt, "Show", 1, 2))
             .copyWith({.link = true}),
         std::nullopt, false, "Show · S01E02"},
        {"none", row("/a.mkv", ImportKind::none, models::MatchResult{}), std::nullopt, false,
         std::nullopt},
        {"unmatched", row("/a.mkv"), std::nullopt, false, std::nullopt},
        {"exact but already",
         row("/a.mkv", ImportKind::exact, exact(7, "Film", 2020))
             .copyWith({.status = ImportRowStatus::already}),
         7, false, "Film (2020)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.row.mediaFileId(), c.mediaFileId) << c.name;
        EXPECT_EQ(c.row.willImport(), c.willImport) << c.name;
        EXPECT_EQ(c.row.matchLabel(), c.label) << c.name;
    }
    // The name is the last path segment with its case and extension kept.
    EXPECT_EQ(row("/v/Film.MKV").name(), "Film.MKV");
}

TEST(ImportState, ErrorsAndSummary)
{
    ImportState s;
    s = s.copyWith({.error = QString("first")});
    EXPECT_EQ(s.copyWith({.phase = ImportPhase::review}).error, "first")
        << "no error keeps the old";
    EXPECT_EQ(s.copyWith({.error = QString("second")}).error, "second");
    // clearError wins over an error given in the same patch; since an unset error means "keep",
    // the flag is the way to remove one.
    EXPECT_FALSE(s.copyWith({.error = QString("x"), .clearError = true}).error);

    auto with = [](ImportRowStatus st) { return row("/a.mkv").copyWith({.status = st}); };
    // "Imported" is printed even at zero, the other counts only when they are above zero. One
    // already and one skipped row add up to "Skipped 2".
    struct Case
    {
        QList<ImportRow> rows;
        const char* summary;
    } cases[] = {
        {{}, "Imported 0"},
        {{with(ImportRowStatus::imported), with(ImportRowStatus::already),
          with(ImportRowStatus::skipped)},
         "Imported 1 · Skipped 2"},
        {{with(ImportRowStatus::linked), with(ImportRowStatus::failed)},
         "Imported 0 · Linked 1 · Failed 1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImportState{}.copyWith({.rows = c.rows}).summary(), c.summary);
}

} // namespace import_state_test
