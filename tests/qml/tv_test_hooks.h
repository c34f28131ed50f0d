/*
 * Each call clears the last answer, starts a coroutine that shows the dialog, and returns at once.
 * When the dialog closes, the coroutine stores the result as text and emits answered(), so a case
 * waits for that signal before it reads the answer. The dialogs open on the registry that is
 * current at the call, so one must have been set before.
 */
#pragma once

// Test-only hooks for the TV views: ask the TV dialogs on the tests'
// registry and read what they answered.

#include "core/async.h"
#include "registry/registry.h"
#include "tv/tv_dialogs.h"

#include <QObject>
#include <QQmlEngine>
#include <QStringList>

namespace ombla::test {

class TvTestHooks : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString answer MEMBER m_answer NOTIFY answered)
public:
    // "none" for a dialog closed without an answer.
    Q_INVOKABLE void choose(const QStringList& labels)
    {
        QList<std::pair<QString, QString>> entries;
        // The answer is the label in lower case: picking "Play Now" gives "play now".
        for (const auto& l : labels)
            entries.push_back({l.toLower(), l});
        // Cleared without a signal, so an old answer cannot pass for the new one.
        m_answer.clear();
        detach(_choose(this, entries), QStringLiteral("test"));
    }
    Q_INVOKABLE void confirm(const QString& title, const QString& yes)
    {
        m_answer.clear();
        detach(_confirm(this, title, yes), QStringLiteral("test"));
    }
    Q_INVOKABLE void pin(const QString& title, const QString& right)
    {
        m_answer.clear();
        detach(_pin(this, title, right), QStringLiteral("test"));
    }

Q_SIGNALS:
    void answered();

private:
    void _set(const QString& a)
    {
        m_answer = a;
        Q_EMIT answered();
    }
    // Takes its arguments by value, since it outlives the call that started it. The QPointer turns
    // null if the hooks are deleted while the dialog is open, and the answer is then dropped.
    static QCoro::Task<void> _choose(QPointer<TvTestHooks> self,
                                     QList<std::pair<QString, QString>> entries)
    {
        auto got = co_await tvChoose(reg::Registry::current(), entries, QStringLiteral("Pick"));
        if (self)
            self->_set(got.value_or(QStringLiteral("none")));
    }
    static QCoro::Task<void> _confirm(QPointer<TvTestHooks> self, QString title, QString yes)
    {
        const bool got = co_await tvConfirm(reg::Registry::current(), title, yes);
        if (self)
            self->_set(got ? QStringLiteral("yes") : QStringLiteral("no"));
    }
    static QCoro::Task<void> _pin(QPointer<TvTestHooks> self, QString title, QString right)
    {
        // The check keeps its own copy of the right PIN.
        auto got = co_await tvPinPad(reg::Registry::current(), title, std::nullopt,
                                     [right](const QString& p) { return p == right; });
        if (self)
            self->_set(got.value_or(QStringLiteral("none")));
    }
    QString m_answer;
};

inline void registerTvTestHooks()
{
    qmlRegisterSingletonType<TvTestHooks>(
        "OmblaTest", 1, 0, "TvTestHooks",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new TvTestHooks; });
}

} // namespace ombla::test
