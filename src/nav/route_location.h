#pragma once

#include "registry/registry.h"

#include <QString>

namespace ombla {

// Where the router is now: the matched location of the page on top, or the
// path of an address that matched nothing. The root view publishes it after
// every route change.
class RouteLocationNotifier : public reg::StateHolder<QString>
{
    Q_OBJECT
public:
    QString build(reg::Ref&) override { return QStringLiteral("/"); }
    void set(const QString& location) { setState(location); }
};
extern const reg::StateProvider<RouteLocationNotifier> routeLocationProvider;

} // namespace ombla
