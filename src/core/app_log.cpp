#include "core/app_log.h"

#include "core/scheduler.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaMethod>
#include <QRegularExpression>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <qcoro/qcorofuture.h>

namespace ombla {

namespace detail {
void redactFieldsInPlace(Json& fields);
}

namespace {

QString fileName(const QString& dayBase, int part)
{
    return part <= 1 ? dayBase + QLatin1String(".log")
                     : dayBase + QLatin1Char('-') + QString::number(part) + QLatin1String(".log");
}

// Sort key of a log file: its day text and part number; a name that does
// not follow the pattern sorts by its whole name with part 0.
struct DayPart
{
    QString day;
    qint64 part;
};

DayPart dayPart(const QString& name)
{
    static const QRegularExpression re(QStringLiteral(R"(ombla-(\d{8})(?:-(\d+))?\.log$)"));
    const auto m = re.match(name);
    if (!m.hasMatch())
        return {name, 0};
    bool ok = false;
    const qint64 part = m.captured(2).toLongLong(&ok);
    return {m.captured(1), ok ? part : 1};
}

// NaN, infinities and binary blobs have no JSON text; the serialiser would
// quietly write null, so such a record is kept in memory only.
bool hasJsonForm(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::number_float:
        return std::isfinite(value.get<double>());
    case Json::value_t::binary:
    case Json::value_t::discarded:
        return false;
    case Json::value_t::object:
    case Json::value_t::array:
        return std::all_of(value.begin(), value.end(),
                           [](const Json& v) { return hasJsonForm(v); });
    default:
        return true;
    }
}

void appendJsonString(std::string& out, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    const bool plain = std::none_of(utf8.begin(), utf8.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\';
    });
    if (plain) {
        out += '"';
        out.append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
        out += '"';
    } else {
        out += Json(utf8.toStdString()).dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}

// The same bytes as toJson().dump() plus a line feed, written straight out:
// building the intermediate object would copy the fields once more on
// every record.
std::optional<std::string> encodeLine(const LogRecord& record)
{
    try {
        if (!hasJsonForm(record.fields))
            return std::nullopt;
        std::string line;
        line.reserve(160);
        line += R"({"time":")";
        line += formatLogTime(record.timeUs);
        line += R"(","level":")";
        line += logLevel::name(record.level).toLatin1().constData();
        line += R"(","component":)";
        appendJsonString(line, record.component);
        line += R"(,"msg":)";
        appendJsonString(line, record.msg);
        if (record.fields.is_object() && !record.fields.empty()) {
            line += R"(,"fields":)";
            // A stray invalid UTF-8 byte is replaced rather than losing the line.
            line += record.fields.dump(-1, ' ', false, Json::error_handler_t::replace);
        }
        line += "}\n";
        return line;
    } catch (...) {
        return std::nullopt;
    }
}

// Runs on a worker: 30 MiB of lines would stall the event loop.
QList<LogRecord> readLogFiles(const QStringList& paths, qint64 sinceUs)
{
    QList<LogRecord> out;
    for (const QString& path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            continue;
        qsizetype start = 0;
        while (start < bytes.size()) {
            qsizetype end = bytes.indexOf('\n', start);
            if (end < 0)
                end = bytes.size();
            qsizetype stop = end;
            if (stop > start && bytes[stop - 1] == '\r')
                --stop;
            const std::string_view line(bytes.constData() + start,
                                        static_cast<std::size_t>(stop - start));
            if (auto record = LogRecord::fromJsonLine(line); record && record->timeUs >= sinceUs)
                out.push_back(std::move(*record));
            start = end + 1;
        }
    }
    return out;
}

} // namespace

// The closure of one armed flush timer. Its destructor runs when the
// scheduler lets go of the closure (fired, cancelled, or the scheduler
// itself destroyed, as a test's virtual clock is), which tells the log the
// timer is gone, so the log never calls into a scheduler that has died.
struct AppLog::FlushArm
{
    FlushArm(std::shared_ptr<bool> alive, AppLog* log, quint64 gen)
        : alive(std::move(alive)), log(log), gen(gen)
    {}
    FlushArm(const FlushArm&) = delete; // a copy's destructor would disarm
    FlushArm& operator=(const FlushArm&) = delete;

    std::shared_ptr<bool> alive;
    AppLog* log;
    quint64 gen;

    bool current() const { return *alive && log->m_flushGen == gen; }
    void fire() const
    {
        if (!current())
            return;
        log->m_flushPending = false;
        log->m_flushScheduler = nullptr;
        log->flushSink();
    }
    ~FlushArm()
    {
        if (current()) {
            log->m_flushPending = false;
            log->m_flushScheduler = nullptr;
        }
    }
};

AppLog::AppLog(QObject* parent) : QObject(parent)
{
    hookQuit();
}

AppLog::~AppLog()
{
    *m_alive = false;
    cancelFlushTimer();
    closeSink();
}

void AppLog::hookQuit()
{
    auto* app = QCoreApplication::instance();
    if (m_quitHooked || !app)
        return;
    m_quitHooked = true;
    // Lines still in the buffer would be lost with the process.
    connect(app, &QCoreApplication::aboutToQuit, this, [this]() {
        cancelFlushTimer();
        flushSink();
    });
}

QCoro::Task<void> AppLog::init(QString root)
{
    try {
        hookQuit();
        closeSink();
        m_folder.clear();
        m_openDay.clear(); // the first record after a start opens the day's first file
        if (root.isEmpty())
            co_return;
        const QString dir = QDir(root).filePath(QStringLiteral("logs"));
        if (!QDir().mkpath(dir) || !QFileInfo(dir).isDir())
            co_return;
        m_folder = QDir(dir).absolutePath();
        cleanup();
    } catch (...) {
        // The log must not fail its caller; it stays memory only.
        m_folder.clear();
    }
}

void AppLog::log(LogLevel level, const QString& component, const QString& msg, Json fields)
{
    try {
        const qint64 now = Scheduler::instance().wallUs();
        if (QThread::currentThread() != thread()) {
            // The ring, the file and the listeners belong to the event loop's
            // thread; a worker's record is made there, with the worker's time.
            QMetaObject::invokeMethod(
                this,
                [this, now, level, component, msg, fields = std::move(fields)]() mutable {
                    logAt(now, level, component, msg, std::move(fields));
                },
                Qt::QueuedConnection);
            return;
        }
        logAt(now, level, component, msg, std::move(fields));
    } catch (...) {
    }
}

void AppLog::logAt(qint64 timeUs, LogLevel level, const QString& component, const QString& msg,
                   Json fields)
{
    try {
        if (fields.is_null())
            fields = Json::object();
        else if (!fields.is_object())
            fields = Json{{"value", std::move(fields)}}; // keep a stray scalar visible
        detail::redactFieldsInPlace(fields);

        LogRecord record;
        record.timeUs = timeUs;
        record.level = level;
        record.component = component;
        record.msg = redactText(msg);
        record.fields = std::move(fields);

        m_ring.push_back(std::move(record));
        while (m_ring.size() > static_cast<std::size_t>(kRingSize))
            m_ring.pop_front();
        const LogRecord& kept = m_ring.back();
        const quint64 seq = ++m_seq;

        static const QMetaMethod changesSignal = QMetaMethod::fromSignal(&AppLog::changes);
        if (isSignalConnected(changesSignal)) {
            if (m_undelivered.empty())
                QMetaObject::invokeMethod(
                    this, [this]() { deliver(); }, Qt::QueuedConnection);
            m_undelivered.emplace_back(seq, kept);
        }
        write(kept);
    } catch (...) {
    }
}

void AppLog::deliver()
{
    auto batch = std::move(m_undelivered);
    m_undelivered.clear();
    for (const auto& [seq, record] : batch) {
        m_deliveringSeq = seq;
        Q_EMIT changes(record);
    }
}

QMetaObject::Connection AppLog::listen(QObject* context, std::function<void(const LogRecord&)> fn)
{
    const quint64 after = m_seq;
    return connect(this, &AppLog::changes, context ? context : this,
                   [this, after, fn = std::move(fn)](const LogRecord& record) {
                       if (m_deliveringSeq > after)
                           fn(record);
                   });
}

QList<LogRecord> AppLog::recent() const
{
    return QList<LogRecord>(m_ring.begin(), m_ring.end());
}

const QString& AppLog::dayBase(qint64 timeUs)
{
    if (timeUs >= m_day.fromUs && timeUs < m_day.untilUs)
        return m_day.base;
    const qint64 ms = timeUs >= 0 ? timeUs / 1000 : -((-timeUs + 999) / 1000);
    const QDate date = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).date();
    m_day.base = QLatin1String("ombla-") + date.toString(QStringLiteral("yyyyMMdd"));
    // Remember the day's span so later records skip the local-time
    // conversion; a day whose midnight falls in a zone gap is not cached.
    const QDateTime from(date, QTime(0, 0), Qt::LocalTime);
    const QDateTime until(date.addDays(1), QTime(0, 0), Qt::LocalTime);
    if (from.isValid() && until.isValid() && from.toMSecsSinceEpoch() <= ms &&
        ms < until.toMSecsSinceEpoch()) {
        m_day.fromUs = from.toMSecsSinceEpoch() * 1000;
        m_day.untilUs = until.toMSecsSinceEpoch() * 1000;
    } else {
        m_day.fromUs = m_day.untilUs = 0;
    }
    return m_day.base;
}

void AppLog::write(const LogRecord& record)
{
    if (m_folder.isEmpty())
        return;
    const auto line = encodeLine(record);
    if (!line)
        return;
    const auto size = static_cast<qint64>(line->size());
    const QString& day = dayBase(record.timeUs);
    if (m_openDay != day)
        openFile(day, 1);
    if (!m_sink.isOpen()) {
        // A file that would not open is tried again after a flush period,
        // not on every record; meanwhile records live in the ring only.
        if (Scheduler::instance().monotonicMs() < m_reopenAtMs)
            return;
        openFile(m_openDay, m_openPart);
        if (!m_sink.isOpen())
            return;
    }
    if (m_openSize + size > kMaxFileBytes) {
        int part = m_openPart + 1;
        while (part < std::numeric_limits<int>::max() &&
               QFileInfo::exists(QDir(m_folder).filePath(fileName(m_openDay, part))))
            ++part;
        openFile(m_openDay, part);
        if (!m_sink.isOpen())
            return;
    }
    const qint64 written = m_sink.write(line->data(), size);
    if (written > 0)
        m_openSize += written;
    armFlushTimer();
}

void AppLog::openFile(const QString& base, int part)
{
    closeSink();
    m_openDay = base;
    m_openPart = part;
    m_sink.setFileName(QDir(m_folder).filePath(fileName(base, part)));
    if (m_sink.open(QIODevice::WriteOnly | QIODevice::Append)) {
        m_openSize = m_sink.size();
    } else {
        const QFileInfo info(m_sink.fileName());
        m_openSize = info.isFile() ? info.size() : 0;
        m_reopenAtMs = Scheduler::instance().monotonicMs() + kFlushDelayMs;
    }
}

void AppLog::stopFiles()
{
    cancelFlushTimer();
    closeSink();
    m_folder.clear();
    m_openDay.clear();
}

void AppLog::closeSink()
{
    // Closing a buffered file writes out its buffer first, so the switch to
    // another file needs no separate wait.
    if (m_sink.isOpen())
        m_sink.close();
}

void AppLog::flushSink()
{
    if (m_sink.isOpen())
        m_sink.flush();
}

void AppLog::armFlushTimer()
{
    if (m_flushPending)
        return;
    m_flushPending = true;
    const quint64 gen = ++m_flushGen;
    auto arm = std::make_shared<FlushArm>(m_alive, this, gen);
    Scheduler& scheduler = Scheduler::instance();
    m_flushScheduler = &scheduler;
    m_flushId = scheduler.singleShot(kFlushDelayMs, [arm]() { arm->fire(); });
}

void AppLog::cancelFlushTimer()
{
    ++m_flushGen;
    m_flushPending = false;
    if (Scheduler* scheduler = std::exchange(m_flushScheduler, nullptr))
        scheduler->cancel(m_flushId);
}

QCoro::Task<void> AppLog::flush()
{
    try {
        cancelFlushTimer();
        flushSink();
    } catch (...) {
    }
    co_return;
}

QStringList AppLog::listFiles() const
{
    if (m_folder.isEmpty())
        return {};
    const QFileInfoList entries =
        QDir(m_folder).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::NoSort);
    struct Entry
    {
        DayPart key;
        QString name;
        QString path;
    };
    std::vector<Entry> kept;
    for (const QFileInfo& info : entries) {
        const QString name = info.fileName();
        if (name.startsWith(QLatin1String("ombla-")))
            kept.push_back({dayPart(name), name, info.absoluteFilePath()});
    }
    std::sort(kept.begin(), kept.end(), [](const Entry& a, const Entry& b) {
        if (a.key.day != b.key.day)
            return a.key.day < b.key.day;
        if (a.key.part != b.key.part)
            return a.key.part < b.key.part;
        return a.name < b.name;
    });
    QStringList out;
    out.reserve(static_cast<qsizetype>(kept.size()));
    for (const auto& e : kept)
        out.push_back(e.path);
    return out;
}

QCoro::Task<QStringList> AppLog::files()
{
    try {
        co_return listFiles();
    } catch (...) {
        co_return QStringList();
    }
}

void AppLog::cleanup()
{
    const QStringList all = listFiles();
    const qint64 cutoffMs = Scheduler::instance().wallMs() - kKeepMs;
    QStringList kept;
    qint64 total = 0;
    for (const QString& path : all) {
        const QFileInfo info(path);
        const QDateTime modified = info.lastModified();
        if (!info.exists() || !modified.isValid())
            continue;
        if (modified.toMSecsSinceEpoch() < cutoffMs) {
            QFile::remove(path);
            continue;
        }
        kept.push_back(path);
        total += info.size();
    }
    for (const QString& path : kept) {
        if (total <= kMaxTotalBytes)
            break;
        const QFileInfo info(path);
        if (!info.exists())
            continue;
        total -= info.size();
        QFile::remove(path);
    }
}

QCoro::Task<QList<LogRecord>> AppLog::read(QDateTime since)
{
    QStringList paths;
    qint64 sinceUs = std::numeric_limits<qint64>::min();
    QList<LogRecord> fromRing;
    try {
        if (since.isValid())
            sinceUs = since.toMSecsSinceEpoch() * 1000;
        cancelFlushTimer();
        flushSink();
        paths = listFiles();
        if (paths.isEmpty()) {
            for (const auto& record : m_ring) {
                if (record.timeUs >= sinceUs)
                    fromRing.push_back(record);
            }
        }
    } catch (...) {
    }
    if (paths.isEmpty())
        co_return fromRing;
    // Nothing of `this` is touched after the await: the log may be gone.
    co_return co_await QtConcurrent::run(readLogFiles, paths, sinceUs);
}

AppLog& appLog()
{
    // Never destroyed: code running during static destruction may still log.
    static AppLog* instance = [] {
        auto* log = new AppLog();
        if (auto* app = QCoreApplication::instance(); app && log->thread() != app->thread())
            log->moveToThread(app->thread());
        return log;
    }();
    return *instance;
}

} // namespace ombla

#include "moc_app_log.cpp"
