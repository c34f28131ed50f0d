#pragma once

// Keeps the signed-in user's zone on the server equal to this computer's,
// unless the user picked one by hand, and offers the two operations of the
// time-zone setting: pick a zone by hand, or follow this computer again.

#include "core/async.h"
#include "core/json.h"
#include "core/scheduler.h"
#include "registry/registry.h"

#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// The name when it is a zone the database knows (and not "Etc/Unknown"),
// else nothing.
std::optional<QString> validZone(const QString& name);

// Where the device's zone comes from.
class DeviceTimezone
{
public:
    virtual ~DeviceTimezone() = default;
    // The device's IANA zone name, or nothing when it cannot be told.
    virtual QCoro::Task<std::optional<QString>> detect() = 0;
};

// The platform's idea of the local zone, through validZone: on Linux the
// target of /etc/localtime (or the zone matching the local offset), on
// Windows Qt's mapping of the system zone to an IANA name.
class PlatformDeviceTimezone final : public DeviceTimezone
{
public:
    QCoro::Task<std::optional<QString>> detect() override;
};

extern const reg::ValueProvider<std::shared_ptr<DeviceTimezone>> deviceTimezoneProvider;
// The device's zone as detected; the empty text when it is not known. The
// sync invalidates it after each detection, so its next reader asks again.
extern const reg::AsyncProvider<QString> detectedTimezoneProvider;

class TimezoneSync
{
public:
    static constexpr qint64 kPeriodMs = 900'000;
    static const QString kOffline;
    static const QString kTooOld;
    static const QString kFailed;
    static const QString kNoDeviceZone;

    explicit TimezoneSync(reg::Registry* registry) : m_registry(registry) {}
    TimezoneSync(const TimezoneSync&) = delete;
    TimezoneSync& operator=(const TimezoneSync&) = delete;

    // Runs a check now, then every 15 minutes and after every sign-in. The
    // sign-in listener is added once, whatever the number of calls, and
    // does nothing once this object is released.
    void start();
    void stop();
    // One automatic check; never fails.
    QCoro::Task<void> sync();
    // None on success, else the sentence to show.
    QCoro::Task<std::optional<QString>> setManual(QString zone);
    QCoro::Task<std::optional<QString>> followDevice();

    QCoro::Task<std::optional<QString>> _set(QString zone, QString source, bool follow);
    // Copies the answer's zone (and source) into the signed-in user, only
    // while the account the request went out for is still signed in.
    void _apply(const Json& answer, const std::optional<QString>& sentFor);

private:
    reg::Registry* m_registry;
    Timer m_timer;
    bool m_listening = false;
    AliveToken m_life;
};

extern const reg::ValueProvider<std::shared_ptr<TimezoneSync>> timezoneSyncProvider;

} // namespace ombla
