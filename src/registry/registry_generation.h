#pragma once

#include <QtGlobal>

namespace ombla::reg {

// Changes whenever the registry views bind to (`Registry::current`) does:
// what a view built against one registry compares before it is shown
// again, since a new registry may take an old one's address.
quint64 registryGeneration();

} // namespace ombla::reg
