/*
 * Turns a failed admin call into one sentence for the screen, trying the cases in order: no
 * status, home-network block, any other 403, the server's own message, the generic sentence.
 */
#include "api/admin_error_text.h"

#include "api/api_exception.h"

namespace ombla {

bool isAdminNetworkBlock(const ApiException& error)
{
    if (error.status() != 403)
        return false;
    return error.code() == u"forbidden_network" ||
           error.message().toLower().contains(QStringLiteral("network"));
}

QString adminErrorText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& e) {
        if (!e.status())
            return QStringLiteral("Can't reach the server right now.");
        // Has to come before the plain 403 test, which would otherwise claim the network block
        // too.
        if (isAdminNetworkBlock(e))
            return QStringLiteral("Admin is only available on your home network.");
        if (*e.status() == 403)
            return QStringLiteral("You don't have permission to do that.");
        return e.message().isEmpty() ? somethingWentWrong() : e.message();
    } catch (...) {
        return somethingWentWrong();
    }
}

} // namespace ombla
