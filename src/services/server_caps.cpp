/*
 * Derives the server's capabilities, the account key and the privacy settings from the signed-in
 * user, and brings saved privacy changes back into that user. The providers watch authProvider, so
 * a replaced user document reaches them without further calls. A save notes its account with
 * SentFor::now, awaits the server and lets adopt publish the answer through setUser, from where
 * the privacy entry picks it up. The note must be taken before the call, because the account can
 * change during the wait.
 */
#include "services/server_caps.h"

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "api/api_exception.h"
#include "api/models/model_reading.h"
#include "api/ombla_api.h"
#include "core/prefs.h"
#include "state/prefs_entries.h"

namespace ombla {

const QString kSocialOffline = QStringLiteral("You're offline. Try again once you're connected.");

namespace {

QString _privacyText(const Json& privacy, std::string_view key, const QString& fallback)
{
    // Only the type is checked: an empty or unknown string is kept as it is, and the fallback
    // serves missing or non-string values.
    const Json& v = json::member(privacy, key);
    return v.is_string() ? QString::fromStdString(v.get<std::string>()) : fallback;
}

} // namespace

QSet<QString> buildServerCaps(reg::Ref& ref)
{
    // Signed out, the selector gives a null Json, which fails the array check below and yields the
    // empty set.
    const Json caps = ref.watch(authProvider, [](const AuthState& s) {
        return s.user ? json::member(s.user->raw, "capabilities") : Json();
    });
    QSet<QString> out;
    if (!caps.is_array())
        return out;
    for (const Json& name : caps) {
        if (name.is_string())
            out.insert(QString::fromStdString(name.get<std::string>()));
    }
    return out;
}

std::optional<QString> buildAccountKey(reg::Ref& ref)
{
    const auto userId = ref.watch(authProvider, [](const AuthState& s) {
        return s.user ? std::optional<qint64>(s.user->id) : std::nullopt;
    });
    // Watched before the signed-out return, so the server address is a dependency in both cases.
    const QString serverUrl =
        ref.watch(prefsProvider, [](const AppPrefs& p) { return p.serverUrl; });
    if (!userId)
        return std::nullopt;
    return accountKey(serverUrl, *userId);
}

PrivacySettings PrivacySettings::fromJson(const Json& privacy)
{
    // Starts with the member defaults; each field below passes its own current value as the
    // fallback, so the defaults are stated only in the struct.
    PrivacySettings s;
    if (!privacy.is_object())
        return s;
    s.place = _privacyText(privacy, "place", s.place);
    s.online = _privacyText(privacy, "online", s.online);
    s.downloads = _privacyText(privacy, "downloads", s.downloads);
    s.activity = _privacyText(privacy, "activity", s.activity);
    s.invitesFrom = _privacyText(privacy, "invites_from", s.invitesFrom);
    // Only an explicit false turns finding the user by username off.
    s.byUsername = json::member(privacy, "by_username") != Json(false);
    s.replayFrom = _privacyText(privacy, "replay_from", s.replayFrom);
    return s;
}

QString PrivacySettings::audience(const QString& key) const
{
    if (key == u"place")
        return place;
    if (key == u"online")
        return online;
    if (key == u"downloads")
        return downloads;
    if (key == u"activity")
        return activity;
    if (key == u"invites_from")
        return invitesFrom;
    return QStringLiteral("connections");
}

PrivacySettings buildPrivacySettings(reg::Ref& ref)
{
    const Json privacy = ref.watch(authProvider, [](const AuthState& s) {
        return s.user ? json::member(s.user->raw, "privacy") : Json();
    });
    return PrivacySettings::fromJson(privacy);
}

SentFor SentFor::now(reg::Registry& registry)
{
    const AuthState auth = registry.read(authProvider);
    // Signed out gives id 0; adopt does nothing while no user is signed in.
    return SentFor{auth.user ? auth.user->id : 0, registry.read(prefsProvider).serverUrl};
}

void SentFor::adopt(reg::Registry& registry, const std::function<void(Json&)>& edit) const
{
    const AuthState auth = registry.read(authProvider);
    // The id alone isn't enough, since two servers can each have a user 7. Signing out and back in
    // as the same user on the same server still matches.
    if (!auth.token || !auth.user || auth.user->id != userId ||
        registry.read(prefsProvider).serverUrl != serverUrl)
        return;
    // The edit works on a JSON copy of the whole user, so the published user stays untouched until
    // setUser replaces it in one step.
    Json copy = auth.user->toJson();
    edit(copy);
    registry.holder(authProvider).setUser(models::User::fromJson(copy));
}

QCoro::Task<std::optional<QString>> adoptPrivacyAnswer(reg::Registry& registry, SentFor sentFor,
                                                       QCoro::Task<Json> call)
{
    Json answer;
    // Only ApiException becomes a sentence to show; any other exception goes on to the awaiting
    // caller.
    try {
        answer = co_await std::move(call);
    } catch (const ApiException& e) {
        // An exception without a status is taken to mean that no answer came from the server.
        if (!e.status())
            co_return kSocialOffline;
        co_return QStringLiteral("Couldn't save that. Please try again.");
    }
    // The answer replaces the whole privacy object instead of being merged into it. If the account
    // has changed meanwhile, adopt leaves the user alone and the result is still success, because
    // the server took the change.
    sentFor.adopt(registry, [&answer](Json& user) { user["privacy"] = answer; });
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> savePrivacy(reg::Registry& registry, Json changes)
{
    const SentFor sentFor = SentFor::now(registry);
    auto api = registry.read(apiProvider); // held while its call runs
    auto call = api->updatePrivacy(std::move(changes));
    co_return co_await adoptPrivacyAnswer(registry, sentFor, std::move(call));
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<QSet<QString>> serverCapsProvider("serverCapsProvider", buildServerCaps);

const reg::ValueProvider<bool> socialProvider("socialProvider", [](reg::Ref& ref) {
    // The match is on the full name with its version, so a list holding only "social.v2" would
    // leave this false. The three entries below work the same way.
    return ref.watch(serverCapsProvider).contains(QStringLiteral("social.v1"));
});

const reg::ValueProvider<bool> groupsProvider("groupsProvider", [](reg::Ref& ref) {
    return ref.watch(serverCapsProvider).contains(QStringLiteral("groups.v1"));
});

const reg::ValueProvider<bool> relationshipsProvider("relationshipsProvider", [](reg::Ref& ref) {
    return ref.watch(serverCapsProvider).contains(QStringLiteral("relationships.v1"));
});

const reg::ValueProvider<bool> privacyV2Provider("privacyV2Provider", [](reg::Ref& ref) {
    return ref.watch(serverCapsProvider).contains(QStringLiteral("privacy.v2"));
});

const reg::ValueProvider<std::optional<QString>> accountKeyProvider("accountKeyProvider",
                                                                    buildAccountKey);

const reg::ValueProvider<PrivacySettings> privacySettingsProvider("privacySettingsProvider",
                                                                  buildPrivacySettings);

const reg::ValueProvider<PrivacySaver>
    privacySaverProvider("privacySaverProvider", [](reg::Ref& ref) {
        // The saver is called after this function has returned, so it captures the registry's
        // address and not the ref parameter; the registry must outlive it.
        reg::Registry* registry = &ref.registry();
        return PrivacySaver(
            [registry](Json changes) { return savePrivacy(*registry, std::move(changes)); });
    });

} // namespace ombla

#include "moc_server_caps.cpp"
