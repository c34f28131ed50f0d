/*
 * Keeps the list of what plays on the account's other devices. build starts with an empty list,
 * subscribes to live events and the foreground notice, and schedules a first fetch. From then on
 * refresh replaces the whole list, while onEvent changes one device's entry. m_build and m_on tell
 * a late answer whether it still belongs to the current build.
 */
#include "companion/companion_notifier.h"

#include "account/auth_controller.h"
#include "api/api_exception.h"
#include "api/models/model_reading.h"
#include "companion/companion_api.h"
#include "companion/companion_support.h"
#include "core/app_log.h"
#include "services/live_channel.h"
#include "state/app_lifecycle.h"

#include <QPointer>

namespace ombla {

namespace {

const QString kCompanionLog = QStringLiteral("companion");

} // namespace

QList<CompanionSession> CompanionNotifier::build(reg::Ref& ref)
{
    // Both values are watched before the early return, so a build that ends switched off still
    // runs again when either changes. The selector narrows the second to signedIn.
    const bool supported = ref.watch(companionSupportedProvider);
    const bool signedIn = ref.watch(authProvider, [](const AuthState& s) { return s.signedIn(); });
    // Ends the previous build's subscriptions before new ones are made; otherwise each event would
    // be handled twice after a rebuild.
    _release();
    ++m_build;
    ref.onDispose([this]() { _release(); });
    m_on = supported && signedIn;
    if (!m_on)
        return {};
    const auto channel = ref.watch(liveChannelProvider);
    // The callbacks below can fire after this object is gone; the guarded pointer then reads null.
    QPointer<CompanionNotifier> self(this);
    if (channel) {
        m_live = channel->events().listen([self](const LiveEvent& e) {
            if (self)
                self->onEvent(e);
        });
    }
    try {
        if (const auto lifecycle = ref.read(appLifecycleProvider))
            m_foreground = lifecycle->onResumed([self]() {
                if (self)
                    self->reload();
            });
    } catch (const std::exception& e) {
        // Without the platform's notice the list still follows the live events.
        appLog().warn(kCompanionLog, QStringLiteral("no foreground notice"),
                      Json{{"error", e.what()}});
    }
    // A zero delay puts the first fetch after build has returned, so its result is not overwritten
    // by the empty list below.
    m_first = Timer::singleShot(0, [self]() {
        if (self)
            self->reload();
    });
    return {};
}

void CompanionNotifier::_release()
{
    m_live.reset();
    m_first.cancel();
    // The member is emptied before the call, so running _release again, as both build and
    // onDispose do, does not unsubscribe twice.
    if (m_foreground)
        std::exchange(m_foreground, nullptr)();
    m_on = false;
}

void CompanionNotifier::reload()
{
    detach(refresh(), kCompanionLog);
}

QCoro::Task<void> CompanionNotifier::refresh()
{
    if (!m_on || !mounted())
        co_return;
    const auto alive = m_life.watch();
    // Taken before the await to compare afterwards. If a fetch starts in build 3 and a sign-out
    // leads to build 4, the answer is dropped.
    const std::uint64_t build = m_build;
    try {
        auto fetching = ref().read(companionApiProvider)->nowPlaying();
        QList<CompanionSession> list = co_await std::move(fetching);
        // alive comes first because the other two read members, which are gone once the object is.
        if (!alive || build != m_build || !m_on)
            co_return;
        setState(std::move(list));
    } catch (...) {
        if (!alive)
            co_return;
        // A failed fetch leaves the list as it was.
        appLog().warn(kCompanionLog, QStringLiteral("now playing failed"),
                      Json{{"error", json::str(reg::describeException(std::current_exception()))}});
    }
}

QCoro::Task<bool> CompanionNotifier::send(qint64 deviceId, Json command)
{
    if (!mounted())
        co_return false;
    try {
        auto sending = ref().read(companionApiProvider)->command(deviceId, std::move(command));
        const bool delivered = co_await std::move(sending);
        co_return delivered;
    } catch (const ApiException& e) {
        // An ApiException becomes false, the same as "not delivered"; other exceptions reach the
        // awaiting caller.
        appLog().warn(kCompanionLog, QStringLiteral("command failed"),
                      Json{{"error", json::str(e.message())}});
        co_return false;
    }
}

void CompanionNotifier::onEvent(const LiveEvent& event)
{
    if (event.type == QLatin1String("now_playing")) {
        std::optional<CompanionSession> item;
        try {
            item = CompanionSession::tryParse(event.data);
        } catch (const std::exception&) {
            // An unreadable item leaves the list as it is.
        }
        if (!item)
            return;
        // The reporting device moves to the front and its old entry is dropped: [A, B] with news
        // from B becomes [B, A].
        QList<CompanionSession> next{*item};
        for (const auto& old : state()) {
            if (old.deviceId != item->deviceId)
                next << old;
        }
        setState(std::move(next));
        return;
    }
    if (event.type == QLatin1String("now_playing_ended")) {
        const auto device = models::reading::numberOnly(json::member(event.data, "device_id"));
        if (!device)
            return;
        QList<CompanionSession> next = state();
        next.removeIf([&](const CompanionSession& s) { return s.deviceId == *device; });
        // An end notice for a device not in the list changes nothing, so listeners are not woken.
        if (next.size() != state().size())
            setState(std::move(next));
    }
}

} // namespace ombla

namespace ombla {

const reg::StateProvider<CompanionNotifier> companionProvider("companionProvider");

} // namespace ombla

#include "moc_companion_notifier.cpp"
