/*
 * Copies the session's host, settings and theme from the registry into plain members for QML, and
 * sends changes back. follow() listens to three providers and refresh() rereads them, emitting
 * changed() only when a value differs. save() starts the detached coroutine run(), which writes
 * nothing but the failure text, so saved settings reach the members through refresh().
 */
#include "ui/together/host_settings.h"

#include "core/async.h"
#include "looks/theater_theme.h"
#include "services/together/session_settings.h"
#include "services/together/together_controller.h"
#include "services/together/together_inputs.h"

namespace ombla {

HostSettingsState::HostSettingsState(QObject* parent) : QObject(parent)
{
    follow();
}

void HostSettingsState::setRegistry(reg::Registry* registry)
{
    m_registry = registry;
    // The old subscriptions go first, so that the list only holds those of the registry now
    // followed.
    m_subs.clear();
    follow();
}

reg::Registry* HostSettingsState::registry() const
{
    return m_registry ? m_registry : reg::Registry::current();
}

void HostSettingsState::follow()
{
    reg::Registry* r = registry();
    if (!r)
        return;
    auto changedFn = [this](const auto&, const auto&) { refresh(); };
    m_subs.push_back(r->listen(togetherProvider, changedFn));
    m_subs.push_back(r->listen(sessionSettingsProvider, changedFn));
    m_subs.push_back(r->listen(togetherUserIdProvider, changedFn));
    // Fills the members at once, without waiting for a first change.
    refresh();
}

void HostSettingsState::refresh()
{
    reg::Registry* r = registry();
    // Reading a provider may notify the listeners and call this again; the flag turns that nested
    // call away.
    if (!r || m_refreshing)
        return;
    m_refreshing = true;
    const auto& session = r->holder(togetherProvider).state().session;
    const auto me = r->read(togetherUserIdProvider);
    const bool isHost = session && me && session->host.id == *me;
    const models::SessionSettings settings = r->read(sessionSettingsProvider);
    const TheaterTheme* t = session ? sessionTheme(&*session) : nullptr;
    const QString themeId = t ? QString::fromLatin1(t->id) : QString();
    // Cleared before changed() is emitted, so a handler that alters a provider can trigger a full
    // refresh.
    m_refreshing = false;
    if (isHost == m_isHost && settings == m_settings && themeId == m_themeId)
        return;
    m_isHost = isHost;
    m_settings = settings;
    m_themeId = themeId;
    Q_EMIT changed();
}

QString HostSettingsState::controlText() const
{
    const QString c = control();
    if (c == u"host")
        return QStringLiteral("Only you control playback.");
    if (c == u"vote")
        return QStringLiteral("Others' pauses and skips need a quick majority vote.");
    return QStringLiteral("Anyone can pause or skip for everyone.");
}

QVariantList HostSettingsState::controls() const
{
    return {QVariantMap{{QStringLiteral("value"), QStringLiteral("anyone")},
                        {QStringLiteral("label"), QStringLiteral("Anyone")}},
            QVariantMap{{QStringLiteral("value"), QStringLiteral("host")},
                        {QStringLiteral("label"), QStringLiteral("Only me")}},
            QVariantMap{{QStringLiteral("value"), QStringLiteral("vote")},
                        {QStringLiteral("label"), QStringLiteral("Vote")}}};
}

void HostSettingsState::save(const QVariantMap& change)
{
    if (reg::Registry* r = registry())
        detach(run(this, r, change), QStringLiteral("host settings"));
}

QCoro::Task<void> HostSettingsState::run(QPointer<HostSettingsState> self, reg::Registry* registry,
                                         QVariantMap change)
{
    // Keys missing from the map leave their fields unset, so {control: "vote"} touches only the
    // control.
    SettingsChange c;
    if (change.contains(QStringLiteral("control")))
        c.control = models::controlModeWire.parse(
            Json(change.value(QStringLiteral("control")).toString().toStdString()));
    if (change.contains(QStringLiteral("reactionsMuted")))
        c.reactionsMuted = change.value(QStringLiteral("reactionsMuted")).toBool();
    if (change.contains(QStringLiteral("soundboardOn")))
        c.soundboardOn = change.value(QStringLiteral("soundboardOn")).toBool();
    if (change.contains(QStringLiteral("theme"))) {
        const QString id = change.value(QStringLiteral("theme")).toString();
        // An empty or null theme asks for removal, which differs from a missing key.
        if (id.isEmpty())
            c.clearTheme = true;
        else
            c.theme = id;
    }
    const std::optional<QString> failure = co_await saveSessionSettings(registry, std::move(c));
    // During the wait the object may have been destroyed, which nulls the QPointer, or the dialog
    // closed.
    if (!self || !self->m_shown)
        co_return;
    // Success stores an empty text, which clears an earlier failure.
    self->m_failure = failure.value_or(QString());
    Q_EMIT self->changed();
}

} // namespace ombla

#include "moc_host_settings.cpp"
