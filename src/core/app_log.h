#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QFile>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

namespace ombla {

class Scheduler;

enum class LogLevel { Debug, Info, Warn, Error };

namespace logLevel {
// The wire name: "debug", "info", "warn", "error".
QString name(LogLevel level);
// Upper case, padded to five characters, so display lines line up.
QString label(LogLevel level);
// The level whose wire name equals the value; info for anything else.
LogLevel parse(const QString& value);
LogLevel parse(const Json& value);
} // namespace logLevel

// One structured log record. Values are immutable by convention: a record
// is made once by the log and only copied afterwards.
struct LogRecord
{
    // Microseconds since the Unix epoch (UTC); QDateTime stops at
    // milliseconds and the line format keeps six digits when present.
    qint64 timeUs = 0;
    LogLevel level = LogLevel::Info;
    QString component;
    QString msg;
    Json fields = Json::object();

    QDateTime time() const;

    // The line format: time, level, component, msg and (when not empty)
    // fields, in that order.
    Json toJson() const;
    // The record of one file line; nothing when the line is not a JSON
    // object or its time cannot be read.
    static std::optional<LogRecord> fromJsonLine(const QString& text);
    static std::optional<LogRecord> fromJsonLine(std::string_view utf8);
    // The display line of the log viewer and the diagnostics summary.
    QString line() const;
};

// ISO 8601 UTC with a trailing Z: three fractional digits, or six when the
// sub-millisecond microseconds are not zero.
std::string formatLogTime(qint64 timeUs);
// Reads an ISO 8601 date-time (offset, Z, or local time when it has none)
// as microseconds since the epoch.
std::optional<qint64> parseLogTime(std::string_view text);

// Bearer tokens and secret query values replaced by "[redacted]".
QString redactText(const QString& text);
std::string redactText(const std::string& text);
// The same keys in the same order: values under secret-looking keys become
// "[redacted]" and texts go through redactText, at any depth of maps and
// lists, so a secret nested inside a field never reaches a file.
Json redactFields(const Json& fields);

// The app's structured log: a ring of recent records for the diagnostics
// screen, the changes signal, and one JSON line per record in a file of
// the local day under <root>/logs. It works before init (memory only) and
// never fails towards its caller.
class AppLog : public QObject
{
    Q_OBJECT
public:
    static constexpr int kRingSize = 3000;
    static constexpr qint64 kMaxFileBytes = 5 * 1024 * 1024;
    static constexpr qint64 kMaxTotalBytes = 30 * 1024 * 1024;
    static constexpr qint64 kKeepMs = 7LL * 24 * 3600 * 1000;
    static constexpr qint64 kFlushDelayMs = 2000;

    explicit AppLog(QObject* parent = nullptr);
    ~AppLog() override;

    // Creates <root>/logs, starts writing there and deletes files older than
    // seven days and the oldest ones past 30 MiB. On failure the log stays
    // in memory only.
    QCoro::Task<void> init(QString root);

    void log(LogLevel level, const QString& component, const QString& msg,
             Json fields = Json::object());
    void debug(const QString& component, const QString& msg, Json fields = Json::object())
    {
        log(LogLevel::Debug, component, msg, std::move(fields));
    }
    void info(const QString& component, const QString& msg, Json fields = Json::object())
    {
        log(LogLevel::Info, component, msg, std::move(fields));
    }
    void warn(const QString& component, const QString& msg, Json fields = Json::object())
    {
        log(LogLevel::Warn, component, msg, std::move(fields));
    }

    // A copy of the ring, oldest first.
    QList<LogRecord> recent() const;
    // Every line appended before the call is handed to the file system.
    QCoro::Task<void> flush();
    // The log files, oldest day and part first; empty without a folder.
    QCoro::Task<QStringList> files();
    // Records at or after since: from the files when there are any (file
    // then line order), else from the ring.
    QCoro::Task<QList<LogRecord>> read(QDateTime since);

    // Subscribes fn to changes, skipping records made before this call that
    // are still waiting for delivery. Prefer this to a bare connect when the
    // caller also reads recent(), so no record is seen twice.
    QMetaObject::Connection listen(QObject* context, std::function<void(const LogRecord&)> fn);

    // Writes out what is buffered and stops writing files: the log goes on
    // in memory only (the app's data is being removed).
    void stopFiles();

    // The logs folder; empty while the log is memory only.
    QString folder() const { return m_folder; }

Q_SIGNALS:
    // Each new record after it entered the ring. Delivered after the current
    // piece of work, so a handler that logs cannot recurse into itself.
    void changes(const ombla::LogRecord& record);

private:
    struct DayCache
    {
        qint64 fromUs = 0;
        qint64 untilUs = 0; // empty range = nothing cached
        QString base;       // "ombla-YYYYMMDD"
    };
    struct FlushArm;

    void logAt(qint64 timeUs, LogLevel level, const QString& component, const QString& msg,
               Json fields);
    void deliver();
    void write(const LogRecord& record);
    const QString& dayBase(qint64 timeUs);
    void openFile(const QString& base, int part);
    void closeSink();
    void flushSink();
    void armFlushTimer();
    void cancelFlushTimer();
    void hookQuit();
    void cleanup();
    QStringList listFiles() const;

    QString m_folder;
    QFile m_sink;
    QString m_openDay; // the day base the open file belongs to
    int m_openPart = 1;
    qint64 m_openSize = 0;
    qint64 m_reopenAtMs = 0; // after a failed open, when to try again
    DayCache m_day;

    std::deque<LogRecord> m_ring;
    std::vector<std::pair<quint64, LogRecord>> m_undelivered;
    quint64 m_seq = 0;
    quint64 m_deliveringSeq = 0;

    // The flush timer. The log outlives test schedulers, so the timer is
    // only cancelled while its scheduler still holds it (see FlushArm).
    Scheduler* m_flushScheduler = nullptr;
    quint64 m_flushId = 0;
    quint64 m_flushGen = 0;
    bool m_flushPending = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_quitHooked = false;
};

// The one instance; exists from first use and works before init.
AppLog& appLog();

} // namespace ombla

Q_DECLARE_METATYPE(ombla::LogRecord)
