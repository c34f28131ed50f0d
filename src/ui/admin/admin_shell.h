#pragma once

#include "account/permissions_entry.h"
#include "registry/registry.h"
#include "travel/trips_entries.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace ombla {

// Whether the account menu offers "Admin": the user administers the server
// and the panel has a page to show them.
bool buildAdminEntry(reg::Ref& ref);
extern const reg::ValueProvider<bool> adminEntryProvider;

// The admin panel's shell rules for QML: AdminShell.rail(owner, trips), ...
class AdminShell : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // {name, label, icon} of each rail entry, in rail order.
    Q_INVOKABLE QVariantList rail(bool owner, bool tripsAvailable) const;
    // The wire name of the page view shown for a routed page.
    Q_INVOKABLE QString shownPage(const QString& page) const;
    // The page the rail marks: library for the title editor.
    Q_INVOKABLE QString currentPage(const QString& page, const QVariant& titleId) const;
    Q_INVOKABLE QString scrollKey(const QString& page, const QVariant& titleId) const;
    Q_INVOKABLE bool wide(double width) const;
};

} // namespace ombla
