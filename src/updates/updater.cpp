/*
 * Drives an update from the feed check through download, verification and preparation to the
 * install, publishing each step as an UpdateState. start() sets the timers and listeners that call
 * check(); an accepted offer goes to _download, is parked while other downloads are busy, or ends
 * as failed when the installer reports a blocker. A ready file is installed by restartNow or by
 * the quit hook, both through _install, which verifies it again. pending.json carries the release
 * over to the next start, where recordLaunch reads it. Coroutines must test that the object still
 * lives after each co_await.
 */
#include "updates/updater_state.h"

#include "account/server_compat.h"
#include "api/api_exception.h"
#include "core/app_log.h"
#include "core/json_file.h"
#include "core/semver.h"
#include "state/device_entry.h"
#include "state/notifications_entry.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"
#include "updates/quit_hook.h"
#include "updates/update_verify.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace ombla {

namespace {

const QString kUpdaterLog = QStringLiteral("updater");
const QString kVerifyMessage =
    QStringLiteral("The update didn't download correctly. Ombla will try again later.");
const QString kDownloadMessage =
    QStringLiteral("Couldn't download the update. Ombla will try again later.");
const QString kPrepareMessage =
    QStringLiteral("Couldn't get the update ready. Ombla will try again later.");
const QString kLaunchMessage = QStringLiteral("The update couldn't start. Try again in a moment.");

// The outcome of a check done off the event loop, or the error's text.
struct VerifyResult
{
    // Empty when the check itself threw, for example because the file could not be read; error
    // then holds the text.
    std::optional<VerifyOutcome> outcome;
    QString error;
};

// Takes its arguments by value because _download runs it on a worker thread, where references into
// the updater could go stale. Exceptions become a value, so callers have one result to test.
// _install calls it directly.
VerifyResult _verifyNow(QString path, QString key, QString sha, std::optional<QString> signature,
                        UpdatePolicy policy)
{
    try {
        return {verifyReleaseFile(path, key, sha, signature, policy), {}};
    } catch (const std::exception& e) {
        return {std::nullopt, QString::fromUtf8(e.what())};
    }
}

bool _verified(VerifyOutcome o)
{
    return o == VerifyOutcome::signedOk || o == VerifyOutcome::unsignedOk;
}

// Clears the in-flight mark on every way out of a check.
struct InFlight
{
    InFlight(Updater* u, bool* f) : updater(u), flag(f) {}
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;
    QPointer<Updater> updater;
    bool* flag;
    ~InFlight()
    {
        // flag points into the updater, so it may only be written while the QPointer still finds
        // the object; a check's coroutine can outlive it.
        if (updater)
            *flag = false;
    }
};

} // namespace

UpdateState Updater::build(reg::Ref& ref)
{
    ref.onDispose([this]() { _dispose(); });
    return {};
}

void Updater::_dispose()
{
    // Set before the cancel below: the cancelled _download tests it when it resumes and leaves
    // without publishing a state.
    m_disposed = true;
    m_firstTimer.cancel();
    m_periodTimer.cancel();
    m_retryTimer.cancel();
    if (m_cancel) {
        // A copy: the cancelled download may forget the handle meanwhile.
        CancelToken cancel = *m_cancel;
        cancel.cancel();
    }
    // The member is emptied before the call, so the unsubscribe function runs at most once.
    if (m_stopResumed)
        std::exchange(m_stopResumed, {})();
    m_subs.clear();
}

bool Updater::supported() const
{
    auto r = ref();
    const auto installer = r.read(updateInstallerProvider);
    return r.read(updateFeedProvider) != nullptr && installer && installer->supported();
}

bool Updater::feedMissing() const
{
    return ref().read(updateFeedProvider) == nullptr;
}

bool Updater::canRestartNow() const
{
    return !ref().read(restartBlockerProvider).has_value();
}

QString Updater::currentVersion() const
{
    return ref().read(deviceInfoProvider).appVersion;
}

QDateTime Updater::_now() const
{
    return ref().read(updateClockProvider)();
}

QString Updater::_updatesDir() const
{
    return ref().read(appPathsProvider).updatesDir();
}

// A version that parses gets its normalized text, others the release's safeVersion(). _cleanup
// later compares these folder names with the running version.
QString Updater::versionFolder(const models::AppRelease& release)
{
    const auto v = SemVer::tryParse(release.version);
    return v ? v->toString() : release.safeVersion();
}

QString Updater::safeName(const models::AppRelease& release)
{
    QString name = release.fileName;
    name.replace(u'\\', u'/');
    // Keeps the part after the last slash. Without a slash lastIndexOf gives -1, so mid(0) keeps
    // the whole name. For example, "dir\Ombla Setup.exe" ends up as "Ombla_Setup.exe".
    name = name.mid(name.lastIndexOf(u'/') + 1);
    for (QChar& c : name) {
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                        (c >= u'0' && c <= u'9') || c == u'_' || c == u'.' || c == u'-';
        if (!ok)
            c = u'_';
    }
    // A leading dot covers "." and "..", which would name a folder instead of a file, and hidden
    // names as well.
    if (name.isEmpty() || name.startsWith(u'.'))
        return QStringLiteral("Ombla-") + versionFolder(release);
    return name;
}

QString Updater::_target(const models::AppRelease& release) const
{
    return QDir(_updatesDir()).filePath(versionFolder(release) + u'/' + safeName(release));
}

// Doubles the wait from 2 minutes: retries 0 to 4 give 2, 4, 8, 16 and 32 minutes. From 5 on the
// shift gives 64, which is capped at 60; the clamp also keeps the shift in range.
qint64 Updater::retryDelayMs(int retries)
{
    const int n = std::clamp(retries, 0, 5);
    return std::min<qint64>(2LL << n, 60) * 60'000;
}

// ---- start and schedule ----------------------------------------------------

void Updater::start()
{
    if (m_started)
        return;
    m_started = true;
    // Runs before the supported() test, so the last-run version and the update folder are kept up
    // even where updates are not supported.
    recordLaunch();
    if (!supported())
        return;
    m_firstTimer = Timer::singleShot(kFirstCheckMs, [this]() { detach(check(), kUpdaterLog); });
    m_periodTimer = Timer::periodic(kPeriodMs, [this]() { detach(check(), kUpdaterLog); });
    // Resume events are an extra: when they cannot be had, the timers still run the checks.
    try {
        if (const auto lifecycle = ref().read(appLifecycleProvider))
            m_stopResumed = lifecycle->onResumed([this]() { onResumed(); });
    } catch (const std::exception& e) {
        appLog().warn(kUpdaterLog, QStringLiteral("no lifecycle events"),
                      {{"error", json::str(QString::fromUtf8(e.what()))}});
    }
    auto& registry = ref().registry();
    m_subs.push_back(registry.listen(
        prefsProvider, [this](const std::optional<AppPrefs>& prev, const AppPrefs& next) {
            // A call without a previous value is not a change of channel and starts no check.
            if (prev && prev->updateChannel != next.updateChannel)
                detach(check(), kUpdaterLog);
        }));
    m_subs.push_back(
        registry.listen(updateDownloadBusyProvider,
                        [this](const std::optional<bool>&, bool busy) { _busyChanged(busy); }));
}

void Updater::onResumed()
{
    // While the first timer is still pending, its check is about to come anyway.
    if (!m_started || !supported() || m_firstTimer.isActive())
        return;
    // Measured from the start of the last check, whether it succeeded or not, so frequent resumes
    // do not each ask the feed.
    if (!m_lastCheckAt || m_lastCheckAt->msecsTo(_now()) >= kResumeGapMs)
        detach(check(), kUpdaterLog);
}

void Updater::_scheduleRetry()
{
    if (!m_started)
        return;
    // The delay uses the count before the increment, so the first retry waits 2 minutes. check()
    // sets the count back to 0 once the feed answers.
    const qint64 delay = retryDelayMs(m_retries);
    ++m_retries;
    m_retryTimer = Timer::singleShot(delay, [this]() { detach(check(), kUpdaterLog); });
}

// ---- checks ----------------------------------------------------------------

QCoro::Task<void> Updater::check(bool manual)
{
    // The downloading phase needs its own test, because m_inFlight is already cleared when check()
    // hands over to _download.
    if (m_inFlight || state().installing || !supported() ||
        state().phase == UpdatePhase::downloading)
        co_return;
    m_inFlight = true;
    // The updater can be destroyed while the feed is asked, so the code after each co_await goes
    // through this pointer before touching members.
    QPointer<Updater> self(this);
    const InFlight mark(this, &m_inFlight);
    m_lastCheckAt = _now();
    // The snapshot lets a failed check go back to what was shown. A ready release makes this a
    // recheck, which never shows "checking", so the offer to restart stays visible meanwhile.
    const UpdateState before = state();
    const bool recheck = before.phase == UpdatePhase::ready && before.release;
    if (!recheck)
        setState(state().copyWith({.phase = UpdatePhase::checking, .clearMessage = true}));

    const auto feed = ref().read(updateFeedProvider);
    const QString channel = updateChannel::name(ref().read(prefsProvider).updateChannel);
    const QString platform = ref().read(deviceInfoProvider).platform;
    const QString current = currentVersion();
    models::UpdateCheck answer;
    // The call is its own statement: arguments with destructors inside a
    // co_await expression are destroyed twice by GCC 12.
    try {
        QCoro::Task<models::UpdateCheck> asking = feed->latest(channel, current, platform);
        answer = co_await std::move(asking);
    } catch (const ApiException& e) {
        // An error with a status means the server answered, one without means it was not reached;
        // _feedFailed picks the manual message by this.
        if (self && mounted())
            _feedFailed(before, recheck, manual, e.status().has_value());
        co_return;
    } catch (const std::exception& e) {
        // Not a failure of the feed's making; it still ends the check the
        // same way, so nothing stays "checking".
        if (self && mounted()) {
            appLog().warn(kUpdaterLog, QStringLiteral("check failed"),
                          {{"error", json::str(QString::fromUtf8(e.what()))}});
            // Passes true although there was no status, so the user is not told to look at the
            // internet connection.
            _feedFailed(before, recheck, manual, true);
        }
        co_return;
    }
    if (!self || !mounted())
        co_return;

    // An answer of whatever content proves the feed reachable, so the retry delay starts over and
    // a pending retry is dropped.
    m_retries = 0;
    m_retryTimer.cancel();
    const QDateTime now = _now();
    // Mandatory comes from three sources: the answer's own flag, a critical release, or a server
    // that needs a newer app than this one.
    const bool mandatory =
        answer.mandatory || answer.critical || ref().read(belowServerMinAppProvider);
    const bool critical = answer.critical;
    // An offer of the running version or an older one counts as no offer, even if the feed marks
    // it available.
    const bool offers = answer.available && answer.release &&
                        compareVersions(answer.release->version, currentVersion()) > 0;
    if (!offers) {
        // A parked release is stale once the feed stops offering an update. A file that is already
        // ready is kept, and only the check time moves on.
        m_parked.reset();
        if (recheck)
            setState(state().copyWith({.checkedAt = now}));
        else
            setState(state().copyWith({.phase = UpdatePhase::upToDate,
                                       .mandatory = false,
                                       .critical = false,
                                       .checkedAt = now,
                                       .clearRelease = true}));
        co_return;
    }
    const models::AppRelease release = *answer.release;
    // Only a version newer than the ready one gets past here and replaces it. With 1.5.0 ready, an
    // answer of 1.5.0 ends here while 1.6.0 goes on.
    if (recheck && compareVersions(release.version, before.release->version) <= 0) {
        // The same ready update stays, and its flags never drop.
        const bool keepMandatory = mandatory || before.mandatory;
        setState(
            state().copyWith({.mandatory = keepMandatory,
                              .critical = critical || before.critical,
                              .mandatorySince = _mandatorySince(*before.release, keepMandatory),
                              .checkedAt = now}));
        co_return;
    }
    setState(state().copyWith({.checkedAt = now}));
    const auto installer = ref().read(updateInstallerProvider);
    // Asked before the download, so nothing is fetched that this copy could not install. The
    // failed phase together with the hint is what updateBannerFor turns into the
    // moveToApplications banner.
    if (const auto blocker = installer->installBlocker()) {
        setState(state().copyWith(
            {.phase = UpdatePhase::failed,
             .release = release,
             .mandatory = mandatory,
             .critical = critical,
             .mandatorySince = _mandatorySince(release, mandatory),
             .signedFile = false,
             .message = QStringLiteral("Ombla %1 is available").arg(release.version),
             .hint = *blocker}));
        co_return;
    }
    // A manual check downloads even while other downloads run; an automatic one is parked until
    // _busyChanged(false) picks it up.
    if (!manual && ref().read(updateDownloadBusyProvider)) {
        m_parked = Parked{release, mandatory, critical};
        setState(state().copyWith({.phase = UpdatePhase::waiting,
                                   .progress = 0.0,
                                   .release = release,
                                   .mandatory = mandatory,
                                   .critical = critical,
                                   .mandatorySince = _mandatorySince(release, mandatory),
                                   .clearMessage = true}));
        co_return;
    }
    m_parked.reset();
    // Cleared before the download, not at its end: _busyChanged resumes a parked release only when
    // no check is in flight. From here on the downloading phase keeps further checks out.
    m_inFlight = false;
    QCoro::Task<void> downloading = _download(release, critical, mandatory, manual);
    co_await std::move(downloading);
}

void Updater::_feedFailed(const UpdateState& before, bool recheck, bool manual, bool hasStatus)
{
    // A failed recheck silently puts the ready state back and schedules no retry, as an
    // installable update is already there.
    if (recheck) {
        setState(before);
        return;
    }
    // Only a manual check reports its failure to the user. An automatic one goes back to the
    // earlier state and tries again later.
    if (manual) {
        setState(state().copyWith(
            {.phase = UpdatePhase::failed,
             .message =
                 hasStatus
                     ? QStringLiteral("Couldn't check for updates right now. Try again in a bit.")
                     : QStringLiteral("Couldn't check for updates. Check your internet "
                                      "connection and try again.")}));
        return;
    }
    UpdateState back = before;
    // No check is running any more, so a snapshot that says "checking" must not be restored as it
    // is.
    if (back.phase == UpdatePhase::checking)
        back.phase = UpdatePhase::idle;
    setState(back);
    _scheduleRetry();
}

// Finds the time a version was first seen as mandatory. mandatory.json keeps one version with its
// date, so repeated checks and restarts return the same moment; another version, or a date that
// does not parse, starts a new one from now.
std::optional<QDateTime> Updater::_mandatorySince(const models::AppRelease& release, bool mandatory)
{
    if (!mandatory)
        return std::nullopt;
    const QString path = QDir(_updatesDir()).filePath(QStringLiteral("mandatory.json"));
    if (const auto doc = JsonFile::readSync(path); doc && doc->is_object()) {
        const auto version = json::toString(json::member(*doc, "version"));
        const auto since = json::toString(json::member(*doc, "since"));
        if (version == release.version && since) {
            const QDateTime at = QDateTime::fromString(*since, Qt::ISODateWithMs);
            if (at.isValid())
                return at.toUTC();
        }
    }
    const QDateTime since = _now().toUTC();
    try {
        QDir().mkpath(_updatesDir());
        JsonFile::writeSync(path, Json{{"version", json::str(release.version)},
                                       {"since", json::str(since.toString(Qt::ISODateWithMs))}});
    } catch (const std::exception&) {
        // The since-date then holds for this run only.
    }
    return since;
}

void Updater::_busyChanged(bool busy)
{
    if (busy) {
        // Only automatic downloads give way to other downloads; one the user asked for keeps
        // running.
        if (state().phase == UpdatePhase::downloading && !m_manualDownload && m_cancel) {
            // Must be set before the cancel, because _downloadFailed reads it to tell a pause from
            // a real cancellation.
            m_pausedForBusy = true;
            CancelToken cancel = *m_cancel;
            cancel.cancel();
        }
        return;
    }
    if (m_parked && state().phase == UpdatePhase::waiting && !m_inFlight) {
        // The parked release is taken out before its download starts, so a second idle signal
        // finds nothing to start again.
        const Parked p = *std::exchange(m_parked, std::nullopt);
        detach(_download(p.release, p.critical, p.mandatory, false), kUpdaterLog);
    }
}

// ---- download, verification, preparation -----------------------------------

QCoro::Task<void> Updater::_download(models::AppRelease release, bool critical, bool mandatory,
                                     bool manual)
{
    // The release is a by-value parameter because _busyChanged detaches this coroutine and its own
    // copy is gone while the download still runs.
    const QString target = _target(release);
    QDir().mkpath(QFileInfo(target).absolutePath());
    setState(state().copyWith({.phase = UpdatePhase::downloading,
                               .progress = 0.0,
                               .release = release,
                               .mandatory = mandatory,
                               .critical = critical,
                               .mandatorySince = _mandatorySince(release, mandatory),
                               .signedFile = false,
                               .clearMessage = true}));
    // Drops the file prepared for an earlier release, so _install cannot start it under the
    // release now in the state.
    m_prepared.reset();
    m_pausedForBusy = false;
    m_manualDownload = manual;
    m_lastPercent.reset();
    const CancelToken cancel;
    m_cancel = cancel;
    // Numbers the downloads, so that one finishing late can tell whether m_cancel still belongs to
    // it.
    const auto gen = ++m_downloadGen;
    QPointer<Updater> self(this);
    const auto feed = ref().read(updateFeedProvider);
    const qint64 size = release.size;
    std::optional<ApiException> failure;
    const DownloadProgress progress = [self, size](qint64 got, qint64 total) {
        if (self)
            self->_progress(got, total, size);
    };
    try {
        QCoro::Task<void> fetching = feed->download(release, target, cancel, progress);
        co_await std::move(fetching);
    } catch (...) {
        // Every kind of exception becomes an ApiException, which lets _downloadFailed decide by
        // code and status alone.
        failure = ApiException::from(std::current_exception());
    }
    // Tested on its own first, since even m_downloadGen may not be read once the object is gone.
    if (!self)
        co_return;
    // If a newer download has started meanwhile, the handle is that one's and must stay, or it
    // could no longer be cancelled.
    if (m_downloadGen == gen)
        m_cancel.reset();
    if (m_disposed || !mounted())
        co_return;
    if (failure) {
        _downloadFailed(release, critical, mandatory, *failure);
        co_return;
    }

    // Key and policy are read here and passed as copies, so the worker thread never touches the
    // registry. Hashing a large installer there keeps the event loop free.
    const QString key = ref().read(updatePublicKeyProvider);
    const UpdatePolicy policy = ref().read(updatePolicyProvider);
    QFuture<VerifyResult> verifying =
        QtConcurrent::run(_verifyNow, target, key, release.sha256, release.signature, policy);
    const VerifyResult verified = co_await verifying;
    if (!self || m_disposed || !mounted())
        co_return;
    if (!verified.outcome) {
        // The file goes along with its partial data, so a later attempt starts from nothing
        // instead of building on bytes that could not be verified.
        _deleteDownload(target);
        _fail(release, QStringLiteral("verify_error"), kVerifyMessage, verified.error);
        co_return;
    }
    if (!_verified(*verified.outcome)) {
        _deleteDownload(target);
        _fail(release, wireName(*verified.outcome), kVerifyMessage, description(*verified.outcome));
        co_return;
    }

    try {
        // Only a verified file gets this far. An UpdateInstallException carries a message for the
        // user; other errors show a general sentence, and their text goes to the log and the
        // event.
        m_prepared = ref().read(updateInstallerProvider)->prepare(target);
    } catch (const UpdateInstallException& e) {
        _fail(release, QStringLiteral("prepare"), e.message());
        co_return;
    } catch (const std::exception& e) {
        _fail(release, QStringLiteral("prepare"), kPrepareMessage, QString::fromUtf8(e.what()));
        co_return;
    }
    // signedFile is true only for a checked signature; a file accepted by checksum alone is ready
    // too, but not marked signed.
    setState(state().copyWith({.phase = UpdatePhase::ready,
                               .progress = 1.0,
                               .signedFile = *verified.outcome == VerifyOutcome::signedOk}));
    _notifyReady(release);
}

void Updater::_progress(qint64 received, qint64 total, qint64 size)
{
    // Prefers the total reported by the transfer and falls back to the release's size. With total
    // -1, size 200 and 50 received, the result is 25 percent, published as 0.25. With neither
    // known, nothing is published.
    const qint64 whole = total >= 1 ? total : size;
    if (whole <= 0)
        return;
    const qint64 percent = std::clamp<qint64>(received * 100 / whole, 0, 100);
    // An empty m_lastPercent equals no number, so the first report is published even at 0. After
    // that, reports within the same percent are dropped, which saves a state change for each
    // chunk.
    if (m_lastPercent == percent)
        return;
    m_lastPercent = percent;
    setState(state().copyWith({.progress = static_cast<double>(percent) / 100.0}));
}

void Updater::_downloadFailed(const models::AppRelease& release, bool critical, bool mandatory,
                              const ApiException& failure)
{
    if (failure.code() == u"cancelled") {
        // A pause keeps the release and parks it for later; a real cancellation goes back to idle
        // and drops the release.
        if (m_pausedForBusy) {
            m_pausedForBusy = false;
            m_parked = Parked{release, mandatory, critical};
            setState(state().copyWith({.phase = UpdatePhase::waiting}));
            // The other downloads may have ended between the cancel and this point. No further
            // change would be signalled then, so the resume is triggered here.
            if (!ref().read(updateDownloadBusyProvider))
                _busyChanged(false);
        } else {
            setState(state().copyWith({.phase = UpdatePhase::idle, .clearRelease = true}));
        }
        return;
    }
    _fail(release, QStringLiteral("download"), kDownloadMessage, failure.message());
    // Retries only when no server status came back. An error status or a refused insecure address
    // would likely repeat soon, so those wait for the next regular check.
    if (!failure.status() && failure.code() != QString::fromLatin1(kInsecureUpdateAddress))
        _scheduleRetry();
}

// Reports one failure to the log, the event sink and the state. The reason is a short fixed word,
// the message is for the user and the detail is for diagnosis. It leaves installing untouched, so
// _install has to reset that itself.
void Updater::_fail(const models::AppRelease& release, const QString& reason,
                    const QString& message, std::optional<QString> detail)
{
    Json payload{{"version", json::str(release.version)},
                 {"from", json::str(currentVersion())},
                 {"reason", json::str(reason)}};
    if (detail)
        payload["message"] = json::str(*detail);
    appLog().warn(kUpdaterLog, QStringLiteral("update failed"), payload);
    if (const auto sink = ref().read(updateEventSinkProvider))
        sink(QStringLiteral("update_failed"), payload);
    setState(
        state().copyWith({.phase = UpdatePhase::failed, .signedFile = false, .message = message}));
}

void Updater::_deleteDownload(const QString& file)
{
    for (const QString& path : {file, resumable::partPath(file), resumable::validatorPath(file)})
        QFile::remove(path);
}

void Updater::_notifyReady(const models::AppRelease& release)
{
    // At most one notification per version, and none while the app is in the foreground. The
    // version is marked only past this test, so a foreground return does not use up the
    // notification.
    if (m_notifiedVersion == release.version || ref().read(appForegroundProvider)())
        return;
    m_notifiedVersion = release.version;
    if (const auto notifications = ref().read(notificationsProvider))
        detach(
            notifications->show(QStringLiteral("Ombla %1 is ready").arg(release.version),
                                QStringLiteral("Restart Ombla to update. It only takes a moment.")),
            kUpdaterLog);
}

// ---- install ---------------------------------------------------------------

bool Updater::restartNow()
{
    // The blocker is tested here and not in _install: it protects against a restart in the middle
    // of something, while the quit hook installs when the app is closing anyway.
    const UpdateState& s = state();
    if (s.phase != UpdatePhase::ready || !s.release || s.installing ||
        ref().read(restartBlockerProvider))
        return false;
    return _install();
}

bool Updater::_install()
{
    // Refuses before installing is set, so this way out leaves the state unchanged.
    if (!state().release || !m_prepared)
        return false;
    const models::AppRelease release = *state().release;
    // While this is set, check() returns at once, a second restartNow is refused and the banner is
    // hidden. Each failing path below has to set it back to false.
    setState(state().copyWith({.installing = true}));
    const auto installer = ref().read(updateInstallerProvider);
    try {
        // The file is checked again right before it starts: it lay on disk
        // since the download, where anything may have changed it.
        const VerifyResult again =
            _verifyNow(m_prepared->path, ref().read(updatePublicKeyProvider), release.sha256,
                       release.signature, ref().read(updatePolicyProvider));
        if (!again.outcome || !_verified(*again.outcome)) {
            // The path is read from m_prepared, so the files must be deleted before it is reset.
            _deleteDownload(m_prepared->path);
            m_prepared.reset();
            if (again.outcome)
                _fail(release, wireName(*again.outcome), kVerifyMessage,
                      description(*again.outcome));
            else
                _fail(release, QStringLiteral("verify_error"), kVerifyMessage, again.error);
            setState(state().copyWith({.installing = false}));
            return false;
        }
        // Written before the launch, so the release is already on disk when the new version starts
        // and recordLaunch looks for it. If writing throws, the installer is not started and the
        // failure is reported as a launch failure.
        JsonFile::writeSync(
            QDir(_updatesDir()).filePath(QStringLiteral("pending.json")),
            Json{{"from", json::str(currentVersion())}, {"release", release.toJson()}});
        installer->launch(*m_prepared);
    } catch (const UpdateInstallException& e) {
        _fail(release, QStringLiteral("launch"), e.message());
        setState(state().copyWith({.installing = false}));
        return false;
    } catch (const std::exception& e) {
        _fail(release, QStringLiteral("launch"), kLaunchMessage, QString::fromUtf8(e.what()));
        setState(state().copyWith({.installing = false}));
        return false;
    }
    // Reached only after launch returned without throwing, so the app does not exit for an
    // installer that failed to start.
    if (const auto exit = ref().read(updateExitProvider))
        detach(exit(), kUpdaterLog);
    return true;
}

void Updater::setInstallOnQuit(bool on)
{
    // Switching on needs a ready release; switching off is accepted in every state, so the hook
    // can always be disarmed.
    if (on && !(state().phase == UpdatePhase::ready && state().release))
        return;
    setState(state().copyWith({.installOnQuit = on}));
    const auto hook = ref().read(quitHookProvider);
    if (!hook)
        return;
    if (!on) {
        hook->disarm();
        return;
    }
    QPointer<Updater> self(this);
    // The state is tested again at quit, because after arming a newer download may have started or
    // the choice may have been taken back. The QPointer covers an updater that is already gone.
    hook->arm([self]() {
        if (!self || !self->mounted())
            return;
        const UpdateState& s = self->state();
        if (s.phase == UpdatePhase::ready && s.release && s.installOnQuit)
            self->_install();
    });
}

// ---- the next start --------------------------------------------------------

void Updater::recordLaunch()
{
    const QString current = currentVersion();
    const auto last = ref().read(prefsProvider).lastRunVersion;
    // Only a move to a higher version counts as an installed update: a first run has no last
    // version, and a downgrade compares below it.
    if (last && *last != current && compareVersions(current, *last) > 0) {
        if (const auto sink = ref().read(updateEventSinkProvider))
            sink(QStringLiteral("update_installed"),
                 Json{{"from", json::str(*last)}, {"to", json::str(current)}});
        std::optional<models::AppRelease> finished;
        const auto pending =
            JsonFile::readSync(QDir(_updatesDir()).filePath(QStringLiteral("pending.json")));
        if (pending && pending->is_object()) {
            const Json& r = json::member(*pending, "release");
            // pending.json may stem from an install that never finished, so its release is used
            // only if its version is exactly the running one.
            if (r.is_object() && json::toString(json::member(r, "version")) == current) {
                try {
                    finished = models::AppRelease::fromJson(r);
                } catch (const std::exception&) {
                }
            }
        }
        // Without a usable record, for example after an update made by hand, a release with just
        // platform and version stands in, so the updated notice still appears.
        if (!finished) {
            models::AppRelease plain;
            plain.platform = ref().read(deviceInfoProvider).platform;
            plain.version = current;
            plain.downloadUrl.clear();
            finished = plain;
        }
        setJustUpdated(finished);
    }
    // Also true on a first run, where last is empty, and after a downgrade, so the next start
    // compares with the version that really ran.
    if (last != current)
        ref().registry().holder(prefsProvider).update([current](const AppPrefs& p) {
            AppPrefs next = p;
            next.lastRunVersion = current;
            return next;
        });
    // Has to come last, since it deletes the pending.json read above.
    _cleanup(current);
}

void Updater::_cleanup(const QString& current)
{
    const QDir dir(_updatesDir());
    QFile::remove(dir.filePath(QStringLiteral("pending.json")));
    if (!dir.exists())
        return;
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Folders of versions above the running one stay, as they may hold a download still to be
        // installed. With 1.5.0 running, 1.4.0 and 1.5.0 are removed and 1.6.0 is kept.
        if (compareVersions(entry.fileName(), current) > 0)
            continue;
        // The first folder that cannot be removed ends the cleanup without an error; the next
        // start goes through the folders again.
        if (!QDir(entry.absoluteFilePath()).removeRecursively())
            return;
    }
}

void Updater::setJustUpdated(std::optional<models::AppRelease> release)
{
    // An empty value needs the clearing flag, because copyWith reads an empty justUpdated as
    // "keep".
    setState(release ? state().copyWith({.justUpdated = std::move(release)})
                     : state().copyWith({.clearJustUpdated = true}));
}

void Updater::dismissJustUpdated()
{
    // Skips the state change when there is nothing to dismiss.
    if (state().justUpdated)
        setJustUpdated(std::nullopt);
}

} // namespace ombla
