/*
 * Gathers account, social, streak, recap, trip and remote facts from the registry into one set of
 * fields that QML reads as properties. The listeners registered here all call the virtual
 * refresh(), which reads the facts again as a whole instead of patching the one that changed. A
 * derived refresh() runs the base version first, adds its own facts and emits changed() at the
 * end, so the view never wakes to a half-filled set. Streak and group entries are followed lazily,
 * from inside refresh(), once they are needed.
 */
#include "ui/people/profile_state.h"

#include "account/auth_controller.h"
#include "core/async.h"
#include "services/circles.h"
#include "services/feature_flags.h"
#include "services/fun_prefs.h"
#include "services/group_scope_entry.h"
#include "services/people_entries.h"
#include "services/recap_entries.h"
#include "services/server_caps.h"
#include "services/streak_entry.h"
#include "travel/trips_entries.h"
#include "tv/tv_api.h"
#include "ui/admin/admin_shell.h"

namespace ombla {

namespace {

// Guards the listeners in the constructor and the reads in refresh() alike, so the entries of a
// target outside the built set are neither followed nor read.
bool _built(const char* target)
{
    return builtProfileTargets().contains(QString::fromLatin1(target));
}

} // namespace

// ---- ProfileUserState ------------------------------------------------------------

ProfileUserState::ProfileUserState(QObject* parent) : QObject(parent)
{
    // Only subscribes. A virtual call made here would reach the base refresh(), so each derived
    // constructor makes the first refresh() itself.
    if (auto* r = reg::Registry::current()) {
        auto again = [this](const auto&, const auto&) { refresh(); };
        follow(r->listen(authProvider, again));
        follow(r->listen(socialProvider, again));
        follow(r->listen(incomingRequestCountProvider, again));
    }
}

ProfileUserState::~ProfileUserState() = default;

// Emits nothing itself: the derived versions do so after adding their facts. Without a registry or
// a user the fields fall back to the signed-out values, such as the name "You" and an empty
// username.
void ProfileUserState::refresh()
{
    auto* r = reg::Registry::current();
    const std::optional<models::User> user = r ? r->read(authProvider).user : std::nullopt;
    m_facts.signedIn = user.has_value();
    m_facts.social = r && r->read(socialProvider);
    m_facts.incoming = r ? r->read(incomingRequestCountProvider) : 0;
    m_user = user ? QVariant::fromValue(*user) : QVariant();
    m_name = user ? user->name() : QStringLiteral("You");
    m_username = user ? user->username : QString();
    m_avatar = user ? user->avatar.value_or(QString()) : QString();
    m_role = user ? user->role : QString();
}

// ---- ProfileMenuState ------------------------------------------------------------

ProfileMenuState::ProfileMenuState(QObject* parent) : ProfileUserState(parent)
{
    if (auto* r = reg::Registry::current())
        follow(r->listen(adminEntryProvider, [this](const auto&, const auto&) { refresh(); }));
    refresh();
}

void ProfileMenuState::refresh()
{
    ProfileUserState::refresh();
    auto* r = reg::Registry::current();
    m_adminEntry = r && r->read(adminEntryProvider);
    Q_EMIT changed();
}

// Only a map whose "value" is "update" supplies a label. An undefined argument turns into an empty
// map, so the label stays unset and the entries are built without it.
QVariantList ProfileMenuState::entries(const QVariant& update) const
{
    std::optional<QString> label;
    const QVariantMap entry = update.toMap();
    if (entry.value(QStringLiteral("value")).toString() == u"update")
        label = entry.value(QStringLiteral("label")).toString();
    return accountMenuVariant(accountMenuEntries(m_adminEntry, label));
}

// The logout runs detached and this returns before it ends; the view changes through the
// authProvider listener, not from here.
void ProfileMenuState::signOut()
{
    if (auto* r = reg::Registry::current())
        detach(r->holder(authProvider).logout(), QStringLiteral("profile"));
}

// ---- ProfileState ----------------------------------------------------------------

ProfileState::ProfileState(QObject* parent) : ProfileUserState(parent)
{
    if (auto* r = reg::Registry::current()) {
        auto again = [this](const auto&, const auto&) { refresh(); };
        follow(r->listen(featureFlagsProvider, again));
        if (_built("recap")) {
            follow(r->listen(recapYearsProvider, again));
            follow(r->listen(recapGroupProvider, again));
        }
        if (_built("trips")) {
            follow(r->listen(tripsAvailableProvider, again));
            follow(r->listen(tripsProvider, again));
            follow(r->listen(permissionsProvider, again));
        }
        if (_built("remote"))
            follow(r->listen(remoteSupportedProvider, again));
    }
    refresh();
}

void ProfileState::setPhoneLayout(bool phone)
{
    // An unchanged value must not emit, since changed() makes QML evaluate every property of this
    // object again.
    if (phone == m_facts.phoneLayout)
        return;
    m_facts.phoneLayout = phone;
    Q_EMIT changed();
}

void ProfileState::refresh()
{
    ProfileUserState::refresh();
    auto* r = reg::Registry::current();
    // The base facts were just reset to their signed-out values, so the view still has to be told
    // before leaving.
    if (!r) {
        Q_EMIT changed();
        return;
    }
    const FeatureFlags flags = r->read(featureFlagsProvider);
    m_facts.badgesFlag = flags.badges();
    m_facts.streaksFlag = flags.streaks();
    // The streak is asked for only while the line can show; once followed
    // it stays followed for the view's life.
    auto again = [this](const auto&, const auto&) { refresh(); };
    // refresh() runs on every change, so without the flag each run would add another subscription.
    // It is set before listen(), which keeps a nested refresh() from subscribing twice.
    if (m_facts.streaksFlag && m_facts.signedIn && !m_followsStreak) {
        m_followsStreak = true;
        follow(r->listen(streakProvider, again));
    }
    // Cleared first, so a streak without a value leaves neither an old streak nor an old label
    // behind.
    m_facts.streak.reset();
    m_streakLabel.clear();
    // Tests the subscription, not the flags: a streak once followed is still read after the flag
    // goes off, and m_facts carries the flag to the rule that words the line.
    if (m_followsStreak) {
        const auto streak = r->read(streakProvider);
        if (streak.value) {
            m_facts.streak = *streak.value;
            std::optional<QString> group;
            if (streak.value->group) {
                // The group's label names its circle or its people.
                if (!m_followsGroups) {
                    m_followsGroups = true;
                    follow(r->listen(circlesProvider, again));
                    follow(r->listen(connectionsByIdProvider, again));
                }
                const auto circles = r->read(circlesProvider);
                group = groupLabelOf(streak.value->group,
                                     circles.value.value_or(QList<models::Circle>{}),
                                     r->read(connectionsByIdProvider));
            }
            m_streakLabel = streakChipLabel(streak.value->weeks, group);
        }
    }
    if (_built("recap")) {
        const auto years = r->read(recapYearsProvider);
        // Years that have no value yet count as no recap, just like an empty list.
        m_facts.recapYear = years.value && !years.value->isEmpty();
        m_facts.recapSolo = r->read(recapGroupProvider).solo();
    }
    if (_built("trips")) {
        m_facts.tripsAvailable = r->read(tripsAvailableProvider);
        m_facts.admin = r->read(permissionsProvider).admin;
        // Reset before the loop, which can only turn it true. One declined trip plus one with
        // another status gives true; declined trips alone, or no trips, give false.
        m_facts.joinedTrip = false;
        const auto trips = r->read(tripsProvider);
        for (const models::Trip& t : trips.value.value_or(QList<models::Trip>{}))
            m_facts.joinedTrip = m_facts.joinedTrip || t.me.status != u"declined";
    }
    if (_built("remote"))
        m_facts.remoteSupported = r->read(remoteSupportedProvider);
    Q_EMIT changed();
}

QVariant ProfileState::streak() const
{
    return m_facts.streak ? QVariant::fromValue(*m_facts.streak) : QVariant();
}

// ---- StreakLook -------------------------------------------------------------------

QString StreakLook::tooltip(const QVariant& streak) const
{
    if (!streak.canConvert<models::Streak>())
        return {};
    return streakChipTooltip(streak.value<models::Streak>());
}

// Despite being const this changes the stored preferences, so call it only when the chip is ready
// to play: asking uses up the bump for that week.
bool StreakLook::takeBump(const QVariant& streak) const
{
    auto* r = reg::Registry::current();
    if (!r || !streak.canConvert<models::Streak>())
        return false;
    const auto week =
        streakBumpWeek(streak.value<models::Streak>(), r->read(funPrefsProvider).bumpedWeek);
    if (!week)
        return false;
    r->holder(funPrefsProvider).markBumped(*week);
    return true;
}

} // namespace ombla

#include "moc_profile_state.cpp"
