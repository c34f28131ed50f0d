/*
 * Records how the process died and sends those records at a later start. start() installs the
 * signal and terminate handlers, publishes an empty breadcrumb snapshot and launches one send pass
 * in the background. The signal handler writes a plain text .crash file from buffers filled
 * beforehand, the terminate handler a JSON .event file; sendPass() puts both through the
 * beforeSend hook, stores what is left as .json and hands those files to the sender one by one.
 * The handlers see breadcrumbs only as the serialized copy from publishCrumbs(). close() takes the
 * handlers out and waits for the pass, which ends early once m_generation has moved on.
 */
#include "core/crash_client.h"

#include "core/async.h"
#include "core/json_file.h"
#include "core/scheduler.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QObject>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTimeZone>
#include <QUuid>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>
#include <typeinfo>

#include <qcoro/qcorosignal.h>

#if defined(Q_OS_UNIX)
#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>
#define OMBLA_CRASH_CAPTURE 1
#endif

namespace ombla {

using json::member;
using json::qstr;
using json::str;

namespace {

// Suffixes of the cache folder. A raw report is what a dying process could
// write; it passes the event hook at the next start and becomes a ready
// report, which is what is sent.
const QString kNativeSuffix = QStringLiteral(".crash");
const QString kRawEventSuffix = QStringLiteral(".event");
const QString kReadySuffix = QStringLiteral(".json");

// Gives idle() a signal to co_await. The class is declared in a source file, so the moc include at
// the bottom is needed for it to link.
class PassNotifier : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void passDone();
};

PassNotifier& passNotifier()
{
    static PassNotifier notifier;
    return notifier;
}

// Symbols that are not mangled C++ names, such as "main", make the call fail and come back
// unchanged. The result is allocated with malloc, hence free(), which also accepts the null of a
// failed call.
QString demangle(const QString& symbol)
{
#if defined(OMBLA_CRASH_CAPTURE)
    int status = 0;
    const QByteArray raw = symbol.toUtf8();
    char* out = abi::__cxa_demangle(raw.constData(), nullptr, nullptr, &status);
    if (status == 0 && out) {
        QString text = QString::fromUtf8(out);
        std::free(out);
        return text;
    }
    std::free(out);
#endif
    return symbol;
}

// The number is read back from a report's text, and signal.h is included only on Unix, so the
// cases are literals. An unlisted number stays visible: 31 gives "signal 31".
QString signalName(int sig)
{
    switch (sig) {
    case 11:
        return QStringLiteral("SIGSEGV");
    case 6:
        return QStringLiteral("SIGABRT");
    case 7:
        return QStringLiteral("SIGBUS");
    case 8:
        return QStringLiteral("SIGFPE");
    case 4:
        return QStringLiteral("SIGILL");
    default:
        return QStringLiteral("signal %1").arg(sig);
    }
}

QString signalText(int sig)
{
    switch (sig) {
    case 11:
        return QStringLiteral("Segmentation fault");
    case 6:
        return QStringLiteral("Aborted");
    case 7:
        return QStringLiteral("Bus error");
    case 8:
        return QStringLiteral("Floating-point exception");
    case 4:
        return QStringLiteral("Illegal instruction");
    default:
        return QStringLiteral("Fatal signal");
    }
}

// One line of backtrace_symbols: "module(symbol+0x1f) [0x7f...]".
Json frameOf(const QString& line)
{
    // The groups are module, symbol, offset and address; the offset is not used.
    // "/bin/app(_Z3foov+0x1f) [0x7f10]" gives filename "/bin/app", function "foo()" and address
    // "0x7f10". With "(+0x1f)" the symbol is empty and the function key is left out. A line of
    // another shape is kept whole as the function, so no frame is lost.
    static const QRegularExpression re(QStringLiteral(
        R"(^(.*?)(?:\(([^)+]*)(?:\+(0x[0-9a-fA-F]+))?\))?\s*\[(0x[0-9a-fA-F]+)\]\s*$)"));
    Json frame = Json::object();
    const auto m = re.match(line);
    if (!m.hasMatch()) {
        frame["function"] = str(line.trimmed());
        return frame;
    }
    if (!m.captured(2).isEmpty())
        frame["function"] = str(demangle(m.captured(2)));
    if (!m.captured(1).isEmpty())
        frame["filename"] = str(m.captured(1));
    frame["instruction_addr"] = str(m.captured(4));
    return frame;
}

// The frames must already be ordered callers first; both callers reverse the order of backtrace()
// before they get here.
Json exceptionValue(const QString& type, const QString& value, const QString& mechanism,
                    Json frames)
{
    Json item = Json::object();
    item["type"] = str(type);
    item["value"] = str(value);
    item["mechanism"] = Json{{"type", str(mechanism)}, {"handled", false}};
    item["stacktrace"] = Json{{"frames", std::move(frames)}};
    return item;
}

// The time is that of the crash, but the system details are read when the event is built, which
// for a signal report is the next start. The id is stored with the ready file, so a report sent
// again carries the same id.
Json baseEvent(const QString& release, const QString& environment, qint64 timeSecs)
{
    Json event = Json::object();
    event["event_id"] = str(QUuid::createUuid().toString(QUuid::Id128));
    event["timestamp"] =
        str(QDateTime::fromSecsSinceEpoch(timeSecs, Qt::UTC).toString(Qt::ISODate));
    event["platform"] = "native";
    event["level"] = "fatal";
    if (!release.isEmpty())
        event["release"] = str(release);
    event["environment"] = str(environment);
    event["contexts"] = Json{
        {"os",
         {{"name", str(QSysInfo::kernelType())}, {"version", str(QSysInfo::kernelVersion())}}},
        {"device", {{"arch", str(QSysInfo::currentCpuArchitecture())}}},
    };
    return event;
}

#if defined(OMBLA_CRASH_CAPTURE)

// Everything the signal handler touches is prepared in advance: it may not
// allocate, lock or format with the C library.
constexpr int kMaxPath = 1024;
constexpr size_t kCrumbCap = 64 * 1024;
char g_prefix[kMaxPath]; // "<cache folder>/native-"
char g_header[2048];     // "ombla-crash 1\nrelease ...\nenvironment ...\n"
size_t g_headerLen = 0;
// Two buffers, so that one stays whole for the handlers while publishSnapshot() fills the other.
char g_crumbs[2][kCrumbCap];
size_t g_crumbLen[2] = {0, 0};
std::atomic<int> g_crumbSlot{0};
std::atomic<bool> g_installed{false};
const int kSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
struct sigaction g_previous[sizeof(kSignals) / sizeof(int)];
std::terminate_handler g_previousTerminate = nullptr;
char g_altStack[64 * 1024];

// Continues after a partial write and gives up at the first error, since a dying process has
// nobody to tell. The report is then just shorter, and eventFromNativeReport() copes with missing
// parts.
void writeAll(int fd, const char* data, size_t len)
{
    while (len > 0) {
        const ssize_t n = ::write(fd, data, len);
        if (n <= 0)
            return;
        data += n;
        len -= static_cast<size_t>(n);
    }
}

void writeText(int fd, const char* text)
{
    writeAll(fd, text, std::strlen(text));
}

// Decimal digits of n into out (at least 21 bytes); answers the length.
size_t formatNumber(unsigned long long n, char* out)
{
    // Digits come out lowest first and are then reversed: 507 is collected as 7, 0, 5 and written
    // as "507". The do loop makes 0 come out as "0" and not as an empty text.
    char digits[24];
    size_t len = 0;
    do {
        digits[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    for (size_t i = 0; i < len; ++i)
        out[i] = digits[len - 1 - i];
    out[len] = '\0';
    return len;
}

void onFatalSignal(int sig, siginfo_t*, void*)
{
    // If writing the report raises another of the caught signals, this flag sends the nested call
    // straight to raise() and no second report is begun.
    static volatile sig_atomic_t entered = 0;
    if (!entered) {
        entered = 1;
        // The prefix is at most 1023 characters. Two numbers of up to 20 digits, a dash and the 7
        // bytes of the suffix with its terminator bring that to 1071, below the 1088 available.
        char path[kMaxPath + 64];
        size_t len = std::strlen(g_prefix);
        std::memcpy(path, g_prefix, len);
        len += formatNumber(static_cast<unsigned long long>(::time(nullptr)), path + len);
        path[len++] = '-';
        len += formatNumber(static_cast<unsigned long long>(::getpid()), path + len);
        std::memcpy(path + len, ".crash", 7);
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            char number[24];
            // The plain facts go out before the stack is walked, so they are already in the file
            // if the walk itself fails.
            writeAll(fd, g_header, g_headerLen);
            writeText(fd, "time ");
            writeAll(fd, number,
                     formatNumber(static_cast<unsigned long long>(::time(nullptr)), number));
            writeText(fd, "\nsignal ");
            writeAll(fd, number, formatNumber(static_cast<unsigned long long>(sig), number));
            writeText(fd, "\nframes\n");
            void* frames[64];
            const int count = ::backtrace(frames, 64);
            ::backtrace_symbols_fd(frames, count, fd);
            writeText(fd, "breadcrumbs\n");
            const int slot = g_crumbSlot.load();
            writeAll(fd, g_crumbs[slot], g_crumbLen[slot]);
            ::fsync(fd);
            ::close(fd);
        }
    }
    // The handler was installed with SA_RESETHAND: the re-raised signal ends
    // the process as it would have ended without us, once we return.
    ::raise(sig);
}

void onTerminate()
{
    QString type = QStringLiteral("terminate");
    QString value = QStringLiteral("std::terminate called");
    // There is an exception only when one went uncaught; a direct std::terminate() call keeps the
    // two default texts. Rethrowing it is the way to reach its type and message.
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            type = demangle(QString::fromLatin1(typeid(e).name()));
            value = QString::fromUtf8(e.what());
        } catch (...) {
            type = QStringLiteral("unknown exception");
        }
    }
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    Json list = Json::array();
    if (char** lines = ::backtrace_symbols(frames, count)) {
        // backtrace() lists the innermost frame first, so walking backwards puts the callers
        // first.
        for (int i = count - 1; i >= 0; --i)
            list.push_back(frameOf(QString::fromLocal8Bit(lines[i])));
        std::free(lines);
    }
    const QString release =
        QString::fromUtf8(g_header, static_cast<int>(g_headerLen)).section(QLatin1Char('\n'), 1, 1);
    const QString environment =
        QString::fromUtf8(g_header, static_cast<int>(g_headerLen)).section(QLatin1Char('\n'), 2, 2);
    Json event =
        baseEvent(release.section(QLatin1Char(' '), 1), environment.section(QLatin1Char(' '), 1),
                  QDateTime::currentSecsSinceEpoch());
    event["exception"] = Json{
        {"values", Json::array({exceptionValue(type, value, QStringLiteral("terminate"), list)})}};
    const int slot = g_crumbSlot.load();
    event["breadcrumbs"] =
        json::parse(QByteArray(g_crumbs[slot], static_cast<int>(g_crumbLen[slot])))
            .value_or(Json::array());
    const QString path = QString::fromLocal8Bit(g_prefix) +
                         QString::number(QDateTime::currentSecsSinceEpoch()) + QLatin1Char('-') +
                         QString::number(::getpid()) + kRawEventSuffix;
    try {
        JsonFile::writeBytesSync(path, json::dump(event));
    } catch (...) {
    }
    // Abort without a second report from the signal handler.
    ::signal(SIGABRT, SIG_DFL);
    // A terminate handler is expected to end the process; the abort() below covers one that
    // returns.
    if (g_previousTerminate)
        g_previousTerminate();
    std::abort();
}

void installCapture(const CrashClientOptions& options)
{
    // Encoded to the file system's bytes here, because the handler passes them to open() without
    // any conversion.
    const QByteArray prefix =
        QFile::encodeName(QDir(options.cacheDir).filePath(QStringLiteral("native-")));
    std::snprintf(g_prefix, sizeof g_prefix, "%s", prefix.constData());
    const QByteArray header = QStringLiteral("ombla-crash 1\nrelease %1\nenvironment %2\n")
                                  .arg(options.release, options.environment)
                                  .toUtf8();
    g_headerLen = std::min(header.size(), qsizetype(sizeof g_header));
    std::memcpy(g_header, header.constData(), g_headerLen);
    // backtrace() loads its unwinder on first use; do that now, not while
    // the process is dying.
    void* warm[4];
    ::backtrace(warm, 4);

    // A repeated call refreshes the prefix and header but stops here. Installing again would save
    // our own handlers as the previous ones, and removeCapture() could then never restore the real
    // ones.
    if (g_installed.exchange(true))
        return;
    // A separate stack for the handler, because a thread that overflowed its own has no room left
    // to run one. SA_ONSTACK below is what selects it.
    stack_t alt{};
    alt.ss_sp = g_altStack;
    alt.ss_size = sizeof g_altStack;
    ::sigaltstack(&alt, nullptr);
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction action
        {
        };
        action.sa_sigaction = onFatalSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
        ::sigaction(kSignals[i], &action, &g_previous[i]);
    }
    g_previousTerminate = std::set_terminate(onTerminate);
}

void removeCapture()
{
    if (!g_installed.exchange(false))
        return;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    std::set_terminate(g_previousTerminate);
    g_previousTerminate = nullptr;
}

// Fills the slot the handlers are not using and only then switches over. A signal that arrives
// during the copy still finds the previous snapshot complete, and the length is set before the
// switch for the same reason.
void publishSnapshot(const QByteArray& json)
{
    const int next = 1 - g_crumbSlot.load();
    const size_t len = std::min(static_cast<size_t>(json.size()), kCrumbCap);
    std::memcpy(g_crumbs[next], json.constData(), len);
    g_crumbLen[next] = len;
    g_crumbSlot.store(next);
}

#else

void installCapture(const CrashClientOptions&) {}
void removeCapture() {}
void publishSnapshot(const QByteArray&) {}

#endif

// Sorted by name. Names hold the time of the crash in seconds, so older reports come first as long
// as the times have the same number of digits.
QStringList cachedFiles(const QString& dir, const QString& suffix)
{
    QStringList out;
    for (const QString& name : QDir(dir).entryList(QDir::Files, QDir::Name)) {
        if (name.endsWith(suffix) && !name.endsWith(QStringLiteral(".tmp")))
            out << QDir(dir).filePath(name);
    }
    return out;
}

std::optional<Json> readEventFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    auto event = json::parse(file.readAll());
    if (!event || !event->is_object())
        return std::nullopt;
    return event;
}

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

// Accepts an address whose user name is a key of 32 hex digits and whose last path segment is a
// number. Plain http is taken only for a loopback host. A path of "/app/7" becomes the endpoint
// path "/app/7/reports".
std::optional<CrashService> CrashService::parse(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const bool secure = url.scheme() == QLatin1String("https");
    if (!secure && !(url.scheme() == QLatin1String("http") && isLoopbackHost(url.host())))
        return std::nullopt;
    static const QRegularExpression key(QStringLiteral("^[0-9a-fA-F]{32}$"));
    static const QRegularExpression project(QStringLiteral("^[0-9]+$"));
    const QString path = url.path();
    const QString last = path.section(QLatin1Char('/'), -1);
    if (!key.match(url.userName()).hasMatch() || !project.match(last).hasMatch())
        return std::nullopt;
    CrashService out;
    out.key = url.userName();
    QUrl endpoint = url;
    // The key travels in its own field, so the endpoint is left without user info, query or
    // fragment.
    endpoint.setUserInfo({});
    endpoint.setQuery(QString());
    endpoint.setFragment(QString());
    endpoint.setPath(path + QStringLiteral("/reports"));
    out.endpoint = endpoint;
    return out;
}

CrashClient& CrashClient::instance()
{
    static CrashClient client;
    return client;
}

QCoro::Task<void> CrashClient::start(CrashClientOptions options)
{
    if (m_running)
        co_return;
    // The folder must exist before capture starts, because the signal handler only opens a file
    // and creates no folders.
    QDir().mkpath(options.cacheDir);
    m_options = options;
    m_crumbs = Json::array();
    m_running = true;
    installCapture(options);
    publishCrumbs();
    // The pass remembers this number and compares it before each report, so a later close() makes
    // it stop.
    const quint64 generation = ++m_generation;
    detach(sendPass(options, generation), QStringLiteral("crash"));
}

QCoro::Task<void> CrashClient::close()
{
    if (!m_running)
        co_return;
    m_running = false;
    ++m_generation;
    removeCapture();
    // By now the generation has changed, so the wait lasts no longer than the preparation or the
    // report in progress.
    auto waiting = idle();
    co_await std::move(waiting);
}

void CrashClient::addBreadcrumb(Json crumb)
{
    if (!m_running || !crumb.is_object())
        return;
    // Seconds since the epoch with a fraction: 1,500,000 microseconds become 1.5. A time set by
    // the caller is kept.
    if (!crumb.contains("timestamp"))
        crumb["timestamp"] = Scheduler::instance().wallUs() / 1'000'000.0;
    std::optional<Json> kept = std::move(crumb);
    if (m_options.beforeBreadcrumb)
        kept = m_options.beforeBreadcrumb(*kept);
    if (!kept)
        return;
    m_crumbs.push_back(std::move(*kept));
    // Oldest crumbs go first. A limit of zero or below keeps none.
    while (static_cast<int>(m_crumbs.size()) > std::max(0, m_options.maxBreadcrumbs))
        m_crumbs.erase(m_crumbs.begin());
    publishCrumbs();
}

void CrashClient::publishCrumbs()
{
    QByteArray bytes = json::dump(m_crumbs);
    // A snapshot that does not fit loses its oldest crumbs, so the
    // handler always writes valid JSON.
    Json trimmed = m_crumbs;
    // This limit lies below the 64 KiB of a snapshot slot, so publishSnapshot() never has to cut
    // the text in the middle. Only the copy is trimmed; m_crumbs keeps everything.
    while (bytes.size() > 60 * 1024 && !trimmed.empty()) {
        trimmed.erase(trimmed.begin());
        bytes = json::dump(trimmed);
    }
    publishSnapshot(bytes);
}

QCoro::Task<void> CrashClient::idle()
{
    // Checked again after every signal, because another pass may have begun by the time this
    // coroutine resumes.
    while (m_sending) {
        auto done = qCoro(&passNotifier(), &PassNotifier::passDone);
        co_await std::move(done);
    }
}

void CrashClient::discardCached(const QString& cacheDir)
{
    for (const QString& suffix : {kNativeSuffix, kRawEventSuffix, kReadySuffix}) {
        for (const QString& path : cachedFiles(cacheDir, suffix))
            QFile::remove(path);
    }
}

// Reads the text written by onFatalSignal(): "key value" lines up to "frames", stack lines up to
// "breadcrumbs", then JSON to the end. Unknown keys, including the format mark on the first line,
// are ignored. A report that was cut short still gives an event, with defaults for what is missing
// and an empty breadcrumb list.
Json CrashClient::eventFromNativeReport(const QByteArray& raw)
{
    const QStringList lines = QString::fromUtf8(raw).split(QLatin1Char('\n'));
    QString release, environment = QStringLiteral("production");
    qint64 time = 0;
    int sig = 0;
    Json frames = Json::array();
    int i = 0;
    for (; i < lines.size() && lines[i] != QLatin1String("frames"); ++i) {
        const QString key = lines[i].section(QLatin1Char(' '), 0, 0);
        const QString value = lines[i].section(QLatin1Char(' '), 1);
        if (key == QLatin1String("release"))
            release = value;
        else if (key == QLatin1String("environment"))
            environment = value;
        else if (key == QLatin1String("time"))
            time = value.toLongLong();
        else if (key == QLatin1String("signal"))
            sig = value.toInt();
    }
    QList<Json> innermostFirst;
    for (++i; i < lines.size() && lines[i] != QLatin1String("breadcrumbs"); ++i) {
        if (!lines[i].trimmed().isEmpty())
            innermostFirst << frameOf(lines[i]);
    }
    // Callers first, as stack traces are read.
    for (auto it = innermostFirst.crbegin(); it != innermostFirst.crend(); ++it)
        frames.push_back(*it);
    const QString crumbText = lines.mid(i + 1).join(QLatin1Char('\n'));

    Json event = baseEvent(release, environment, time);
    event["exception"] =
        Json{{"values", Json::array({exceptionValue(signalName(sig), signalText(sig),
                                                    QStringLiteral("signalhandler"), frames)})}};
    auto crumbs = json::parse(crumbText.toUtf8());
    event["breadcrumbs"] = crumbs && crumbs->is_array() ? *crumbs : Json::array();
    return event;
}

QCoro::Task<void> CrashClient::sendPass(CrashClientOptions options, quint64 generation)
{
    m_sending = true;
    // A destructor does this so that every way out, including an exception, clears the flag and
    // wakes idle(). The flag is cleared before the signal, since idle() tests it on waking.
    struct Done
    {
        CrashClient* self;
        ~Done()
        {
            self->m_sending = false;
            Q_EMIT passNotifier().passDone();
        }
    } done{this};

    // Raw reports pass the event hook first; what it drops never leaves
    // the machine and is deleted.
    auto prepare = [&](const QString& path, std::optional<Json> event) {
        // An event file that could not be read arrives as nothing, skips the hook and is deleted
        // below.
        if (event && options.beforeSend)
            event = options.beforeSend(*event);
        if (event) {
            // The stem is kept, so "native-100-7.crash" becomes "native-100-7.json". The raw file
            // is removed only after the ready one is written; if the process dies in between, the
            // next start writes the same name again instead of losing the report.
            QString ready = path;
            ready.chop(path.endsWith(kNativeSuffix) ? kNativeSuffix.size()
                                                    : kRawEventSuffix.size());
            try {
                JsonFile::writeBytesSync(ready + kReadySuffix, json::dump(*event));
            } catch (const std::exception&) {
                return; // keep the raw report for the next start
            }
        }
        QFile::remove(path);
    };
    for (const QString& path : cachedFiles(options.cacheDir, kNativeSuffix)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            prepare(path, eventFromNativeReport(file.readAll()));
    }
    for (const QString& path : cachedFiles(options.cacheDir, kRawEventSuffix))
        prepare(path, readEventFile(path));

    const auto service = CrashService::parse(options.serviceAddress);
    // Without a usable address or a sender the ready files stay in the folder for a later start.
    if (!service || !options.newSender)
        co_return;
    const CrashSender send = options.newSender();
    for (const QString& path : cachedFiles(options.cacheDir, kReadySuffix)) {
        if (generation != m_generation)
            co_return;
        const auto event = readEventFile(path);
        if (!event) {
            // A ready file that does not hold a JSON object can never be sent, so it is dropped
            // and does not block those behind it.
            QFile::remove(path);
            continue;
        }
        // With 200 or 400 the file is deleted and the loop goes on. With 429 or 503 it stays and
        // the pass ends, so the reports after it wait as well.
        int status = 0;
        try {
            auto sending = send(*service, *event);
            status = co_await std::move(sending);
        } catch (const std::exception&) {
            co_return; // offline: try again at the next start
        }
        // Taken, or refused for good: either way it is not sent again. A
        // busy or failing service keeps it for later.
        if ((status >= 200 && status < 300) ||
            (status >= 400 && status < 500 && status != 408 && status != 429))
            QFile::remove(path);
        else
            co_return;
    }
}

} // namespace ombla

#include "crash_client.moc"
