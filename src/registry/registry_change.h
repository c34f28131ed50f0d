#pragma once

#include <QObject>

#include <functional>

namespace ombla::reg {

// Runs `fn` while `owner` lives, each time the registry views bind to
// (`Registry::current`) is about to be replaced or to go, before any of its
// entries do: for a view kept beyond its page, whose watches would
// otherwise hold the old registry's entries.
void onRegistryChange(QObject* owner, std::function<void()> fn);

} // namespace ombla::reg
