/*
 * Carries out an e-mail or password change for the dialog. The setters fill the fields and share
 * one changed signal; save() copies the fields into a detached coroutine, which runs the account
 * operation and then either ends the dialog or leaves a sentence in the error line. m_busy is the
 * gate between them: save() raises it, and only a failed change lowers it.
 */
#include "ui/settings/account_dialog.h"

#include "account/auth_controller.h"
#include "core/async.h"

namespace ombla {

namespace {

QCoro::Task<std::optional<QString>> noRegistry()
{
    co_return AuthController::kSomethingWrong;
}

QCoro::Task<std::optional<QString>> changeEmail(QString email, QString current)
{
    auto* registry = reg::Registry::current();
    if (!registry) {
        auto t = noRegistry();
        co_return co_await std::move(t);
    }
    auto t = registry->holder(authProvider).setMyEmail(email, current);
    co_return co_await std::move(t);
}

QCoro::Task<std::optional<QString>> changePassword(QString next, QString current)
{
    auto* registry = reg::Registry::current();
    if (!registry) {
        auto t = noRegistry();
        co_return co_await std::move(t);
    }
    // A Change gets the new value first, but AuthController::changePassword wants the current one
    // first, so the two swap places here. Both are QStrings, so the compiler would not notice a
    // mix-up.
    auto t = registry->holder(authProvider).changePassword(current, next);
    co_return co_await std::move(t);
}

} // namespace

AccountDialogState::AccountDialogState(QObject* parent) : QObject(parent) {}

void AccountDialogState::setKind(const QString& kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    Q_EMIT changed();
}

void AccountDialogState::setValue(const QString& v)
{
    if (v == m_value)
        return;
    m_value = v;
    Q_EMIT changed();
}

void AccountDialogState::setCurrentPassword(const QString& v)
{
    if (v == m_current)
        return;
    m_current = v;
    Q_EMIT changed();
}

QString AccountDialogState::title() const
{
    return m_kind == QLatin1String("email") ? QStringLiteral("Change email")
                                            : QStringLiteral("Change password");
}

// Any kind but "email" counts as a password change, the same split as in title() and save().
AccountDialogState::Change AccountDialogState::defaultChange() const
{
    return m_kind == QLatin1String("email") ? Change(changeEmail) : Change(changePassword);
}

void AccountDialogState::save()
{
    if (m_busy)
        return;
    if (m_current.isEmpty()) {
        m_error = QStringLiteral("Enter your current password.");
        Q_EMIT changed();
        return;
    }
    m_busy = true;
    m_error.reset();
    Q_EMIT changed();
    // The address goes without surrounding blanks (only blanks remove it);
    // passwords go exactly as typed.
    const QString first = m_kind == QLatin1String("email") ? m_value.trimmed() : m_value;
    detach(_save(QPointer<AccountDialogState>(this), m_change ? m_change : defaultChange(), first,
                 m_current),
           QStringLiteral("settings"));
}

// Static, with its own copies of the arguments and a QPointer, because the dialog can be destroyed
// while the change runs.
QCoro::Task<void> AccountDialogState::_save(QPointer<AccountDialogState> self, Change change,
                                            QString value, QString current)
{
    std::optional<QString> answer;
    try {
        auto t = change(value, current);
        answer = co_await std::move(t);
    } catch (...) {
        answer = AuthController::kSomethingWrong;
    }
    if (!self)
        co_return;
    if (!answer) {
        // Busy stays set here, so a further save() does nothing while the dialog closes.
        Q_EMIT self->finished(true);
        co_return;
    }
    self->m_busy = false;
    self->m_error = answer;
    Q_EMIT self->changed();
}

} // namespace ombla

#include "moc_account_dialog.cpp"
