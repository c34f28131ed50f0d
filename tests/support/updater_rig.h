/*
 * Runs the updater inside a test while the test plays everything around it. Set the rig's fields,
 * call boot() to build a registry from them, then drive the updater and wait with waitFor(),
 * phaseIs() or waitMoving(). What the updater does outward lands in `started`, `events` and
 * `exits` through callbacks, and the fakes keep their own records. Folder, fakes and records
 * outlive each registry, so a second boot() acts as a restart that finds what the first one left.
 * offer() hashes and signs the same body that ScriptedFeed::download() writes, which is what makes
 * an offer match its download.
 */
#pragma once

// A registry with the updater's seams replaced: a scripted feed, the
// Windows installer with a recording starter, a fake lifecycle, quit hook,
// notifications and exit, on the virtual clock and a temporary folder.
#include "account/server_compat.h"
#include "api/api_exception.h"
#include "core/scheduler.h"
#include "downloads/download_engine.h"
#include "state/app_lifecycle.h"
#include "state/device_entry.h"
#include "state/notifications_entry.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"
#include "support/wait_until.h"
#include "updates/quit_hook.h"
#include "updates/updater_state.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>
#include <sodium.h>

namespace ombla::test {

// Both calls read the public fields at the time they run, so a test can change the script between
// them. The counters rise first, so an ask or a download that ends in an exception is counted too.
class ScriptedFeed : public UpdateFeed
{
public:
    std::function<models::UpdateCheck()> answer = [] { return models::UpdateCheck{}; };
    int asks = 0;
    QStringList channels;
    // 13 bytes repeated 1000 times, 13,000 in all. offer() takes its size, checksum and signature
    // from here, so changing the body after an offer makes the download differ from what was
    // promised.
    QByteArray body = QByteArray("MZ installer ").repeated(1000);
    bool hold = false;
    std::optional<ApiException> downloadFailure;
    int downloads = 0;

    QCoro::Task<models::UpdateCheck> latest(QString channel, QString, QString) override
    {
        ++asks;
        channels << channel;
        co_return answer();
    }
    QCoro::Task<void> download(models::AppRelease, QString file, CancelToken cancel,
                               DownloadProgress onProgress) override
    {
        ++downloads;
        if (hold) {
            try {
                // The wait is 86,400,000 ms on the Scheduler, so under the virtual clock the
                // download stays open until it is cancelled or a test moves time on by a day.
                // After a full day it carries on below as a normal download.
                co_await sleep(24 * 3'600'000LL, cancel);
            } catch (const CancelledError&) {
                throw ApiException(std::nullopt, QStringLiteral("cancelled"),
                                   QStringLiteral("Cancelled"));
            }
        }
        // Thrown before the file is opened, so a scripted failure neither creates nor empties the
        // target.
        if (downloadFailure)
            throw *downloadFailure;
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            throw ApiException(std::nullopt, QStringLiteral("io"), QStringLiteral("cannot write"));
        f.write(body);
        f.close();
        // Progress comes after the file is closed, so the whole body is on disk at the first call.
        // With 13,000 bytes the steps are 0, 4333, 4334 and 13,000; the middle two are both 33
        // whole percent, which gives a listener two reports with the same rounded figure.
        for (qint64 got : {qint64(0), body.size() / 3, body.size() / 3 + 1, body.size()})
            onProgress(got, body.size());
    }
};

class FakeLifecycle : public AppLifecycle
{
public:
    std::optional<Qt::ApplicationState> current;
    std::function<void()> listener;
    std::optional<Qt::ApplicationState> state() const override { return current; }
    std::function<void()> onResumed(std::function<void()> fn) override
    {
        // One listener is held at a time: a new registration replaces the last. The function
        // returned refers to this object, so it must not be called after the fake is gone.
        listener = std::move(fn);
        return [this] { listener = nullptr; };
    }
    void resume()
    {
        // Set before the listener runs, so a listener that asks state() already sees the app as
        // active.
        current = Qt::ApplicationActive;
        if (listener)
            listener();
    }
};

class FakeQuitHook : public QuitHook
{
public:
    // Empty while disarmed. A test runs it to play the app quitting, and must check it first,
    // since calling an empty std::function throws.
    std::function<void()> action;
    void arm(std::function<void()> a) override { action = std::move(a); }
    void disarm() override { action = nullptr; }
};

class RecordingNotifications : public AppNotifications
{
public:
    QStringList titles;
    QCoro::Task<void> show(QString title, QString) override
    {
        titles << title;
        co_return;
    }
};

struct SigningKeys
{
    QByteArray pub = QByteArray(crypto_sign_PUBLICKEYBYTES, 0);
    QByteArray sec = QByteArray(crypto_sign_SECRETKEYBYTES, 0);
    SigningKeys()
    {
        // sodium_init() gives 0 the first time, 1 when it has already run and -1 on failure, so a
        // second rig in the same process passes as well.
        EXPECT_GE(sodium_init(), 0);
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(pub.data()),
                            reinterpret_cast<unsigned char*>(sec.data()));
    }
    QString publicText() const { return QString::fromLatin1(pub.toBase64()); }
    QString signDigestOf(const QByteArray& bytes) const
    {
        // The signature covers the 32 raw bytes of the SHA-256 digest, not the file itself or the
        // digest's hex text. A verifier has to hash the file the same way before it checks.
        const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
        QByteArray sig(crypto_sign_BYTES, 0);
        crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(digest.constData()),
                             digest.size(),
                             reinterpret_cast<const unsigned char*>(sec.constData()));
        return QString::fromLatin1(sig.toBase64());
    }
};

struct Started
{
    QString program;
    QStringList args;
    QString folder;
};

struct UpdaterRig
{
    // Declared first so that it is destroyed last: the registry and the fakes go while the virtual
    // clock is still in place. Empty when the rig is made with ownClock false.
    std::optional<ScopedVirtualScheduler> clock;
    QTemporaryDir dir;
    QString appVersion = QStringLiteral("1.4.0");
    std::shared_ptr<ScriptedFeed> feed = std::make_shared<ScriptedFeed>();
    // A real feed in place of the scripted one.
    // More entries the test sets (after the rig's own).
    std::vector<reg::Override> extra;
    // When set before boot(), the registry gets this and `feed` is left out, though offer() still
    // describes the body held in `feed`.
    std::shared_ptr<UpdateFeed> feedOverride;
    std::shared_ptr<FakeLifecycle> lifecycle = std::make_shared<FakeLifecycle>();
    std::shared_ptr<FakeQuitHook> quitHook = std::make_shared<FakeQuitHook>();
    // A real hook in place of the fake.
    std::shared_ptr<QuitHook> hookOverride;
    std::shared_ptr<RecordingNotifications> notices = std::make_shared<RecordingNotifications>();
    SigningKeys keys;
    // Read at each start through `self`, so it takes effect at once. The version, the key, the
    // policy and the overrides are read by boot() and need a new one to change.
    bool startWorks = true;
    bool belowServerMin = false;
    bool devUpdates = false;
    QString publicKey;
    std::vector<Started> started;
    std::vector<std::pair<QString, Json>> events;
    int exits = 0;
    // Declared last so that it is destroyed first, while the lists and counters its callbacks
    // write to still exist.
    std::unique_ptr<reg::Registry> registry;

    explicit UpdaterRig(bool ownClock = true)
    {
        if (ownClock)
            clock.emplace();
        publicKey = keys.publicText();
    }

    // A new registry on the same folder: one start of the app.
    void boot()
    {
        // The old registry goes before the new one is built, so anything it undoes on the shared
        // fakes as it ends, such as clearing the listener or the quit action, cannot hit what the
        // new one sets up.
        registry.reset();
        // The callbacks below keep this pointer, so the rig must stay at one address once booted.
        UpdaterRig* self = this;
        DeviceInfo device;
        device.appVersion = appVersion;
        device.platform = QStringLiteral("windows");
        const QString exe = dir.filePath("app/Ombla.exe");
        auto installer = std::make_shared<WindowsUpdateInstaller>(
            exe, QHash<QString, QString>{},
            [self](const QString& p, const QStringList& a, const QString& w) {
                // A refused start returns before the record is made, so `started` holds the
                // accepted ones only.
                if (!self->startWorks)
                    return false;
                self->started.push_back({p, a, w});
                return true;
            });
        std::vector<reg::Override> o;
        o.push_back(reg::overrideValue(appPathsProvider, AppPaths(dir.path())));
        // The tests publish the download lists that hold a restart back.
        o.push_back(reg::overrideValue(engineProvider, std::shared_ptr<DownloadEngine>()));
        o.push_back(reg::overrideValue(deviceInfoProvider, device));
        o.push_back(reg::overrideValue(
            updateFeedProvider, feedOverride ? feedOverride : std::shared_ptr<UpdateFeed>(feed)));
        o.push_back(reg::overrideValue(updateInstallerProvider,
                                       std::shared_ptr<UpdateInstaller>(installer)));
        o.push_back(reg::overrideValue(updatePublicKeyProvider, publicKey));
        o.push_back(
            reg::overrideValue(updatePolicyProvider, UpdatePolicy{.devUpdates = devUpdates}));
        o.push_back(reg::overrideValue(belowServerMinAppProvider, belowServerMin));
        o.push_back(
            reg::overrideValue(appLifecycleProvider, std::shared_ptr<AppLifecycle>(lifecycle)));
        o.push_back(reg::overrideValue(
            quitHookProvider, hookOverride ? hookOverride : std::shared_ptr<QuitHook>(quitHook)));
        o.push_back(
            reg::overrideValue(notificationsProvider, std::shared_ptr<AppNotifications>(notices)));
        o.push_back(reg::overrideValue(updateEventSinkProvider,
                                       UpdateEventSink([self](const QString& t, const Json& p) {
                                           self->events.emplace_back(t, p);
                                       })));
        o.push_back(
            reg::overrideValue(updateExitProvider, UpdateExit([self]() -> QCoro::Task<void> {
                                   // The process lives on after an exit, so a test can look at the
                                   // state and boot() again.
                                   ++self->exits;
                                   co_return;
                               })));
        for (const reg::Override& e : extra)
            o.push_back(e);
        registry = std::make_unique<reg::Registry>(std::move(o));
    }

    // Needs a boot() first, as there is no registry before it. Ask again after each boot() instead
    // of keeping the reference.
    Updater& updater() { return registry->holder(updaterProvider); }
    const UpdateState& state() { return updater().state(); }

    // A feed answer offering `version`, its asset being the feed's body,
    // checksummed and signed.
    models::UpdateCheck offer(const QString& version, bool mandatory = false, bool critical = false,
                              QString fileName = QStringLiteral("Ombla-Setup.exe"))
    {
        models::UpdateCheck c;
        c.available = true;
        c.mandatory = mandatory;
        c.critical = critical;
        models::AppRelease r;
        r.version = version;
        r.platform = QStringLiteral("windows");
        r.fileName = fileName;
        // Size, checksum and signature are fixed from the body as it is at this call.
        r.size = feed->body.size();
        r.sha256 = QString::fromLatin1(
            QCryptographicHash::hash(feed->body, QCryptographicHash::Sha256).toHex());
        r.signature = keys.signDigestOf(feed->body);
        r.downloadUrl = QStringLiteral("/releases/") + fileName;
        c.release = r;
        return c;
    }
    void offerAlways(const QString& version, bool mandatory = false, bool critical = false)
    {
        // Built once and captured by value, so later changes to the keys or the body do not alter
        // the answer.
        const auto c = offer(version, mandatory, critical);
        feed->answer = [c] { return c; };
    }

    // Lets queued work and the hashing thread finish, within a deadline.
    bool waitFor(const std::function<bool()>& done, int ms = 10'000)
    {
        // The deadline is in real time even under the virtual clock. The condition is tested
        // before the deadline, so one that already holds succeeds whatever the limit.
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > ms)
                return false;
            if (clock)
                (*clock)->runDue();
            ombla::test::waitForEvents(10);
        }
        return true;
    }
    // The same, with the virtual clock moving step ms per turn of at least 5 ms, for real
    // peers whose retries wait on the Scheduler.
    bool waitMoving(const std::function<bool()>& done, qint64 step, int ms = 20'000)
    {
        // Works only with a clock in the rig, since each turn advances it.
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > ms)
                return false;
            (*clock)->advance(step);
            // A few real milliseconds per step, so the virtual time-outs
            // stay in proportion to what the peer really takes.
            QEventLoop turn;
            // At about 5 ms a turn there are at most some 200 turns a second, so a step of 100
            // moves the virtual clock by up to 20 seconds for each real one.
            QTimer::singleShot(5, &turn, &QEventLoop::quit);
            turn.exec();
        }
        return true;
    }
    bool phaseIs(UpdatePhase p)
    {
        // Waits for the phase, for up to ten seconds, so a phase passed through between two checks
        // can be missed.
        return waitFor([&] { return state().phase == p; });
    }
    QString updatesDir() const { return dir.filePath("updates"); }
};

} // namespace ombla::test
