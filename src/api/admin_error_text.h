#pragma once

#include <QString>

#include <exception>

namespace ombla {

class ApiException;

// The server refused an admin call because the admin panel may only be
// used from the home network: a 403 named so by its code, or, from older
// servers, by its message.
bool isAdminNetworkBlock(const ApiException& error);

// The sentence an administration screen (or any admin action elsewhere)
// shows for a failed call.
QString adminErrorText(const std::exception_ptr& failure);

} // namespace ombla
