/*
 * Defines the shared entries for the sign-in token, the last user answer, the online state and the
 * storage notice, with the values they start from. Apart from these plain definitions,
 * reportOnline passes a connection report on to the online holder in a later, queued step.
 */
#include "state/app_entries.h"

#include "core/scheduler.h"

#include <QPointer>

namespace ombla {

const QString SignInStorageNotice::kSentence = QStringLiteral(
    "Ombla can't save your sign-in on this computer, so you'll sign in again next time.");

void reportOnline(reg::Registry& registry, bool online)
{
    // The holder goes with its registry; a report queued just before that
    // is dropped.
    QPointer<OnlineNotifier> holder = &registry.holder(onlineProvider);
    // The lambda holds the guarded pointer and the value, not the registry reference, which could
    // dangle by the time it runs.
    Scheduler::instance().singleShot(0, [holder, online]() {
        if (holder)
            holder->set(online);
    });
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<std::shared_ptr<TokenStore>>
    tokenStoreProvider("tokenStoreProvider", [](reg::Ref&) -> std::shared_ptr<TokenStore> {
        return std::make_shared<SecureTokenStore>();
    });

const reg::ValueProvider<std::optional<QString>>
    bootTokenProvider("bootTokenProvider", [](reg::Ref&) { return std::optional<QString>(); });

const reg::StateProvider<MeAnswerNotifier> meAnswerProvider("meAnswerProvider");

const reg::StateProvider<OnlineNotifier> onlineProvider("onlineProvider");

const reg::StateProvider<SignInStorageNotice>
    signInStorageNoticeProvider("signInStorageNoticeProvider");

} // namespace ombla

#include "moc_app_entries.cpp"
