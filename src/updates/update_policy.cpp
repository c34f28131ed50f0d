/*
 * Decides which addresses the updater may use and publishes the build's choice through a provider;
 * an undefined OMBLA_DEV_UPDATES counts as off.
 */
#include "updates/update_policy.h"

#include <QHostAddress>

#ifndef OMBLA_DEV_UPDATES
#define OMBLA_DEV_UPDATES 0
#endif

namespace ombla {

UpdatePolicy UpdatePolicy::configured()
{
    return UpdatePolicy{.devUpdates = OMBLA_DEV_UPDATES != 0};
}

bool UpdatePolicy::allowsAddress(const QUrl& url) const
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return true;
    if (scheme != u"http" || !devUpdates)
        return false;
    const QString host = url.host().toLower();
    if (host == u"localhost")
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<UpdatePolicy> updatePolicyProvider("updatePolicyProvider", [](reg::Ref&) {
    return UpdatePolicy::configured();
});

} // namespace ombla
