#pragma once

#include "registry/registry.h"

#include <QString>
#include <QUrl>

namespace ombla {

// What the build lets the updater accept beyond the safe default. A shipped
// build takes only https addresses and only signed installers; a developer
// build (OMBLA_DEV_UPDATES) also takes plain http on loopback and, with no
// key configured, installers checked by checksum alone. One value, so tests
// run both sides in one build.
struct UpdatePolicy
{
    bool devUpdates = false;

    // The policy this build was configured with.
    static UpdatePolicy configured();

    // https anywhere; http only to loopback and only in a developer build.
    bool allowsAddress(const QUrl& url) const;
    // A blank key turns signature checks off only in a developer build.
    bool allowsUnsigned() const { return devUpdates; }
    bool operator==(const UpdatePolicy&) const = default;
};

extern const reg::ValueProvider<UpdatePolicy> updatePolicyProvider;

} // namespace ombla
