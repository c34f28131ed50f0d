/*
 * Carries a device link from its text to a dialog or a pairing. handleDeviceLink() parses the text
 * and starts dispatchDeviceLink() detached; that coroutine waits for the app to be ready and then
 * acts by the kind of link. It reaches the app only through the callbacks of DeviceLinkHost, which
 * buildDeviceLinkHost() fills from the registry.
 */
#include "growth/device_link_handler.h"

#include "account/auth_controller.h"
#include "core/app_log.h"
#include "growth/link_dialogs.h"
#include "nav/router_provider.h"
#include "state/prefs_entries.h"
#include "tv/remote_controller.h"
#include "tv/tv_api.h"

namespace ombla {

namespace {

const QString kDeviceLinkHandlerLog = QStringLiteral("links");

// Both parameters are taken by value: the coroutine's frame then keeps the API object alive while
// the request is pending.
QCoro::Task<qint64> pairOnServer(std::shared_ptr<TvApi> api, QString code)
{
    auto pairing = api->remotePair(std::move(code));
    const RemotePairing tv = co_await std::move(pairing);
    co_return tv.deviceId;
}

} // namespace

std::shared_ptr<DeviceLinkHost> buildDeviceLinkHost(reg::Ref& ref)
{
    // The callbacks run long after this function returns, so they capture the registry, which must
    // outlive the host, and not ref. They read at each call and thus see the values of that
    // moment.
    auto* r = &ref.registry();
    auto host = std::make_shared<DeviceLinkHost>();
    host->interfaceUp = [r]() { return r->holder(linkDialogsProvider).interfaceUp(); };
    host->signedIn = [r]() {
        const AuthState auth = r->read(authProvider);
        // A sign-in without a user value does not count yet.
        return auth.signedIn() && auth.user.has_value();
    };
    host->currentServer = [r]() { return r->read(prefsProvider).serverUrl; };
    host->snack = [r](QString text, int ms) { r->holder(linkDialogsProvider).showSnack(text, ms); };
    host->approve = [r](LinkApproveArgs args) {
        return r->holder(linkDialogsProvider).showApprove(std::move(args));
    };
    host->remotePair = [r](QString code) { return pairOnServer(r->read(tvApiProvider), code); };
    host->paired = [r](qint64 deviceId) {
        r->invalidate(remotePairingsProvider);
        // The TV is picked before the screen is pushed. Without a router the choice still stands
        // and only the screen is left out.
        r->holder(remoteControllerProvider).pick(deviceId);
        if (Router* router = r->read(routerProvider))
            router->push(QStringLiteral("/remote"));
    };
    return host;
}

bool handleDeviceLink(reg::Registry& registry, const QString& text)
{
    auto link = DeviceLinkRequest::parse(text);
    if (!link)
        return false;
    // Only the kind is logged; the link's code, server and name stay out. This must come before
    // the link is moved away below.
    appLog().info(kDeviceLinkHandlerLog, QStringLiteral("device link opened"),
                  {{"kind", link->kindName().toStdString()}});
    detach(dispatchDeviceLink(registry.read(deviceLinkHostProvider), std::move(*link)),
           kDeviceLinkHandlerLog);
    return true;
}

QCoro::Task<void> dispatchDeviceLink(std::shared_ptr<DeviceLinkHost> host, DeviceLinkRequest link)
{
    // 50 looks with 49 pauses of 200 ms between them, so the wait lasts about 9.8 seconds at most;
    // the last look does not sleep.
    for (int look = 1; look <= deviceLinks::kWaitLooks; ++look) {
        if (host->interfaceUp() && host->signedIn())
            break;
        if (look == deviceLinks::kWaitLooks)
            break;
        auto waiting = sleep(deviceLinks::kWaitStepMs);
        co_await std::move(waiting);
    }
    // The loop also ends when time runs out, so both conditions are tested again: without an
    // interface there is nowhere to show a message.
    if (!host->interfaceUp())
        co_return;
    if (!host->signedIn()) {
        host->snack(deviceLinks::kSignInFirst, deviceLinks::kSnackMs);
        co_return;
    }
    // Read after the wait, so that a server set in the meantime is the one compared.
    const QString current = host->currentServer();

    if (const auto* approve = link.as<LinkApprove>()) {
        LinkApproveArgs args;
        args.code = approve->code;
        args.deviceName = link.name;
        // Filled in only for a foreign server; left unset, it means the app's own.
        if (!deviceLink::sameServer(approve->server, current))
            args.otherServer = approve->server;
        auto dialog = host->approve(std::move(args));
        co_await std::move(dialog);
        co_return;
    }
    if (const auto* rendezvous = link.as<LinkRendezvous>()) {
        LinkApproveArgs args;
        args.rendezvous = *rendezvous;
        args.deviceName = link.name;
        auto dialog = host->approve(std::move(args));
        co_await std::move(dialog);
        co_return;
    }
    // Not null here: the other two kinds have returned above.
    const auto* remote = link.as<RemotePairRequest>();
    qint64 deviceId = 0;
    bool failed = false;
    try {
        // The code is tried on the app's own server whatever server the link names. The two are
        // compared only after a failure, to choose the message.
        auto pairing = host->remotePair(remote->code);
        deviceId = co_await std::move(pairing);
    } catch (...) {
        failed = true;
    }
    if (!failed) {
        // Outside the try block, so an exception from here is not mistaken for a failed pairing.
        host->paired(deviceId);
        co_return;
    }
    // The interface may have gone while the request was pending.
    if (!host->interfaceUp())
        co_return;
    host->snack(deviceLink::sameServer(remote->server, current)
                    ? deviceLinks::kPairFailed
                    : QStringLiteral("That TV uses another Ombla server (") +
                          deviceLink::hostOf(remote->server) + QStringLiteral(")."),
                deviceLinks::kSnackMs);
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<std::shared_ptr<DeviceLinkHost>>
    deviceLinkHostProvider("deviceLinkHostProvider", buildDeviceLinkHost);

} // namespace ombla
