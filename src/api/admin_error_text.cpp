#include "api/admin_error_text.h"

#include "api/api_exception.h"

namespace ombla {

QString adminErrorText(const std::exception_ptr& failure)
{
    const QString somethingWrong = QStringLiteral("Something went wrong. Please try again.");
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& e) {
        if (!e.status())
            return QStringLiteral("Can't reach the server right now.");
        if (*e.status() == 403) {
            // The server names the home-network refusal by code; older ones
            // only say it in the message.
            if (e.code() == u"forbidden_network" ||
                e.message().contains(QStringLiteral("network"), Qt::CaseInsensitive))
                return QStringLiteral("Admin is only available on your home network.");
            return QStringLiteral("You don't have permission to do that.");
        }
        return e.message().isEmpty() ? somethingWrong : e.message();
    } catch (...) {
        return somethingWrong;
    }
}

} // namespace ombla
