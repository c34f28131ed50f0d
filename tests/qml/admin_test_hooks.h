#pragma once

// Test-only hooks for the admin kit's view tests: a chosen look's accent,
// and user records as EntryWatch would deliver them.

#include "api/models/user_models.h"
#include "core/theme.h"

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QVariant>

namespace ombla::test {

class AdminTestHooks : public QObject
{
    Q_OBJECT
public:
    // Replaces the look's main accent (slot 7), as choosing a look does.
    Q_INVOKABLE void setAccent(const QColor& colour) const
    {
        LookPalette p = LookPalette::current();
        p.colours[7] = colour.rgba();
        LookPalette::setCurrent(p);
    }
    Q_INVOKABLE void resetLook() const { LookPalette::setCurrent(LookPalette::initial()); }
    Q_INVOKABLE QVariant user(const QString& username, const QString& displayName,
                              const QVariant& label) const
    {
        Json raw{
            {"id", 4}, {"username", json::str(username)}, {"display_name", json::str(displayName)}};
        if (label.isValid())
            raw["label"] = json::str(label.toString());
        return QVariant::fromValue(models::User::fromJson(raw));
    }
};

// Registers the hooks as the singleton `AdminTestHooks` of `import OmblaTest`.
inline void registerAdminTestHooks()
{
    qmlRegisterSingletonType<AdminTestHooks>(
        "OmblaTest", 1, 0, "AdminTestHooks",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new AdminTestHooks; });
}

} // namespace ombla::test
