/*
 * Import states, rows and match results are built by hand and passed to the rules that turn them
 * into the sheet's text, badges and row views. No file is read and nothing is imported, so phases
 * and statuses can be combined freely. The badge cases come first, because a row's detail line
 * ends with the badge's text. The last test covers which dropped or picked URLs become paths.
 */
#include "ui/downloads/import_sheet_rules.h"

#include <gtest/gtest.h>

using namespace ombla;

namespace import_sheet_rules_test {

// The result holds an exact match or a guess, never both here; the last member stays empty for an
// exact one.
models::MatchResult exactMatch(qint64 fileId, const char* title, std::optional<qint64> year)
{
    models::ExactMatch m;
    m.mediaFile.id = fileId;
    m.title.name = QString::fromUtf8(title);
    m.title.year = year;
    return {QString(), m, std::nullopt};
}

// Without a file id the guess still names a title and episode, but there is nothing to link to.
models::MatchResult guessMatch(std::optional<qint64> fileId)
{
    models::GuessMatch g;
    g.title.name = QStringLiteral("Show");
    g.mediaFileId = fileId;
    models::EpisodeLite e;
    e.seasonNumber = 1;
    e.episodeNumber = 2;
    g.episode = e;
    return {QString(), std::nullopt, g};
}

ImportRow row(std::optional<ImportKind> kind, ImportRowStatus status = ImportRowStatus::pending,
              std::optional<models::MatchResult> match = std::nullopt,
              std::optional<QString> message = std::nullopt)
{
    ImportRow r;
    r.path = QStringLiteral("/media/usb/Film.mkv");
    // 50 MiB plus 1 KiB: just over 50 x 1048576 bytes, and still shown as "50.0 MB" with one
    // decimal.
    r.size = 52428800 + 1024;
    r.kind = kind;
    r.status = status;
    r.match = std::move(match);
    r.message = std::move(message);
    return r;
}

// `fingerprinted` is set apart from the number of rows, so a state can have more rows than
// results.
ImportState stateOf(ImportPhase phase, int rows, int fingerprinted = 0)
{
    ImportState s;
    s.phase = phase;
    s.fingerprinted = fingerprinted;
    for (int i = 0; i < rows; ++i)
        s.rows << row(std::nullopt);
    return s;
}

TEST(ImportSheetRules, StatusLineFollowsThePhaseAndCountsRows)
{
    // The noun follows the number of rows, not the number checked: 1 row gives "1 of 1 video", 3
    // rows give "0 of 3 videos". An empty review gets a line of its own instead of a count of 0.
    struct Case
    {
        ImportState state;
        const char* line;
    } cases[] = {
        {stateOf(ImportPhase::idle, 0),
         "Add movies or episodes you already have (from a USB drive, another computer…). Ombla "
         "checks them against the library."},
        {stateOf(ImportPhase::scanning, 2), "Looking for videos…"},
        {stateOf(ImportPhase::matching, 1, 1), "Checking 1 of 1 video…"},
        // Rows of an earlier add count; the results only of the latest.
        {stateOf(ImportPhase::matching, 3, 0), "Checking 0 of 3 videos…"},
        {stateOf(ImportPhase::review, 0), "No videos found there (only files over 50 MB count)."},
        {stateOf(ImportPhase::review, 1), "1 video found. Pick what to import."},
        {stateOf(ImportPhase::review, 2), "2 videos found. Pick what to import."},
        {stateOf(ImportPhase::importing, 2), "Importing… keep Ombla open."},
        {stateOf(ImportPhase::done, 2), "All done."},
    };
    // The expected lines contain "…", which is more than one byte in UTF-8, so they are decoded as
    // UTF-8 and not as Latin-1.
    for (const auto& c : cases)
        EXPECT_EQ(importStatusLine(c.state), QString::fromUtf8(c.line)) << c.line;
    EXPECT_EQ(importButtonLabel(3), "Import 3");
    // A count of 0 is left off the label.
    EXPECT_EQ(importButtonLabel(0), "Import");
}

TEST(ImportSheetRules, BadgeByStatusAndKind)
{
    using S = ImportRowStatus;
    using K = ImportKind;
    // Working, imported, linked, already and failed decide the badge by status alone. For pending
    // and skipped rows the kind picks the icon and colour, and skipping changes just the text to
    // "Skipped". A row of kind `none` keeps "Not in the library" even when skipped. A failed row
    // shows its own message if it has one, else "Failed".
    struct Case
    {
        const char* name;
        ImportRow row;
        const char* icon;
        QRgb color;
        const char* text;
    } cases[] = {
        {"working", row(K::exact, S::working, exactMatch(7, "Film", 2020)), "sync", 0xFFB8AFAA,
         "Importing…"},
        {"imported", row(K::exact, S::imported), "check_circle", 0xFF6FF0D2, "Imported"},
        {"linked", row(K::guess, S::linked), "link", 0xFF6FF0D2, "Linked (different version)"},
        {"already", row(K::exact, S::already), "check", 0xFFB8AFAA, "Already downloaded"},
        {"failed with its message",
         row(K::none, S::failed, std::nullopt, "Couldn't read this file."), "error", 0xFFFF5A5F,
         "Couldn't read this file."},
        {"failed without one", row(K::exact, S::failed), "error", 0xFFFF5A5F, "Failed"},
        {"exact pending", row(K::exact, S::pending, exactMatch(7, "Film", 2020)),
         "check_circle_outline", 0xFF6FF0D2, "Ready to import"},
        {"exact skipped", row(K::exact, S::skipped), "check_circle_outline", 0xFF6FF0D2, "Skipped"},
        {"guess with a file", row(K::guess, S::pending, guessMatch(9)), "warning", 0xFFF5B342,
         "Different version: subtitles may be slightly off"},
        {"guess without one", row(K::guess, S::pending, guessMatch(std::nullopt)), "warning",
         0xFFF5B342, "Different version (nothing to link to)"},
        {"guess skipped", row(K::guess, S::skipped, guessMatch(9)), "warning", 0xFFF5B342,
         "Skipped"},
        {"none", row(K::none, S::skipped), "block", 0xFF857B77, "Not in the library"},
        {"not matched", row(std::nullopt), "hourglass_empty", 0xFFB8AFAA, "Checking…"},
        // Nothing checks a row any more once the import skipped it.
        {"never matched, skipped", row(std::nullopt, S::skipped), "hourglass_empty", 0xFFB8AFAA,
         "Skipped"},
    };
    for (const auto& c : cases) {
        const ImportBadge b = importBadge(c.row);
        EXPECT_EQ(b.icon, c.icon) << c.name;
        // The colours are compared with alpha, as 0xAARRGGBB, so a translucent badge would fail
        // too.
        EXPECT_EQ(b.color.rgba(), c.color) << c.name;
        EXPECT_EQ(b.text, QString::fromUtf8(c.text)) << c.name;
    }
}

TEST(ImportSheetRules, RowTileLineSpinnerAndLinkBox)
{
    using S = ImportRowStatus;
    using K = ImportKind;
    // The name is the last part of the path. The detail joins size, matched title with its year,
    // and badge text.
    const auto exact = ImportRowView::of(row(K::exact, S::pending, exactMatch(7, "Film", 2020)));
    EXPECT_EQ(exact.name, "Film.mkv");
    EXPECT_EQ(exact.detail, "50.0 MB · Film (2020) · Ready to import");
    EXPECT_FALSE(exact.spinning);
    EXPECT_FALSE(exact.linkShown);

    // With no match yet the title part is left out together with its separator, and the row spins
    // while it waits.
    const auto waiting = ImportRowView::of(row(std::nullopt));
    EXPECT_TRUE(waiting.spinning);
    EXPECT_EQ(waiting.detail, "50.0 MB · Checking…");

    // The link box needs three things at once: kind `guess`, status pending and a file id in the
    // guess. Each guess case that expects false lacks just one of them.
    struct Case
    {
        const char* name;
        ImportRow row;
        bool linkShown;
    } cases[] = {
        {"pending guess with a file", row(K::guess, S::pending, guessMatch(9)), true},
        {"pending guess without one", row(K::guess, S::pending, guessMatch(std::nullopt)), false},
        {"skipped guess", row(K::guess, S::skipped, guessMatch(9)), false},
        {"working guess", row(K::guess, S::working, guessMatch(9)), false},
        {"exact", row(K::exact, S::pending, exactMatch(7, "Film", 2020)), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImportRowView::of(c.row).linkShown, c.linkShown) << c.name;
    // Season 1 and episode 2 are padded to S01E02, and the guess has no year, so no brackets
    // follow the title.
    EXPECT_EQ(ImportRowView::of(row(K::guess, S::pending, guessMatch(9))).detail,
              "50.0 MB · Show · S01E02 · Different version: subtitles may be slightly off");
}

TEST(ImportSheetRules, OnlyLocalFilesAreTaken)
{
    // The space in the first path must come back as a space and not as %20. The folder is kept as
    // well, since the test is whether a URL is local and not its suffix; the https and smb ones
    // drop out and the order stays.
    const QList<QUrl> urls{QUrl::fromLocalFile("/media/usb/a b.mkv"),
                           QUrl("https://example.invalid/b.mkv"), QUrl("smb://nas/c.mkv"),
                           QUrl::fromLocalFile("/media/usb/Films")};
    EXPECT_EQ(localPathsOf(urls), (QStringList{"/media/usb/a b.mkv", "/media/usb/Films"}));
}

} // namespace import_sheet_rules_test
