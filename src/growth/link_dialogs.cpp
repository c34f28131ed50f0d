/*
 * Opens the device-link dialogs and publishes them, with the snack message, as state for a host
 * view. showSignIn() and showApprove() follow one path: create a flow, add it to the list, start
 * it, wait for its finished() signal, then remove it. Each flow is handed its seams, built here
 * from the registry unless setSeams() supplied others.
 */
#include "growth/link_dialogs.h"

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "state/prefs_entries.h"

#include <QVariantMap>

#include <qcoro/qcorosignal.h>

namespace ombla {

namespace {
const QString kLinkDialogsLog = QStringLiteral("links");
} // namespace

LinkDialogsState LinkDialogs::build(reg::Ref&)
{
    return {};
}

void LinkDialogs::hostShown()
{
    ++m_views;
}

void LinkDialogs::hostGone()
{
    // A call without a matching hostShown() leaves the count at 0 instead of -1.
    m_views = std::max(0, m_views - 1);
}

void LinkDialogs::setSeams(LinkSignInSeams signIn, LinkApproveSeams approve)
{
    m_signIn = std::move(signIn);
    m_approve = std::move(approve);
}

LinkSignInSeams LinkDialogs::signInSeams()
{
    if (m_signIn)
        return *m_signIn;
    auto& registry = ref().registry();
    // The lambdas hold the registry, not the API object, and read the provider at each call, so an
    // open dialog uses whichever API object is current. The registry must outlive them.
    auto* r = &registry;
    LinkSignInSeams seams;
    seams.start = [r](Json device) { return r->read(apiProvider)->linkStart(std::move(device)); };
    seams.poll = [r](QString id, QString secret) {
        return r->read(apiProvider)->linkPoll(std::move(id), std::move(secret));
    };
    seams.device = [r]() {
        Json device = r->holder(authProvider).deviceJson();
        // Erased from a local copy, so the device data of the auth controller stays as it is.
        device.erase("group_uid");
        return device;
    };
    seams.finishSignIn = [r](Json answer) {
        return r->holder(authProvider).completeSignIn(std::move(answer));
    };
    return seams;
}

LinkApproveSeams LinkDialogs::approveSeams()
{
    if (m_approve)
        return *m_approve;
    auto* r = &ref().registry();
    LinkApproveSeams seams;
    seams.lookup = [r](QString code) { return r->read(apiProvider)->linkLookup(std::move(code)); };
    seams.approve = [r](QString code) {
        return r->read(apiProvider)->linkApprove(std::move(code));
    };
    seams.rendezvous = [](LinkRendezvous link, QString server) {
        return sendRendezvous(std::move(link), std::move(server));
    };
    seams.server = [r]() { return r->read(prefsProvider).serverUrl; };
    seams.who = [r]() {
        const AuthState auth = r->read(authProvider);
        if (!auth.signedIn() || !auth.user)
            return QStringLiteral("you");
        return auth.user->name();
    };
    return seams;
}

void LinkDialogs::add(const QString& kind, QObject* flow)
{
    auto next = state();
    next.dialogs.push_back(QVariantMap{{QStringLiteral("kind"), kind},
                                       {QStringLiteral("flow"), QVariant::fromValue(flow)}});
    setState(next);
}

void LinkDialogs::remove(QObject* flow)
{
    auto next = state();
    // Matched by address, not by kind, so of two open dialogs of the same kind only the given one
    // goes.
    next.dialogs.removeIf([flow](const QVariant& entry) {
        return entry.toMap().value(QStringLiteral("flow")).value<QObject*>() == flow;
    });
    setState(next);
}

QCoro::Task<bool> LinkDialogs::showSignIn()
{
    auto alive = m_life.watch();
    // The flow is a child of this object and is destroyed with it; the QPointer then turns null,
    // which the test after the wait relies on.
    QPointer<LinkSignInFlow> flow = new LinkSignInFlow(signInSeams(), this);
    add(QStringLiteral("signIn"), flow);
    detach(flow->start(), kLinkDialogsLog);
    auto closing = qCoro(flow.data(), &LinkSignInFlow::finished);
    const bool signedIn = co_await std::move(closing);
    if (!alive || !flow)
        co_return signedIn;
    remove(flow);
    // The wait may resume inside the flow's own finished() emission, where a plain delete would
    // destroy the object while its code is still running.
    flow->deleteLater();
    co_return signedIn;
}

QCoro::Task<bool> LinkDialogs::showApprove(LinkApproveArgs args)
{
    auto alive = m_life.watch();
    QPointer<LinkApproveFlow> flow = new LinkApproveFlow(approveSeams(), std::move(args), this);
    add(QStringLiteral("approve"), flow);
    detach(flow->opened(), kLinkDialogsLog);
    // opened() does not emit finished() itself; that comes from close(), through cancel() or
    // done(). Starting it before this wait is set up therefore loses no result.
    auto closing = qCoro(flow.data(), &LinkApproveFlow::finished);
    const bool approved = co_await std::move(closing);
    if (!alive || !flow)
        co_return approved;
    remove(flow);
    flow->deleteLater();
    co_return approved;
}

void LinkDialogs::showSnack(const QString& text, int ms)
{
    auto next = state();
    next.snack = text;
    next.snackMs = ms;
    // The number grows with each call, so showing the same text twice in a row still gives a state
    // that differs from the last.
    ++next.snackSeq;
    setState(next);
}

QCoro::QmlTask LinkDialogs::openSignIn()
{
    return showSignIn();
}

QCoro::QmlTask LinkDialogs::openApprove()
{
    // With empty arguments opened() has nothing to do, and the dialog waits for a typed code.
    return showApprove({});
}

} // namespace ombla

namespace ombla {

const reg::StateProvider<LinkDialogs> linkDialogsProvider("linkDialogsProvider");

} // namespace ombla

#include "moc_link_dialogs.cpp"
