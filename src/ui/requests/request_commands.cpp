/*
 * Carries out the two request actions as coroutines that turn the failures they catch into a
 * CommandOutcome with a sentence for the user. The RequestCommands methods supply the current
 * registry and the request unpacked from its variant, and _asVariant() repacks the outcome as the
 * map that QML receives. Cancelling talks to the API directly, while downloading goes through the
 * request actions entry.
 */
#include "ui/requests/request_commands.h"

#include "account/api_entries.h"
#include "api/api_exception.h"
#include "api/ombla_api.h"
#include "services/requests_entry.h"
#include "services/requests_service.h"

namespace ombla {

namespace {

QCoro::Task<QVariant> _asVariant(QCoro::Task<CommandOutcome> task)
{
    const CommandOutcome out = co_await std::move(task);
    co_return QVariantMap{{"done", out.done}, {"message", out.message}};
}

} // namespace

// The request is taken by value, so its name is still there after the co_await. The registry is a
// bare pointer and has to outlive the call.
QCoro::Task<CommandOutcome> cancelRequest(reg::Registry* registry, models::MediaRequest request)
{
    try {
        auto api = registry->read(apiProvider);
        auto cancelling = api->cancelRequest(request.id);
        co_await std::move(cancelling);
    } catch (const ApiException& e) {
        // An exception without a status is worded as a lost connection, one with a status as a
        // refused cancel.
        co_return CommandOutcome{
            false, e.status() ? QStringLiteral("Couldn't cancel it. Please try again.")
                              : QStringLiteral("Can't reach Ombla right now. Please "
                                               "try again.")};
    }
    // A failed cancel has already returned, so the request list is invalidated only when something
    // changed.
    registry->invalidate(requestsProvider);
    co_return CommandOutcome{true,
                             QStringLiteral("Canceled your request for %1.").arg(request.name)};
}

QCoro::Task<CommandOutcome> downloadRequest(reg::Registry* registry, models::MediaRequest request)
{
    int queued = 0;
    try {
        auto actions = registry->read(requestActionsProvider);
        auto queueing = actions->download(request);
        queued = co_await std::move(queueing);
    } catch (const std::exception&) {
        co_return CommandOutcome{false,
                                 QStringLiteral("Couldn't start the download. Please try again.")};
    }
    // Nothing queued still counts as done; only the sentence differs.
    if (queued > 0)
        co_return CommandOutcome{
            true, QStringLiteral("Downloading %1 to this computer.").arg(request.name)};
    co_return CommandOutcome{true,
                             QStringLiteral("%1 is already on this computer.").arg(request.name)};
}

QCoro::QmlTask RequestCommands::cancel(const QVariant& request)
{
    return _asVariant(
        cancelRequest(reg::Registry::current(), request.value<models::MediaRequest>()));
}

QCoro::QmlTask RequestCommands::download(const QVariant& request)
{
    return _asVariant(
        downloadRequest(reg::Registry::current(), request.value<models::MediaRequest>()));
}

} // namespace ombla

#include "moc_request_commands.cpp"
