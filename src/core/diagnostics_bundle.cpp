/*
 * Turns a stretch of the app log into a ZIP and saves it. weekOfLogs() reads and sorts the
 * records, deviceSummary() condenses them with the device facts into JSON, and buildBundle() packs
 * that JSON beside the text from logText(), wholly in memory. saveBytesToFile() hands finished
 * bytes to an installed override, or else to the location picker and the file writer. Picker and
 * override are process-wide state; with neither installed a save returns false.
 */
#include "core/diagnostics_bundle.h"

#include "core/json_file.h"

#include <QBuffer>
#include <QTimeZone>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ombla::diagnostics {

namespace {

SaveLocationPicker& picker()
{
    static SaveLocationPicker p;
    return p;
}

SaveBytes& saveOverride()
{
    static SaveBytes s;
    return s;
}

void addMember(QuaZip& zip, const QString& name, const QByteArray& bytes)
{
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)))
        throw std::runtime_error("can't add " + name.toStdString() + " to the bundle");
    const bool written = file.write(bytes) == bytes.size();
    // Closing finishes the entry and can itself fail, so the ZIP error is read only afterwards.
    file.close();
    if (!written || file.getZipError() != 0)
        throw std::runtime_error("can't write " + name.toStdString() + " into the bundle");
}

} // namespace

// The log is held by reference and must outlive the task. The span of 604'800 seconds is 7 times
// 86'400.
QCoro::Task<QList<LogRecord>> weekOfLogs(AppLog& log)
{
    const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-604'800);
    auto reading = log.read(since);
    QList<LogRecord> records = co_await std::move(reading);
    co_return byTime(std::move(records));
}

QList<LogRecord> byTime(QList<LogRecord> records)
{
    std::stable_sort(records.begin(), records.end(),
                     [](const LogRecord& a, const LogRecord& b) { return a.timeUs < b.timeUs; });
    return records;
}

Json syncStats(const QList<LogRecord>& records)
{
    int lines = 0;
    std::vector<std::pair<QString, int>> counts; // first-seen order, for equal counts
    std::optional<std::pair<std::string, double>> maxDrift;
    for (const LogRecord& record : records) {
        if (record.component != QLatin1String("sync"))
            continue;
        ++lines;
        auto it = std::find_if(counts.begin(), counts.end(),
                               [&](const auto& c) { return c.first == record.msg; });
        if (it == counts.end())
            counts.emplace_back(record.msg, 1);
        else
            ++it->second;
        if (!record.fields.is_object())
            continue;
        for (auto f = record.fields.begin(); f != record.fields.end(); ++f) {
            // The key is lower-cased first, so "maxDriftMs" matches as well as "drift".
            if (!QString::fromStdString(f.key()).toLower().contains(QLatin1String("drift")))
                continue;
            if (!f.value().is_number())
                continue;
            // The sign is dropped: 25 followed by -40 reports 40 under the second field's name. On
            // a tie the earlier field stays.
            const double value = std::fabs(f.value().get<double>());
            if (!maxDrift || value > maxDrift->second)
                maxDrift = std::make_pair(f.key(), value);
        }
    }
    std::stable_sort(counts.begin(), counts.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    Json out = Json::object();
    out["lines"] = lines;
    Json byKind = Json::object();
    for (const auto& [kind, count] : counts)
        byKind[json::str(kind)] = count;
    out["by_kind"] = byKind;
    if (maxDrift)
        out["max_abs_drift"] = Json{{"field", maxDrift->first}, {"value", maxDrift->second}};
    return out;
}

QString utcOffsetText(int offsetSeconds)
{
    // Whole minutes decide everything: 20700 seconds are 345 minutes, 345 / 60 is 5 and 345 % 60
    // is 45, hence "+05:45". The sign is taken after the division, so -30 seconds gives "+00:00",
    // not "-00:00".
    const int minutes = offsetSeconds / 60;
    const int absMinutes = std::abs(minutes);
    return QStringLiteral("%1%2:%3")
        .arg(minutes < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(absMinutes / 60, 2, 10, QLatin1Char('0'))
        .arg(absMinutes % 60, 2, 10, QLatin1Char('0'));
}

Json deviceSummary(std::optional<qint64> offsetMs, std::optional<qint64> rttMs,
                   const DeviceInfo& device, const QDateTime& now, const QList<LogRecord>& records)
{
    Json out = Json::object();
    // formatLogTime() is given microseconds, hence the factor of 1000.
    out["generated_at"] = formatLogTime(now.toMSecsSinceEpoch() * 1000);
    Json app = Json::object();
    app["version"] = json::str(device.appVersion);
    if (!device.build.isEmpty())
        app["build"] = json::str(device.build);
    out["app"] = app;
    out["platform"] = json::str(device.platform);
    out["os_version"] = json::str(device.osVersion);
    Json zone = Json::object();
    const bool utc = now.timeSpec() == Qt::UTC;
    zone["abbreviation"] = utc ? std::string("UTC") : json::str(now.timeZoneAbbreviation());
    zone["utc_offset"] = json::str(utcOffsetText(utc ? 0 : now.offsetFromUtc()));
    out["time_zone"] = zone;
    // A missing sample is written as null, so both keys are present either way.
    out["server_clock"] = Json{{"offset_ms", offsetMs ? Json(*offsetMs) : Json(nullptr)},
                               {"rtt_ms", rttMs ? Json(*rttMs) : Json(nullptr)}};
    out["sync"] = syncStats(records);
    // Counts the records passed in, including older ones that logText() leaves out at its cap.
    out["log_lines"] = records.size();
    return out;
}

QString logText(const QList<LogRecord>& records)
{
    qint64 total = 0;
    qsizetype first = records.size();
    QStringList lines;
    // Walks back from the newest record, so the input must already be sorted oldest first. The
    // first line that would pass the cap ends the walk, even if an older one would fit, which
    // keeps the text free of gaps. Each line counts one more for its break. An empty list yields a
    // lone line break.
    for (qsizetype i = records.size() - 1; i >= 0; --i) {
        QString line = records[i].line();
        if (total + line.size() + 1 > kLogTextCap)
            break;
        total += line.size() + 1;
        lines.prepend(std::move(line));
        first = i;
    }
    (void)first;
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QByteArray buildBundle(const Json& summary, const QList<LogRecord>& records)
{
    // The order of these three matters: the archive writes through the buffer into the bytes, and
    // destruction runs in reverse, so each outlives its user.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        throw std::runtime_error("can't start the bundle");
    addMember(zip, QStringLiteral("ombla-app.log"), logText(records).toUtf8());
    addMember(zip, QStringLiteral("device.json"), QByteArray::fromStdString(summary.dump(2)));
    // Closing writes the ZIP's central directory; until then the bytes are no complete archive.
    zip.close();
    if (zip.getZipError() != 0)
        throw std::runtime_error("can't finish the bundle");
    return bytes;
}

// The name goes down to the minute, so 14:07 ends in "-1407.zip" and two bundles of the same
// minute share a name.
QString bundleFileName(const QDateTime& time, const QString& prefix)
{
    const QDateTime local = time.toLocalTime();
    return prefix + QLatin1Char('-') + local.toString(QStringLiteral("yyyyMMdd")) +
           QLatin1Char('-') + local.toString(QStringLiteral("HHmm")) + QStringLiteral(".zip");
}

QCoro::Task<std::optional<QString>> deviceTimezoneName()
{
    const QString name = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    // "Etc/Unknown" names no real zone, so it counts as none, like an empty id.
    if (name.isEmpty() || name == QLatin1String("Etc/Unknown"))
        co_return std::nullopt;
    co_return name;
}

void setSaveLocationPicker(SaveLocationPicker p)
{
    picker() = std::move(p);
}

SaveLocationPicker saveLocationPicker()
{
    return picker();
}

void setSaveBytesToFile(SaveBytes save)
{
    saveOverride() = std::move(save);
}

QCoro::Task<bool> saveBytesToFile(QString suggestedName, QByteArray bytes)
{
    // The override is looked up on each call, so installing or clearing one affects the next save.
    if (saveOverride()) {
        auto saving = saveOverride()(std::move(suggestedName), std::move(bytes));
        const bool ok = co_await std::move(saving);
        co_return ok;
    }
    auto saving = _saveWithPicker(std::move(suggestedName), std::move(bytes));
    const bool ok = co_await std::move(saving);
    co_return ok;
}

QCoro::Task<bool> saveBytesToFile(QString title, QString suggestedName, QByteArray bytes)
{
    if (saveOverride()) {
        // The override takes no title, so the title is dropped on this path.
        auto saving = saveOverride()(std::move(suggestedName), std::move(bytes));
        const bool ok = co_await std::move(saving);
        co_return ok;
    }
    auto saving = _saveWithPicker(std::move(title), std::move(suggestedName), std::move(bytes));
    const bool ok = co_await std::move(saving);
    co_return ok;
}

QCoro::Task<bool> _saveWithPicker(QString suggestedName, QByteArray bytes)
{
    // Not a coroutine itself: it passes on the task of the overload below with the default title.
    return _saveWithPicker(QStringLiteral("Save logs"), std::move(suggestedName), std::move(bytes));
}

// The parameters are taken by value, so they live in the coroutine's frame while the user is still
// choosing a place.
QCoro::Task<bool> _saveWithPicker(QString title, QString suggestedName, QByteArray bytes)
{
    // With no picker installed the caller gets the same false as for a cancel.
    if (!picker())
        co_return false;
    auto asking = picker()(std::move(title), std::move(suggestedName));
    const std::optional<QString> path = co_await std::move(asking);
    if (!path || path->isEmpty())
        co_return false;
    try {
        JsonFile::writeBytesSync(*path, bytes);
    } catch (const std::exception& e) {
        appLog().warn(QStringLiteral("diagnostics"), QStringLiteral("save failed"),
                      Json{{"error", e.what()}});
        // A failed write is not a cancel: the caller tells the user.
        throw;
    }
    co_return true;
}

} // namespace ombla::diagnostics
