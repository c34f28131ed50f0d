// The help steps of the sign-in page: asking the server's people for an
// account, and getting back into an account after a forgotten password,
// by an e-mailed code or through an admin.

#include "core/async.h"
#include "api/api_exception.h"
#include "ui/signin/sign_in_page.h"

#include <QRegularExpression>

namespace ombla {

namespace {

// Holds the wording, checks and requests behind three forms: asking for a reset, choosing a new
// password, and asking for an account. Each public slot turns away a busy page and detaches a
// coroutine, which checks its fields, raises m_busy, awaits a call from m_seams and then either
// sets m_error or moves on with go(). The page can be destroyed during an await, so each coroutine
// tests a QPointer before it touches a member again. Failures become sentences through helpError,
// so server refusals read alike across the three forms.
const QString kShortPassword = QStringLiteral("Choose a password of at least 8 characters.");

QString thisServer(const std::optional<models::ServerInfo>& info)
{
    return info ? info->name : QStringLiteral("this server");
}

// Runs one help request and gives the sentence for its failure, or none.
// The request is made inside, so a seam that throws at once is caught too.
QCoro::Task<std::optional<QString>> helpOutcome(std::function<QCoro::Task<void>()> send,
                                                QString fallback)
{
    // send is a by-value parameter, so the closure and what it captured live in this coroutine's
    // frame until the request ends. The fallback sentence serves ApiException only; anything else
    // gets the general one.
    try {
        auto sending = send();
        co_await std::move(sending);
    } catch (const ApiException& e) {
        co_return SignInPage::helpError(e, fallback);
    } catch (...) {
        co_return somethingWentWrong();
    }
    // No value means success, which callers test with a plain if.
    co_return std::nullopt;
}

} // namespace

QString SignInPage::helpError(const ApiException& e, const QString& fallback)
{
    // An exception without a status is treated as no answer at all. This check must come first,
    // because the status is dereferenced further down.
    if (!e.status())
        return QStringLiteral("Can't reach the server. Check your connection and try again.");
    if (e.code() == u"too_many_attempts") {
        const qint64 seconds = e.retryAfterS().value_or(900);
        // Rounds up so that nobody is told to come back too early: 61 seconds gives 1 + 1 = 2
        // minutes, 60 gives exactly 1, and the default of 900 gives 15. The second argument adds
        // the plural s except for exactly one minute.
        const qint64 minutes = seconds / 60 + (seconds % 60 > 0 ? 1 : 0);
        return QStringLiteral("Too many tries. Please wait %1 minute%2.")
            .arg(minutes)
            .arg(minutes == 1 ? QString() : QStringLiteral("s"));
    }
    // The server's own words are shown only for statuses below 500. From 500 up, or with an empty
    // message, the caller's fallback is used.
    if (*e.status() < 500 && !e.message().isEmpty())
        return e.message();
    return fallback;
}

bool SignInPage::looksLikeEmail(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("\\A[^@\\s]+@[^@\\s]+\\.[^@\\s]+\\z"));
    return pattern.match(text).hasMatch();
}

QString SignInPage::forgotText() const
{
    // The label, the button and the step chosen in forgotTask ask the same emailReset(), so all of
    // them must change together.
    return emailReset() ? QStringLiteral("Enter your username or email and we'll send you a code "
                                         "to choose a new one.")
                        : QStringLiteral("Enter your username and we'll let your admin know. "
                                         "They'll set a new password for you.");
}

QString SignInPage::forgotLabel() const
{
    return emailReset() ? QStringLiteral("Username or email") : QStringLiteral("Username");
}

QString SignInPage::forgotButton() const
{
    return emailReset() ? QStringLiteral("Send code") : QStringLiteral("Tell my admin");
}

QString SignInPage::resetText() const
{
    // Built from m_who on every call, trimmed just as forgotTask sent it, so that field has to
    // keep its value after the request.
    return QStringLiteral("If \"%1\" has an email address here, a code is on its way. It works "
                          "once, for 30 minutes. No email on the account? Your admin has been "
                          "told instead.")
        .arg(m_who.trimmed());
}

QString SignInPage::requestText() const
{
    return QStringLiteral("Ask the people who run %1 for an account. Pick your username and "
                          "password now; they'll work once you are approved.")
        .arg(thisServer(m_info));
}

QString SignInPage::requestedText() const
{
    // requestTask copies the requested name into m_username before it enters this step; the
    // sentence depends on that order.
    return QStringLiteral("An admin will take a look. Once you're approved, sign in as \"%1\" "
                          "with the password you chose.")
        .arg(m_username);
}

void SignInPage::forgot()
{
    if (m_busy)
        return;
    // A QCoro task runs at once up to its first suspension, so m_busy is already set when this
    // returns and a second click is refused.
    detach(forgotTask(), QStringLiteral("sign-in"));
}

void SignInPage::reset()
{
    if (m_busy)
        return;
    detach(resetTask(), QStringLiteral("sign-in"));
}

void SignInPage::request()
{
    if (m_busy)
        return;
    detach(requestTask(), QStringLiteral("sign-in"));
}

QCoro::Task<void> SignInPage::forgotTask()
{
    if (m_busy)
        co_return;
    QPointer<SignInPage> self(this);
    const QString who = m_who.trimmed();
    if (who.isEmpty()) {
        m_error = QStringLiteral("Enter your username or email.");
        emit changed();
        co_return;
    }
    m_busy = true;
    m_error.reset();
    emit changed();
    // The closure owns copies of the seam and the name and does not capture the page, so the
    // request can finish after the page is gone.
    auto asking = helpOutcome([forgot = m_seams.forgot, who]() { return forgot(who); },
                              QStringLiteral("That didn't go through. Please try again."));
    const std::optional<QString> failure = co_await std::move(asking);
    if (!self)
        co_return;
    m_busy = false;
    if (failure) {
        m_error = failure;
        emit changed();
        co_return;
    }
    // Without server facts an admin is told, as in the admin mode.
    go(int(emailReset() ? LoginStep::reset : LoginStep::resetAsked));
}

QCoro::Task<void> SignInPage::resetTask()
{
    if (m_busy)
        co_return;
    QPointer<SignInPage> self(this);
    if (m_resetCode.trimmed().isEmpty()) {
        m_error = QStringLiteral("Enter the code from the email.");
        emit changed();
        co_return;
    }
    // Counts UTF-16 units of the untrimmed text, so blanks count towards the 8.
    if (m_newPassword.size() < 8) {
        m_error = kShortPassword;
        emit changed();
        co_return;
    }
    m_busy = true;
    m_error.reset();
    emit changed();
    // Reset and sign-in must use the same password, and the field could be edited while the first
    // call is awaited.
    const QString newPassword = m_newPassword;
    Json answer;
    std::optional<QString> failure;
    // helpOutcome can't be used here because it drops the result, and the answer is needed for the
    // user name.
    try {
        auto resetting = m_seams.reset(newPassword, m_resetCode);
        answer = co_await std::move(resetting);
    } catch (const ApiException& e) {
        failure = helpError(e, QStringLiteral("That code didn't work. Please try again."));
    } catch (...) {
        failure = somethingWentWrong();
    }
    if (!self)
        co_return;
    if (failure) {
        m_busy = false;
        m_error = failure;
        emit changed();
        co_return;
    }
    // m_who may hold an email address, so the name in the server's answer is preferred. What was
    // typed is only the substitute when the answer has no such string.
    const QString username =
        json::toString(json::member(answer, "username")).value_or(m_who.trimmed());
    // No value means signed in. m_busy stays set from the reset through this second call, so the
    // form can't be sent again in between.
    std::optional<QString> refused;
    try {
        auto signing = m_seams.login(username, newPassword);
        refused = co_await std::move(signing);
    } catch (...) {
        refused = somethingWentWrong();
    }
    if (!self)
        co_return;
    m_busy = false;
    if (!refused) {
        remember();
        emit changed();
        co_return;
    }
    // The new password is set; the sign-in's own failure would only confuse.
    m_username = username;
    // Whatever was typed on the sign-in step before is not the new password, so it must be entered
    // afresh.
    m_password.clear();
    emit fieldsChanged();
    go(int(LoginStep::signIn),
       QStringLiteral("Your password was changed. Sign in with the new one."));
}

QCoro::Task<void> SignInPage::requestTask()
{
    if (m_busy)
        co_return;
    QPointer<SignInPage> self(this);
    if (m_requestName.trimmed().isEmpty() || m_requestUsername.trimmed().isEmpty()) {
        m_error = QStringLiteral("Enter your name and pick a username.");
        emit changed();
        co_return;
    }
    if (m_requestPassword.size() < 8) {
        m_error = kShortPassword;
        emit changed();
        co_return;
    }
    // The email is optional: an empty or blank one skips the check, while ann@host is refused for
    // want of a dot.
    if (const QString email = m_requestEmail.trimmed();
        !email.isEmpty() && !looksLikeEmail(email)) {
        m_error = QStringLiteral("That email address doesn't look right.");
        emit changed();
        co_return;
    }
    m_busy = true;
    m_error.reset();
    emit changed();
    // The closure takes its own copies of the fields. All five arguments are strings, so the
    // compiler won't notice a swap: the order is email, note, name, password, user name.
    auto sending = helpOutcome(
        [request = m_seams.request, email = m_requestEmail, note = m_requestNote,
         name = m_requestName, password = m_requestPassword,
         username = m_requestUsername]() { return request(email, note, name, password, username); },
        QStringLiteral("Your request didn't go through. Please try again."));
    const std::optional<QString> failure = co_await std::move(sending);
    if (!self)
        co_return;
    m_busy = false;
    if (failure) {
        m_error = failure;
        emit changed();
        co_return;
    }
    // The sign-in step is ready for the day the request is approved.
    m_username = m_requestUsername.trimmed();
    m_password.clear();
    emit fieldsChanged();
    go(int(LoginStep::requested));
}

} // namespace ombla
