#pragma once

// Test-only hooks for the shell's view tests, on the root registry that the
// views bind to.

#include "registry/registry.h"
#include "state/app_entries.h"

#include <QObject>
#include <QQmlEngine>

namespace ombla::test {

class ShellTestHooks : public QObject
{
    Q_OBJECT
public:
    // Sets the online flag at once. The shell's tests share one registry
    // with no server behind it, so a request an earlier case started can
    // report offline at any later moment; a case that needs a known flag
    // sets it right before it builds its views.
    Q_INVOKABLE void setOnline(bool online)
    {
        if (auto* registry = reg::Registry::current()) {
            registry->holder(onlineProvider).set(online);
            registry->flush();
        }
    }
};

// Registers the hooks as the singleton `ShellTestHooks` of `import OmblaTest`.
inline void registerShellTestHooks()
{
    qmlRegisterSingletonType<ShellTestHooks>(
        "OmblaTest", 1, 0, "ShellTestHooks",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new ShellTestHooks; });
}

} // namespace ombla::test
