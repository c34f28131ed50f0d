/*
 * Connects the update views to the updater. UpdateActions turns requests from any view into a
 * restart or into signals that ask for a dialog or message. The notice and settings states each
 * keep a snapshot of several registry entries, replaced as a whole in refresh(), while the toast
 * follows only the just-updated release. Commands go to the entries' holders and are not written
 * into the snapshots; their effect shows once the entry publishes a change and the subscription
 * fires.
 */
#include "ui/updates/update_views.h"

#include "state/device_entry.h"
#include "state/prefs_entries.h"
#include "updates/updater_state.h"

namespace ombla {

namespace {

QVariant _releaseVariant(const std::optional<models::AppRelease>& release)
{
    // An empty QVariant reaches QML as undefined, and showWhatsNew() recognises it by isValid().
    return release ? QVariant::fromValue(*release) : QVariant();
}

} // namespace

// ---- UpdateActions ---------------------------------------------------------

void UpdateActions::restartToUpdate()
{
    auto* registry = reg::Registry::current();
    if (!registry)
        return;
    auto& updater = registry->holder(updaterProvider);
    const UpdateState s = registry->read(updaterProvider);
    // The request may come from a view or menu built earlier, so the state is checked again here.
    // Without a ready release the call does nothing.
    if (s.phase != UpdatePhase::ready || !s.release)
        return;
    // Asked before the attempt, so that a blocked restart leads to the wait dialog and not to a
    // failure message.
    if (!updater.canRestartNow()) {
        Q_EMIT waitWanted();
        return;
    }
    if (updater.restartNow())
        return;
    // The failure's own message is in the state the attempt left.
    Q_EMIT restartFailed(restartFailedText(registry->read(updaterProvider)));
}

void UpdateActions::showWhatsNew(const QVariant& release, bool offerRestart)
{
    if (release.isValid())
        Q_EMIT whatsNewWanted(release, offerRestart);
}

QVariant UpdateActions::updateMenuEntry() const
{
    auto* registry = reg::Registry::current();
    if (!registry)
        return {};
    // No label means there is nothing to offer, and the menu gets undefined instead of an entry.
    const auto label = updateMenuLabel(registry->read(updaterProvider));
    if (!label)
        return {};
    return QVariantMap{{QStringLiteral("value"), QStringLiteral("update")},
                       {QStringLiteral("label"), *label}};
}

void UpdateActions::menuChosen(const QString& value)
{
    // Must match the value given in updateMenuEntry(); other choices of the same menu are ignored.
    if (value == QStringLiteral("update"))
        restartToUpdate();
}

// ---- UpdateNoticeState -----------------------------------------------------

UpdateNoticeState::UpdateNoticeState(QObject* parent) : QObject(parent)
{
    auto* registry = reg::Registry::current();
    if (!registry)
        return;
    auto again = [this](const auto&, const auto&) { refresh(); };
    m_subs.push_back(registry->listen(updaterProvider, again));
    m_subs.push_back(registry->listen(updateBannerProvider, again));
    m_subs.push_back(registry->listen(restartBlockerProvider, again));
    refresh();
}

void UpdateNoticeState::refresh()
{
    auto* registry = reg::Registry::current();
    if (!registry)
        return;
    // The three entries are copied together before the signal, so getters that combine them, such
    // as footer(), work from one snapshot.
    m_state = registry->read(updaterProvider);
    m_banner = registry->read(updateBannerProvider);
    m_blocker = registry->read(restartBlockerProvider);
    Q_EMIT changed();
}

QVariant UpdateNoticeState::release() const
{
    return _releaseVariant(m_state.release);
}

QString UpdateNoticeState::version() const
{
    return m_state.release ? m_state.release->version : QString();
}

QString UpdateNoticeState::bannerKind() const
{
    // A banner needs a release as well as a kind, since its title names the version. Kind, title
    // and hint apply the same test and so turn empty together.
    if (!m_banner || !m_state.release)
        return {};
    return *m_banner == UpdateBannerKind::ready ? QStringLiteral("ready")
                                                : QStringLiteral("moveToApplications");
}

QString UpdateNoticeState::bannerTitle() const
{
    return m_banner && m_state.release ? updateBannerTitle(*m_banner, version()) : QString();
}

QString UpdateNoticeState::bannerHint() const
{
    return m_banner && m_state.release ? updateBannerHint(*m_banner, m_state) : QString();
}

QString UpdateNoticeState::footer() const
{
    // Computed on each read. m_offerRestart is written from QML through its MEMBER property, whose
    // changed signal makes bindings ask for the footer again.
    switch (whatsNewFooterFor(m_offerRestart, m_state, m_blocker)) {
    case WhatsNewFooter::restart:
        return QStringLiteral("restart");
    case WhatsNewFooter::installOnQuit:
        return QStringLiteral("installOnQuit");
    case WhatsNewFooter::none:
        break;
    }
    return QStringLiteral("none");
}

void UpdateNoticeState::later()
{
    // Passes on the version in the snapshot, which is the one the banner was showing.
    if (auto* registry = reg::Registry::current(); registry && m_state.release)
        registry->holder(updateLaterProvider).later(m_state.release->version);
}

void UpdateNoticeState::setInstallOnQuit(bool on)
{
    if (auto* registry = reg::Registry::current())
        registry->holder(updaterProvider).setInstallOnQuit(on);
}

// ---- UpdatedToastState -----------------------------------------------------

UpdatedToastState::UpdatedToastState(QObject* parent) : QObject(parent)
{
    auto* registry = reg::Registry::current();
    if (!registry)
        return;
    // Only the just-updated release matters here, so other changes of the
    // state pass by.
    m_sub = registry->listen(updaterProvider,
                             [this](const std::optional<UpdateState>&, const UpdateState& next) {
                                 // Compares with the release already held, so progress and other
                                 // updater changes cause no signal here.
                                 if (next.justUpdated != m_release)
                                     seen(next.justUpdated);
                             });
    // The release may have been published before this object existed, so the current value takes
    // the same path as a later change.
    seen(registry->read(updaterProvider).justUpdated);
}

void UpdatedToastState::seen(const std::optional<models::AppRelease>& release)
{
    m_release = release;
    // Only the first release seen starts the countdown of 14,000 ms. An empty value does not start
    // it, and a later change neither restarts nor extends it.
    if (m_release && !m_timerStarted) {
        m_timerStarted = true;
        m_timer = Timer::singleShot(kShowMs, [this]() { dismiss(); });
    }
    Q_EMIT changed();
}

QVariant UpdatedToastState::release() const
{
    return _releaseVariant(m_release);
}

QString UpdatedToastState::text() const
{
    return m_release ? QStringLiteral("Updated to ") + m_release->version : QString();
}

bool UpdatedToastState::hasNotes() const
{
    // Notes made only of whitespace count as none.
    return m_release && !m_release->notes.trimmed().isEmpty();
}

QVariant UpdatedToastState::dismissForWhatsNew()
{
    // The copy must come before the dismissal, which can reach seen() through the subscription and
    // empty m_release.
    const QVariant shown = release();
    dismiss();
    return shown;
}

void UpdatedToastState::dismiss()
{
    // m_release is left alone here. The toast goes away when the updater publishes a state whose
    // justUpdated is empty and the listener passes that to seen().
    if (auto* registry = reg::Registry::current())
        registry->holder(updaterProvider).dismissJustUpdated();
}

// ---- UpdateSettingsState ---------------------------------------------------

UpdateSettingsState::UpdateSettingsState(QObject* parent) : QObject(parent)
{
    auto* registry = reg::Registry::current();
    if (!registry)
        return;
    auto again = [this](const auto&, const auto&) { refresh(); };
    m_subs.push_back(registry->listen(updaterProvider, again));
    m_subs.push_back(registry->listen(prefsProvider, again));
    m_subs.push_back(registry->listen(restartBlockerProvider, again));
    m_subs.push_back(registry->listen(deviceInfoProvider, again));
    refresh();
}

void UpdateSettingsState::refresh()
{
    auto* registry = reg::Registry::current();
    if (!registry)
        return;
    auto& updater = registry->holder(updaterProvider);
    m_state = registry->read(updaterProvider);
    // These two facts are not read from the published state but asked of the updater itself, so
    // they are renewed with each refresh.
    m_facts.supported = updater.supported();
    m_facts.feedMissing = updater.feedMissing();
    m_facts.appVersion = registry->read(deviceInfoProvider).appVersion;
    m_facts.blocker = registry->read(restartBlockerProvider);
    m_channel = updateChannel::name(registry->read(prefsProvider).updateChannel);
    // Must come after the state and all the facts are filled in, because the row is derived from
    // both. Most of the getters only read its fields.
    m_row = updateStatusRow(m_state, m_facts);
    Q_EMIT changed();
}

QVariant UpdateSettingsState::release() const
{
    return _releaseVariant(m_state.release);
}

void UpdateSettingsState::check()
{
    if (auto* registry = reg::Registry::current())
        registry->holder(updaterProvider).checkNow();
}

void UpdateSettingsState::setChannel(const QString& channel)
{
    auto* registry = reg::Registry::current();
    if (!registry)
        return;
    const UpdateChannel next = updateChannel::parse(channel);
    // Choosing the current channel again ends here, without an update of the preferences.
    if (registry->read(prefsProvider).updateChannel == next)
        return;
    // The function receives the preferences and returns a copy with one field replaced, which
    // keeps the other settings. The new name reaches m_channel through the prefsProvider
    // subscription.
    registry->holder(prefsProvider).update([next](const AppPrefs& p) {
        AppPrefs changed = p;
        changed.updateChannel = next;
        return changed;
    });
}

void UpdateSettingsState::setInstallOnQuit(bool on)
{
    if (auto* registry = reg::Registry::current())
        registry->holder(updaterProvider).setInstallOnQuit(on);
}

} // namespace ombla

#include "moc_update_views.cpp"
