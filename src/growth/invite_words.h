#pragma once

#include "core/prefs.h"

#include <QString>

#include <optional>

namespace ombla {

// Small texts for making and using invites.

// The first word of a display name; the empty text for no name.
QString firstName(const QString& name);

// A username suggested for a display name: lower case, words joined by
// ".", only a-z, 0-9, ".", "_" and "-", at most 32 characters.
QString usernameFor(const QString& displayName);

// The name under which the current server is remembered: the first recent
// server with exactly the current address and a name of its own (not the
// "Ombla" a server without a name gets); none otherwise.
std::optional<QString> currentServerName(const AppPrefs& prefs);

} // namespace ombla
