#pragma once

// The rules of the library, title editor, schedule and collections pages:
// their lines, what a save sends, and how an order is written back.

#include "api/models/admin_library_models.h"
#include "api/models/home_models.h"
#include "core/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>
#include <utility>

namespace ombla {

// "<name> (<year>)", or the name alone without a year.
QString nameWithYear(const QString& name, std::optional<qint64> year);

// The fix-match search starts from the title's name with every "." and
// "_" read as a space, and nothing else changed.
QString fixMatchQuery(const QString& name);

// The candidates of a movie-database search: every object of "items" in
// order; an answer whose "items" is not a list has none.
QList<models::TmdbCandidate> tmdbCandidates(const Json& answer);

// The folders chip's tooltip: "Merged from:" and one folder per line.
QString foldersTooltip(const QStringList& folders);

// The title editor's subtitle: the folder path below two folders (empty
// without one), else "<n> folders: " and the folders joined by " · ".
QString editorSubtitle(const std::optional<QString>& folderPath, const QStringList& folders);

// The label of a locked field ("content_rating" is "Rating"); a field the
// table lacks is shown by its own name.
QString lockedFieldLabel(const QString& field);

// What the details card's save sends: only the fields that differ from the
// title as loaded, in the order name, year, tagline, overview. The year is
// read as a whole decimal number (null when empty or unreadable); an absent
// tagline counts as empty text.
Json titleChanges(const models::TitleDetail& title, const QString& name, const QString& year,
                  const QString& tagline, const QString& overview);

// Collections: the order after moving the one at `index` by `delta`
// places, none when the target lies outside the list.
std::optional<QList<models::Collection>> movedCollections(QList<models::Collection> collections,
                                                          int index, int delta);
// The (collection id, new sort) writes of a new order: one for every
// collection whose stored sort is not its position, from the first on.
QList<std::pair<qint64, qint64>> sortWrites(const QList<models::Collection>& order);

// A collection's items after removing the one at `index` (every copy of
// that id goes), after swapping it with its left neighbour, and after
// adding an id (none when it is there already).
QList<qint64> itemsWithout(const QList<qint64>& ids, int index);
QList<qint64> itemsMovedLeft(const QList<qint64>& ids, int index);
std::optional<QList<qint64>> itemsWith(const QList<qint64>& ids, qint64 id);

// Schedule: "New release", "Date night", "Reminder", "Movie date", else
// the kind itself.
QString scheduleKindLabel(const QString& kind);
// The row's title: the entry's name, the linked title's, or "Untitled".
QString scheduleRowTitle(const models::ScheduleEntry& entry);
// The kind's label, "downloads ahead", and the note, joined by " · ".
QString scheduleRowSubtitle(const models::ScheduleEntry& entry);
// A new entry's start: tomorrow at 20:00 local time.
QDateTime proposedScheduleStart(const QDateTime& nowLocal);
// A date on or after the picked day, keeping the hour and minute when no
// time was picked.
QDateTime withPickedDay(const QDateTime& current, const QDate& day,
                        std::optional<QTime> time = std::nullopt);

// What the entry dialog holds when it saves.
struct ScheduleDraft
{
    QString kind;
    QDateTime date;
    std::optional<qint64> titleId;
    QString name;
    QString note;
    bool autoQueue = false;
};
// The body a save sends: a new entry's six keys without the absent ones;
// an existing entry's keys whose value changed, with `title_id` null when
// the title was removed.
Json scheduleBody(const ScheduleDraft& draft, const std::optional<models::ScheduleEntry>& entry);
// UTC ISO 8601 text with milliseconds.
QString scheduleDateText(const QDateTime& date);

// Artwork: how a kind ("poster", "backdrop", "logo") is drawn: its box's
// width over height (2:3 for posters, 16:9 for the others), the size of a
// candidate tile, and whether the picture is fitted whole (logos) rather
// than cropped to fill.
struct ArtworkLook
{
    double aspect = 0;
    int tileWidth = 0;
    int tileHeight = 0;
    bool contain = false;
};
ArtworkLook artworkLook(const QString& kind);
// The picture the title uses now for the kind: the card's poster, backdrop
// or logo path.
std::optional<QString> currentArtwork(const models::AdminTitleDetail& detail, const QString& kind);
// The candidates the card shows: the first 40, whatever the server lists.
QList<models::TitleImage> shownCandidates(const QList<models::TitleImage>& all);
// A tile's picture: the preview address, else the full one.
QString candidateThumb(const models::TitleImage& image);

// Files and subtitles: "<quality> · <n.n> GB" (decimal gigabytes), the
// quality left out when empty.
QString fileLine(const QString& quality, qint64 bytes);
// A subtitle's title: the label or the language, then " (forced)" and
// " (SDH)".
QString subtitleTitle(const models::Subtitle& subtitle);
// "SRT · next to the file", "VTT · uploaded", "SRT · OpenSubtitles".
QString subtitleOrigin(const models::Subtitle& subtitle);
// A subtitle that sits next to the file is only hidden, the others are
// deleted: the delete button's tooltip and the question's sentence.
QString subtitleRemoveTooltip(const models::Subtitle& subtitle);
QString subtitleRemoveMessage(const models::Subtitle& subtitle);
// The language dialog's code: trimmed and lower-cased; none when empty.
std::optional<QString> subtitleLanguageCode(const QString& typed);
// The search dialog's sentence for a failure: a server without a subtitle
// service key says so in the failure's status, code or message.
QString subtitleSearchError(const std::exception_ptr& failure);

} // namespace ombla
