/*
 * Holds who is signed in and carries out what changes that: sign-in, first setup, joining by
 * invite, switching profile, renewal and sign-out. The three ways in send their own request and
 * then share _finishSignIn, which stores the token, caches the user, sets the state, runs the
 * listeners and starts refreshMe in the background. The token lives in the token store and the
 * user in the prefs, and build() puts the two together again at the next start. Coroutines that
 * touch the controller after a wait first take a watch on its life and stop if it has gone.
 * Actions answer with a sentence to show, or with nothing on success; the last functions turn that
 * into values for QML.
 */
#include "account/auth_controller.h"

#include "account/api_entries.h"
#include "core/app_log.h"
#include "core/scheduler.h"
#include "state/app_entries.h"
#include "state/device_entry.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"

#include <QFile>

#include <coroutine>
#include <memory>

namespace ombla {

const QString AuthController::kSignInAgain = QStringLiteral("Please sign in again.");
const QString AuthController::kSomethingWrong =
    QStringLiteral("Something went wrong. Please try again.");
// Also the answer when the server accepts a sign-in but its reply has no usable token.
const QString AuthController::kNotUpToDate =
    QStringLiteral("Couldn't sign you in. Make sure Ombla is up to date, then try again.");
const QString AuthController::kNoConnection =
    QStringLiteral("Can't reach the Ombla server. Check your internet connection and try again.");
const QString AuthController::kAvatarFailed =
    QStringLiteral("Couldn't update your profile picture. Please try again.");

namespace {

const QString kAuthControllerLog = QStringLiteral("app");
// How long a sign-out waits for the server before it goes on locally.
constexpr qint64 kLogoutWaitMs = 5000;

// A missing value, another type and an empty string all count as no text, so {"token": ""} is
// treated like an answer without a token.
std::optional<QString> nonEmptyText(const Json& value)
{
    if (!value.is_string() || value.get_ref<const std::string&>().empty())
        return std::nullopt;
    return json::qstr(value.get<std::string>());
}

// No sentence becomes an invalid QVariant, which QML sees as undefined; views can test the result
// for truth to find a failure.
QVariant toVariant(const std::optional<QString>& sentence)
{
    return sentence ? QVariant(*sentence) : QVariant();
}

// The task is taken by value so that it lives in this coroutine's frame until its result is there.
QCoro::Task<QVariant> asVariant(QCoro::Task<std::optional<QString>> task)
{
    auto sentence = co_await std::move(task);
    co_return toVariant(sentence);
}

} // namespace

AuthState AuthController::build(reg::Ref& ref)
{
    // A renewed token belongs to the state before this one and would otherwise win over the boot
    // token in bearer().
    m_renewedToken.reset();
    AuthState s;
    s.token = ref.read(bootTokenProvider);
    if (s.token) {
        // The cached user is used just beside a token, so a signed-out start shows no user. With a
        // token but no cached object the user stays empty until refreshMe fills it in.
        const AppPrefs prefs = ref.read(prefsProvider);
        if (prefs.cachedUser && prefs.cachedUser->is_object())
            s.user = models::User::fromJson(*prefs.cachedUser);
    }
    return s;
}

// The token to send with a request. A renewed one wins over the one in the state: after
// refreshSession turns A into B the state still says A and this returns B. A sign-in, profile
// switch or sign-out must therefore clear m_renewedToken, or the old session's token would go on
// being sent.
std::optional<QString> AuthController::bearer() const
{
    if (!hasState() || !state().token)
        return std::nullopt;
    if (m_renewedToken)
        return m_renewedToken;
    return state().token;
}

// A given deviceUid replaces device_uid alone; group_uid stays this installation's own. With
// "pc-9" in the prefs and "x-1" given, the result has device_uid "x-1" and group_uid "pc-9";
// without an argument both are "pc-9".
Json AuthController::deviceJson(std::optional<QString> deviceUid)
{
    const AppPrefs prefs = ref().read(prefsProvider);
    const DeviceInfo info = ref().read(deviceInfoProvider);
    Json device = Json::object();
    device["device_uid"] = json::str(deviceUid.value_or(prefs.deviceUid));
    device["name"] = json::str(info.name);
    device["platform"] = json::str(info.platform);
    device["os_version"] = json::str(info.osVersion);
    device["app_version"] = json::str(info.appVersion);
    device["group_uid"] = json::str(prefs.deviceUid);
    return device;
}

// Listeners run in the order they were added, after the new state is set, for a sign-in and a
// profile switch alike.
void AuthController::addSignInListener(std::function<void()> listener)
{
    m_signInListeners.push_back(std::move(listener));
}

void AuthController::_runSignInListeners()
{
    // Copied: a listener may add another, which then runs from the next sign-in on.
    const auto listeners = m_signInListeners;
    for (const auto& fn : listeners)
        fn();
}

// The stored answer describes the account that asked for it, so it is dropped whenever the account
// changes or ends.
void AuthController::_resetMeAnswer()
{
    ref().holder(meAnswerProvider).set(std::nullopt);
}

// Saves the user that build() reads at the next start. No user means clearing the cache, which has
// its own flag in copyWith.
void AuthController::_cacheUser(const std::optional<models::User>& user)
{
    auto& prefs = ref().holder(prefsProvider);
    if (user) {
        const Json json = user->toJson();
        prefs.update([&json](const AppPrefs& p) { return p.copyWith({.cachedUser = json}); });
    } else {
        prefs.update([](const AppPrefs& p) { return p.copyWith({.clearCachedUser = true}); });
    }
}

std::optional<QString> AuthController::_markerPath()
{
    try {
        return signedOutMarkerPath(ref().read(appPathsProvider).root());
    } catch (const std::exception&) {
        return std::nullopt; // no support folder (tests without start values)
    }
}

// Writes the token, or removes the stored one when given none. A store failure that is a
// std::exception is logged and not passed on, so a sign-in still holds for this run when it cannot
// be saved.
QCoro::Task<void> AuthController::_storeToken(std::optional<QString> token)
{
    auto alive = m_life.watch();
    // The store and the marker path are fetched before the wait, because the controller may be
    // gone after it.
    const auto store = ref().read(tokenStoreProvider);
    const auto marker = _markerPath();
    QString failure;
    try {
        auto write = store->write(token);
        co_await std::move(write);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
        if (failure.isEmpty())
            failure = QStringLiteral("failed");
    }
    if (failure.isEmpty()) {
        // The store holds what it should now; an older sign-out that did not
        // reach it no longer needs undoing at the next start.
        if (marker)
            QFile::remove(*marker);
        co_return;
    }
    if (!token) {
        // The old token is still stored: the next start must not sign it in.
        appLog().warn(kAuthControllerLog, QStringLiteral("stored sign-in not removed"),
                      Json{{"error", json::str(failure)}});
        if (marker)
            writeSignedOutMarker(*marker);
        co_return;
    }
    appLog().warn(kAuthControllerLog, QStringLiteral("sign-in not saved"),
                  Json{{"error", json::str(failure)}});
    // The log entry above needs no controller, but the notice does. It is set once per controller,
    // however many saves fail.
    if (!alive || m_storageWarned)
        co_return;
    m_storageWarned = true;
    ref().holder(signInStorageNoticeProvider).set(SignInStorageNotice::kSentence);
}

// The shared end of login, setup and join. An empty result means signed in, or that the controller
// went away during the wait.
QCoro::Task<std::optional<QString>> AuthController::_finishSignIn(Json answer)
{
    auto alive = m_life.watch();
    const auto token = nonEmptyText(json::member(answer, "token"));
    // Checked before anything is changed, so a reply without a token leaves the present session as
    // it was.
    if (!token)
        co_return kNotUpToDate;
    appLog().info(kAuthControllerLog, QStringLiteral("signed in"));
    auto store = _storeToken(token);
    co_await std::move(store);
    if (!alive)
        co_return std::nullopt;
    // Must come before setState: whoever reacts to the new state may send a request, and bearer()
    // would still give the earlier session's renewed token.
    m_renewedToken.reset();
    _resetMeAnswer();
    std::optional<models::User> user;
    if (const Json& u = json::member(answer, "user"); u.is_object()) {
        Json copy = u;
        // The answer carries these beside the user, while User reads them from one object. Null
        // ones are skipped so that they do not replace what the user object has.
        for (const char* key : {"permissions", "features"}) {
            if (const Json& v = json::member(answer, key); !v.is_null())
                copy[key] = v;
        }
        user = models::User::fromJson(copy);
    }
    // Without a user object the previous account's cached user must not be
    // rebuilt as this account's at the next start.
    _cacheUser(user);
    AuthState next;
    next.token = token;
    next.user = user;
    setState(next);
    _runSignInListeners();
    // Not waited for: the sign-in is complete without it, and a failed reload leaves the state
    // just set.
    detach(refreshMe(), kAuthControllerLog);
    co_return std::nullopt;
}

// The name is trimmed but the password is sent as typed, since spaces in it may be meant.
QCoro::Task<std::optional<QString>> AuthController::login(QString username, QString password)
{
    auto alive = m_life.watch();
    Json answer;
    try {
        auto api = ref().read(apiProvider);
        auto call = api->login(username.trimmed(), password, deviceJson());
        answer = co_await std::move(call);
    } catch (const ApiException& e) {
        co_return friendlyLoginError(e);
    } catch (...) {
        co_return kSomethingWrong;
    }
    // With the controller gone there is no state to set and nobody to tell, so the token in the
    // answer is dropped.
    if (!alive)
        co_return std::nullopt;
    auto finish = _finishSignIn(std::move(answer));
    co_return co_await std::move(finish);
}

QCoro::Task<std::optional<QString>> AuthController::setup(QString code, QString displayName,
                                                          QString password, bool referred,
                                                          std::optional<QString> timezone,
                                                          QString username)
{
    auto alive = m_life.watch();
    Json answer;
    try {
        auto api = ref().read(apiProvider);
        auto call = api->setup(code.trimmed(), deviceJson(), displayName, password, referred,
                               timezone, username.trimmed());
        answer = co_await std::move(call);
    } catch (const ApiException& e) {
        // An error without a status counts as 0 and so gets the general sentence.
        switch (e.status().value_or(0)) {
        case 403:
            co_return QStringLiteral(
                "That setup code isn't right. It's in the server's log (docker logs).");
        case 410:
            co_return QStringLiteral("This server is already set up. Sign in instead.");
        case 429:
            co_return QStringLiteral("Too many tries. Please wait a few minutes and try again.");
        default:
            co_return friendlyLoginError(e);
        }
    } catch (...) {
        co_return kSomethingWrong;
    }
    if (!alive)
        co_return std::nullopt;
    auto finish = _finishSignIn(std::move(answer));
    co_return co_await std::move(finish);
}

QCoro::Task<std::optional<QString>> AuthController::join(QString code, QString displayName,
                                                         QString password, QString username)
{
    auto alive = m_life.watch();
    Json answer;
    try {
        auto api = ref().read(apiProvider);
        // Spaces are cut and letters raised, so " ab12 " is sent as "AB12".
        auto call = api->join(code.trimmed().toUpper(), deviceJson(), displayName, password,
                              username.trimmed());
        answer = co_await std::move(call);
    } catch (const ApiException& e) {
        const int status = e.status().value_or(0);
        // For these statuses the server's own message is shown if it has one; the fixed sentence
        // is the fallback.
        if (status == 400 || status == 404 || status == 410) {
            co_return e.message().isEmpty()
                ? QStringLiteral("That invite code isn't valid or has already been used.")
                : e.message();
        }
        if (status == 409) {
            co_return e.message().isEmpty()
                ? QStringLiteral("That username is taken. Please pick another.")
                : e.message();
        }
        co_return friendlyLoginError(e);
    } catch (...) {
        co_return kSomethingWrong;
    }
    if (!alive)
        co_return std::nullopt;
    auto finish = _finishSignIn(std::move(answer));
    co_return co_await std::move(finish);
}

// Switches to an account whose token and user the caller already has, so no sign-in request is
// made. The steps follow _finishSignIn, with one extra state in between.
QCoro::Task<void> AuthController::adopt(QString token, Json userJson)
{
    auto alive = m_life.watch();
    appLog().info(kAuthControllerLog, QStringLiteral("switched profile"));
    auto store = _storeToken(token);
    co_await std::move(store);
    if (!alive)
        co_return;
    m_renewedToken.reset();
    _resetMeAnswer();
    std::optional<models::User> user;
    if (userJson.is_object())
        user = models::User::fromJson(userJson);
    _cacheUser(user);
    // An empty, busy state stands between the two accounts, so the state does not step straight
    // from one user to the other.
    AuthState between;
    between.busy = true;
    setState(between);
    AuthState next;
    next.token = token;
    next.user = user;
    setState(next);
    _runSignInListeners();
    detach(refreshMe(), kAuthControllerLog);
}

// Reloads the user document. A failed request, an answer without a user object or one for another
// account leaves state and cache untouched.
QCoro::Task<void> AuthController::refreshMe()
{
    auto alive = m_life.watch();
    if (!state().token)
        co_return;
    Json answer;
    try {
        auto api = ref().read(apiProvider);
        auto call = api->me();
        answer = co_await std::move(call);
    } catch (...) {
        co_return;
    }
    // The user may have signed out during the wait; going on would put a user back into a
    // signed-out state.
    if (!alive || !state().token)
        co_return;
    const Json& u = json::member(answer, "user");
    if (!u.is_object())
        co_return;
    if (state().user && json::toInt(json::member(u, "id")) != state().user->id)
        co_return; // the answer belongs to an account that is no longer current
    Json copy = u;
    for (const char* key : {"features", "permissions"}) {
        if (const Json& v = json::member(answer, key); !v.is_null())
            copy[key] = v;
    }
    // A missing list becomes an empty one, so capabilities held before do not linger. Audiences
    // are treated the other way round below.
    const Json& caps = json::member(answer, "capabilities");
    copy["capabilities"] = caps.is_null() ? Json::array() : caps;
    for (const char* key : {"privacy", "server"}) {
        if (const Json& v = json::member(answer, key); !v.is_null())
            copy[key] = v;
    }
    // An answer without audiences says nothing about them: the ones held stay.
    if (json::member(answer, "privacy").is_null() && state().user) {
        if (const Json& held = json::member(state().user->raw, "privacy"); !held.is_null())
            copy["privacy"] = held;
    }
    const models::User user = models::User::fromJson(copy);
    // Set before the state, so code that reacts to the new state finds the answer that belongs to
    // it.
    ref().holder(meAnswerProvider).set(answer);
    _cacheUser(user);
    AuthState next;
    // The state's token is carried over, not the renewed one; m_renewedToken is left alone and
    // bearer() goes on preferring it.
    next.token = state().token;
    next.user = user;
    setState(next);
}

// Trades the session's token for a new one without setting a new state. Just one renewal runs at a
// time; a second call returns at once.
QCoro::Task<void> AuthController::refreshSession()
{
    auto alive = m_life.watch();
    if (!state().token || m_refreshing)
        co_return;
    m_refreshing = true;
    // Remembered to tell whether the session is still the same after the wait. If it began as A
    // and the user has since signed out or switched to C, the renewed token belongs to the old
    // session and is dropped.
    const QString started = *state().token;
    std::optional<QString> renewed;
    try {
        auto api = ref().read(apiProvider);
        auto call = api->refreshSession();
        const Json answer = co_await std::move(call);
        renewed = nonEmptyText(json::member(answer, "token"));
    } catch (...) {
    }
    if (!alive)
        co_return;
    if (renewed && state().token == started) {
        // In use before it is stored, so requests sent during the write already carry the new
        // token.
        m_renewedToken = renewed;
        auto store = _storeToken(renewed);
        co_await std::move(store);
        if (!alive)
            co_return;
    }
    // Cleared after the store is done, so a second renewal cannot start while the first is still
    // being written. A failed request also ends here, with the old token still in use.
    m_refreshing = false;
}

// Replaces the user of the current session; does nothing when signed out. The state is built anew,
// so a notice or busy mark in the old one is not carried over.
void AuthController::setUser(models::User user)
{
    if (!state().token)
        return;
    _cacheUser(user);
    AuthState next;
    next.token = state().token;
    next.user = std::move(user);
    setState(next);
}

QCoro::Task<void> AuthController::logout()
{
    auto alive = m_life.watch();
    appLog().info(kAuthControllerLog, QStringLiteral("signed out"));
    // The server is told first, while bearer() still has the token to send. An error or no answer
    // within the 5 seconds is ignored, so signing out works offline too.
    try {
        auto api = ref().read(apiProvider);
        auto wait = waitAtMost(api->logout(), kLogoutWaitMs);
        co_await std::move(wait);
    } catch (...) {
    }
    if (!alive)
        co_return;
    // If the stored token cannot be removed, _storeToken leaves the marker that keeps the next
    // start from using it.
    auto store = _storeToken(std::nullopt);
    co_await std::move(store);
    if (!alive)
        co_return;
    m_renewedToken.reset();
    _resetMeAnswer();
    _cacheUser(std::nullopt);
    // No notice here, unlike onUnauthorized, because the user asked for this.
    setState(AuthState{});
}

// Ends the session after the server refused its token. When several requests are refused together
// the first call clears the token and the others return at the check. The cached user stays in the
// prefs, where build() reads it just beside a token and the next sign-in replaces or clears it.
void AuthController::onUnauthorized()
{
    if (!hasState() || !state().token)
        return;
    appLog().warn(kAuthControllerLog, QStringLiteral("session ended by the server"));
    // This function cannot wait, so the removal runs on its own and the state is cleared at once.
    detach(_storeToken(std::nullopt), kAuthControllerLog);
    m_renewedToken.reset();
    _resetMeAnswer();
    AuthState next;
    next.notice = kSignInAgain;
    setState(next);
}

// Shared by both avatar actions: the caller supplies the request, and this turns errors into
// sentences and puts the answered user into the state.
QCoro::Task<std::optional<QString>>
AuthController::_changeAvatar(std::function<QCoro::Task<models::User>(OmblaApi&)> call)
{
    auto alive = m_life.watch();
    std::optional<models::User> user;
    try {
        // Keeps the API alive during the wait; the request was handed just a reference to it.
        auto api = ref().read(apiProvider);
        auto changing = call(*api);
        user = co_await std::move(changing);
    } catch (const ApiException& e) {
        co_return friendlyAvatarError(e);
    } catch (...) {
        co_return kAvatarFailed;
    }
    // With the controller gone the change has still been made on the server, so the result is
    // success either way.
    if (alive)
        setUser(_keepingDocument(std::move(*user)));
    co_return std::nullopt;
}

models::User AuthController::_keepingDocument(models::User answered) const
{
    // An account call answers the user's own record; the server's switches,
    // the rights and the audiences that the user document adds to it stay
    // with the user, or the features they turn on would vanish until the
    // next reload of that document.
    if (!state().user || state().user->id != answered.id)
        return answered;
    // What the answer has wins; just keys that are null in it are filled from the held user. An
    // answer with its own "privacy" but no "features" keeps its privacy and gets the held
    // features.
    Json copy = answered.toJson();
    for (const char* key : {"features", "permissions", "capabilities", "privacy", "server"}) {
        const Json& held = json::member(state().user->raw, key);
        if (json::member(copy, key).is_null() && !held.is_null())
            copy[key] = held;
    }
    return models::User::fromJson(copy);
}

QCoro::Task<std::optional<QString>> AuthController::uploadAvatar(QString path)
{
    return _changeAvatar([path](OmblaApi& api) { return api.uploadAvatar(path); });
}

QCoro::Task<std::optional<QString>> AuthController::setAvatarPreset(std::optional<QString> preset)
{
    return _changeAvatar([preset](OmblaApi& api) { return api.setAvatarPreset(preset); });
}

QCoro::Task<std::optional<QString>> AuthController::changePassword(QString current, QString next)
{
    // Counts code points, not UTF-16 units: four emoji that take two units each make a QString of
    // size 8 but count as 4 here, and are refused without a request.
    if (next.toUcs4().size() < 8)
        co_return QStringLiteral("Use at least 8 characters.");
    try {
        auto api = ref().read(apiProvider);
        auto call = api->changePassword(current, next);
        co_await std::move(call);
    } catch (const ApiException& e) {
        co_return friendlyAccountError(e);
    } catch (...) {
        co_return kSomethingWrong;
    }
    co_return std::nullopt;
}

// Leaves the user in the state as it is; a new address shows up there when the user is next
// reloaded or set.
QCoro::Task<std::optional<QString>> AuthController::setMyEmail(QString email,
                                                               QString currentPassword)
{
    try {
        auto api = ref().read(apiProvider);
        auto call = api->setMyEmail(email, currentPassword);
        co_await std::move(call);
    } catch (const ApiException& e) {
        co_return friendlyAccountError(e);
    } catch (...) {
        co_return kSomethingWrong;
    }
    co_return std::nullopt;
}

// ---- views ------------------------------------------------------------------

QCoro::QmlTask AuthController::signIn(const QString& username, const QString& password)
{
    return asVariant(login(username, password));
}

QCoro::QmlTask AuthController::joinWithCode(const QString& code, const QString& displayName,
                                            const QString& password, const QString& username)
{
    return asVariant(join(code, displayName, password, username));
}

QCoro::QmlTask AuthController::setupServer(const QString& code, const QString& displayName,
                                           const QString& password, bool referred,
                                           const QString& timezone, const QString& username)
{
    // QML passes a plain string here, so an empty one stands for no time zone.
    std::optional<QString> zone;
    if (!timezone.isEmpty())
        zone = timezone;
    return asVariant(setup(code, displayName, password, referred, zone, username));
}

QCoro::QmlTask AuthController::uploadMyAvatar(const QString& path)
{
    return asVariant(uploadAvatar(path));
}

QCoro::QmlTask AuthController::chooseAvatarPreset(const QVariant& preset)
{
    // Both undefined and null from QML mean no preset.
    std::optional<QString> name;
    if (preset.isValid() && !preset.isNull())
        name = preset.toString();
    return asVariant(setAvatarPreset(name));
}

// Has no sentence to give, as a server that cannot be reached does not stop the sign-out.
QCoro::QmlTask AuthController::signOut()
{
    return logout();
}

QCoro::QmlTask AuthController::changeMyPassword(const QString& current, const QString& next)
{
    return asVariant(changePassword(current, next));
}

QCoro::QmlTask AuthController::changeMyEmail(const QString& email, const QString& currentPassword)
{
    return asVariant(setMyEmail(email, currentPassword));
}

} // namespace ombla

namespace ombla {

// The HTTP client asks this entry for the bearer, and this controller calls the API through that
// client. That circle holds because each looks the other up at the time of a call, not while being
// built; build() must therefore not read apiProvider.
const reg::StateProvider<AuthController> authProvider("authProvider");

} // namespace ombla

#include "moc_auth_controller.cpp"
