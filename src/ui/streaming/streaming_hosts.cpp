/*
 * Runs the dialogs around streaming: when the test offer opens, how a stream starts for one
 * viewer, and when enough is ready to play. startSolo starts the stream, opens a sheet in the QML
 * host above the caller and waits for its SheetAnswer, while StreamStartState ticks on the session
 * of its media file in the playback entry. The caller is held in a QPointer and checked again
 * after waits, since QML items can be destroyed meanwhile.
 */
#include "ui/streaming/streaming_hosts.h"

#include "core/async.h"
#include "downloads/download_actions.h"
#include "downloads/download_engine.h"
#include "growth/intro_step.h"
#include "services/now_playing.h"
#include "services/watch_store.h"
#include "streaming/primary_action.h"
#include "streaming/stream_playback.h"
#include "streaming/streaming_api.h"
#include "streaming/streaming_controller.h"
#include "tv/tv_mode.h"
#include "ui/streaming/streaming_view_rules.h"
#include "ui/welcome/intro_host_state.h"

#include <algorithm>

#include <qcoro/qcorosignal.h>

namespace ombla {

namespace {

QObject* _lookUp(QQuickItem* item, const char* name)
{
    // A property that is absent, null or not an object does not stop the walk, so a nearer item
    // with an unset host still lets one further up be found.
    for (QQuickItem* it = item; it; it = it->parentItem()) {
        const QVariant v = it->property(name);
        if (v.isValid() && !v.isNull() && v.canConvert<QObject*>()) {
            if (QObject* object = v.value<QObject*>())
                return object;
        }
    }
    return nullptr;
}

bool _onScreen(const QPointer<QQuickItem>& item)
{
    return item && item->window();
}

void _snack(const QPointer<QQuickItem>& caller, const QString& text)
{
    if (!_onScreen(caller))
        return;
    if (QObject* host = _lookUp(caller, "snackHost"))
        QMetaObject::invokeMethod(host, "show", Q_ARG(QVariant, text), Q_ARG(QVariant, 4000));
}

QCoro::Task<void> _endStream(qint64 mediaFileId)
{
    if (auto* registry = reg::Registry::current())
        co_await registry->read(streamPlaybackProvider)->end(mediaFileId);
}

// Everything is taken by value, because the coroutine goes on after startSolo has returned and its
// reference arguments may be gone.
QCoro::Task<void> _startSolo(QPointer<QQuickItem> caller, models::TitleDetail detail,
                             models::MediaFile file, std::optional<models::Episode> episode)
{
    auto* registry = reg::Registry::current();
    if (!registry)
        co_return;
    const FileSnapshot snap = snapshotFor(detail, file, episode);
    const TitleStream stream =
        registry->read(titleStreamProvider(StreamKey{snap.size, snap.durationS}));
    const auto playback = registry->read(streamPlaybackProvider);
    try {
        co_await playback->start(snap, stream.neededBps);
    } catch (const StreamRefused& refused) {
        _snack(caller, refused.message());
        co_return;
    } catch (...) {
        _snack(caller, QStringLiteral("Couldn't start streaming. Try Download."));
        co_return;
    }
    // A caller that went away while the stream was reserved leaves nobody to
    // watch it: give the reservation back rather than hold it until the app
    // quits (the download goes on).
    QObject* sheets = _onScreen(caller) ? _lookUp(caller, "streamingSheets") : nullptr;
    if (!sheets) {
        co_await _endStream(file.id);
        co_return;
    }
    registry = reg::Registry::current();
    double fromS = 0;
    if (const auto watch = registry->holder(watchStoreProvider).get(file.id))
        fromS = watch->positionS;
    // Owned by the long-lived host, so the sheet may still hold it after
    // this ends.
    QPointer<SheetAnswer> answer = new SheetAnswer(sheets);
    QQmlEngine::setObjectOwnership(answer, QQmlEngine::CppOwnership);
    QMetaObject::invokeMethod(sheets, "openStart", Q_ARG(QVariant, file.id), Q_ARG(QVariant, fromS),
                              Q_ARG(QVariant, stream.onHomeNetwork),
                              Q_ARG(QVariant, QVariant::fromValue<QObject*>(answer.data())));
    // The sheet may answer inside the openStart call itself. The signal has then already been
    // sent, and waiting for it would never end, so given is tested first.
    if (answer && !answer->given)
        co_await qCoro(answer.data(), &SheetAnswer::answered);
    const bool play = answer && answer->value;
    if (answer)
        answer->deleteLater();
    // The caller may have left while the sheet was open. Only handing over to the router keeps the
    // stream running; a no, a lost caller or a missing router falls through to ending it.
    if (play && _onScreen(caller)) {
        if (QObject* router = _lookUp(caller, "router")) {
            QMetaObject::invokeMethod(router, "push",
                                      Q_ARG(QString, QStringLiteral("/play/%1").arg(file.id)));
            co_return;
        }
    }
    co_await _endStream(file.id);
}

} // namespace

StreamingPromptHostState::StreamingPromptHostState(QObject* parent) : QObject(parent) {}

void StreamingPromptHostState::componentComplete()
{
    auto* registry = reg::Registry::current();
    if (!registry)
        return;
    m_due = registry->listen(streamingPromptProvider, [this](const auto&, bool due) {
        if (due)
            schedule();
    });
    m_intro = registry->listen(introBusyProvider, [this](const auto&, bool busy) {
        auto* r = reg::Registry::current();
        if (!busy && r && r->read(streamingPromptProvider))
            schedule();
    });
    m_note = registry->listen(streamingProvider, [this](const std::optional<StreamingState>& prev,
                                                        const StreamingState& next) {
        if (next.note && (!prev || prev->note != next.note)) {
            if (QQuickItem* ctx = context())
                Q_EMIT showNote(ctx, *next.note);
        }
    });
    // The prompt may have been due before the listeners existed. A second call does no harm, since
    // schedule ignores it while a wait runs.
    if (registry->read(streamingPromptProvider))
        schedule();
}

QQuickItem* StreamingPromptHostState::context() const
{
    if (!m_navigatorContext.isCallable())
        return nullptr;
    QJSValue fn = m_navigatorContext;
    return qobject_cast<QQuickItem*>(fn.call().toQObject());
}

void StreamingPromptHostState::schedule()
{
    if (m_shown || m_wait.isActive())
        return;
    m_wait = Timer::singleShot(m_waitMs, [this]() {
        // Emptied before fire runs, because fire may call schedule, which does nothing while
        // m_wait is active.
        m_wait = Timer();
        fire();
    });
}

void StreamingPromptHostState::fire()
{
    auto* registry = reg::Registry::current();
    // Checked at the end of the wait, as each of these can change during it. This return starts no
    // new wait; the end of the intro does so through m_intro if the prompt is still due.
    if (!registry || m_shown || !registry->read(streamingPromptProvider) ||
        registry->read(introBusyProvider) || registry->read(nowPlayingProvider) ||
        registry->read(tvModeProvider).active)
        return;
    QQuickItem* ctx = context();
    if (!ctx)
        return;
    if (!topRouteIsPage(ctx)) {
        schedule();
        return;
    }
    // Set before the signals, so a handler that calls schedule starts nothing; the offer opens at
    // most once per object.
    m_shown = true;
    Q_EMIT shownChanged();
    Q_EMIT openPrompt(ctx);
}

StreamStartState::StreamStartState(QObject* parent) : QObject(parent) {}

QString StreamStartState::headline() const
{
    return startHeadline(m_plan.preferDownload, m_estimate, m_lan);
}

QString StreamStartState::explanation() const
{
    return startExplanation(m_plan.preferDownload);
}

void StreamStartState::componentComplete()
{
    m_timer = Timer::periodic(1000, [this]() { tick(); });
    QPointer<StreamStartState> self(this);
    // This tick is not held in m_timer, so the QPointer covers an object destroyed before it runs,
    // and m_done covers a stop before it.
    Scheduler::instance().singleShot(0, [self]() {
        if (self)
            self->tick();
    });
}

void StreamStartState::stop()
{
    m_done = true;
    m_timer.cancel();
}

void StreamStartState::tick()
{
    auto* registry = reg::Registry::current();
    if (m_done || !registry)
        return;
    const auto playback = registry->read(streamPlaybackProvider);
    const auto session = playback ? playback->sessionFor(m_mediaFileId) : nullptr;
    if (!session)
        return;
    const double lead = playback->leadS(m_mediaFileId, m_fromS);
    // Near the end less than the usual 10 or 30 seconds remains, and the lead could never reach
    // it. Away from the LAN, starting at 3585 s of a 3600 s title needs 15 s, not 30.
    const double need = std::min(m_lan ? 10.0 : 30.0, session->curve.durationS() - m_fromS);
    if (lead >= need) {
        // Stop first, so the answer is given once.
        stop();
        Q_EMIT ready();
        return;
    }
    const auto engine = session->engine;
    const QString jobId = session->job.id;
    if (engine)
        engine->focus(jobId, session->curve.byteAt(m_fromS));
    const auto verdict = registry->read(streamingProvider).current();
    const bool home = m_lan || (verdict && verdict->lan);
    // The measured rate is cut by a fifth. At home it is used as it is, with 50,000,000 assumed
    // until something is measured. Elsewhere the tested rate fills that gap and later sets a cap:
    // 20,000,000 measured becomes 16,000,000, and a test of 10,000,000 limits that to 12,000,000.
    double measured = playback->rateBps(m_mediaFileId) * 0.8;
    const double tested = verdict ? verdict->rateBps : 0;
    double rate = measured;
    if (home) {
        if (measured <= 0)
            rate = 50'000'000;
    } else if (measured <= 0) {
        rate = std::max(0.0, tested);
    } else if (tested > 0) {
        rate = std::min(measured, tested * 1.2);
    }
    OnDisk onDisk;
    if (engine) {
        onDisk = [engine, jobId](qint64 a, qint64 b) {
            // Capped at the asked range: with 500 bytes available from offset 100, the range 100
            // to 300 counts 200.
            return std::min(b - a, engine->availableFrom(jobId, a));
        };
    }
    m_plan = planStart(session->curve, rate, m_fromS, home, onDisk);
    if (m_plan.waitS) {
        if (!m_est) {
            // Monotonic time: a wall-clock correction cannot jump the countdown.
            m_est.emplace([]() { return Scheduler::instance().monotonicMs(); });
        }
        m_estimate = m_est->update(*m_plan.waitS);
    }
    Q_EMIT changed();
}

void SheetAnswer::give(bool answer)
{
    if (given)
        return;
    // Both fields are set before the signal, because the waiting coroutine reads value once it
    // resumes. A later call changes nothing, so the first answer stands.
    given = true;
    value = answer;
    Q_EMIT answered();
}

QCoro::QmlTask StreamActions::startSolo(QQuickItem* caller, const QVariant& detail,
                                        const QVariant& file, const QVariant& episode)
{
    std::optional<models::Episode> ep;
    // A missing, null or unconvertible value means no episode rather than a default-built one.
    if (episode.isValid() && !episode.isNull() && episode.canConvert<models::Episode>())
        ep = episode.value<models::Episode>();
    return _startSolo(QPointer<QQuickItem>(caller), detail.value<models::TitleDetail>(),
                      file.value<models::MediaFile>(), ep);
}

} // namespace ombla

#include "moc_streaming_hosts.cpp"
