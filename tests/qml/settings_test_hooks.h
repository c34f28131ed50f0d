#pragma once

// Test-only hooks for the settings views: an account dialog whose save
// waits until the test lets it answer.

#include "ui/settings/account_dialog.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include <qcoro/qcorosignal.h>

namespace ombla::test {

class SettingsTestHooks : public QObject
{
    Q_OBJECT
public:
    // From now on the dialog's saves wait for release().
    Q_INVOKABLE void holdChanges(QObject* dialogState)
    {
        auto* state = qobject_cast<AccountDialogState*>(dialogState);
        if (!state)
            return;
        QPointer<SettingsTestHooks> self(this);
        state->setChange([self](QString, QString) { return held(self); });
    }
    // Answers the waiting saves: an empty text for a made change, else the
    // sentence to show.
    Q_INVOKABLE void release(const QString& answer) { Q_EMIT released(answer); }

Q_SIGNALS:
    void released(const QString& answer);

private:
    static QCoro::Task<std::optional<QString>> held(QPointer<SettingsTestHooks> self)
    {
        if (!self)
            co_return std::nullopt;
        auto waiting = qCoro(self.data(), &SettingsTestHooks::released);
        const QString answer = co_await std::move(waiting);
        if (answer.isEmpty())
            co_return std::nullopt;
        co_return answer;
    }
};

// Registers the hooks as the singleton `SettingsTestHooks` of `import OmblaTest`.
inline void registerSettingsTestHooks()
{
    qmlRegisterSingletonType<SettingsTestHooks>(
        "OmblaTest", 1, 0, "SettingsTestHooks",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new SettingsTestHooks; });
}

} // namespace ombla::test
