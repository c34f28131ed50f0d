#pragma once

#include <QString>

#include <exception>

namespace ombla {

// The sentence an administration screen (or any admin action elsewhere)
// shows for a failed call.
QString adminErrorText(const std::exception_ptr& failure);

} // namespace ombla
