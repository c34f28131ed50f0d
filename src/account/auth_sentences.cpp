// The sentences the account operations show for their failures.

#include "account/auth_controller.h"

namespace ombla {

QString AuthController::waitSentence(const std::optional<qint64>& retryAfterS)
{
    // An answer without a wait time counts as 900 seconds, which reads "15 minutes". With 61
    // seconds the division gives 1 and the remainder adds 1, so "2 minutes"; 60 seconds gives "1
    // minute", and 0 gives "0 minutes", since just 1 drops the "s".
    const qint64 seconds = retryAfterS.value_or(900);
    // Ceiling division that also holds for zero and negative values.
    const qint64 minutes = seconds / 60 + (seconds % 60 > 0 ? 1 : 0);
    return QStringLiteral("Too many attempts. Please wait %1 minute%2 and try again.")
        .arg(minutes)
        .arg(minutes == 1 ? QString() : QStringLiteral("s"));
}

namespace {
QString messageOr(const ApiException& e)
{
    return e.message().isEmpty() ? AuthController::kSomethingWrong : e.message();
}
} // namespace

// Chooses by the error code, not the HTTP status. Both refusal codes share a sentence that doesn't
// tell which of username and password was wrong. A code not listed here falls through to the
// server's own message, or to the general sentence when that message is empty.
QString AuthController::friendlyLoginError(const ApiException& e)
{
    const QString& code = e.code();
    if (code == u"invalid_credentials" || code == u"unauthorized")
        return QStringLiteral("That username or password isn't right. Please try again.");
    if (code == u"too_many_attempts")
        return waitSentence(e.retryAfterS());
    if (code == u"network")
        return kNoConnection;
    return messageOr(e);
}

QString AuthController::friendlyAccountError(const ApiException& e)
{
    const QString& code = e.code();
    if (code == u"wrong_password")
        return QStringLiteral("That password isn't right. Please try again.");
    if (code == u"password_required")
        return QStringLiteral("Enter your current password to make this change.");
    if (code == u"too_many_attempts")
        return waitSentence(e.retryAfterS());
    if (code == u"network")
        return kNoConnection;
    return messageOr(e);
}

// Goes by the HTTP status instead of the code. A missing status is taken as no connection, and
// that test must stay ahead of the switch, which dereferences the optional. The server's message
// is not used here.
QString AuthController::friendlyAvatarError(const ApiException& e)
{
    if (!e.status())
        return kNoConnection;
    switch (*e.status()) {
    case 413:
        return QStringLiteral("That photo is too big. Please pick one under 15 MB.");
    case 400:
        return QStringLiteral("That picture didn't work. Try a JPEG, PNG, WebP or GIF image.");
    default:
        return kAvatarFailed;
    }
}

} // namespace ombla
