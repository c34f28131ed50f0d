#pragma once

// The state of the sign-in page shared by all its steps, and the server
// step: typing an address, probing its candidates, and the recent servers.
// Everything the page needs from outside comes through SignInPageSeams, so
// the view wires the app's entries and tests wire fakes.

#include "core/prefs.h"
#include "ui/signin/server_probe.h"

// The later steps: signing in, joining, invites, access and resets.
#include "api/api_exception.h"
#include "growth/invite_link.h"
#include "growth/invite_preview.h"
#include "registry/registry.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace ombla {

// The steps of the sign-in page, in order; the index is the step's value.
enum class LoginStep { server, signIn, join, forgot, reset, resetAsked, request, requested };

struct SignInPageSeams
{
    std::function<AppPrefs()> prefs;
    std::function<void(const std::function<AppPrefs(const AppPrefs&)>&)> updatePrefs;
    // One probe of one address (at most 12 s is the page's own limit).
    std::function<QCoro::Task<ServerFacts>(QString)> fetch;
    // The compatibility note for a probe answer, or none.
    std::function<std::optional<QString>(const Json&)> compatNote;

    // ---- The later steps (sign-in, join, invites, access, resets) ----
    // Each account call completes with none on success or the sentence to show.
    std::function<QCoro::Task<std::optional<QString>>(QString username, QString password)> login;
    std::function<QCoro::Task<std::optional<QString>>(QString code, QString displayName,
                                                      QString password, QString username)>
        join;
    // The three help requests fail with ApiException.
    std::function<QCoro::Task<void>(QString usernameOrEmail)> forgot;
    std::function<QCoro::Task<Json>(QString newPassword, QString code)> reset;
    std::function<QCoro::Task<void>(QString email, QString message, QString name, QString password,
                                    QString username)>
        request;
    // The invite's own preview; none on any failure.
    std::function<QCoro::Task<std::optional<InvitePreview>>(QString server, QString code)> preview;
    // The onboarding store around a join with an invite.
    std::function<void(std::optional<QString> host, std::optional<QString> serverName)>
        joinedWithInvite;
    std::function<void()> joinFailed;
    // The waiting invite: read it, take it, and hear of every new one.
    std::function<std::optional<InviteLink>()> waitingInvite;
    std::function<void()> clearWaitingInvite;
    std::function<reg::Subscription(std::function<void(const InviteLink&)>)> watchInvites;
    // The clipboard as plain text; none when it holds no text.
    std::function<std::optional<QString>()> clipboardText;
    // The sign-in state's notice ("Please sign in again."), or none.
    std::function<std::optional<QString>()> authNotice;
};

class SignInPage : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by SignInPages.create")
    Q_PROPERTY(int step READ step NOTIFY changed)
    Q_PROPERTY(QString stepName READ stepName NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
    Q_PROPERTY(bool connected READ connected NOTIFY changed)
    Q_PROPERTY(bool setupNeeded READ setupNeeded NOTIFY changed)
    Q_PROPERTY(QString url READ url NOTIFY changed)
    Q_PROPERTY(QString serverText READ serverText WRITE setServerText NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(QVariant note READ note NOTIFY changed)
    Q_PROPERTY(QVariant unreachable READ unreachable NOTIFY changed)
    Q_PROPERTY(QVariant compatNote READ compatNote NOTIFY changed)
    Q_PROPERTY(bool hasInfo READ hasInfo NOTIFY changed)
    Q_PROPERTY(QString serverName READ serverName NOTIFY changed)
    Q_PROPERTY(QVariant serverIcon READ serverIcon NOTIFY changed)
    Q_PROPERTY(QString setupOffer READ setupOffer NOTIFY changed)
    // Its own signal, so the recent tiles are rebuilt only when the list changes.
    Q_PROPERTY(QVariantList recents READ recents NOTIFY recentsChanged)
    // The server header's status line and the address field's example.
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY changed)
    Q_PROPERTY(QString exampleHost READ exampleHost CONSTANT)
    // ---- The later steps ----
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY fieldsChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY fieldsChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY fieldsChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY fieldsChanged)
    Q_PROPERTY(QString who READ who WRITE setWho NOTIFY fieldsChanged)
    Q_PROPERTY(QString resetCode READ resetCode WRITE setResetCode NOTIFY fieldsChanged)
    Q_PROPERTY(QString newPassword READ newPassword WRITE setNewPassword NOTIFY fieldsChanged)
    Q_PROPERTY(QString requestName READ requestName WRITE setRequestName NOTIFY fieldsChanged)
    Q_PROPERTY(
        QString requestUsername READ requestUsername WRITE setRequestUsername NOTIFY fieldsChanged)
    Q_PROPERTY(
        QString requestPassword READ requestPassword WRITE setRequestPassword NOTIFY fieldsChanged)
    Q_PROPERTY(QString requestEmail READ requestEmail WRITE setRequestEmail NOTIFY fieldsChanged)
    Q_PROPERTY(QString requestNote READ requestNote WRITE setRequestNote NOTIFY fieldsChanged)
    Q_PROPERTY(bool showPassword READ showPassword NOTIFY changed)
    Q_PROPERTY(QString passwordToggleTip READ passwordToggleTip NOTIFY changed)
    Q_PROPERTY(bool fromInvite READ fromInvite NOTIFY changed)
    Q_PROPERTY(QVariant preview READ previewVariant NOTIFY changed)
    Q_PROPERTY(QString joinTitle READ joinTitle NOTIFY changed)
    Q_PROPERTY(QString joinText READ joinText NOTIFY changed)
    Q_PROPERTY(QVariant signInError READ signInError NOTIFY changed)
    Q_PROPERTY(bool takesAccessRequests READ takesAccessRequests NOTIFY changed)
    // The code sign-in dialog is not part of the app yet; its link stays hidden.
    Q_PROPERTY(bool emailReset READ emailReset NOTIFY changed)
    Q_PROPERTY(QString forgotText READ forgotText NOTIFY changed)
    Q_PROPERTY(QString forgotLabel READ forgotLabel NOTIFY changed)
    Q_PROPERTY(QString forgotButton READ forgotButton NOTIFY changed)
    Q_PROPERTY(QString resetText READ resetText NOTIFY changed)
    Q_PROPERTY(QString requestText READ requestText NOTIFY changed)
    Q_PROPERTY(QString requestedText READ requestedText NOTIFY changed)
    Q_PROPERTY(QVariant inviteQuestion READ inviteQuestion NOTIFY changed)
public:
    static inline const QString kExampleHost = QStringLiteral("ombla.local");

    explicit SignInPage(SignInPageSeams seams, QObject* parent = nullptr);

    int step() const { return int(m_step); }
    LoginStep loginStep() const { return m_step; }
    QString stepName() const;
    bool busy() const { return m_busy; }
    bool checking() const { return m_checking; }
    bool connected() const { return m_connected; }
    bool setupNeeded() const { return m_setupNeeded; }
    QString url() const { return m_url; }
    QString serverText() const { return m_serverText; }
    void setServerText(const QString& text);
    QVariant error() const { return opt(m_error); }
    QVariant note() const { return opt(m_note); }
    QVariant unreachable() const { return opt(m_unreachable); }
    QVariant compatNote() const { return opt(m_compatNote); }
    bool hasInfo() const { return m_info.has_value(); }
    QString serverName() const;
    QVariant serverIcon() const;
    QString setupOffer() const;
    QVariantList recents() const;
    QString statusLine() const;
    QString exampleHost() const { return kExampleHost; }
    const std::optional<models::ServerInfo>& info() const { return m_info; }

    // Whether the start step wants a probe of the saved server.
    bool wantsRefresh() const { return m_step == LoginStep::signIn; }

    Q_INVOKABLE void go(int step, const QVariant& note = {});
    Q_INVOKABLE void back();
    // Submitting the address field or pressing Continue; does nothing while
    // an action runs (Enter in a field included).
    Q_INVOKABLE void connectServer(const QString& exact = {});
    Q_INVOKABLE void refreshInfo();
    Q_INVOKABLE void changeServer();
    Q_INVOKABLE void forget(const QString& url);
    Q_INVOKABLE void clearSetupOffer();
    // After a sign-in or join: the server goes first in the recent list.
    Q_INVOKABLE void remember();

    // The actions as tasks, for tests and for the later steps.
    QCoro::Task<void> connectTask(QString exact);
    QCoro::Task<void> refreshTask();

    // ---- The later steps: sign-in, join and invites ----
    QString username() const { return m_username; }
    void setUsername(const QString& v) { setField(m_username, v); }
    QString password() const { return m_password; }
    void setPassword(const QString& v) { setField(m_password, v); }
    QString code() const { return m_code; }
    void setCode(const QString& v) { setField(m_code, v); }
    QString name() const { return m_name; }
    // Every change may fill the user name with its suggestion.
    void setName(const QString& v);
    QString who() const { return m_who; }
    void setWho(const QString& v) { setField(m_who, v); }
    QString resetCode() const { return m_resetCode; }
    void setResetCode(const QString& v) { setField(m_resetCode, v); }
    QString newPassword() const { return m_newPassword; }
    void setNewPassword(const QString& v) { setField(m_newPassword, v); }
    QString requestName() const { return m_requestName; }
    void setRequestName(const QString& v) { setField(m_requestName, v); }
    QString requestUsername() const { return m_requestUsername; }
    void setRequestUsername(const QString& v) { setField(m_requestUsername, v); }
    QString requestPassword() const { return m_requestPassword; }
    void setRequestPassword(const QString& v) { setField(m_requestPassword, v); }
    QString requestEmail() const { return m_requestEmail; }
    void setRequestEmail(const QString& v) { setField(m_requestEmail, v); }
    QString requestNote() const { return m_requestNote; }
    void setRequestNote(const QString& v) { setField(m_requestNote, v); }

    bool showPassword() const { return m_showPassword; }
    QString passwordToggleTip() const;
    bool fromInvite() const { return m_fromInvite; }
    const std::optional<InvitePreview>& invitePreview() const { return m_preview; }
    QVariant previewVariant() const { return m_preview ? m_preview->toVariant() : QVariant(); }
    QString joinTitle() const;
    QString joinText() const;
    // The sign-in step's error banner: the step's error, else the sign-in
    // state's notice.
    QVariant signInError() const;
    bool takesAccessRequests() const { return m_info && m_info->accessRequests; }
    bool emailReset() const { return m_info && m_info->passwordReset == u"email"; }
    QString forgotText() const;
    QString forgotLabel() const;
    QString forgotButton() const;
    QString resetText() const;
    QString requestText() const;
    QString requestedText() const;
    // "This invite is for <host>. Use that server?" while an invite for
    // another server than the chosen one waits for an answer; else undefined.
    QVariant inviteQuestion() const;

    Q_INVOKABLE void signIn();
    Q_INVOKABLE void join();
    Q_INVOKABLE void togglePassword();
    // "Forgot password?" and "Request access" carry the typed user name along.
    Q_INVOKABLE void toForgot();
    Q_INVOKABLE void toRequest();
    Q_INVOKABLE void pasteInvite();
    // After the first frame: opens the invite that waited for the page.
    Q_INVOKABLE void openWaitingInvite();
    // The answer to the question of inviteQuestion.
    Q_INVOKABLE void answerInviteQuestion(bool useThatServer);
    Q_INVOKABLE void forgot();
    Q_INVOKABLE void reset();
    Q_INVOKABLE void request();

    QCoro::Task<void> signInTask();
    QCoro::Task<void> joinTask();
    QCoro::Task<void> openInviteTask(InviteLink invite);
    QCoro::Task<void> pasteInviteTask();
    QCoro::Task<void> forgotTask();
    QCoro::Task<void> resetTask();
    QCoro::Task<void> requestTask();

    // The sentence a failed help request shows: no answer, too many tries,
    // the server's own words below 500, else the fallback.
    static QString helpError(const ApiException& e, const QString& fallback);
    // One or more characters other than "@" and blanks, "@", such
    // characters, ".", such characters.
    static bool looksLikeEmail(const QString& text);

signals:
    void changed();
    void recentsChanged();
    void setupRequested();
    void fieldsChanged();

private:
    // ---- The later steps ----
    void setField(QString& field, const QString& value);
    void startInvites();
    void inviteArrived(const InviteLink& invite);
    // Catch-all for failures that are not the server's: busy ends, the
    // page-wide sentence shows.
    void somethingWrong();
    QCoro::Task<void> switchToInvite(InviteLink invite);

    QString m_username, m_password, m_code, m_name, m_who, m_resetCode, m_newPassword;
    QString m_requestName, m_requestUsername, m_requestPassword, m_requestEmail, m_requestNote;
    QString m_lastSuggestion;
    bool m_showPassword = false;
    std::optional<InvitePreview> m_preview;
    std::optional<InviteLink> m_askedInvite;
    reg::Subscription m_inviteWatch;

private:
    static QVariant opt(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }
    QCoro::Task<ServerFacts> fetchInfo(QString url);
    void useServer(const QString& url);
    QString host(const QString& url) const;

    SignInPageSeams m_seams;
    LoginStep m_step = LoginStep::server;
    QString m_url;
    QString m_serverText;
    std::optional<models::ServerInfo> m_info;
    bool m_checking = false;
    bool m_connected = false;
    bool m_setupNeeded = false;
    bool m_busy = false;
    bool m_fromInvite = false;
    std::optional<QString> m_unreachable;
    std::optional<QString> m_error;
    std::optional<QString> m_note;
    std::optional<QString> m_compatNote;
};

// The host of a server address, with its port unless it is the scheme's
// default; the text unchanged when it has no host.
QString serverHost(const QString& address);

// The later steps' seams from the app's entries: the sign-in state, the API
// client, the invite preview, the onboarding store, the waiting invite and
// the clipboard.
void wireAccountSeams(SignInPageSeams& seams, reg::Registry& registry);

} // namespace ombla
