/*
 * Turns the import's state into the texts, icons and colours of its sheet. One set of functions
 * words the sheet as a whole by phase; for a single file, ImportRowView::of takes the badge from
 * importBadge and adds the details and flags the row needs. localPathsOf stands apart and filters
 * the addresses that a file dialog returns.
 */
#include "ui/downloads/import_sheet_rules.h"

#include "core/format.h"

#include <QStringList>

namespace ombla {

namespace {

QString videos(qsizetype n)
{
    return QString::number(n) + (n == 1 ? QStringLiteral(" video") : QStringLiteral(" videos"));
}

// fromRgba reads the value as alpha, red, green, blue, so the leading FF makes each colour opaque.
const QColor kMint = QColor::fromRgba(0xFF6FF0D2);
const QColor kMuted = QColor::fromRgba(0xFFB8AFAA);
const QColor kRed = QColor::fromRgba(0xFFFF5A5F);
const QColor kAmber = QColor::fromRgba(0xFFF5B342);
const QColor kGrey = QColor::fromRgba(0xFF857B77);

} // namespace

QString wireName(ImportPhase phase)
{
    switch (phase) {
    case ImportPhase::idle:
        return QStringLiteral("idle");
    case ImportPhase::scanning:
        return QStringLiteral("scanning");
    case ImportPhase::matching:
        return QStringLiteral("matching");
    case ImportPhase::review:
        return QStringLiteral("review");
    case ImportPhase::importing:
        return QStringLiteral("importing");
    // Leaves the switch for the return below, which also answers for values outside the enum. With
    // no default case, a compiler can warn about a phase that is not handled.
    case ImportPhase::done:
        break;
    }
    return QStringLiteral("done");
}

QString importStatusLine(const ImportState& state)
{
    const qsizetype rows = state.rows.size();
    switch (state.phase) {
    case ImportPhase::idle:
        return QStringLiteral("Add movies or episodes you already have (from a USB drive, another "
                              "computer…). Ombla checks them against the library.");
    case ImportPhase::scanning:
        return QStringLiteral("Looking for videos…");
    case ImportPhase::matching:
        // With 3 files fingerprinted out of 12 rows this reads "Checking 3 of 12 videos…".
        return QStringLiteral("Checking %1 of %2…").arg(state.fingerprinted).arg(videos(rows));
    case ImportPhase::review:
        if (rows == 0)
            return QStringLiteral("No videos found there (only files over 50 MB count).");
        return videos(rows) + QStringLiteral(" found. Pick what to import.");
    case ImportPhase::importing:
        return QStringLiteral("Importing… keep Ombla open.");
    case ImportPhase::done:
        break;
    }
    return QStringLiteral("All done.");
}

QString importButtonLabel(int toImport)
{
    return toImport > 0 ? QStringLiteral("Import %1").arg(toImport) : QStringLiteral("Import");
}

// The status is looked at first, and the match kind only for pending and skipped rows. A finished,
// failed or running row therefore shows its outcome whatever its match was.
ImportBadge importBadge(const ImportRow& row)
{
    switch (row.status) {
    case ImportRowStatus::working:
        return {QStringLiteral("sync"), kMuted, QStringLiteral("Importing…")};
    case ImportRowStatus::imported:
        return {QStringLiteral("check_circle"), kMint, QStringLiteral("Imported")};
    case ImportRowStatus::linked:
        return {QStringLiteral("link"), kMint, QStringLiteral("Linked (different version)")};
    case ImportRowStatus::already:
        return {QStringLiteral("check"), kMuted, QStringLiteral("Already downloaded")};
    case ImportRowStatus::failed:
        return {QStringLiteral("error"), kRed, row.message.value_or(QStringLiteral("Failed"))};
    case ImportRowStatus::pending:
    case ImportRowStatus::skipped:
        break;
    }
    // Skipping changes the text but keeps the icon and colour of the match, so a skipped row still
    // shows how it had matched.
    const bool skipped = row.status == ImportRowStatus::skipped;
    const QString skippedText = QStringLiteral("Skipped");
    if (!row.kind) {
        // A row that never got an answer is not being checked any more once
        // the import skipped it.
        return {QStringLiteral("hourglass_empty"), kMuted,
                skipped ? skippedText : QStringLiteral("Checking…")};
    }
    switch (*row.kind) {
    case ImportKind::exact:
        return {QStringLiteral("check_circle_outline"), kMint,
                skipped ? skippedText : QStringLiteral("Ready to import")};
    case ImportKind::guess:
        if (skipped)
            return {QStringLiteral("warning"), kAmber, skippedText};
        // A media file id means there is a library entry to link to, the same test that decides
        // linkShown in ImportRowView::of.
        return {QStringLiteral("warning"), kAmber,
                row.mediaFileId()
                    ? QStringLiteral("Different version: subtitles may be slightly off")
                    : QStringLiteral("Different version (nothing to link to)")};
    case ImportKind::none:
        break;
    }
    // Reached by pending and skipped rows alike: a file without a match says so even after it was
    // skipped.
    return {QStringLiteral("block"), kGrey, QStringLiteral("Not in the library")};
}

ImportRowView ImportRowView::of(const ImportRow& row)
{
    const ImportBadge badge = importBadge(row);
    // The parts are size, match label if there is one, and badge text. Joining a list avoids a
    // doubled separator when the label is missing.
    QStringList detail{formatBytes(double(row.size))};
    if (const auto label = row.matchLabel())
        detail << *label;
    detail << badge.text;
    ImportRowView v;
    v.path = row.path;
    v.name = row.name();
    v.detail = detail.join(QStringLiteral(" · "));
    v.badge = badge.text;
    v.icon = badge.icon;
    v.color = badge.color;
    // Spins only until the row has a match kind. A row skipped before that is no longer pending,
    // so it stops too.
    v.spinning = row.status == ImportRowStatus::pending && !row.kind;
    v.working = row.status == ImportRowStatus::working;
    v.progress = row.progress;
    // The link choice is offered only for a guess that has something to link to, and only before
    // the import has dealt with the row. An empty kind never equals guess, so unanswered rows fail
    // the test.
    v.linkShown = row.kind == ImportKind::guess && row.status == ImportRowStatus::pending &&
                  row.mediaFileId().has_value();
    v.link = row.link;
    return v;
}

// Keeps the order and any duplicates. Addresses that are not local files, or give an empty path,
// are left out, so the result can be empty for a list that was not.
QStringList localPathsOf(const QList<QUrl>& urls)
{
    QStringList out;
    for (const QUrl& u : urls)
        if (u.isLocalFile() && !u.toLocalFile().isEmpty())
            out << u.toLocalFile();
    return out;
}

} // namespace ombla

#include "moc_import_sheet_rules.cpp"
