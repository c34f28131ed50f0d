#pragma once

#include "core/json.h"
#include "core/token_store.h"
#include "registry/registry.h"

#include <QString>

#include <memory>
#include <optional>

namespace ombla {

// The token store start-up read the boot token from; without a start value
// the platform keyring.
extern const reg::ValueProvider<std::shared_ptr<TokenStore>> tokenStoreProvider;

// The sign-in token read from secure storage at start; none without one.
extern const reg::ValueProvider<std::optional<QString>> bootTokenProvider;

// The whole answer of the last successful user refresh, or none. Every
// sign-in, profile switch and sign-out resets it.
class MeAnswerNotifier : public reg::StateHolder<std::optional<Json>>
{
public:
    std::optional<Json> build(reg::Ref&) override { return std::nullopt; }
    void set(std::optional<Json> answer) { setState(std::move(answer)); }
};
extern const reg::StateProvider<MeAnswerNotifier> meAnswerProvider;

// Whether the server answered lately. Repeated reports of the same value
// wake nobody.
class OnlineNotifier : public reg::StateHolder<bool>
{
public:
    bool build(reg::Ref&) override { return true; }
    void set(bool online)
    {
        if (online != state())
            setState(online);
    }
};
extern const reg::StateProvider<OnlineNotifier> onlineProvider;

// A report of the catalog's requests reaching the server or not. It is
// queued after the current piece of work, never applied inside a request's
// own processing.
void reportOnline(reg::Registry& registry, bool online);

// A sentence shown once per run when the sign-in could not be saved in the
// platform keyring (the user stays signed in until the app quits); none
// otherwise. The shell shows it and clears it.
class SignInStorageNotice : public reg::StateHolder<std::optional<QString>>
{
    Q_OBJECT
public:
    static const QString kSentence;
    std::optional<QString> build(reg::Ref&) override { return std::nullopt; }
    void set(std::optional<QString> text) { setState(std::move(text)); }
    Q_INVOKABLE void clear()
    {
        if (state())
            setState(std::nullopt);
    }
};
extern const reg::StateProvider<SignInStorageNotice> signInStorageNoticeProvider;

} // namespace ombla
