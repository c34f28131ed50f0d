/*
 * Holds the app-wide switch for crash reporting and turns it into ordered starts and closes of the
 * one CrashClient. configure and setSender only fill a shared state; setEnabled records the wish
 * at once and then queues a step that brings the client in line with it. The event and breadcrumb
 * hooks read that state again on each call, so a new scrubber takes effect without a restart.
 * configure has to come before the first switch-on, because a start without a cache folder fails
 * and is only reported on the console.
 */
#include "core/crash_reporting.h"

#include "core/crash_client.h"

#include <QDir>
#include <QObject>
#include <QPointer>

#include <memory>

#include <qcoro/qcorosignal.h>

namespace ombla {

using json::member;
using json::qstr;
using json::str;

#ifndef OMBLA_CRASH_SERVICE
#define OMBLA_CRASH_SERVICE ""
#endif

QString defaultCrashServiceAddress()
{
    return QStringLiteral(OMBLA_CRASH_SERVICE);
}

namespace crashReporting {

namespace {

// One switching step; the next waits for its done().
class Step : public QObject
{
    Q_OBJECT
public:
    // A signal sent before anyone listens is lost, so a later step checks this flag first and
    // waits only while it is false.
    bool finished = false;
Q_SIGNALS:
    void done();
};

struct State
{
    std::optional<QString> release;
    std::optional<QString> cacheFolder;
    QString serviceAddress;
    std::function<CrashSender()> newSender;
    CrashScrubber scrubber;
    // The wish, set the moment setEnabled is called; started follows only when a step has run, so
    // the two can differ for a while.
    bool enabled = false;
    bool started = false;
    std::shared_ptr<Step> chain;
};

State& state()
{
    static State s;
    return s;
}

void say(const QString& text)
{
    // The log may be the thing that failed, so this goes to the console.
    qWarning().noquote() << QStringLiteral("crash reporting: ") + text;
}

CrashClientOptions clientOptions()
{
    const State& s = state();
    CrashClientOptions options;
    options.serviceAddress = s.serviceAddress;
    options.release = s.release.value_or(QString());
    options.environment = QStringLiteral("production");
    options.cacheDir = s.cacheFolder.value_or(QString());
    options.maxBreadcrumbs = 30;
    options.beforeSend = [](const Json& event) { return _beforeSend(event); };
    options.beforeBreadcrumb = [](const Json& crumb) { return state().scrubber.breadcrumb(crumb); };
    options.beforeTransaction = [](const Json&) { return std::optional<Json>(); };
    // The factory is copied here, so one set later reaches the client at its next start.
    options.newSender = s.newSender;
    return options;
}

// Compares the wish with the actual state when it runs, not when it was queued. If "off" and "on"
// are called while a first start is pending, both later steps find enabled and started true and do
// nothing.
QCoro::Task<void> switchOnce()
{
    State& s = state();
    try {
        if (s.enabled && !s.started) {
            if (!s.cacheFolder)
                throw std::runtime_error("not configured");
            auto starting = CrashClient::instance().start(clientOptions());
            co_await std::move(starting);
            // Set only after the start went through: if it throws, the flag stays false and the
            // next switch-on tries again.
            s.started = true;
        } else if (!s.enabled && s.started) {
            s.started = false;
            auto closing = CrashClient::instance().close();
            co_await std::move(closing);
        }
        // Reports made while they were allowed are not sent once the user
        // said no; they are deleted rather than kept for a later yes.
        if (!s.enabled && !s.started && s.cacheFolder)
            CrashClient::discardCached(*s.cacheFolder);
    } catch (const std::exception& e) {
        // Ending the error here lets setEnabled mark its step as finished; otherwise the steps
        // behind it would wait for good.
        say(QString::fromUtf8(e.what()));
    }
}

} // namespace

void configure(const QString& build, KnownValues knownValues, const QString& supportFolder,
               const QString& version, const QString& serviceAddress)
{
    State& s = state();
    QString release = QStringLiteral("ombla@") + version;
    if (!build.isEmpty())
        release += QLatin1Char('+') + build;
    s.release = release;
    s.cacheFolder = QDir(supportFolder).filePath(QStringLiteral("crash-reports"));
    s.serviceAddress = serviceAddress;
    s.scrubber = CrashScrubber(std::move(knownValues));
}

void setSender(std::function<CrashSender()> newSender)
{
    state().newSender = std::move(newSender);
}

QCoro::Task<void> setEnabled(bool on)
{
    State& s = state();
    s.enabled = on;
    // This copy keeps the earlier step alive while the call waits for its signal, as chain moves
    // on to the new step.
    std::shared_ptr<Step> previous = s.chain;
    auto self = std::make_shared<Step>();
    s.chain = self;
    if (previous && !previous->finished) {
        auto waiting = qCoro(previous.get(), &Step::done);
        co_await std::move(waiting);
    }
    auto step = switchOnce();
    co_await std::move(step);
    self->finished = true;
    Q_EMIT self->done();
}

bool enabled()
{
    return state().enabled;
}
bool started()
{
    return state().started;
}
QString releaseName()
{
    return state().release.value_or(QString());
}
QString cacheFolder()
{
    return state().cacheFolder.value_or(QString());
}

std::optional<QString> homeDir()
{
#ifdef Q_OS_WIN
    const QByteArray value = qgetenv("USERPROFILE");
#else
    const QByteArray value = qgetenv("HOME");
#endif
    if (value.isEmpty())
        return std::nullopt;
    return QString::fromLocal8Bit(value);
}

std::optional<Json> _beforeSend(const Json& event)
{
    if (!state().enabled)
        return std::nullopt;
    try {
        return state().scrubber.event(event);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void addBreadcrumb(const QString& category, const QString& message, Json data)
{
    Json crumb = Json::object();
    // The scrubber passes the category through unchanged, so it must be a fixed label without user
    // data.
    crumb["category"] = str(category);
    crumb["message"] = str(message);
    if (!data.empty())
        crumb["data"] = std::move(data);
    CrashClient::instance().addBreadcrumb(std::move(crumb));
}

QCoro::Task<void> resetForTests()
{
    // Switching off comes first, while the cache folder is still known, so that the step can
    // delete the cached reports.
    auto off = setEnabled(false);
    co_await std::move(off);
    State& s = state();
    s.release.reset();
    s.cacheFolder.reset();
    s.serviceAddress.clear();
    s.newSender = nullptr;
    s.scrubber = CrashScrubber();
    s.chain.reset();
}

} // namespace crashReporting

} // namespace ombla

#include "crash_reporting.moc"
