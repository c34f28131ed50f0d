// The sign-in and join steps of the sign-in page, and how the page takes up
// an invite: the one waiting for it, every new one while it is shown, and
// one pasted from the clipboard.

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "api/api_exception.h"
#include "core/async.h"
#include "growth/growth_state.h"
#include "growth/invite_words.h"
#include "ui/signin/sign_in_page.h"

#include <QClipboard>
#include <QGuiApplication>

namespace ombla {

namespace {

// The address a fresh installation has, before anyone chose a server.
bool noServerChosen(const QString& url)
{
    // An exact comparison, so a default address that someone entered on purpose counts as not
    // chosen too.
    return url == QString::fromLatin1(kDefaultServerUrl);
}

QString withoutTrailingSlash(QString url)
{
    // Strips every slash at the end, so host// and host compare equal. An empty string comes back
    // unchanged.
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

QCoro::Task<std::optional<InvitePreview>> previewVia(std::shared_ptr<InviteApi> api, QString server,
                                                     QString code)
{
    // The shared pointer is a by-value parameter and stays in the coroutine frame, so the API
    // object lives until the answer is in, even if the registry replaces it meanwhile. The three
    // wrappers below rely on the same thing.
    auto asking = api->preview(std::move(server), std::move(code));
    co_return co_await std::move(asking);
}

QCoro::Task<void> forgotVia(std::shared_ptr<OmblaApi> api, QString who)
{
    auto call = api->forgotPassword(std::move(who));
    co_await std::move(call);
}

QCoro::Task<Json> resetVia(std::shared_ptr<OmblaApi> api, QString newPassword, QString code)
{
    auto call = api->resetPassword(std::move(newPassword), std::move(code));
    co_return co_await std::move(call);
}

QCoro::Task<void> requestVia(std::shared_ptr<OmblaApi> api, QString email, QString message,
                             QString name, QString password, QString username)
{
    auto call = api->requestAccess(std::move(email), std::move(message), std::move(name),
                                   std::move(password), std::move(username));
    co_await std::move(call);
}

} // namespace

void wireAccountSeams(SignInPageSeams& seams, reg::Registry& registry)
{
    // The closures keep this bare pointer, so the registry must outlive the seams. They look up
    // their provider on each call rather than here, so a call made after a change of server gets
    // the provider of that moment.
    reg::Registry* r = &registry;
    seams.login = [r](QString username, QString password) {
        return r->holder(authProvider).login(std::move(username), std::move(password));
    };
    seams.join = [r](QString code, QString displayName, QString password, QString username) {
        return r->holder(authProvider)
            .join(std::move(code), std::move(displayName), std::move(password),
                  std::move(username));
    };
    seams.forgot = [r](QString who) { return forgotVia(r->read(apiProvider), std::move(who)); };
    seams.reset = [r](QString newPassword, QString code) {
        return resetVia(r->read(apiProvider), std::move(newPassword), std::move(code));
    };
    // Five strings in a row: this order must match the call in requestTask, as a mix-up would
    // still compile.
    seams.request = [r](QString email, QString message, QString name, QString password,
                        QString username) {
        return requestVia(r->read(apiProvider), std::move(email), std::move(message),
                          std::move(name), std::move(password), std::move(username));
    };
    seams.preview = [r](QString server, QString code) {
        return previewVia(r->read(inviteApiProvider), std::move(server), std::move(code));
    };
    seams.joinedWithInvite = [r](std::optional<QString> host, std::optional<QString> serverName) {
        r->holder(growthProvider).joinedWithInvite(host, serverName);
    };
    seams.joinFailed = [r]() { r->holder(growthProvider).joinFailed(); };
    seams.waitingInvite = [r]() { return r->read(pendingInviteProvider); };
    seams.clearWaitingInvite = [r]() { r->holder(pendingInviteProvider).clear(); };
    seams.watchInvites = [r](std::function<void(const InviteLink&)> opened) {
        // Clearing the waiting invite publishes an empty value to this listener as well. Only a
        // real invite is passed on, so openInviteTask's own clearing doesn't set off another
        // opening.
        return r->listen(pendingInviteProvider,
                         [opened](const std::optional<std::optional<InviteLink>>&,
                                  const std::optional<InviteLink>& next) {
                             if (next)
                                 opened(*next);
                         });
    };
    seams.clipboardText = []() -> std::optional<QString> {
        QClipboard* clipboard = QGuiApplication::clipboard();
        // A missing clipboard and an empty text both become no value, so pasteInviteTask has one
        // case to handle.
        if (!clipboard)
            return std::nullopt;
        const QString text = clipboard->text();
        return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    };
    seams.authNotice = [r]() { return r->read(authProvider).notice; };
}

void SignInPage::setField(QString& field, const QString& value)
{
    // An unchanged value sends no signal, which keeps a field bound both ways from echoing its own
    // update.
    if (field == value)
        return;
    field = value;
    emit fieldsChanged();
}

void SignInPage::setName(const QString& v)
{
    if (m_name == v)
        return;
    m_name = v;
    // A user name typed by hand stays until the field is emptied.
    const QString suggestion = usernameFor(v);
    // The user name follows the name while it still equals the last suggestion. An empty field
    // takes suggestion A; at the next edit it still equals A and becomes B; once bob is typed over
    // it, it matches neither and stays. m_lastSuggestion moves only when a suggestion is taken.
    if (m_username.isEmpty() || m_username == m_lastSuggestion) {
        m_username = suggestion;
        m_lastSuggestion = suggestion;
    }
    emit fieldsChanged();
}

QString SignInPage::passwordToggleTip() const
{
    return m_showPassword ? QStringLiteral("Hide password") : QStringLiteral("Show password");
}

void SignInPage::togglePassword()
{
    m_showPassword = !m_showPassword;
    emit changed();
}

QString SignInPage::joinTitle() const
{
    // The preview's server name wins over the connected server's, since it belongs to the invite
    // itself. Without an invite, or without either name, the title stays general.
    std::optional<QString> server = m_preview ? m_preview->serverName : std::nullopt;
    if (!server && m_info)
        server = m_info->name;
    if (!m_fromInvite || !server)
        return QStringLiteral("Join with an invite");
    // The two-argument arg() fills both places in one pass, so a %2 inside a server name is left
    // as it is.
    if (m_preview && m_preview->host)
        return QStringLiteral("Join %1 with %2").arg(*server, *m_preview->host);
    return QStringLiteral("Join %1").arg(*server);
}

QString SignInPage::joinText() const
{
    return m_fromInvite ? QStringLiteral("Pick a name and a password. That's all.")
                        : QStringLiteral("Use the code someone sent you.");
}

QVariant SignInPage::signInError() const
{
    // The page's own error hides the account notice; an empty QVariant means there is nothing to
    // show.
    if (m_error)
        return *m_error;
    if (m_seams.authNotice) {
        if (const auto notice = m_seams.authNotice())
            return *notice;
    }
    return {};
}

QVariant SignInPage::inviteQuestion() const
{
    if (!m_askedInvite || !m_askedInvite->server)
        return {};
    return QStringLiteral("This invite is for %1. Use that server?")
        .arg(serverHost(*m_askedInvite->server));
}

void SignInPage::somethingWrong()
{
    // Both flags are lowered with the error, because switchToInvite raises both and ends here on
    // an unexpected exception.
    m_busy = false;
    m_checking = false;
    m_error = somethingWentWrong();
    emit changed();
}

void SignInPage::toForgot()
{
    if (m_busy)
        return;
    // Carries over what was typed at sign-in, so the name needn't be entered twice. toRequest does
    // the same for its own field.
    m_who = m_username.trimmed();
    emit fieldsChanged();
    go(int(LoginStep::forgot));
}

void SignInPage::toRequest()
{
    if (m_busy)
        return;
    m_requestUsername = m_username.trimmed();
    emit fieldsChanged();
    go(int(LoginStep::request));
}

void SignInPage::signIn()
{
    if (m_busy)
        return;
    detach(signInTask(), QStringLiteral("sign-in"));
}

void SignInPage::join()
{
    if (m_busy)
        return;
    detach(joinTask(), QStringLiteral("sign-in"));
}

void SignInPage::pasteInvite()
{
    if (m_busy)
        return;
    detach(pasteInviteTask(), QStringLiteral("sign-in"));
}

QCoro::Task<void> SignInPage::signInTask()
{
    if (m_busy)
        co_return;
    QPointer<SignInPage> self(this);
    // Only the user name is trimmed: a password of blanks is sent as typed.
    if (m_username.trimmed().isEmpty() || m_password.isEmpty()) {
        m_error = QStringLiteral("Enter your username and password.");
        emit changed();
        co_return;
    }
    m_busy = true;
    m_error.reset();
    m_note.reset();
    emit changed();
    // The seam answers with a sentence when sign-in is refused and with no value on success, so a
    // thrown exception is folded into the same form.
    std::optional<QString> said;
    try {
        auto signing = m_seams.login(m_username, m_password);
        said = co_await std::move(signing);
    } catch (...) {
        said = somethingWentWrong();
    }
    if (!self)
        co_return;
    if (!said)
        remember();
    m_busy = false;
    // Also assigned on success, where the empty value leaves no error behind.
    m_error = said;
    emit changed();
}

QCoro::Task<void> SignInPage::joinTask()
{
    if (m_busy)
        co_return;
    QPointer<SignInPage> self(this);
    if (m_code.trimmed().isEmpty()) {
        m_error = QStringLiteral("Enter the invite code you were sent.");
        emit changed();
        co_return;
    }
    // The name is not required here, only the user name and the password length.
    if (m_username.trimmed().isEmpty() || m_password.size() < 8) {
        m_error = QStringLiteral("Choose a username and a password (at least 8 characters).");
        emit changed();
        co_return;
    }
    m_busy = true;
    m_error.reset();
    emit changed();
    // The arrival is marked before the request so that the router, when the
    // sign-in state changes, already sees it and opens the welcome.
    if (m_seams.joinedWithInvite)
        m_seams.joinedWithInvite(m_preview ? m_preview->host : std::nullopt,
                                 m_info ? std::optional<QString>(m_info->name) : std::nullopt);
    // Kept apart: a failed join is undone even when the page is gone.
    const auto joinFailed = m_seams.joinFailed;
    std::optional<QString> said;
    try {
        // The seam takes code, name, password, user name in that order, all strings.
        auto joining = m_seams.join(m_code, m_name, m_password, m_username);
        said = co_await std::move(joining);
    } catch (...) {
        said = somethingWentWrong();
    }
    // Must stay above the page check, or a refused join would leave the arrival marked once the
    // page is gone. A thrown exception counts as a refusal, since it has filled in said.
    if (said && joinFailed)
        joinFailed();
    if (!self)
        co_return;
    if (!said)
        remember();
    m_busy = false;
    m_error = said;
    emit changed();
}

void SignInPage::startInvites()
{
    if (!m_seams.watchInvites)
        return;
    // The callback holds a bare this, so the watch kept in m_inviteWatch must not outlive the
    // page.
    m_inviteWatch = m_seams.watchInvites([this](const InviteLink& invite) {
        // Runs inside the waiting invite's publication; the page opens it
        // at once, also in the middle of another step.
        inviteArrived(invite);
    });
}

void SignInPage::inviteArrived(const InviteLink& invite)
{
    // The task takes the invite by value; the reference is only good for this call, while the task
    // may still be suspended after it.
    detach(openInviteTask(invite), QStringLiteral("sign-in"));
}

void SignInPage::openWaitingInvite()
{
    if (!m_seams.waitingInvite)
        return;
    // Covers an invite that was already there before the page began to watch.
    if (const auto invite = m_seams.waitingInvite())
        inviteArrived(*invite);
}

QCoro::Task<void> SignInPage::openInviteTask(InviteLink invite)
{
    // Taken off the waiting list before anything else, so the same invite isn't opened twice, not
    // even after the user declines it.
    if (m_seams.clearWaitingInvite)
        m_seams.clearWaitingInvite();
    // A newer invite replaces a question that is still open.
    m_askedInvite.reset();
    // Switching servers without asking would drop the chosen one for a link
    // that merely arrived; a fresh installation has nothing to lose.
    if (invite.server && !noServerChosen(m_url) &&
        withoutTrailingSlash(*invite.server) != withoutTrailingSlash(m_url)) {
        // Nothing else changes until answerInviteQuestion: code, step and server stay as they are.
        // An address that differs only by a slash at the end doesn't get here.
        m_askedInvite = invite;
        emit changed();
        co_return;
    }
    auto opening = switchToInvite(std::move(invite));
    co_await std::move(opening);
}

void SignInPage::answerInviteQuestion(bool useThatServer)
{
    if (!m_askedInvite)
        return;
    // Taking the invite out and emptying the member in one step means a second answer finds
    // nothing. After a no, the invite is simply dropped.
    InviteLink invite = *std::exchange(m_askedInvite, std::nullopt);
    emit changed();
    if (useThatServer)
        detach(switchToInvite(std::move(invite)), QStringLiteral("sign-in"));
}

QCoro::Task<void> SignInPage::switchToInvite(InviteLink invite)
{
    // Fills in the code, probes the invite's server, asks for a preview and only then makes the
    // server the page's own. Both awaits are followed by a check that the page still exists.
    QPointer<SignInPage> self(this);
    // Set before any network call, so the code is still in its field if the server can't be
    // reached.
    m_code = invite.code;
    m_fromInvite = true;
    // An older preview would put the wrong host and server into the join title.
    m_preview.reset();
    emit fieldsChanged();
    // A bare code can't say which server it is for. On the server step the page stays there and
    // asks for the address; from any other step it goes on to join with the server it has.
    if (!invite.server) {
        if (m_step == LoginStep::server)
            go(int(LoginStep::server),
               QStringLiteral("Got your code. Now enter the address of the server it is for."));
        else
            go(int(LoginStep::join));
        co_return;
    }
    const QString server = *invite.server;
    m_busy = true;
    m_checking = true;
    m_error.reset();
    m_setupNeeded = false;
    m_serverText = server;
    emit changed();

    // The handlers only record what happened. Members are touched after the page check below,
    // because the page may have been destroyed during the probe.
    std::optional<ServerFacts> facts;
    std::optional<ApiException> apiFailure;
    bool otherFailure = false;
    try {
        auto probing = fetchInfo(server);
        auto got = co_await std::move(probing);
        facts.emplace(std::move(got));
    } catch (const ApiException& e) {
        apiFailure = e;
    } catch (...) {
        otherFailure = true;
    }
    if (!self)
        co_return;
    if (otherFailure) {
        somethingWrong();
        co_return;
    }
    if (apiFailure) {
        m_busy = false;
        m_checking = false;
        go(int(LoginStep::server));
        // A status means that something answered, but not as expected; without one the server was
        // not reached, and the sentence names its host.
        m_error = apiFailure->status()
                      ? QStringLiteral("The invite's server doesn't look like a Ombla server.")
                      : QStringLiteral("Can't reach the server in this invite (%1) right now. "
                                       "Check your internet, or ask whoever sent it.")
                            .arg(serverHost(server));
        emit changed();
        co_return;
    }
    std::optional<InvitePreview> preview;
    if (m_seams.preview) {
        try {
            // The server is passed explicitly because the page hasn't switched to it yet.
            auto asking = m_seams.preview(server, invite.code);
            preview = co_await std::move(asking);
        } catch (...) {
            // The page goes on without a preview.
        }
    }
    if (!self)
        co_return;
    // Comes after both awaits, so a failed probe leaves the chosen server in place.
    useServer(server);
    m_busy = false;
    m_checking = false;
    // facts holds a value here, as both kinds of failure have returned above.
    m_info = facts->info;
    m_preview = preview;
    m_connected = true;
    m_unreachable.reset();
    // The warning needs a preview that arrived without an end date. A preview that failed to load
    // proves nothing about the invite, so the join step then opens without a note.
    if (preview && !preview->expiresAt)
        go(int(LoginStep::join),
           QStringLiteral(
               "This invite may have been used or ended. If joining doesn't work, ask for a "
               "new one."));
    else
        go(int(LoginStep::join));
}

QCoro::Task<void> SignInPage::pasteInviteTask()
{
    if (m_busy)
        co_return;
    const auto text = m_seams.clipboardText ? m_seams.clipboardText() : std::nullopt;
    // No clipboard text is parsed as an empty string, so it shares the error below with text that
    // holds no invite.
    const auto invite = InviteLink::parse(text.value_or(QString()));
    if (!invite) {
        m_error = QStringLiteral("There's no invite on your clipboard. Copy the link or code you "
                                 "were sent, then try again.");
        emit changed();
        co_return;
    }
    // Takes the same road as an invite that arrived by itself, so a pasted link to another server
    // also raises the question first.
    auto opening = openInviteTask(*invite);
    co_await std::move(opening);
}

} // namespace ombla
