#pragma once

#include "core/app_log.h"
#include "core/device_info.h"
#include "core/json.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla::diagnostics {

// The log text keeps at most this many characters of lines, newest first.
inline constexpr qint64 kLogTextCap = 8'388'608;

// The last week of records of the log, sorted by time.
QCoro::Task<QList<LogRecord>> weekOfLogs(AppLog& log);
// Sorted by time; equal times keep their input order.
QList<LogRecord> byTime(QList<LogRecord> records);
// The device summary ("device.json") for a server-clock sample, the device
// facts, the local time and the records.
Json deviceSummary(std::optional<qint64> offsetMs, std::optional<qint64> rttMs,
                   const DeviceInfo& device, const QDateTime& now, const QList<LogRecord>& records);
// Counts of the playback-sync records and their largest drift.
Json syncStats(const QList<LogRecord>& records);
// The display lines, oldest first, within the cap, ending with a line break.
QString logText(const QList<LogRecord>& records);
// The ZIP: "ombla-app.log", then "device.json". Throws std::runtime_error
// when the archive cannot be made.
QByteArray buildBundle(const Json& summary, const QList<LogRecord>& records);
// "<prefix>-YYYYMMDD-HHMM.zip" in local time.
QString bundleFileName(const QDateTime& time,
                       const QString& prefix = QStringLiteral("ombla-diagnostics"));
// "+05:45", "-03:30", "+00:00".
QString utcOffsetText(int offsetSeconds);
// The device's zone name; nothing when the system has none.
QCoro::Task<std::optional<QString>> deviceTimezoneName();

// The place to save at, asked from the user with a title and a suggested
// name; nothing when they cancel. The views install the real dialog.
using SaveLocationPicker =
    std::function<QCoro::Task<std::optional<QString>>(QString title, QString suggestedName)>;
void setSaveLocationPicker(SaveLocationPicker picker);
// The picker installed now (empty when none), so a view that installs its
// own for a while can put the earlier one back.
SaveLocationPicker saveLocationPicker();

// What a log view says when saving logs failed.
inline constexpr const char* kSaveFailedMessage = "Couldn't save the logs. Please try again.";

// Asks for a place and writes the bytes there in one step (a file already
// there is replaced whole); false when cancelled, and the write's error
// thrown when writing failed.
QCoro::Task<bool> saveBytesToFile(QString suggestedName, QByteArray bytes);
// The same with the dialog's own title ("Save logs" above).
QCoro::Task<bool> saveBytesToFile(QString title, QString suggestedName, QByteArray bytes);
// Replaces saveBytesToFile (tests); an empty function restores the default.
using SaveBytes = std::function<QCoro::Task<bool>(QString suggestedName, QByteArray bytes)>;
void setSaveBytesToFile(SaveBytes save);

// The default of saveBytesToFile.
QCoro::Task<bool> _saveWithPicker(QString suggestedName, QByteArray bytes);
QCoro::Task<bool> _saveWithPicker(QString title, QString suggestedName, QByteArray bytes);

} // namespace ombla::diagnostics
