#pragma once

#include "core/json.h"
#include "registry/registry.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

namespace ombla {

// How this installation came to the system: whether an invite brought the
// user (and from whom, to which server), whether that referral reached a
// server the user set up afterwards, how many watch-together nights were
// completed, and how often the host-your-own-server card showed. These
// facts belong to the installation, not to an account, and survive
// signing out and switching servers.
struct GrowthState
{
    bool arrivedViaInvite = false;
    bool referredSent = false;
    // Set (possibly to the empty text) from the moment a join with an
    // invite is sent until the welcome screen was seen or the join failed.
    std::optional<QString> welcomeFrom;
    std::optional<QString> welcomeServer;
    qint64 goodSessions = 0;
    qint64 nudgeShown = 0;
    std::optional<QDateTime> nudgeLastShown;
    bool nudgeDismissed = false;

    // Never fails: anything but an object, or a welcome field of another
    // type than text or null, reads as the defaults.
    static GrowthState fromJson(const Json& value);
    // All eight keys, always; missing texts and dates as null.
    Json toJson() const;
    QVariant toVariant() const;

    // The referral is still to be reported with a first set-up.
    bool referredForSetup() const { return arrivedViaInvite && !referredSent; }

    bool operator==(const GrowthState&) const = default;
};

// The one onboarding store of the app, kept in "growth.json" in the
// application-support folder. Each change is published, then written
// whole; a write that fails is dropped and the published state stays.
class GrowthNotifier : public reg::StateHolder<GrowthState>
{
    Q_OBJECT
public:
    static constexpr const char* kFileName = "growth.json";

    GrowthState build(reg::Ref& ref) override;

    Q_INVOKABLE void sessionFinished();
    // Marks the arrival by invite just before the join is sent, so the
    // router already sees it when the sign-in state changes.
    void joinedWithInvite(const std::optional<QString>& host,
                          const std::optional<QString>& serverName);
    // Undoes joinedWithInvite: the earlier arrival flag comes back.
    Q_INVOKABLE void joinFailed();
    Q_INVOKABLE void welcomeSeen();
    Q_INVOKABLE void referredWasSent();
    void nudgeShownNow(const QDateTime& time);
    Q_INVOKABLE void nudgeDismiss();

    bool referredForSetup() const { return state().referredForSetup(); }

private:
    void change(GrowthState next);

    QString m_path;
    // The arrival flag as it was before the last joinedWithInvite of this
    // run; kept in memory only, and kept after joinFailed.
    std::optional<bool> m_arrivedBeforeJoin;
};
extern const reg::StateProvider<GrowthNotifier> growthProvider;

} // namespace ombla
