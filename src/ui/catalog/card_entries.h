#pragma once

#include "registry/registry.h"

#include <optional>

namespace ombla {

// Whether the published shared list holds this title with its all flag
// (everybody in the group wants it); none while no list has arrived.
std::optional<bool> titleAllWant(reg::Ref& ref, qint64 titleId);
inline const reg::ValueFamily<std::optional<bool>, qint64>
    titleAllWantProvider("titleAllWantProvider", titleAllWant);

} // namespace ombla
