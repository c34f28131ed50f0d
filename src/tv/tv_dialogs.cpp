/*
 * Keeps at most one TV dialog as published state and turns its answer into the result of a
 * coroutine. ask() ends any open dialog, publishes the new one and waits on a TvDialogAnswer. An
 * answer, a dismissal and the destructor all meet in _end(), which takes the dialog down, stores
 * the value and wakes the waiter. The PIN pad is built on ask() and adds a check and a lock
 * countdown, which _end() clears. The free functions wrap this for callers and give none or false
 * without a registry.
 */
#include "tv/tv_dialogs.h"

#include "core/format.h"

#include <qcoro/qcorosignal.h>

#include <chrono>

namespace ombla {

namespace {

// Holds the answer by shared pointer for the whole wait, as m_pending does not own it. An answer
// given before the wait begins has already emitted its signal, so done is tested first.
QCoro::Task<void> _waitFor(std::shared_ptr<TvDialogAnswer> answer)
{
    if (!answer->done)
        co_await qCoro(answer.get(), &TvDialogAnswer::finished);
}

constexpr int kPinLength = 4;

} // namespace

const QString TvDialogs::kWrongPin = QStringLiteral("That PIN isn't right.");

// Turns each pair into a map with "value" and "label", which QML can read by name.
QVariantList TvDialog::qmlEntries() const
{
    QVariantList out;
    for (const auto& [value, label] : entries)
        out.push_back(
            QVariantMap{{QStringLiteral("value"), value}, {QStringLiteral("label"), label}});
    return out;
}

TvDialogs::~TvDialogs()
{
    // A dialog still waiting is dismissed; the state is not published any
    // more while the registry goes away.
    m_dying = true;
    _end(std::nullopt);
}

std::optional<TvDialog> TvDialogs::build(reg::Ref&)
{
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> TvDialogs::ask(TvDialog dialog)
{
    // The caller of the earlier dialog gets none.
    _end(std::nullopt);
    auto answer = std::make_shared<TvDialogAnswer>();
    m_pending = answer.get();
    setState(std::move(dialog));
    co_await _waitFor(answer);
    std::optional<QString> value = answer->value;
    co_return value;
}

void TvDialogs::answer(const QString& value)
{
    _end(value);
}

void TvDialogs::dismiss()
{
    _end(std::nullopt);
}

// The one way a dialog ends. A second answer finds nothing pending and has no effect.
void TvDialogs::_end(std::optional<QString> value)
{
    // The members are cleared before the signal, because the woken caller may open its next dialog
    // at once, and clearing later would wipe that dialog's check and lock.
    QPointer<TvDialogAnswer> pending = m_pending;
    m_pending = nullptr;
    m_check = nullptr;
    m_lockedFor = nullptr;
    m_lockTick.cancel();
    if (!pending || pending->done)
        return;
    // Also before the signal, for the same reason: the next dialog must not be taken down here.
    if (!m_dying && hasState() && state())
        setState(std::nullopt);
    // Both are set before the signal, since the waiter reads the value as soon as it resumes.
    pending->done = true;
    pending->value = std::move(value);
    Q_EMIT pending->finished();
}

QCoro::Task<std::optional<QString>>
tvChoose(reg::Registry* context, QList<std::pair<QString, QString>> entries, QString title)
{
    if (!context)
        co_return std::nullopt;
    TvDialog d;
    d.kind = QStringLiteral("choose");
    d.title = std::move(title);
    d.entries = std::move(entries);
    d.focused = 0;
    auto asking = context->holder(tvDialogsProvider).ask(std::move(d));
    std::optional<QString> value = co_await std::move(asking);
    co_return value;
}

QCoro::Task<bool> tvConfirm(reg::Registry* context, QString title, QString yes,
                            std::optional<QString> message, QString no)
{
    if (!context)
        co_return false;
    TvDialog d;
    d.kind = QStringLiteral("confirm");
    d.title = std::move(title);
    d.yes = std::move(yes);
    d.no = std::move(no);
    d.message = std::move(message);
    d.focused = 1;
    auto asking = context->holder(tvDialogsProvider).ask(std::move(d));
    const std::optional<QString> value = co_await std::move(asking);
    // A dismissed question holds no value and so counts as no.
    co_return value == QStringLiteral("yes");
}

QCoro::Task<std::optional<QString>> TvDialogs::askPin(QString title, std::optional<QString> message,
                                                      std::function<bool(const QString&)> check,
                                                      std::function<qint64()> lockedFor)
{
    TvDialog d;
    d.kind = QStringLiteral("pin");
    d.title = std::move(title);
    d.message = std::move(message);
    // A QCoro task starts running when it is called, so ask() has already published the pad when
    // this line returns.
    auto asking = ask(std::move(d));
    // Set after ask has put the pad up (ask ends any dialog before it).
    m_check = std::move(check);
    m_lockedFor = std::move(lockedFor);
    _showLock();
    std::optional<QString> value = co_await std::move(asking);
    co_return value;
}

// Works out the line under the dots from the time still locked, and sets a timer to call itself
// again while the wait lasts.
void TvDialogs::_showLock()
{
    if (!state() || state()->kind != QLatin1String("pin"))
        return;
    const qint64 left = m_lockedFor ? m_lockedFor() : 0;
    TvDialog next = *state();
    if (left > 0) {
        // Rounds up, so the line does not reach zero while the pad is locked. With 4200 ms left it
        // shows 5 seconds and the timer fires after 200 ms; with 4000 ms left it shows 4 and waits
        // a full second.
        const auto seconds = std::chrono::seconds((left + 999) / 1000);
        next.errorLine =
            QStringLiteral("Too many wrong PINs. Try again in ") +
            formatClock(std::chrono::duration_cast<std::chrono::milliseconds>(seconds)) +
            QLatin1Char('.');
        // The line counts down by itself and clears when the wait is over.
        m_lockTick =
            Timer::singleShot(left % 1000 == 0 ? 1000 : left % 1000, [this]() { _showLock(); });
    } else {
        // After a wait, the pad shows the wrong PIN line again if the last PIN was refused and no
        // digit has been typed since.
        next.errorLine = next.wrong ? kWrongPin : QString();
        m_lockTick.cancel();
    }
    // Publishes only a real change.
    if (!(next == *state()))
        setState(next);
}

// Adds one digit and tests the PIN when the last one arrives. A new digit also clears the refusal
// of the PIN before it.
void TvDialogs::pinDigit(const QString& digit)
{
    if (!state() || state()->kind != QLatin1String("pin") || digit.size() != 1 ||
        !digit.at(0).isDigit())
        return;
    if (m_lockedFor && m_lockedFor() > 0)
        return; // the pad waits: digits are ignored
    if (state()->digits.size() >= kPinLength)
        return;
    TvDialog next = *state();
    next.digits += digit;
    next.wrong = false;
    next.errorLine.clear();
    if (next.digits.size() < kPinLength) {
        setState(next);
        return;
    }
    const QString pin = next.digits;
    // answer() ends the dialog, so the pad's state must not be published again after it.
    if (!m_check || m_check(pin)) {
        answer(pin);
        return;
    }
    // A refused PIN is emptied, so the next digit starts a new one.
    next.digits.clear();
    next.wrong = true;
    next.errorLine = kWrongPin;
    setState(next);
    // The refusal may have started the wait.
    _showLock();
}

void TvDialogs::pinDelete()
{
    if (!state() || state()->kind != QLatin1String("pin") || state()->digits.isEmpty())
        return;
    TvDialog next = *state();
    next.digits.chop(1);
    setState(next);
}

bool TvDialogs::pinKey(const QString& text, bool backspace)
{
    if (!state() || state()->kind != QLatin1String("pin"))
        return false;
    // A digit counts as used even while the pad is locked and ignores it, so it does not reach the
    // other key handling.
    if (text.size() == 1 && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9')) {
        pinDigit(text);
        return true;
    }
    // With no digits entered, Backspace is reported as unused and stays free for the caller's own
    // handling.
    if (backspace && !state()->digits.isEmpty()) {
        pinDelete();
        return true;
    }
    return false;
}

QCoro::Task<std::optional<QString>> tvPinPad(reg::Registry* context, QString title,
                                             std::optional<QString> message,
                                             std::function<bool(const QString&)> check,
                                             std::function<qint64()> lockedFor)
{
    if (!context)
        co_return std::nullopt;
    auto asking =
        context->holder(tvDialogsProvider)
            .askPin(std::move(title), std::move(message), std::move(check), std::move(lockedFor));
    std::optional<QString> value = co_await std::move(asking);
    co_return value;
}

} // namespace ombla

namespace ombla {

const reg::StateProvider<TvDialogs> tvDialogsProvider("tvDialogsProvider");

} // namespace ombla

#include "moc_tv_dialogs.cpp"
