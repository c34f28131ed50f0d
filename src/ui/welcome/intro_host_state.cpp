/*
 * Shows one intro at a time, the tour or the release notes. schedule() starts a wait, tryShow()
 * then checks the moment and either waits again or emits the signal that opens the view. m_showing
 * is raised before that signal and holds off further waits until tourClosed() or whatsNewClosed()
 * leads to finish(), which lowers it and waits again if a step is still due. introOpenProvider is
 * set and cleared along with m_showing.
 */
#include "ui/welcome/intro_host_state.h"

#include "account/auth_controller.h"
#include "core/async.h"
#include "growth/intro_step.h"
#include "growth/release_notes.h"
#include "services/now_playing.h"
#include "services/server_caps.h"
#include "state/device_entry.h"
#include "state/prefs_entries.h"
#include "tv/tv_mode.h"
#include "updates/updater_state.h"

#include <QQuickWindow>
#include <QVariantMap>

namespace ombla {

bool topRouteIsPage(QQuickItem* context)
{
    if (!context)
        return false;
    QQuickWindow* window = context->window();
    if (!window)
        return false;
    // Pop-ups (dialogs, sheets, menus) live in the window's overlay layer
    // while they are open.
    for (QQuickItem* layer : window->contentItem()->childItems()) {
        if (!layer->inherits("QQuickOverlay"))
            continue;
        // Only visible children count, so a hidden pop-up that still sits in the layer does not
        // block the intro.
        for (QQuickItem* popup : layer->childItems()) {
            if (popup->isVisible())
                return false;
        }
    }
    return true;
}

IntroHostState::IntroHostState(QObject* parent) : QObject(parent) {}

IntroHostState::~IntroHostState()
{
    // A host that goes away mid-show must not leave the app marked busy.
    if (m_showing) {
        if (auto* registry = reg::Registry::current())
            registry->holder(introOpenProvider).set(false);
    }
}

void IntroHostState::componentComplete()
{
    auto* registry = reg::Registry::current();
    if (!registry)
        return;
    // A change to None leaves a running wait alone: tryShow() reads the step afresh and does
    // nothing for None.
    m_step = registry->listen(introStepProvider, [this](const auto&, IntroStep next) {
        if (next != IntroStep::None)
            schedule();
    });
    // A step may have been due before the listener existed, so one wait starts whatever the step
    // is now.
    schedule();
}

QQuickItem* IntroHostState::context() const
{
    // The C++ source wins whenever it is set, even if it returns null; the QML function is then
    // not asked.
    if (m_contextSource)
        return m_contextSource();
    if (!m_navigatorContext.isCallable())
        return nullptr;
    QJSValue fn = m_navigatorContext;
    return qobject_cast<QQuickItem*>(fn.call().toQObject());
}

void IntroHostState::schedule()
{
    if (m_showing || m_wait.isActive())
        return;
    m_wait = Timer::singleShot(m_waitMs, [this]() {
        // Cleared first, because tryShow() may call schedule(), which turns back while m_wait is
        // active.
        m_wait = Timer();
        tryShow();
    });
}

void IntroHostState::tryShow()
{
    auto* registry = reg::Registry::current();
    if (!registry || m_showing)
        return;
    const IntroStep step = registry->read(introStepProvider);
    if (step == IntroStep::None)
        return;
    // Puts the attempt off by another full wait, so with m_waitMs at 1500 this is tested again
    // every 1.5 seconds while playback or TV mode lasts.
    if (registry->read(nowPlayingProvider) || registry->read(tvModeProvider).active) {
        schedule();
        return;
    }
    QQuickItem* ctx = context();
    if (!ctx)
        return;
    if (!topRouteIsPage(ctx)) {
        schedule();
        return;
    }
    // Raised before anything opens, so a step change during the signals or while the notes load
    // cannot start a second wait.
    m_showing = true;
    registry->holder(introOpenProvider).set(true);
    Q_EMIT showingChanged();
    if (step == IntroStep::Tour) {
        const bool canStream =
            registry->read(serverCapsProvider).contains(QStringLiteral("stream.v1"));
        QVariantList pages;
        for (const TourPage& p : tourPages(canStream))
            pages.push_back(QVariantMap{{QStringLiteral("emoji"), p.emoji},
                                        {QStringLiteral("title"), p.title},
                                        {QStringLiteral("body"), p.body}});
        Q_EMIT openTour(ctx, pages);
        return;
    }
    detach(showWhatsNew(QPointer<IntroHostState>(this)), QStringLiteral("intro"));
}

// Static and given a QPointer because the host can be destroyed while the notes load: self is
// tested after the co_await, before its first use.
QCoro::Task<void> IntroHostState::showWhatsNew(QPointer<IntroHostState> self)
{
    auto* registry = reg::Registry::current();
    QList<ReleaseNotes> notes;
    try {
        auto load = registry->future(releaseNotesProvider);
        notes = co_await std::move(load);
    } catch (...) {
        // No notes: the version is still handled below.
        notes.clear();
    }
    if (!self)
        co_return;
    registry = reg::Registry::current();
    if (!registry) {
        self->finish();
        co_return;
    }
    const auto justUpdated = registry->read(updaterProvider).justUpdated;
    // Chosen from the justUpdated value read above, before the calls below change the stored
    // state.
    const auto release =
        whatsNewRelease(registry->read(deviceInfoProvider).appVersion, notes, justUpdated);
    if (justUpdated)
        registry->holder(updaterProvider).dismissJustUpdated();
    // Recorded before the sheet opens, and also when loading failed or there is no release to
    // show.
    markWhatsNewSeen(*registry);
    QQuickItem* ctx = self->context();
    // No sheet opens on this path, so no whatsNewClosed() will follow; without finish() m_showing
    // would stay true.
    if (!release || !ctx) {
        self->finish();
        co_return;
    }
    Q_EMIT self->openWhatsNew(ctx, QVariant::fromValue(*release));
}

void IntroHostState::tourClosed()
{
    // A report that arrives with nothing showing, such as a second one for the same tour, must not
    // mark the tour as done.
    if (!m_showing)
        return;
    markToured();
    finish();
}

void IntroHostState::whatsNewClosed()
{
    if (m_showing)
        finish();
}

void IntroHostState::finish()
{
    // Must be false before schedule() below, which returns at once while something shows.
    m_showing = false;
    Q_EMIT showingChanged();
    auto* registry = reg::Registry::current();
    if (!registry)
        return;
    registry->holder(introOpenProvider).set(false);
    if (registry->read(introStepProvider) != IntroStep::None)
        schedule();
}

void IntroHostState::markToured()
{
    auto* registry = reg::Registry::current();
    if (!registry)
        return;
    const AuthState auth = registry->read(authProvider);
    if (!auth.signedIn() || !auth.user)
        return;
    const qint64 userId = auth.user->id;
    const QString version = notesVersion(registry->read(deviceInfoProvider).appVersion);
    // Works on the prefs handed to the callback, and adds the account key only if it is absent, so
    // a repeated tour does not grow the list. The running version's notes are marked seen in the
    // same update.
    registry->holder(prefsProvider).update([userId, version](const AppPrefs& current) {
        const QString key = accountKey(current.serverUrl, userId);
        QStringList onboarded = current.onboarded;
        if (!onboarded.contains(key))
            onboarded << key;
        return current.copyWith({.whatsNewSeen = version, .onboarded = onboarded});
    });
}

void IntroHostState::markWhatsNewSeen(reg::Registry& registry)
{
    const QString version = notesVersion(registry.read(deviceInfoProvider).appVersion);
    registry.holder(prefsProvider).update([version](const AppPrefs& current) {
        return current.copyWith({.whatsNewSeen = version});
    });
}

} // namespace ombla

#include "moc_intro_host_state.cpp"
