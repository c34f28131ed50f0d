/*
 * Converts download jobs, with the nested description of their media file and its subtitles, to
 * the JSON of the job list and back, and derives progress, remaining time, titles and partial-file
 * paths from their fields. Writing goes down through nested toJson calls that fill an
 * ObjectBuilder in a fixed key order. Reading goes down the same way and failure comes back up: a
 * subtitle value of the wrong type rejects the subtitle, then its file, then the job. EntryReader
 * supports this by remembering a bad value until the caller asks spoiled(). toReport builds a
 * separate, flat row from the same fields.
 */
#include "downloads/download_job.h"

#include "core/scheduler.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

namespace ombla {

namespace {

// Indexed by the numeric value of DownloadStatus, for writing and for reading, so a new status
// must take the same place here as in the enum.
constexpr std::array<const char*, 7> kStatusWireNames{"queued", "downloading", "paused",  "waiting",
                                                      "failed", "completed",   "canceled"};

// Printed straight into bytes: the job list writes three times per job and
// is saved on the event loop at every status change.
std::string _isoTimeText(UtcTime time)
{
    using namespace std::chrono;
    // floor rounds towards the past, also before 1970, so the time of day is not negative: one
    // second before the epoch gives the day before and 23:59:59.
    const auto day = floor<days>(time);
    const year_month_day date(day);
    const hh_mm_ss clock(time - day);
    const long long micros = clock.subseconds().count();
    char buffer[40];
    // Whole milliseconds print as three digits, anything finer as six: 250000 microseconds become
    // .250 and 250001 become .250001.
    const int digits = micros % 1000 == 0 ? 3 : 6;
    const int n = std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02lld.%0*lldZ",
                                int(date.year()), unsigned(date.month()), unsigned(date.day()),
                                int(clock.hours().count()), int(clock.minutes().count()),
                                (long long)clock.seconds().count(), digits,
                                digits == 3 ? micros / 1000 : micros);
    return std::string(buffer, std::size_t(std::max(n, 0)));
}

// Appends keys in order without the copies an initializer list makes (it
// copies every value, nested objects included) and without looking for an
// earlier key of the same name.
class ObjectBuilder
{
public:
    // Starts as an empty object, because a default Json is null and get_ref in add() would throw
    // on it.
    ObjectBuilder() : m_json(Json::object()) {}
    ObjectBuilder& add(const char* key, Json value)
    {
        // This bypasses the lookup by key, so a key added twice would stand twice in the output.
        // Callers must add each key once.
        m_json.get_ref<Json::object_t&>().emplace_back(key, std::move(value));
        return *this;
    }
    // Ends the builder: the object is moved out, so nothing may be added afterwards.
    Json take() { return std::move(m_json); }

private:
    Json m_json;
};

// An empty optional is written as null instead of being left out. EntryReader::present treats null
// as missing, so it reads back as none.
Json _textOrNull(const std::optional<QString>& text)
{
    return text ? Json(json::str(*text)) : Json(nullptr);
}

template <typename T> Json _numberOrNull(const std::optional<T>& n)
{
    return n ? Json(*n) : Json(nullptr);
}

Json _timeOrNull(const std::optional<UtcTime>& time)
{
    return time ? Json(_isoTimeText(*time)) : Json(nullptr);
}

// Reads the optional keys of one object by the job list's rule: a missing or
// null key takes its default, a value of another type spoils the whole entry.
class EntryReader
{
public:
    explicit EntryReader(const Json& object) : m_object(object) {}

    bool spoiled() const { return m_spoiled; }

    // Returns a pointer into the object that was passed in, or nullptr for a missing or null key.
    // Neither of those marks the entry as spoiled.
    const Json* present(std::string_view key) const
    {
        const auto it = m_object.find(key);
        if (it == m_object.end() || it->is_null())
            return nullptr;
        return &*it;
    }

    // None has two meanings here: the key is missing, or its value is unusable. The second also
    // sets m_spoiled, so callers may apply a default at once and check spoiled() later.
    std::optional<qint64> integer(std::string_view key)
    {
        const Json* v = present(key);
        if (!v)
            return std::nullopt;
        // The type is checked first, so a text or a bool spoils the entry whatever json::toInt
        // would make of it.
        auto n = v->is_number() ? json::toInt(*v) : std::nullopt;
        if (!n)
            m_spoiled = true;
        return n;
    }
    std::optional<int> smallInteger(std::string_view key)
    {
        const auto n = integer(key);
        if (!n)
            return std::nullopt;
        // A number outside int spoils the entry instead of wrapping round: 3000000000 is a valid
        // integer() but no valid smallInteger().
        if (*n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max()) {
            m_spoiled = true;
            return std::nullopt;
        }
        return int(*n);
    }
    std::optional<double> real(std::string_view key)
    {
        const Json* v = present(key);
        if (!v)
            return std::nullopt;
        auto n = json::toDouble(*v);
        if (!n)
            m_spoiled = true;
        return n;
    }
    std::optional<QString> text(std::string_view key)
    {
        const Json* v = present(key);
        if (!v)
            return std::nullopt;
        auto s = json::toString(*v);
        if (!s)
            m_spoiled = true;
        return s;
    }
    std::optional<bool> flag(std::string_view key)
    {
        const Json* v = present(key);
        if (!v)
            return std::nullopt;
        auto b = json::toBool(*v);
        if (!b)
            m_spoiled = true;
        return b;
    }
    // A time text that does not parse counts as missing; a non-text spoils.
    std::optional<UtcTime> time(std::string_view key)
    {
        const auto s = text(key);
        return s ? parseUtcTime(*s) : std::nullopt;
    }

private:
    // A reference, not a copy: the object must outlive the reader.
    const Json& m_object;
    // Set by a bad value and not cleared again, so one check after the last read covers the keys
    // read before it.
    bool m_spoiled = false;
};

// An optional group that took no part in the match is captured as an empty text. That lets "10:30"
// fall back to 0 seconds.
int _fieldOr(const QString& captured, int fallback)
{
    return captured.isEmpty() ? fallback : captured.toInt();
}

} // namespace

QString wireName(DownloadStatus status)
{
    return QString::fromLatin1(kStatusWireNames[std::size_t(status)]);
}

DownloadStatus parseDownloadStatus(const std::optional<QString>& wire)
{
    // The comparison is exact and case-sensitive, so "Paused" falls through to queued. The index
    // found is the enum value itself.
    if (wire) {
        for (std::size_t i = 0; i < kStatusWireNames.size(); ++i) {
            if (*wire == QLatin1String(kStatusWireNames[i]))
                return DownloadStatus(i);
        }
    }
    return DownloadStatus::queued;
}

UtcTime utcNow()
{
    // The scheduler's count is taken as microseconds since the Unix epoch, which is what sys_time
    // counts from.
    return UtcTime(std::chrono::microseconds(Scheduler::instance().wallUs()));
}

QString utcTimeText(UtcTime time)
{
    return QString::fromLatin1(_isoTimeText(time));
}

std::optional<UtcTime> parseUtcTime(const QString& text)
{
    using namespace std::chrono;
    // Groups 1 to 3 are the date, 4 to 7 hour, minute, second and fraction, 8 a Z, and 9 to 11 the
    // sign, hours and minutes of an offset. An hour needs its minutes, a fraction needs its
    // seconds, and a zone may follow a bare date. Adding a group shifts the numbers used below.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?)?)"
        R"((?:(Z|z)|([+-])(\d{2})(?::?(\d{2}))?)?$)"));
    const auto m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int hour = _fieldOr(m.captured(4), 0);
    const int minute = _fieldOr(m.captured(5), 0);
    const int second = _fieldOr(m.captured(6), 0);
    // The pattern checks digits, not ranges. QDate refuses days such as 30 February and the year
    // 0; hour 24 and second 60 are refused here.
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // Digits past the microsecond are cut off, as the clock has no finer unit.
    const QString fraction = m.captured(7).left(6).leftJustified(6, QLatin1Char('0'));
    // Padding on the right keeps the decimal place: a fraction of 5 becomes 500000 microseconds,
    // 1234567 becomes 123456, and a missing one becomes 0.
    const qint64 micros = fraction.toLongLong();

    const sys_days day{year_month_day(year(date.year()), month(unsigned(date.month())),
                                      std::chrono::day(unsigned(date.day())))};
    // The fields are first combined as if they were UTC; the zone is taken off afterwards.
    UtcTime wall = day + hours(hour) + minutes(minute) + seconds(second) + microseconds(micros);
    if (!m.captured(8).isEmpty())
        return wall;
    if (!m.captured(9).isEmpty()) {
        const int sign = m.captured(9) == QLatin1String("-") ? -1 : 1;
        const int offHours = m.captured(10).toInt();
        const int offMinutes = _fieldOr(m.captured(11), 0);
        if (offHours > 23 || offMinutes > 59)
            return std::nullopt;
        // An offset says how far the local clock is ahead of UTC, so it is subtracted: 12:00+02:00
        // is 10:00 UTC. The sign covers the minutes too, so 12:00-03:30 is 15:30 UTC.
        return wall - sign * (hours(offHours) + minutes(offMinutes));
    }
    // No zone: ISO 8601 reads that as the local time of the reader.
    const QDateTime local(date, QTime(hour, minute, second), Qt::LocalTime);
    // QDateTime supplies just the offset valid on that date, summer time included. The time itself
    // stays in wall, because QDateTime counts in milliseconds and would lose the microseconds.
    return wall - seconds(local.offsetFromUtc());
}

// ---- SubtitleSnapshot ----------------------------------------------------

Json SubtitleSnapshot::toJson() const
{
    return ObjectBuilder()
        .add("id", id)
        .add("language", json::str(language))
        .add("label", json::str(label))
        .add("format", json::str(format))
        .add("forced", forced)
        .add("sdh", sdh)
        .add("url", json::str(url))
        .take();
}

std::optional<SubtitleSnapshot> SubtitleSnapshot::fromJson(const Json& value)
{
    if (!value.is_object())
        return std::nullopt;
    EntryReader r(value);
    SubtitleSnapshot s;
    s.id = r.integer("id").value_or(0);
    s.language = r.text("language").value_or(QStringLiteral("und"));
    s.label = r.text("label").value_or(QString());
    s.format = r.text("format").value_or(QStringLiteral("srt"));
    s.forced = r.flag("forced").value_or(false);
    s.sdh = r.flag("sdh").value_or(false);
    s.url = r.text("url").value_or(QString());
    // The defaults filled in for bad values above are thrown away here with the whole snapshot.
    if (r.spoiled())
        return std::nullopt;
    return s;
}

// ---- FileSnapshot --------------------------------------------------------

bool FileSnapshot::isEpisode() const
{
    return kind == QLatin1String("show") && seasonNumber.has_value();
}

QString FileSnapshot::episodeCode() const
{
    if (!isEpisode())
        return {};
    // Two digits are the least, not the most: season 1 with episode 103 gives S01E103. An episode
    // without a number shows as E00.
    return QStringLiteral("S%1E%2")
        .arg(*seasonNumber, 2, 10, QLatin1Char('0'))
        .arg(episodeNumber.value_or(0), 2, 10, QLatin1Char('0'));
}

QString FileSnapshot::displayName() const
{
    if (!isEpisode())
        return titleName;
    static const QString separator = QStringLiteral(" \u00B7 ");
    QString name = titleName + separator + episodeCode();
    // An empty episode name counts like a missing one, so that the text does not end in a
    // separator.
    if (episodeName && !episodeName->isEmpty())
        name += separator + *episodeName;
    return name;
}

FileSnapshot FileSnapshot::copyWith(const QString& newEtag, qint64 newSize) const
{
    // Copying everything first carries over fields added to the struct later, including the
    // imported and localVersion marks.
    FileSnapshot copy = *this;
    copy.etag = newEtag;
    copy.size = newSize;
    return copy;
}

Json FileSnapshot::toJson() const
{
    Json subs = Json::array();
    for (const auto& sub : subtitles)
        subs.push_back(sub.toJson());
    ObjectBuilder out;
    out.add("media_file_id", mediaFileId)
        .add("title_id", titleId)
        .add("episode_id", _numberOrNull(episodeId))
        .add("file_name", json::str(fileName))
        .add("size", size)
        .add("etag", json::str(etag))
        .add("kind", json::str(kind))
        .add("title_name", json::str(titleName))
        .add("year", _numberOrNull(year))
        .add("season_number", _numberOrNull(seasonNumber))
        .add("episode_number", _numberOrNull(episodeNumber))
        .add("episode_name", _textOrNull(episodeName))
        .add("poster", _textOrNull(poster))
        .add("backdrop", _textOrNull(backdrop))
        .add("logo", _textOrNull(logo))
        .add("still", _textOrNull(still))
        .add("duration_s", _numberOrNull(durationS))
        .add("quality_label", _textOrNull(qualityLabel))
        .add("subtitles", std::move(subs));
    // The two flags are written when true and left out otherwise; fromJson reads a missing flag as
    // false.
    if (imported)
        out.add("imported", true);
    if (localVersion)
        out.add("local_version", true);
    return out.take();
}

std::optional<FileSnapshot> FileSnapshot::fromJson(const Json& value)
{
    if (!value.is_object())
        return std::nullopt;
    // The id and the file name have no default, so they are read before and apart from the
    // optional keys. Without either one the snapshot is refused.
    const Json& idValue = json::member(value, "media_file_id");
    const auto mediaFileId = idValue.is_number() ? json::toInt(idValue) : std::nullopt;
    const auto fileName = json::toString(json::member(value, "file_name"));
    if (!mediaFileId || !fileName)
        return std::nullopt;

    EntryReader r(value);
    FileSnapshot f;
    f.mediaFileId = *mediaFileId;
    f.fileName = *fileName;
    f.titleId = r.integer("title_id").value_or(0);
    f.episodeId = r.integer("episode_id");
    f.size = r.integer("size").value_or(0);
    f.etag = r.text("etag").value_or(QString());
    f.kind = r.text("kind").value_or(QStringLiteral("movie"));
    f.titleName = r.text("title_name").value_or(QString());
    f.year = r.smallInteger("year");
    // Missing numbers stay none instead of becoming 0, because season 0 is a real season that
    // isEpisode() accepts.
    f.seasonNumber = r.smallInteger("season_number");
    f.episodeNumber = r.smallInteger("episode_number");
    f.episodeName = r.text("episode_name");
    f.poster = r.text("poster");
    f.backdrop = r.text("backdrop");
    f.logo = r.text("logo");
    f.still = r.text("still");
    f.durationS = r.real("duration_s");
    f.qualityLabel = r.text("quality_label");
    f.imported = r.flag("imported").value_or(false);
    f.localVersion = r.flag("local_version").value_or(false);
    if (r.spoiled())
        return std::nullopt;
    // A missing or null list leaves the subtitles empty. A value that is no array, or a single
    // unreadable subtitle, refuses the whole snapshot and with it the job that holds it.
    if (const Json* subs = r.present("subtitles")) {
        if (!subs->is_array())
            return std::nullopt;
        for (const Json& item : *subs) {
            auto s = SubtitleSnapshot::fromJson(item);
            if (!s)
                return std::nullopt;
            f.subtitles.push_back(std::move(*s));
        }
    }
    return f;
}

// ---- DownloadJob ---------------------------------------------------------

double DownloadJob::progress() const
{
    // Also guards the division while the size is still 0.
    if (file.size < 1)
        return 0.0;
    // The clamp holds the result at 1 if more bytes are counted than the stated size.
    return std::clamp(double(bytesDone) / double(file.size), 0.0, 1.0);
}

std::optional<qint64> DownloadJob::etaS() const
{
    // Written as a negated comparison so that a speed that is not a number is refused too; speed <
    // 1.0 would be false for it.
    if (status != DownloadStatus::downloading || !(speed >= 1.0))
        return std::nullopt;
    const double left = double(std::max<qint64>(file.size - bytesDone, 0));
    // Rounded up, so a running remainder does not show as 0 seconds: 1001 bytes at 500 bytes per
    // second give 3. With nothing left the result is 0.
    return qint64(std::ceil(left / speed));
}

QString DownloadJob::partPath() const
{
    // The suffix follows the full name, as in film.mkv.omblapart, so files that differ in their
    // extension get different partial files. statePath() builds on this name.
    return destPath + QStringLiteral(".omblapart");
}

QString DownloadJob::statePath() const
{
    return partPath() + QStringLiteral(".state");
}

Json DownloadJob::toJson() const
{
    ObjectBuilder out;
    out.add("id", json::str(id))
        .add("file", file.toJson())
        .add("dest_path", json::str(destPath))
        .add("status", kStatusWireNames[std::size_t(status)])
        .add("created_at", _isoTimeText(createdAt))
        .add("queue_pos", queuePos)
        .add("retries", retries)
        .add("last_error", _textOrNull(lastError))
        .add("error_code", _textOrNull(errorCode))
        .add("completed_at", _timeOrNull(completedAt))
        .add("started_at", _timeOrNull(startedAt));
    // Like the flags of the file, these keys are left out when unset. For serverOrigin a missing
    // key reads back as none.
    if (progressive)
        out.add("progressive", true);
    if (serverOrigin)
        out.add("server_origin", json::str(*serverOrigin));
    return out.take();
}

std::optional<DownloadJob> DownloadJob::fromJson(const Json& value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto id = json::toString(json::member(value, "id"));
    const auto destPath = json::toString(json::member(value, "dest_path"));
    const Json& fileValue = json::member(value, "file");
    if (!id || !destPath || !fileValue.is_object())
        return std::nullopt;
    // A bad file description refuses the job, since nothing could be fetched or shown without it.
    auto file = FileSnapshot::fromJson(fileValue);
    if (!file)
        return std::nullopt;

    EntryReader r(value);
    DownloadJob job;
    job.id = *id;
    job.file = std::move(*file);
    job.destPath = *destPath;
    // An unknown status text loads as queued, but a status that is no text, such as 3, spoils the
    // entry through r.text().
    job.status = parseDownloadStatus(r.text("status"));
    job.createdAt = r.time("created_at").value_or(utcNow());
    job.queuePos = r.integer("queue_pos").value_or(0);
    const auto retries = r.smallInteger("retries");
    job.retries = retries.value_or(0);
    job.lastError = r.text("last_error");
    job.errorCode = r.text("error_code");
    job.completedAt = r.time("completed_at");
    job.startedAt = r.time("started_at");
    job.serverOrigin = r.text("server_origin");
    // Only the literal true: an old writer's "true" text is no flag.
    job.progressive = json::member(value, "progressive") == Json(true);
    if (r.spoiled())
        return std::nullopt;
    // bytesDone and speed are not part of the JSON, so a loaded job has both at 0.
    return job;
}

Json DownloadJob::toReport() const
{
    const bool running = status == DownloadStatus::downloading;
    const auto eta = etaS();
    // A list of pairs that each start with a text becomes an object in this Json type. A completed
    // job reports its file size as bytes done, because bytesDone is 0 after a load. The speed is
    // rounded to whole bytes and is 0 in any status but downloading.
    Json out{{"id", json::str(id)},
             {"media_file_id", file.mediaFileId},
             {"status", json::str(wireName(status))},
             {"bytes_done", status == DownloadStatus::completed ? file.size : bytesDone},
             {"bytes_total", file.size},
             {"speed_bps", running ? qint64(std::llround(speed)) : qint64(0)},
             {"eta_s", _numberOrNull(eta)},
             {"retries", retries},
             {"last_error", _textOrNull(lastError)},
             {"queue_pos", queuePos},
             {"created_at", _isoTimeText(createdAt)},
             {"completed_at", _timeOrNull(completedAt)}};
    if (file.imported)
        out["imported"] = true;
    if (file.localVersion)
        out["local_version"] = true;
    return out;
}

} // namespace ombla
