/*
 * Manages the profiles of the people who share this TV: who is signed in, who else is on the
 * couch, their tokens, PINs and account folders. The controller holds the list for all servers and
 * publishes a state with just the current server's part. Changes to a profile go through one path
 * that updates the full list, writes the file and then publishes. Switching stores the outgoing
 * token, fetches the new one, points the app at the other account folder and only then hands the
 * token to the auth controller, whose changes come back through a listener.
 */
#include "tv/profiles.h"

#include "account/auth_controller.h"
#include "core/app_log.h"
#include "core/scheduler.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"
#include "tv/tv_api.h"

#include <QDir>

#include <algorithm>

namespace ombla {

const QString ProfilesController::kEnterBoth = QStringLiteral("Enter a username and password.");
const QString ProfilesController::kCouldntSignIn =
    QStringLiteral("Couldn't sign them in. Please try again.");
const QString ProfilesController::kAlreadyHere = QStringLiteral(" is already on this TV.");

namespace {

const QString kProfilesLog = QStringLiteral("tv");

std::optional<QString> nonEmpty(const Json& value)
{
    auto text = json::toString(value);
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

// ---- state --------------------------------------------------------------------

std::optional<TvProfile> ProfilesState::byKey(const QString& key) const
{
    // The key alone is enough here because the controller fills this list from a single server. In
    // the full list the same key can occur once per server.
    for (const auto& p : profiles) {
        if (p.key == key)
            return p;
    }
    return std::nullopt;
}

std::optional<TvProfile> ProfilesState::active() const
{
    // The active key can name a user who has no profile yet, for example before ensureSelf() has
    // run; the result is then none.
    return activeKey ? byKey(*activeKey) : std::nullopt;
}

QList<TvProfile> ProfilesState::watching() const
{
    // The active profile comes first and the others follow in the order of the profile list, not
    // of the couch. Couch keys without a profile drop out.
    QList<TvProfile> out;
    if (auto a = active())
        out.push_back(*a);
    for (const auto& p : profiles) {
        if (couch.contains(p.key) && p.key != activeKey)
            out.push_back(p);
    }
    return out;
}

// ---- build ------------------------------------------------------------------------

ProfilesState ProfilesController::build(reg::Ref& ref)
{
    // Cleared before the watches, so if one of them throws, nothing from an earlier build is used.
    m_paths.reset();
    m_server.clear();
    try {
        m_paths = ref.watch(appPathsProvider);
        m_server = ref.watch(prefsProvider, [](const AppPrefs& p) { return p.serverUrl; });
    } catch (const std::exception&) {
        // No support folder (a registry without start values): no file.
        m_paths.reset();
    }
    // This list keeps the profiles of the other servers too. Saving must start from it, since
    // writing just the state's profiles would erase the rest from the file.
    m_all = m_paths ? readProfiles(_file()) : QList<TvProfile>{};

    ProfilesState s;
    for (const auto& p : m_all) {
        if (p.server == m_server)
            s.profiles.push_back(p);
    }
    // Read and not watched: later sign-in changes arrive through the listener below, which can
    // keep the couch, whereas a build starts with an empty one.
    const AuthState auth = ref.read(authProvider);
    if (auth.signedIn() && auth.user)
        s.activeKey = TvProfile::keyFor(auth.user->id);

    ref.listen(authProvider, [this](const std::optional<AuthState>& previous,
                                    const AuthState& next) {
        const bool hadSession = previous && previous->signedIn() && previous->user;
        // The previous id is given exactly when there was a session, and _onAuth relies on that
        // when it dereferences it.
        _onAuth(hadSession, hadSession ? std::optional<qint64>(previous->user->id) : std::nullopt,
                next.user ? std::optional<qint64>(next.user->id) : std::nullopt, next.signedIn(),
                next.notice == AuthController::kSignInAgain);
    });
    return s;
}

void ProfilesController::_onAuth(bool hadSession, std::optional<qint64> previousUser,
                                 std::optional<qint64> nextUser, bool signedIn, bool endedByServer)
{
    // Only the server ending a sign-in forgets its profile; a sign-out the
    // user chose leaves the profiles alone.
    if (hadSession && !signedIn && endedByServer)
        detach(_forget(TvProfile::keyFor(*previousUser)), kProfilesLog);
    // After a sign-out the active key stays as it was; it moves only when another user signs in.
    if (!signedIn || !nextUser)
        return;
    const QString key = TvProfile::keyFor(*nextUser);
    // News about the same user, such as a changed auth state, must not empty the couch. A
    // different user starts with an empty one.
    if (state().activeKey == key)
        return;
    _publish(key, {});
}

void ProfilesController::_publish(std::optional<QString> activeKey, QStringList couch)
{
    ProfilesState next = state();
    next.activeKey = std::move(activeKey);
    next.couch = std::move(couch);
    setState(next);
}

QString ProfilesController::_file() const
{
    return m_paths ? m_paths->profilesFile() : QString();
}

std::shared_ptr<ProfileSecrets> ProfilesController::_secrets() const
{
    return ref().read(profileSecretsProvider);
}

QString ProfilesController::_name(const QString& key) const
{
    return profileAccountName(key, m_server);
}

// ---- the list -----------------------------------------------------------------------

void ProfilesController::_put(const TvProfile& profile)
{
    // Matches on key and server together, so saving "u7" of one server leaves "u7" of another
    // untouched. A profile not found is added at the end.
    QList<TvProfile> list = m_all;
    bool replaced = false;
    for (auto& p : list) {
        if (p.key == profile.key && p.server == profile.server) {
            p = profile;
            replaced = true;
        }
    }
    if (!replaced)
        list.push_back(profile);
    _save(std::move(list));
}

void ProfilesController::_save(QList<TvProfile> list)
{
    // Memory is updated first and the state is published even when the file cannot be written. The
    // active key and the couch carry over unchanged.
    m_all = std::move(list);
    if (m_paths) {
        try {
            writeProfiles(_file(), m_all);
        } catch (const std::exception& e) {
            // The list in memory is right; the next save writes it all again.
            appLog().warn(kProfilesLog, QStringLiteral("profiles not saved"),
                          Json{{"error", e.what()}});
        }
    }
    ProfilesState next = state();
    next.profiles.clear();
    for (const auto& p : m_all) {
        if (p.server == m_server)
            next.profiles.push_back(p);
    }
    setState(next);
}

// ---- tokens ---------------------------------------------------------------------------

QCoro::Task<void> ProfilesController::_storeToken(QString key, std::optional<QString> token)
{
    auto alive = m_life.watch();
    auto secrets = _secrets();
    // Decided before the first await, from the list as it is at the call. The set of cleared keys
    // spares later calls another delete of the same old entry.
    const bool legacy = legacyNameApplies(m_all, key, m_server) && !m_legacyCleared.contains(key);
    // The new entry is written before the old one is deleted, so a stop in between does not leave
    // the profile without a token.
    co_await secrets->write(_name(key), token);
    if (legacy && alive) {
        // The entry named the old way would only come back stale.
        m_legacyCleared.insert(key);
        co_await secrets->write(key, std::nullopt);
    }
}

QCoro::Task<std::optional<QString>> ProfilesController::tokenOf(QString key)
{
    auto alive = m_life.watch();
    // Holding the shared pointer keeps the store alive across the awaits, so a move that has begun
    // can finish even if the controller is gone.
    auto secrets = _secrets();
    const QString name = _name(key);
    const bool legacy = legacyNameApplies(m_all, key, m_server);
    auto token = co_await secrets->read(name);
    // The old entry is tried only when the new one is empty and the key belongs to this profile
    // alone; otherwise it might be the token of the same user id on another server.
    if ((token && !token->isEmpty()) || !legacy)
        co_return token;
    auto old = co_await secrets->read(key);
    if (!old || old->isEmpty())
        co_return std::nullopt;
    // Moved to the entry of its server, so it stays that profile's alone.
    co_await secrets->write(name, old);
    co_await secrets->write(key, std::nullopt);
    if (alive)
        m_legacyCleared.insert(key);
    co_return old;
}

void ProfilesController::_useAccountOf(const TvProfile& profile)
{
    // None as the account key stands for the root folder, which is where the primary profile keeps
    // its files.
    auto& account = ref().holder(activeAccountKeyProvider);
    if (profile.primary) {
        account.set(std::nullopt);
        return;
    }
    const QString name = _name(profile.key);
    // The move has to come before the account is set: once something creates the folder under its
    // new name, adoptLegacyFolder leaves the old one where it is.
    if (m_paths && legacyNameApplies(m_all, profile.key, m_server))
        adoptLegacyFolder(*m_paths, profile.key, name);
    account.set(name);
}

// ---- operations -------------------------------------------------------------------

QCoro::Task<void> ProfilesController::ensureSelf()
{
    // Brings the signed-in user into the list: first the token, then the profile, then the account
    // folder, then the active key. It can run repeatedly, as an existing profile is updated and
    // not added twice.
    auto alive = m_life.watch();
    const AuthState auth = ref().read(authProvider);
    const std::optional<QString> bearer = ref().holder(authProvider).bearer();
    if (!auth.user || !bearer)
        co_return;
    const models::User user = *auth.user;
    const QString key = TvProfile::keyFor(user.id);
    // Always: the stored token follows the latest one.
    co_await _storeToken(key, bearer);
    if (!alive)
        co_return;
    TvProfile profile;
    if (auto existing = state().byKey(key)) {
        profile = *existing;
    } else {
        profile.key = key;
        profile.server = m_server;
        profile.deviceUid = ref().read(prefsProvider).deviceUid;
        // Looks through the profiles of all servers, so the device gets one primary here. If a
        // profile on server A has that role, the first one on server B does not get it.
        profile.primary =
            std::none_of(m_all.begin(), m_all.end(), [](const TvProfile& p) { return p.primary; });
    }
    // Only the user data is refreshed; an existing profile keeps its PIN, device id and activity
    // setting.
    _put(profile.copyWith({.user = user.toJson()}));
    if (auto now = state().byKey(key))
        _useAccountOf(*now);
    else
        ref().holder(activeAccountKeyProvider).set(std::nullopt);
    _publish(key, state().couch);
}

QCoro::Task<TvProfile> ProfilesController::add(QString username, QString password)
{
    auto alive = m_life.watch();
    const QString name = username.trimmed();
    if (name.isEmpty() || password.isEmpty())
        throw ProfileError(kEnterBoth);
    // Each added person gets a device id of their own, built from the TV's id and the name: "abc"
    // and "Anna" give "abc#anna". Lower case makes the same name typed differently end up at the
    // same id.
    const QString deviceUid =
        ref().read(prefsProvider).deviceUid + QLatin1Char('#') + name.toLower();
    const Json device = ref().holder(authProvider).deviceJson(deviceUid);
    auto api = ref().read(tvApiProvider);
    Json answer;
    std::optional<QString> refused;
    try {
        auto signing = api->signIn(name, password, device);
        answer = co_await std::move(signing);
    } catch (const ApiException& e) {
        refused = AuthController::friendlyLoginError(e);
    }
    if (refused)
        throw ProfileError(*refused);
    const auto token = nonEmpty(json::member(answer, "token"));
    const Json& userJson = json::member(answer, "user");
    if (!token || !userJson.is_object())
        throw ProfileError(kCouldntSignIn);
    if (!alive)
        throw ProfileError(kCouldntSignIn);
    const models::User user = models::User::fromJson(userJson);
    const QString key = TvProfile::keyFor(user.id);
    // This can only be checked after signing in, because the key comes from the user id in the
    // server's answer.
    if (state().byKey(key)) {
        // The fresh sign-in is not needed: end it on the server, unwaited.
        detach(api->signOut(*token), kProfilesLog);
        throw ProfileError(user.name() + kAlreadyHere);
    }
    // The token is stored before the profile is listed, so a profile that shows up can be switched
    // to. The active account does not change, and the new profile is not primary.
    co_await _storeToken(key, token);
    if (!alive)
        throw ProfileError(kCouldntSignIn);
    TvProfile profile;
    profile.key = key;
    profile.server = m_server;
    profile.user = userJson;
    profile.deviceUid = deviceUid;
    _put(profile);
    appLog().info(kProfilesLog, QStringLiteral("profile added"), Json{{"profile", json::str(key)}});
    co_return profile;
}

QCoro::Task<bool> ProfilesController::switchTo(QString key)
{
    auto alive = m_life.watch();
    const auto target = state().byKey(key);
    if (!target)
        co_return false;
    auto& auth = ref().holder(authProvider);
    // The signed-in check matters: after a sign-out the key can still be the active one, and
    // switching to it must then sign in again.
    if (state().activeKey == key && auth.state().signedIn())
        co_return true;
    // The outgoing account's token may have been renewed since it was stored.
    const auto active = state().active();
    if (const auto bearer = auth.bearer(); active && bearer) {
        co_await _storeToken(active->key, bearer);
        if (!alive)
            co_return false;
    }
    // Fetched before anything is changed, so a missing token returns false with the current
    // account still in place.
    const auto token = co_await tokenOf(key);
    if (!alive || !token || token->isEmpty())
        co_return false;
    // The folder is set before the new sign-in is adopted, so that what the sign-in sets off
    // already finds the new account.
    _useAccountOf(*target);
    // Published before adopt(), so the auth listener finds the key already active and does not
    // publish a second time. The couch starts empty for the new viewer.
    _publish(key, {});
    co_await ref().holder(authProvider).adopt(*token, target->user);
    co_return true;
}

QCoro::Task<void> ProfilesController::switchToPrimary()
{
    // Looks at the current server's profiles only and does nothing when none of them is primary.
    // It returns right after the await, because switchTo() can replace the list being walked.
    for (const auto& p : state().profiles) {
        if (p.primary) {
            co_await switchTo(p.key);
            co_return;
        }
    }
}

ProfilesState ProfilesController::setCouch(const QStringList& keys)
{
    // Keeps the given order but drops duplicates and the active profile: with "u1" active, the
    // keys u2, u1, u2 give a couch of just u2.
    QStringList couch;
    for (const auto& k : keys) {
        if (k != state().activeKey && !couch.contains(k))
            couch.push_back(k);
    }
    _publish(state().activeKey, couch);
    return state();
}

bool ProfilesController::checkPin(const QString& key, const QString& pin)
{
    const auto profile = state().byKey(key);
    if (!profile)
        return false;
    if (!profile->pinHash)
        return true;
    const qint64 now = Scheduler::instance().monotonicMs();
    Misses& misses = m_misses[key];
    // During a wait even the right PIN is refused, and the attempt is not counted as a miss.
    if (misses.waitUntilMs > now)
        return false;
    if (hashPin(pin, profile->pinSalt.value_or(QString())) == *profile->pinHash) {
        misses = {};
        return true;
    }
    ++misses.inRow;
    if (misses.inRow >= kFreeMisses) {
        // The wait starts with the miss that reaches kFreeMisses: zero doublings give
        // kFirstWaitMs, one gives twice that, four give sixteen times, each capped at
        // kLongestWaitMs. From five on the longest wait is used directly, which also keeps the
        // shift from growing with the count.
        const int doublings = misses.inRow - kFreeMisses;
        const qint64 wait =
            doublings >= 5 ? kLongestWaitMs : std::min(kLongestWaitMs, kFirstWaitMs << doublings);
        misses.waitUntilMs = now + wait;
    }
    return false;
}

qint64 ProfilesController::pinLockedFor(const QString& key) const
{
    const auto it = m_misses.find(key);
    if (it == m_misses.end())
        return 0;
    // A wait that has run out would give a negative number, so the result stops at zero.
    return std::max<qint64>(0, it->second.waitUntilMs - Scheduler::instance().monotonicMs());
}

void ProfilesController::setPin(const QString& key, const std::optional<QString>& pin)
{
    const auto profile = state().byKey(key);
    if (!profile)
        return;
    if (!pin) {
        _put(profile->copyWith({.clearPin = true}));
        return;
    }
    // Each new PIN gets a new salt, so equal PINs on two profiles have different hashes. Salt and
    // hash must be saved in the same change, because checkPin() needs the matching pair.
    const QString salt = newPinSalt();
    _put(profile->copyWith({.pinHash = hashPin(*pin, salt), .pinSalt = salt}));
}

void ProfilesController::setShowActivity(const QString& key, bool show)
{
    if (const auto profile = state().byKey(key))
        _put(profile->copyWith({.showActivity = show}));
}

QCoro::Task<void> ProfilesController::remove(QString key)
{
    auto alive = m_life.watch();
    // The active profile cannot be removed; another one has to be switched to first.
    if (state().activeKey == key)
        co_return;
    // Read before _forget() deletes it, since the server needs the token to end the sign-in. That
    // call is not waited for, so a slow server does not hold up the removal.
    const auto token = co_await tokenOf(key);
    if (!alive)
        co_return;
    if (token)
        detach(ref().read(tvApiProvider)->signOut(*token), kProfilesLog);
    co_await _forget(key);
}

QCoro::Task<void> ProfilesController::_forget(QString key)
{
    auto alive = m_life.watch();
    // Collects the key on every server, not just the current one, and so can take several profiles
    // at once.
    QList<TvProfile> gone;
    QList<TvProfile> kept;
    for (const auto& p : m_all)
        (p.key == key ? gone : kept).push_back(p);
    if (gone.isEmpty())
        co_return;
    auto secrets = _secrets();
    // Tokens go before the list is saved. If the app stops in between, a profile without a token
    // remains, rather than a token that no profile points to.
    for (const auto& p : gone)
        co_await secrets->write(profileAccountName(key, p.server), std::nullopt);
    co_await secrets->write(key, std::nullopt);
    if (!alive)
        co_return;
    _save(kept);
    QStringList couch = state().couch;
    couch.removeAll(key);
    _publish(state().activeKey, couch);
    if (!m_paths)
        co_return;
    // The primary profile's files are the root's and never go; a folder
    // named the old way belonged to a profile that was not primary.
    QStringList folders;
    for (const auto& p : gone) {
        if (!p.primary)
            folders.push_back(profileAccountName(key, p.server));
    }
    // The old-style folder is added only when a profile that was not primary is among those
    // removed; with none, no folder is deleted.
    if (!folders.isEmpty())
        folders.push_back(key);
    auto& account = ref().holder(activeAccountKeyProvider);
    for (const auto& name : folders) {
        // A folder still in use would only be made again by its entries.
        if (account.state() == name)
            account.set(std::nullopt);
        QDir(accountFolder(*m_paths, name)).removeRecursively();
    }
    appLog().info(kProfilesLog, QStringLiteral("profile removed"),
                  Json{{"profile", json::str(key)}});
}

QSet<qint64> buildHiddenOnSharedScreen(reg::Ref& ref)
{
    // Watching the profiles makes this set follow their changes. It holds the user ids of those
    // who turned their activity off, except the active one, who is left out even with the setting
    // off.
    const ProfilesState s = ref.watch(profilesProvider);
    QSet<qint64> out;
    for (const auto& p : s.profiles) {
        if (!p.showActivity && p.key != s.activeKey)
            out.insert(p.account().id);
    }
    return out;
}

} // namespace ombla

namespace ombla {

const reg::StateProvider<ProfilesController> profilesProvider("profilesProvider");

const reg::ValueProvider<QSet<qint64>> hiddenOnSharedScreenProvider("hiddenOnSharedScreenProvider",
                                                                    buildHiddenOnSharedScreen);

} // namespace ombla

#include "moc_profiles.cpp"
