#pragma once

#include "core/json.h"
#include "core/prefs.h"
#include "registry/registry.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace ombla {

// What greets the user by itself once the app is idle.
enum class IntroStep { None, Tour, WhatsNew };

// The step due for an account. The welcome page of an invite join comes
// first; a new account gets the tour once; then each notes version gets
// its what's new once per installation.
IntroStep introStepFor(const std::optional<QString>& accountKey, const QString& appVersion,
                       bool isNew, const AppPrefs& prefs, bool signedIn, bool welcomePending);

// Whether the account is less than 30 whole days old, from "created_at" of
// the user's JSON (or of its "user" object). An unreadable date is not new.
bool isNewAccount(const Json& userJson, const QDateTime& now);

// One page of the intro tour.
struct TourPage
{
    QString emoji;
    QString title;
    QString body;
    bool operator==(const TourPage&) const = default;
};
// The four pages; the last one mentions streaming only when the server
// lets users stream.
QList<TourPage> tourPages(bool canStream);

// Replacing this entry with false switches the intro off.
extern const reg::ValueProvider<bool> introEnabledProvider;

IntroStep buildIntroStep(reg::Ref& ref);
extern const reg::ValueProvider<IntroStep> introStepProvider;

// True while the host shows a tour or a what's-new sheet.
class IntroOpenNotifier : public reg::StateHolder<bool>
{
public:
    bool build(reg::Ref&) override { return false; }
    void set(bool open)
    {
        if (open != state())
            setState(open);
    }
};
extern const reg::StateProvider<IntroOpenNotifier> introOpenProvider;

// True while a step is due or the intro is open; the streaming offer waits
// for it.
extern const reg::ValueProvider<bool> introBusyProvider;

} // namespace ombla
