#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// Where reports go: the address without its key, with "/reports" after the
// project, and the key sent as a header.
struct CrashService
{
    QUrl endpoint;
    QString key;

    // Nothing for an address that is not https (plain http only on a
    // loopback host), has no 32-hex-digit key or no numeric project.
    static std::optional<CrashService> parse(const QString& address);
};

// Sends one report to the service and answers the HTTP status; throws when
// the service cannot be reached. The HTTP client lives above core, so
// start-up hands the sender in.
using CrashSender = std::function<QCoro::Task<int>(CrashService service, Json event)>;

// What the crash-report client needs to run. It has no automatic
// integrations besides the capture of fatal signals and of uncaught C++
// exceptions: no session tracking, no console capture, no screen
// recording, no performance tracing.
struct CrashClientOptions
{
    // "https://<32 hex digit key>@host[:port]/<project number>".
    QString serviceAddress;
    QString release;
    QString environment = QStringLiteral("production");
    QString cacheDir;
    int maxBreadcrumbs = 30;
    // Each may change the item or answer nothing to drop it.
    std::function<std::optional<Json>(const Json& event)> beforeSend;
    std::function<std::optional<Json>(const Json& crumb)> beforeBreadcrumb;
    std::function<std::optional<Json>(const Json& transaction)> beforeTransaction;
    // Makes the sender of one send pass; without it reports stay cached.
    std::function<CrashSender()> newSender;
};

// A small crash-report client of our own. While running, fatal signals and
// uncaught exceptions leave a report in the cache folder (the signal
// handler writes only with async-signal-safe calls); at the next start the
// cached reports pass the event hook and are sent, and a report leaves the
// folder once the service took it or the hook dropped it.
class CrashClient
{
public:
    static CrashClient& instance();

    // Installs the capture and starts sending what earlier runs left.
    QCoro::Task<void> start(CrashClientOptions options);
    // Removes the capture; reports still cached stay for a later start.
    QCoro::Task<void> close();
    bool running() const { return m_running; }

    // Through the breadcrumb hook into the ring of the last maxBreadcrumbs.
    void addBreadcrumb(Json crumb);
    Json breadcrumbs() const { return m_crumbs; }

    // Completes when the current send pass is over.
    QCoro::Task<void> idle();

    // Deletes every cached report (reports are not allowed any more).
    static void discardCached(const QString& cacheDir);
    // The event of a report the signal handler wrote.
    static Json eventFromNativeReport(const QByteArray& raw);

private:
    CrashClient() = default;
    QCoro::Task<void> sendPass(CrashClientOptions options, quint64 generation);
    void publishCrumbs();

    CrashClientOptions m_options;
    bool m_running = false;
    bool m_sending = false;
    quint64 m_generation = 0;
    Json m_crumbs = Json::array();
};

} // namespace ombla
