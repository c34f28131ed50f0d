/*
 * Holds the decisions behind the library, collection, schedule, artwork and subtitle views as
 * functions without side effects. The editing functions compare a form or an order with the stored
 * record and return the differences to send, so a caller can skip the write when nothing comes
 * back. List functions work on copies and leave the caller's list as it was; an index out of range
 * gives back the same list or no value. The remaining functions choose labels and fallback texts
 * from what the records contain.
 */
#include "ui/admin/admin_library_rules.h"

#include "api/admin_error_text.h"
#include "api/api_exception.h"

#include <QHash>

#include <algorithm>

namespace ombla {

QString nameWithYear(const QString& name, std::optional<qint64> year)
{
    return year ? QStringLiteral("%1 (%2)").arg(name).arg(*year) : name;
}

QString fixMatchQuery(const QString& name)
{
    QString out = name;
    out.replace(u'.', u' ').replace(u'_', u' ');
    return out;
}

QList<models::TmdbCandidate> tmdbCandidates(const Json& answer)
{
    QList<models::TmdbCandidate> out;
    const Json& items = json::member(answer, "items");
    // An answer without an items array gives an empty list, and entries that are not objects are
    // skipped, so fromJson is handed nothing but objects.
    if (!items.is_array())
        return out;
    for (const Json& item : items)
        if (item.is_object())
            out << models::TmdbCandidate::fromJson(item);
    return out;
}

QString foldersTooltip(const QStringList& folders)
{
    return QStringLiteral("Merged from:\n") + folders.join(u'\n');
}

QString editorSubtitle(const std::optional<QString>& folderPath, const QStringList& folders)
{
    if (folders.size() < 2)
        return folderPath.value_or(QString());
    return QStringLiteral("%1 folders: ").arg(folders.size()) + folders.join(QStringLiteral(" · "));
}

QString lockedFieldLabel(const QString& field)
{
    static const QHash<QString, QString> labels = {
        {QStringLiteral("name"), QStringLiteral("Name")},
        {QStringLiteral("year"), QStringLiteral("Year")},
        {QStringLiteral("tagline"), QStringLiteral("Tagline")},
        {QStringLiteral("overview"), QStringLiteral("Overview")},
        {QStringLiteral("genres"), QStringLiteral("Genres")},
        {QStringLiteral("content_rating"), QStringLiteral("Rating")},
        {QStringLiteral("rating"), QStringLiteral("Score")},
        {QStringLiteral("poster"), QStringLiteral("Poster")},
        {QStringLiteral("backdrop"), QStringLiteral("Backdrop")},
        {QStringLiteral("logo"), QStringLiteral("Logo")},
    };
    return labels.value(field, field);
}

namespace {

std::optional<qint64> yearNumber(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

} // namespace

Json titleChanges(const models::TitleDetail& title, const QString& name, const QString& year,
                  const QString& tagline, const QString& overview)
{
    // Input is trimmed before it is compared, so spaces typed after an unchanged name do not count
    // as an edit. For a stored year of 1999, emptying the field gives {"year": null}, and a
    // missing tagline equals an empty one.
    Json changes = Json::object();
    const QString n = name.trimmed();
    if (n != title.card.name)
        changes["name"] = n.toStdString();
    const auto y = yearNumber(year);
    if (y != title.card.year)
        changes["year"] = y ? Json(*y) : Json(nullptr);
    const QString t = tagline.trimmed();
    if (t != title.tagline.value_or(QString()))
        changes["tagline"] = t.toStdString();
    const QString o = overview.trimmed();
    if (o != title.card.overview)
        changes["overview"] = o.toStdString();
    return changes;
}

std::optional<QList<models::Collection>> movedCollections(QList<models::Collection> collections,
                                                          int index, int delta)
{
    const int target = index + delta;
    // Both positions are checked before the move: index 0 with delta -1 has target -1 and returns
    // no value. The list came in by value, so the caller's order is untouched.
    if (index < 0 || index >= collections.size() || target < 0 || target >= collections.size())
        return std::nullopt;
    collections.move(index, target);
    return collections;
}

QList<std::pair<qint64, qint64>> sortWrites(const QList<models::Collection>& order)
{
    QList<std::pair<qint64, qint64>> out;
    // The position becomes the sort value. If the stored values are 0, 1, 2 and the last two
    // change places, writes are made for those two alone; gaps and duplicates in the stored values
    // are evened out as well.
    for (int i = 0; i < order.size(); ++i)
        if (order[i].sort != i)
            out.push_back({order[i].id, i});
    return out;
}

QList<qint64> itemsWithout(const QList<qint64>& ids, int index)
{
    if (index < 0 || index >= ids.size())
        return ids;
    QList<qint64> out = ids;
    // Removal is by value, so a repeated id goes from each of its places: 5, 7, 5 with index 0
    // leaves 7.
    out.removeAll(ids[index]);
    return out;
}

QList<qint64> itemsMovedLeft(const QList<qint64>& ids, int index)
{
    QList<qint64> out = ids;
    if (index >= 1 && index < ids.size())
        out.swapItemsAt(index - 1, index);
    return out;
}

std::optional<QList<qint64>> itemsWith(const QList<qint64>& ids, qint64 id)
{
    if (ids.contains(id))
        return std::nullopt;
    QList<qint64> out = ids;
    out << id;
    return out;
}

QString scheduleKindLabel(const QString& kind)
{
    if (kind == u"release")
        return QStringLiteral("New release");
    if (kind == u"date_night")
        return QStringLiteral("Date night");
    if (kind == u"reminder")
        return QStringLiteral("Reminder");
    if (kind == u"movie_date")
        return QStringLiteral("Movie date");
    return kind;
}

QString scheduleRowTitle(const models::ScheduleEntry& entry)
{
    if (!entry.displayName.isEmpty())
        return entry.displayName;
    if (entry.title && !entry.title->name.isEmpty())
        return entry.title->name;
    return QStringLiteral("Untitled");
}

QString scheduleRowSubtitle(const models::ScheduleEntry& entry)
{
    QStringList parts{scheduleKindLabel(entry.kind)};
    if (entry.autoQueue)
        parts << QStringLiteral("downloads ahead");
    if (!entry.note.isEmpty())
        parts << entry.note;
    return parts.join(QStringLiteral(" · "));
}

namespace {

// The same kind of clock (local, zone or UTC) as `like`, at another day and time.
QDateTime onDayAt(const QDateTime& like, const QDate& day, const QTime& time)
{
    QDateTime out = like;
    out.setDate(day);
    out.setTime(time);
    return out;
}

} // namespace

QDateTime proposedScheduleStart(const QDateTime& nowLocal)
{
    return onDayAt(nowLocal, nowLocal.date().addDays(1), QTime(20, 0));
}

QDateTime withPickedDay(const QDateTime& current, const QDate& day, std::optional<QTime> time)
{
    // Seconds are dropped in both branches: with no picked time, 18:30:45 on the current date
    // becomes 18:30:00 on the new day.
    const QTime when = time ? QTime(time->hour(), time->minute())
                            : QTime(current.time().hour(), current.time().minute());
    return onDayAt(current, day, when);
}

QString scheduleDateText(const QDateTime& date)
{
    // One instant has one spelling here whatever its zone: 20:00 at UTC+2 becomes 18:00:00.000
    // with a trailing Z. scheduleBody relies on this when it compares dates as text.
    return date.toUTC().toString(Qt::ISODateWithMs);
}

Json scheduleBody(const ScheduleDraft& draft, const std::optional<models::ScheduleEntry>& entry)
{
    // Downloading ahead needs a title, so the flag is sent as false while none is chosen.
    const bool autoQueue = draft.autoQueue && draft.titleId.has_value();
    Json next = Json::object();
    next["kind"] = draft.kind.toStdString();
    next["date"] = scheduleDateText(draft.date).toStdString();
    next["note"] = draft.note.trimmed().toStdString();
    next["title_id"] = draft.titleId ? Json(*draft.titleId) : Json(nullptr);
    next["display_name"] = draft.name.trimmed().toStdString();
    next["auto_queue"] = autoQueue;
    if (!entry) {
        // A new entry leaves the key out; for an existing one the null stays, since it is how
        // removing the title is expressed.
        if (!draft.titleId)
            next.erase("title_id");
        return next;
    }
    // Uses the same six keys and value forms as next, because the comparison below goes key by
    // key. A key added to next alone would be compared with null and so be sent even when it had
    // not changed.
    Json old = Json::object();
    old["kind"] = entry->kind.toStdString();
    old["date"] = scheduleDateText(entry->date).toStdString();
    old["note"] = entry->note.toStdString();
    old["title_id"] = entry->title ? Json(entry->title->id) : Json(nullptr);
    old["display_name"] = entry->displayName.toStdString();
    old["auto_queue"] = entry->autoQueue;
    Json changed = Json::object();
    for (auto it = next.begin(); it != next.end(); ++it)
        if (old[it.key()] != it.value())
            changed[it.key()] = it.value();
    return changed;
}

QString fileLine(const QString& quality, qint64 bytes)
{
    // Decimal gigabytes with one place: 1,500,000,000 bytes read "1.5 GB", and 40,000,000 round
    // down to "0.0 GB".
    const QString size = QString::number(double(bytes) / 1e9, 'f', 1) + QStringLiteral(" GB");
    return quality.isEmpty() ? size : quality + QStringLiteral(" · ") + size;
}

QString subtitleTitle(const models::Subtitle& subtitle)
{
    QString out = subtitle.label.isEmpty() ? subtitle.language : subtitle.label;
    if (subtitle.forced)
        out += QStringLiteral(" (forced)");
    if (subtitle.sdh)
        out += QStringLiteral(" (SDH)");
    return out;
}

QString subtitleOrigin(const models::Subtitle& subtitle)
{
    const QString origin = subtitle.source == u"opensubtitles" ? QStringLiteral("OpenSubtitles")
                           : subtitle.source == u"upload"      ? QStringLiteral("uploaded")
                                                               : QStringLiteral("next to the file");
    return subtitle.format.toUpper() + QStringLiteral(" · ") + origin;
}

ArtworkLook artworkLook(const QString& kind)
{
    if (kind == u"poster")
        return {2.0 / 3.0, 100, 150, false};
    // The height follows from the ratio: 180 / (16 / 9) is 101.25, kept as 101.
    return {16.0 / 9.0, 180, 101, kind == u"logo"};
}

std::optional<QString> currentArtwork(const models::AdminTitleDetail& detail, const QString& kind)
{
    const models::TitleCard& card = detail.detail.card;
    if (kind == u"backdrop")
        return card.backdrop;
    if (kind == u"logo")
        return card.logo;
    return card.poster;
}

QList<models::TitleImage> shownCandidates(const QList<models::TitleImage>& all)
{
    constexpr qsizetype kMostCandidates = 40;
    // mid stops at the end of a shorter list, so fewer than 40 images come back whole, in their
    // order.
    return all.mid(0, kMostCandidates);
}

QString candidateThumb(const models::TitleImage& image)
{
    return image.previewUrl.value_or(image.url);
}

QString subtitleRemoveTooltip(const models::Subtitle& subtitle)
{
    return subtitle.source == u"sidecar" ? QStringLiteral("Hide") : QStringLiteral("Delete");
}

QString subtitleRemoveMessage(const models::Subtitle& subtitle)
{
    // Tests the same source as subtitleRemoveTooltip; the two must change together or the message
    // would contradict the button.
    return subtitle.source == u"sidecar"
               ? QStringLiteral("The file on the server stays; it is just hidden.")
               : QStringLiteral("They are deleted from the server.");
}

std::optional<QString> subtitleLanguageCode(const QString& typed)
{
    const QString code = typed.trimmed().toLower();
    return code.isEmpty() ? std::nullopt : std::optional<QString>(code);
}

QString subtitleSearchError(const std::exception_ptr& failure)
{
    // The code is searched for anywhere in the exception's text, and this test comes first so that
    // the general wording does not hide the hint.
    return ApiException::from(failure).toString().contains(u"not_configured")
               ? QStringLiteral("Add an OpenSubtitles key in Admin → Settings first.")
               : adminErrorText(failure);
}

} // namespace ombla
