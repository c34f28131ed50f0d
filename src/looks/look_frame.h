#pragma once

#include "looks/app_look.h"
#include "registry/registry.h"

#include <QVariantMap>

#include <functional>

namespace ombla {

// The account's saved look, read from its "looks.json" and rebuilt when the
// active account changes.
class SavedLookNotifier : public reg::StateHolder<AppLook>
{
    Q_OBJECT
public:
    AppLook build(reg::Ref& ref) override;
    // The new look is in force at once; a failed write keeps it for this run.
    void update(const std::function<AppLook(const AppLook&)>& change);
    // The same for views: keys "theme", "accent" and "icon" by value name;
    // a key left out keeps its field.
    Q_INVOKABLE void updateLook(const QVariantMap& change);

    static QString fileFor(const QString& accountBase);

private:
    QString m_path;
};
extern const reg::StateProvider<SavedLookNotifier> savedLookProvider;

// The look in force.
extern const reg::ValueProvider<AppLook> appLookProvider;

// How many palette swaps there were, and whether this is the one frame right
// after a swap.
struct LookFrame
{
    Q_GADGET
    Q_PROPERTY(int count MEMBER count)
    Q_PROPERTY(bool swapping MEMBER swapping)
public:
    int count = 0;
    bool swapping = false;
    bool operator==(const LookFrame&) const = default;
};

// Owns the process-wide palette: sets it from the look in force and
// replaces it on every change of theme or accent, with one swap frame.
class LookFrameController : public reg::StateHolder<LookFrame>
{
    Q_OBJECT
public:
    LookFrame build(reg::Ref& ref) override;

private:
    void onLook(const std::optional<AppLook>& previous, const AppLook& next);
};
extern const reg::StateProvider<LookFrameController> lookFrameProvider;

} // namespace ombla
