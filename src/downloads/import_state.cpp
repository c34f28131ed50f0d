/*
 * Holds the value logic of an import: making changed copies of rows and state, and deriving from
 * them what will be imported, how a match reads and how the import went. The counts are computed
 * from the rows at each call, so there is no stored total to keep in step.
 */
#include "downloads/import_state.h"

#include "downloads/download_names.h"

#include <QStringList>

#include <algorithm>

namespace ombla {

ImportRow ImportRow::copyWith(const Change& c) const
{
    ImportRow next = *this;
    if (c.fingerprint)
        next.fingerprint = c.fingerprint;
    if (c.kind)
        next.kind = c.kind;
    if (c.link)
        next.link = *c.link;
    if (c.match)
        next.match = c.match;
    if (c.message)
        next.message = c.message;
    if (c.progress)
        next.progress = *c.progress;
    if (c.status)
        next.status = *c.status;
    return next;
}

QString ImportRow::name() const
{
    return PathRules::native().baseName(path);
}

// The kind decides which half of the match is read: a row of kind guess gives nothing when its
// match holds just an exact part.
std::optional<qint64> ImportRow::mediaFileId() const
{
    if (!match || !kind)
        return std::nullopt;
    if (*kind == ImportKind::exact && match->exact)
        return match->exact->mediaFile.id;
    if (*kind == ImportKind::guess && match->guess)
        return match->guess->mediaFileId;
    return std::nullopt;
}

// An exact match needs no consent, while a guess counts once link is set. A row that has left
// pending no longer qualifies.
bool ImportRow::willImport() const
{
    if (status != ImportRowStatus::pending || !mediaFileId() || !kind)
        return false;
    return *kind == ImportKind::exact || (*kind == ImportKind::guess && link);
}

// Goes by the match alone, not by kind, and prefers the exact part. An episode's code takes
// precedence over the year.
std::optional<QString> ImportRow::matchLabel() const
{
    if (!match)
        return std::nullopt;
    // Both pointers borrow from this row's own match, which outlives the call.
    const models::TitleCard* title = nullptr;
    const std::optional<models::EpisodeLite>* episode = nullptr;
    if (match->exact) {
        title = &match->exact->title;
        episode = &match->exact->episode;
    } else if (match->guess) {
        title = &match->guess->title;
        episode = &match->guess->episode;
    } else {
        return std::nullopt;
    }
    if (*episode)
        return title->name + QStringLiteral(" · ") + (*episode)->code();
    if (title->year)
        return title->name + QStringLiteral(" (") + QString::number(*title->year) + u')';
    return title->name;
}

ImportState ImportState::copyWith(const Change& c) const
{
    ImportState next = *this;
    if (c.phase)
        next.phase = *c.phase;
    if (c.rows)
        next.rows = *c.rows;
    if (c.move)
        next.move = *c.move;
    if (c.fingerprinted)
        next.fingerprinted = *c.fingerprinted;
    // An empty error in the change means "keep", so clearing needs its own flag; it wins when both
    // are given.
    if (c.clearError)
        next.error.reset();
    else if (c.error)
        next.error = c.error;
    return next;
}

namespace {
int _count(const QList<ImportRow>& rows, ImportRowStatus status)
{
    return int(std::count_if(rows.begin(), rows.end(),
                             [status](const ImportRow& r) { return r.status == status; }));
}
} // namespace

// Shrinks while an import runs, as rows leave pending.
int ImportState::toImport() const
{
    return int(
        std::count_if(rows.begin(), rows.end(), [](const ImportRow& r) { return r.willImport(); }));
}
int ImportState::imported() const
{
    return _count(rows, ImportRowStatus::imported);
}
int ImportState::linked() const
{
    return _count(rows, ImportRowStatus::linked);
}
// Two statuses share this number: already and skipped.
int ImportState::skipped() const
{
    return _count(rows, ImportRowStatus::already) + _count(rows, ImportRowStatus::skipped);
}
int ImportState::failed() const
{
    return _count(rows, ImportRowStatus::failed);
}

// With 3 rows imported, 1 already, 1 skipped and none linked or failed, this gives "Imported 3 ·
// Skipped 2". Pending and working rows are not mentioned.
QString ImportState::summary() const
{
    QStringList parts{QStringLiteral("Imported %1").arg(imported())};
    if (linked() > 0)
        parts << QStringLiteral("Linked %1").arg(linked());
    if (skipped() > 0)
        parts << QStringLiteral("Skipped %1").arg(skipped());
    if (failed() > 0)
        parts << QStringLiteral("Failed %1").arg(failed());
    return parts.join(QStringLiteral(" · "));
}

} // namespace ombla
