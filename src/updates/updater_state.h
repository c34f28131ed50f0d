#pragma once

#include "api/api_exception.h"
#include "api/models/update_models.h"
#include "core/async.h"
#include "core/scheduler.h"
#include "registry/registry.h"
#include "state/app_lifecycle.h"
#include "updates/update_entries.h"
#include "updates/update_installer.h"
#include "updates/update_state.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace ombla {

// The self-updater: asks the release feed on a schedule, downloads and
// verifies a newer release into its own folder, and installs it on a
// restart or on quit. The entry lives for the whole run.
class Updater : public reg::StateHolder<UpdateState>
{
    Q_OBJECT
public:
    static constexpr qint64 kFirstCheckMs = 10'000;
    static constexpr qint64 kPeriodMs = 21'600'000;
    static constexpr qint64 kResumeGapMs = 3'600'000;

    UpdateState build(reg::Ref& ref) override;

    // Once per run: the launch record, then (when supported) the timers and
    // listeners.
    void start();
    // Asks the feed and acts on the answer; a manual check downloads even
    // while the app is busy.
    QCoro::Task<void> check(bool manual = false);
    Q_INVOKABLE void checkNow() { detach(check(true), QStringLiteral("updater")); }
    void onResumed();

    // A feed is configured and this platform's installer can install.
    bool supported() const;
    bool feedMissing() const;
    bool canRestartNow() const;
    QString currentVersion() const;

    // Installs a ready update now; true when the installer started.
    Q_INVOKABLE bool restartNow();
    Q_INVOKABLE void setInstallOnQuit(bool on);
    void recordLaunch();
    Q_INVOKABLE void dismissJustUpdated();
    // Publishes a state as if the updater had reached it; for view tests
    // that need a phase without a feed and a download behind it.
    void publishForTest(UpdateState next) { setState(std::move(next)); }
    void setJustUpdated(std::optional<models::AppRelease> release);

    // The wait before retry n + 1 of an automatic check: 2, 4, 8, 16, 32,
    // then 60 minutes.
    static qint64 retryDelayMs(int retries);
    int retryCount() const { return m_retries; }

    // Where a release's files go: the canonical version text, so "v1.5.0+7"
    // and "1.5.0" share one folder.
    static QString versionFolder(const models::AppRelease& release);
    // The release's file name as one harmless segment.
    static QString safeName(const models::AppRelease& release);

private:
    struct Parked
    {
        models::AppRelease release;
        bool mandatory = false;
        bool critical = false;
    };

    QCoro::Task<void> _download(models::AppRelease release, bool critical, bool mandatory,
                                bool manual);
    void _downloadFailed(const models::AppRelease& release, bool critical, bool mandatory,
                         const ApiException& failure);
    void _feedFailed(const UpdateState& before, bool recheck, bool manual, bool hasStatus);
    void _progress(qint64 received, qint64 total, qint64 size);
    void _busyChanged(bool busy);
    void _scheduleRetry();
    void _fail(const models::AppRelease& release, const QString& reason, const QString& message,
               std::optional<QString> detail = std::nullopt);
    void _deleteDownload(const QString& file);
    void _cleanup(const QString& current);
    void _notifyReady(const models::AppRelease& release);
    bool _install();
    std::optional<QDateTime> _mandatorySince(const models::AppRelease& release, bool mandatory);
    QString _updatesDir() const;
    QString _target(const models::AppRelease& release) const;
    QDateTime _now() const;
    void _dispose();

    Timer m_firstTimer;
    Timer m_periodTimer;
    Timer m_retryTimer;
    std::optional<CancelToken> m_cancel;
    std::uint64_t m_downloadGen = 0;
    std::optional<PreparedUpdate> m_prepared;
    std::function<void()> m_stopResumed;
    std::vector<reg::Subscription> m_subs;
    bool m_started = false;
    bool m_inFlight = false;
    int m_retries = 0;
    std::optional<QDateTime> m_lastCheckAt;
    std::optional<Parked> m_parked;
    bool m_pausedForBusy = false;
    bool m_manualDownload = false;
    std::optional<qint64> m_lastPercent;
    std::optional<QString> m_notifiedVersion;
    bool m_disposed = false;
};
extern const reg::StateProvider<Updater> updaterProvider;

// The banner the shell shows for the update, re-evaluated when the state,
// the blocker or the snooze changes.
extern const reg::ValueProvider<std::optional<UpdateBannerKind>> updateBannerProvider;

} // namespace ombla
