#pragma once

#include "core/crash_client.h"
#include "core/crash_scrubber.h"
#include "core/json.h"

#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// The build's crash-report service address; empty means reports are kept
// in the cache folder but never sent.
QString defaultCrashServiceAddress();

// Crash reporting of the whole app: configured once at start, switched on
// and off by the user's choice, every event and breadcrumb scrubbed.
namespace crashReporting {

// Sets the release name and cache folder and the scrubber's known values.
// Starts nothing.
void configure(const QString& build, KnownValues knownValues, const QString& supportFolder,
               const QString& version,
               const QString& serviceAddress = defaultCrashServiceAddress());
// How cached reports reach the service; until it is set, reports stay in
// the cache folder.
void setSender(std::function<CrashSender()> newSender);
// Sets the switch at once; the returned step runs after every earlier one,
// so a quick off-on ends on. Starting or closing the client happens there.
QCoro::Task<void> setEnabled(bool on);

bool enabled();
bool started();
QString releaseName();
QString cacheFolder();

// The user's home folder: USERPROFILE on Windows, HOME elsewhere.
std::optional<QString> homeDir();

// The event hook: nothing while switched off or when scrubbing fails.
std::optional<Json> _beforeSend(const Json& event);
// A breadcrumb for the next report (dropped while the client is off).
void addBreadcrumb(const QString& category, const QString& message, Json data = Json::object());

// Back to the state before configure (tests).
QCoro::Task<void> resetForTests();

} // namespace crashReporting

} // namespace ombla
