#pragma once

#include "api/api_exception.h"
#include "api/models/user_models.h"
#include "core/async.h"
#include "core/json.h"
#include "registry/registry.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcoroqmltask.h>
#include <qcoro/qcorotask.h>

namespace ombla {

class OmblaApi;

// Who is signed in. Signed in means a token is present; the user may be
// missing until it has been fetched. The token is not offered to views.
struct AuthState
{
    Q_GADGET
    Q_PROPERTY(bool signedIn READ signedIn)
    Q_PROPERTY(QVariant user READ qmlUser)
    Q_PROPERTY(bool busy MEMBER busy)
    Q_PROPERTY(QVariant notice READ qmlNotice)
public:
    std::optional<QString> token;
    std::optional<models::User> user;
    // Only during a profile switch: the router makes no sign-in redirect.
    bool busy = false;
    // A sentence for the sign-in screen, set when the server ended the sign-in.
    std::optional<QString> notice;

    bool signedIn() const { return token.has_value(); }
    QVariant qmlUser() const { return user ? QVariant::fromValue(*user) : QVariant(); }
    QVariant qmlNotice() const { return notice ? QVariant(*notice) : QVariant(); }
    bool operator==(const AuthState&) const = default;
};

// The sign-in state and every change of it. Account operations a screen
// calls complete with none on success or the one sentence to show; no
// failure escapes them.
class AuthController : public reg::StateHolder<AuthState>
{
    Q_OBJECT
public:
    static const QString kSignInAgain;
    static const QString kSomethingWrong;
    static const QString kNotUpToDate;
    static const QString kNoConnection;
    static const QString kAvatarFailed;

    AuthState build(reg::Ref& ref) override;

    QCoro::Task<std::optional<QString>> login(QString username, QString password);
    QCoro::Task<std::optional<QString>> setup(QString code, QString displayName, QString password,
                                              bool referred, std::optional<QString> timezone,
                                              QString username);
    QCoro::Task<std::optional<QString>> join(QString code, QString displayName, QString password,
                                             QString username);
    // Makes a saved couch profile the signed-in account.
    QCoro::Task<void> adopt(QString token, Json userJson);
    // Never fails; an answer for another account than the current one is dropped.
    QCoro::Task<void> refreshMe();
    // Renews the token; never fails, runs one at a time.
    QCoro::Task<void> refreshSession();
    void setUser(models::User user);
    QCoro::Task<void> logout();
    // The server answered 401 to a request other than the sign-in.
    void onUnauthorized();

    // The token requests carry: a renewed one when there is one.
    std::optional<QString> bearer() const;
    // The device record sent with sign-in, set-up and join.
    Json deviceJson(std::optional<QString> deviceUid = std::nullopt);

    QCoro::Task<std::optional<QString>> uploadAvatar(QString path);
    QCoro::Task<std::optional<QString>> setAvatarPreset(std::optional<QString> preset);
    QCoro::Task<std::optional<QString>> changePassword(QString current, QString next);
    QCoro::Task<std::optional<QString>> setMyEmail(QString email, QString currentPassword);

    // Signs in with a sign-in answer got some other way than a password
    // (a code approved on another device); the sentence to show, or none.
    QCoro::Task<std::optional<QString>> completeSignIn(Json answer)
    {
        return _finishSignIn(std::move(answer));
    }

    // Run after every completed sign-in and profile switch, in order.
    void addSignInListener(std::function<void()> listener);

    static QString friendlyLoginError(const ApiException& e);
    static QString friendlyAccountError(const ApiException& e);
    static QString friendlyAvatarError(const ApiException& e);
    // "Too many attempts. Please wait N minutes and try again."
    static QString waitSentence(const std::optional<qint64>& retryAfterS);

    // For views: each completes with the sentence to show, or undefined.
    Q_INVOKABLE QCoro::QmlTask signIn(const QString& username, const QString& password);
    Q_INVOKABLE QCoro::QmlTask joinWithCode(const QString& code, const QString& displayName,
                                            const QString& password, const QString& username);
    Q_INVOKABLE QCoro::QmlTask setupServer(const QString& code, const QString& displayName,
                                           const QString& password, bool referred,
                                           const QString& timezone, const QString& username);
    Q_INVOKABLE QCoro::QmlTask signOut();
    Q_INVOKABLE QCoro::QmlTask uploadMyAvatar(const QString& path);
    // An undefined or null preset removes it.
    Q_INVOKABLE QCoro::QmlTask chooseAvatarPreset(const QVariant& preset);
    Q_INVOKABLE QCoro::QmlTask changeMyPassword(const QString& current, const QString& next);
    Q_INVOKABLE QCoro::QmlTask changeMyEmail(const QString& email, const QString& currentPassword);

private:
    // Runs a change of the user's picture and takes the user it answers;
    // the sentence of a failure, or none.
    QCoro::Task<std::optional<QString>>
    _changeAvatar(std::function<QCoro::Task<models::User>(OmblaApi&)> call);

    QCoro::Task<std::optional<QString>> _finishSignIn(Json answer);
    // Writes to the token store; a failure is reported, never thrown.
    QCoro::Task<void> _storeToken(std::optional<QString> token);
    void _resetMeAnswer();
    void _cacheUser(const std::optional<models::User>& user);
    // The user an account call answered, with the parts of the user
    // document held for the same user that the answer leaves out.
    models::User _keepingDocument(models::User answered) const;
    void _runSignInListeners();
    std::optional<QString> _markerPath();

    std::optional<QString> m_renewedToken;
    std::vector<std::function<void()>> m_signInListeners;
    bool m_refreshing = false;
    bool m_storageWarned = false;
    AliveToken m_life;
};

extern const reg::StateProvider<AuthController> authProvider;

} // namespace ombla
