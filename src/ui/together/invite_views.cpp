/*
 * Words an invitation card and carries out its answers. The free functions build the texts from a
 * session, and InviteViewRules hands them to QML, turning a QVariant that holds no session into an
 * empty string. InviteJoin finds the together controller through the registry and sends the join
 * or the decline as a detached task. For a join it keeps m_joining up until the answer is in, then
 * asks the host view to open the lobby.
 */
#include "ui/together/invite_views.h"

#include "core/app_log.h"
#include "core/async.h"
#include "services/together/together_controller.h"

#include <algorithm>

namespace ombla {

namespace {

const QString kInviteLog = QStringLiteral("together");

// A name of someone else's as rich text: escaped, then in extra bold.
QString strongRun(const QString& text)
{
    return QStringLiteral("<span style=\"font-weight:800\">") + text.toHtmlEscaped() +
           QStringLiteral("</span>");
}

} // namespace

QString inviteSentence(const models::TogetherSession& session)
{
    const QString title = session.title && !session.title->name.isEmpty()
                              ? session.title->name
                              : QStringLiteral("something");
    return strongRun(session.host.name()) + QStringLiteral(" wants to watch ") + strongRun(title) +
           QStringLiteral(" together");
}

QString inviteEpisodeLine(const models::TogetherSession& session)
{
    if (!session.episode)
        return {};
    return session.episode->code() + QStringLiteral(" \u00B7 ") + session.episode->name;
}

double presenceDotSize(double avatarSize)
{
    // A 40 px avatar gets 0.28 * 40 = 11.2; a 24 px one would get 6.72 and is raised to 9, and a
    // 100 px one would get 28 and is held at 22.
    return std::clamp(0.28 * avatarSize, 9.0, 22.0);
}

QString InviteViewRules::sentence(const QVariant& session) const
{
    return session.canConvert<models::TogetherSession>()
               ? inviteSentence(session.value<models::TogetherSession>())
               : QString();
}

QString InviteViewRules::episodeLine(const QVariant& session) const
{
    return session.canConvert<models::TogetherSession>()
               ? inviteEpisodeLine(session.value<models::TogetherSession>())
               : QString();
}

InviteJoin::InviteJoin(QObject* parent) : QObject(parent) {}

reg::Registry* InviteJoin::registry() const
{
    return m_registry ? m_registry : reg::Registry::current();
}

void InviteJoin::setHost(QObject* host)
{
    if (host == m_host)
        return;
    m_host = host;
    Q_EMIT hostChanged();
}

void InviteJoin::join(const QString& sessionId)
{
    if (m_joining || !registry())
        return;
    // Raised before the task starts, so a second press during the request returns above.
    m_joining = true;
    Q_EMIT joiningChanged();
    detach(_join(sessionId), kInviteLog);
}

QCoro::Task<void> InviteJoin::_join(QString sessionId)
{
    // Card and host can both be destroyed during the wait, so guarded pointers are taken before it
    // and checked after it.
    QPointer<InviteJoin> self(this);
    QPointer<QObject> host = m_host;
    std::optional<models::TogetherSession> joined;
    try {
        auto joining = registry()->holder(togetherProvider).join(sessionId);
        joined = co_await std::move(joining);
    } catch (const std::exception& e) {
        // A 404 or 429 answer is no failure here: the controller has dealt
        // with it. Anything else stays on the card, which can try again.
        appLog().warn(kInviteLog, QStringLiteral("joining a session failed"),
                      Json{{"error", e.what()}});
    }
    if (self) {
        self->m_joining = false;
        Q_EMIT self->joiningChanged();
    }
    // After a failure `joined` is still empty, so no lobby opens.
    if (joined && host)
        QMetaObject::invokeMethod(host, "openLobby");
}

void InviteJoin::decline(const QString& sessionId)
{
    if (auto* r = registry())
        detach(r->holder(togetherProvider).decline(sessionId), kInviteLog);
}

} // namespace ombla

#include "moc_invite_views.cpp"
