#pragma once

// The three questions TV mode asks with a remote: pick one of a list, yes
// or no, and a four-digit PIN. Each is awaited by its caller; the view of
// the TV root shows the one on screen and answers it.

#include "core/async.h"
#include "core/scheduler.h"
#include "registry/registry.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

namespace ombla {

// A TV dialog waiting for its answer: a list ("choose"), a question
// ("confirm") or the PIN pad ("pin"). `focused` is the entry that has the
// focus first; for a question 0 is the yes button and 1 the no button.
struct TvDialog
{
    Q_GADGET
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QVariant message READ qmlMessage)
    Q_PROPERTY(QVariantList entries READ qmlEntries)
    Q_PROPERTY(QString yes MEMBER yes)
    Q_PROPERTY(QString no MEMBER no)
    Q_PROPERTY(int focused MEMBER focused)
    Q_PROPERTY(int entered READ enteredCount)
    Q_PROPERTY(bool wrong MEMBER wrong)
    Q_PROPERTY(QString errorLine MEMBER errorLine)
public:
    QString kind;
    QString title;
    QList<std::pair<QString, QString>> entries;
    QString yes;
    QString no;
    std::optional<QString> message;
    int focused = 0;
    // The PIN pad: the digits typed so far, whether a full PIN was refused,
    // and the line under the dots.
    QString digits;
    bool wrong = false;
    QString errorLine;

    int enteredCount() const { return static_cast<int>(digits.size()); }
    QVariant qmlMessage() const { return message ? QVariant(*message) : QVariant(); }
    QVariantList qmlEntries() const;
    bool operator==(const TvDialog&) const = default;
};

// The one answer of a dialog, once.
class TvDialogAnswer : public QObject
{
    Q_OBJECT
public:
    bool done = false;
    std::optional<QString> value;
Q_SIGNALS:
    void finished();
};

// The TV dialog on screen, if any; the view that shows it answers with
// answer() (an entry's value, or "yes" and "no" for the two buttons of a
// question), the pad's keys, or dismiss(). A new dialog dismisses the one
// before it.
class TvDialogs : public reg::StateHolder<std::optional<TvDialog>>
{
    Q_OBJECT
public:
    static const QString kWrongPin;

    ~TvDialogs() override;
    std::optional<TvDialog> build(reg::Ref& ref) override;
    QCoro::Task<std::optional<QString>> ask(TvDialog dialog);
    Q_INVOKABLE void answer(const QString& value);
    Q_INVOKABLE void dismiss();

    // The PIN pad. check: the test of four digits (none accepts the
    // first four); lockedFor: how long the profile's pad still waits
    // after too many wrong PINs, in ms (none: never).
    QCoro::Task<std::optional<QString>> askPin(QString title, std::optional<QString> message,
                                               std::function<bool(const QString&)> check,
                                               std::function<qint64()> lockedFor);
    Q_INVOKABLE void pinDigit(const QString& digit);
    Q_INVOKABLE void pinDelete();
    // A key typed while the pad is open, before TV key handling sees it:
    // whether the pad used it (a digit, or Backspace with digits entered).
    Q_INVOKABLE bool pinKey(const QString& text, bool backspace);

private:
    void _end(std::optional<QString> value);
    void _showLock();
    QPointer<TvDialogAnswer> m_pending;
    bool m_dying = false;
    std::function<bool(const QString&)> m_check;
    std::function<qint64()> m_lockedFor;
    Timer m_lockTick;
};
extern const reg::StateProvider<TvDialogs> tvDialogsProvider;

// The chosen entry's value, or none when the list was dismissed; the
// first entry has the focus.
QCoro::Task<std::optional<QString>>
tvChoose(reg::Registry* context, QList<std::pair<QString, QString>> entries, QString title);
// True only when the yes button was chosen; the no button has the focus
// first.
QCoro::Task<bool> tvConfirm(reg::Registry* context, QString title, QString yes,
                            std::optional<QString> message = std::nullopt,
                            QString no = QStringLiteral("Cancel"));
// The four digits once accepted, or none when the pad was closed.
QCoro::Task<std::optional<QString>> tvPinPad(reg::Registry* context, QString title,
                                             std::optional<QString> message = std::nullopt,
                                             std::function<bool(const QString&)> check = {},
                                             std::function<qint64()> lockedFor = {});

} // namespace ombla
