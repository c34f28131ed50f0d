#pragma once

#include "account/service_inputs.h"
#include "core/async.h"
#include "core/broadcast.h"
#include "core/json.h"
#include "core/prefs.h"
#include "core/prefs_store.h"
#include "core/semver.h"
#include "registry/registry.h"
#include "state/device_entry.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// What the server says about itself, read from its answers.
struct ServerCompat
{
    std::optional<QString> version;
    std::optional<QString> minApp;
    std::optional<QString> maxApp;
    QSet<QString> capabilities;
    std::optional<QString> ownerName;
    // The answer had "min_app" at all, whatever its value.
    bool hasMinApp = false;

    // Never fails for an object; missing or malformed fields are empty.
    static ServerCompat fromJson(const Json& map);
    // This record with a later answer folded in.
    ServerCompat merge(const ServerCompat& newer) const;

    bool operator==(const ServerCompat&) const = default;
};

struct CompatState
{
    std::optional<ServerCompat> server;
    // The server answered 426 to this app.
    bool tooOld = false;
    // The newest known minimum app version.
    std::optional<QString> minApp;

    // The same server, marked too old, with minApp replaced when given.
    CompatState copyWith(std::optional<QString> newMinApp) const;
    bool operator==(const CompatState&) const = default;
};

// This app's fixed expectations of the server.
struct AppCompat
{
    QString minServer = QStringLiteral("1.1.0");
    QDateTime oldServerSince = kMinServerSince();
    qint64 serverGraceDays = 60;
    QSet<QString> requiredCaps;
    qint64 mandatoryGraceDays = 3;

    QDateTime serverDeadline() const { return oldServerSince.addDays(serverGraceDays); }
    static QDateTime kMinServerSince();

    bool operator==(const AppCompat&) const = default;
};

struct ServerFit
{
    // The connected server is too old for this app.
    bool needsUpdate = false;
    // Set while the server is within its grace period.
    std::optional<QDateTime> deadline;

    bool operator==(const ServerFit&) const = default;
};

// Whether the server needs an update for this app, and by when.
ServerFit serverFitFor(const ServerCompat& server, const AppCompat& app, const QString& appVersion,
                       const QDateTime& now);
// The sign-in screen's note about the server being connected to, or none.
std::optional<QString> compatNoteFor(const ServerCompat& server, const AppCompat& app,
                                     const QString& appVersion, const QDateTime& now,
                                     const QString& hint);
// The app version parses and is below the minimum. A version that does
// not parse never counts as below anything.
bool appBelow(const QString& appVersion, const QString& minimum);
// A short version for messages: "2.4.0+17" gives "2.4", "2.4.1-beta" "2.4.1".
QString displayVersion(const QString& version);

// The state of the app-and-server check: the server's record and whether
// this app was told it is too old.
class CompatController : public reg::StateHolder<CompatState>
{
public:
    CompatState build(reg::Ref& ref) override;
    // Asks the configured server for its facts; one at a time, never fails.
    QCoro::Task<void> refresh();
    // Folds a server answer into the state. Answers only ever clear the
    // too-old mark (when they show this app meets the minimum).
    void setServer(const Json& map);
    // Called on every 426 with the answer's object, if it was one.
    void appTooOld(const std::optional<Json>& body);

private:
    QString _appVersion();

    bool m_refreshing = false;
    AliveToken m_life;
};

extern const reg::StateProvider<CompatController> compatProvider;

extern const reg::ValueProvider<AppCompat> appCompatProvider;

// The clock the rules read: the device's wall clock.
extern const reg::ValueProvider<std::function<QDateTime()>> compatClockProvider;

// Rebuilt when the server record changes; the clock is read then.
extern const reg::ValueProvider<ServerFit> serverFitProvider;

// This app is below the server's minimum: told so by a 426, or known from
// the server's answers.
extern const reg::ValueProvider<bool> belowServerMinAppProvider;

// Keeps the compatibility refresh watch going while it lives.
struct CompatWatch
{
    reg::Subscription token;
    Broadcast<bool>::Subscription connected;
};

// Refreshes the server record now when signed in, on every sign-in, and on
// every (re)connection of the live channel.
[[nodiscard]] CompatWatch startCompat(reg::Registry& registry, Broadcast<bool>& connectedChanges);

} // namespace ombla
