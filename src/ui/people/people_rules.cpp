/*
 * Decides what the people page shows: which sections and menu entries appear, what is asked before
 * an action, what is said after it, and the texts of its rows. The free functions take typed
 * models and keep no state between calls. The PeopleRules methods are their QML side: they unpack
 * variants, call the matching function and pack the result again where needed. Menu values and row
 * keys are also used by PeopleController, so a spelling changed here must change there too.
 */
#include "ui/people/people_rules.h"

#include "api/models/group_words.h"
#include "services/people_entries.h"

namespace ombla {

using models::Circle;
using models::Connection;
using models::ConnectionRequest;
using models::Invite;

// Incoming requests and circle invitations share the waiting section, so either one opens it. The
// invites section depends on the policy and not on how many invites there are: it stays out while
// the policy is unknown and when it is off.
PeopleSections peopleSections(const models::ConnectionRequests& requests, int circleInvites,
                              bool invitesKnown, const QString& policy, int blocked)
{
    PeopleSections s;
    s.waiting = !requests.incoming.isEmpty() || circleInvites > 0;
    s.sent = !requests.outgoing.isEmpty();
    s.invites = invitesKnown && policy != u"off";
    s.blocked = blocked > 0;
    return s;
}

// The order of the appends is the order in the menu. A followed partner, with relationships on and
// a count of 1, gets Stop being partners, Mute, Disconnect and Block.
QList<MenuEntry> connectionMenu(const Connection& c, int connectionCount, bool relationships)
{
    if (c.source == u"demo")
        return {};
    QList<MenuEntry> out;
    if (relationships && !c.partner)
        out.append({QStringLiteral("How you know them"), QStringLiteral("label")});
    if (relationships) {
        out.append(
            c.partner
                ? MenuEntry{QStringLiteral("Stop being partners"), QStringLiteral("unpartner")}
                : MenuEntry{QStringLiteral("Ask to be partners"), QStringLiteral("partner")});
    }
    out.append(
        {c.following ? QStringLiteral("Mute") : QStringLiteral("Unmute"), QStringLiteral("mute")});
    // A single connection would be this person alone, leaving introduceChoices nothing to offer.
    if (connectionCount > 1)
        out.append({QStringLiteral("Introduce to…"), QStringLiteral("introduce")});
    out.append({QStringLiteral("Disconnect"), QStringLiteral("disconnect")});
    out.append({QStringLiteral("Block"), QStringLiteral("block")});
    return out;
}

// Gives the question to ask before an action, or none for a value that goes ahead without one,
// such as mute. The last field marks destructive actions; of the four questions only partner has
// it false.
std::optional<Confirmation> confirmationFor(const QString& value, const QString& name)
{
    if (value == u"partner")
        return Confirmation{
            QStringLiteral("Ask %1 to be partners?").arg(name),
            QStringLiteral("You're partners once they say yes, and you'll both see "
                           "it. Partners come first in pickers, and get the hearts."),
            QStringLiteral("Ask"), false};
    if (value == u"unpartner")
        return Confirmation{
            QStringLiteral("Stop being partners with %1?").arg(name),
            QStringLiteral("You'll stay connected. They'll see you're not partners."),
            QStringLiteral("Stop"), true};
    if (value == u"disconnect")
        return Confirmation{
            QStringLiteral("Disconnect from %1?").arg(name),
            QStringLiteral("You'll stop seeing each other. They aren't told, and you "
                           "can connect again later."),
            QStringLiteral("Disconnect"), true};
    if (value == u"block")
        return Confirmation{QStringLiteral("Block %1?").arg(name),
                            QStringLiteral("You'll be disconnected and won't see each other "
                                           "anywhere, and they can't send you requests or invites. "
                                           "They aren't told."),
                            QStringLiteral("Block"), true};
    return std::nullopt;
}

// The connection must be in its state from before the action: following true means it has just
// been muted, while false means unmuted, which has no text. Other values without a text, such as
// block, also give none, and success is then silent.
std::optional<QString> doneTextFor(const QString& value, const Connection& c,
                                   const QString& pickedName)
{
    const QString name = c.user.name();
    if (value == u"partner")
        return QStringLiteral("Asked. Waiting for %1 to say yes.").arg(name);
    if (value == u"mute" && c.following)
        return QStringLiteral("Muted. %1 won't show up in your feed, your list or reactions. "
                              "They aren't told.")
            .arg(name);
    // Both names go in through one arg call, so a %2 inside the first name isn't taken for the
    // second placeholder.
    if (value == u"introduce")
        return QStringLiteral("Introduced. %1 and %2 connect once they both say yes.")
            .arg(name, pickedName);
    return std::nullopt;
}

QList<Connection> introduceChoices(qint64 userId, const QList<Connection>& all)
{
    QList<Connection> out;
    for (const Connection& c : all) {
        if (c.user.id != userId)
            out.append(c);
    }
    return out;
}

// A partner request takes precedence over an introduction, so at most one of the two is told. An
// introduced person who has accepted reads: @ana · Bo introduced you · They said yes.
QString incomingSubtitle(const ConnectionRequest& r)
{
    QStringList parts{u'@' + r.username};
    if (r.isPartner())
        parts.append(QStringLiteral("Asked to be partners"));
    else if (r.introducedBy)
        parts.append(QStringLiteral("%1 introduced you").arg(r.introducedBy->name()));
    if (r.accepted)
        parts.append(QStringLiteral("They said yes"));
    return parts.join(QStringLiteral(" · "));
}

// The partner check comes first, so an introducer makes no difference to a partner request. The
// last text is for introductions, which connect only once both people say yes.
QString outgoingSubtitle(const ConnectionRequest& r)
{
    if (r.isPartner())
        return QStringLiteral("Waiting for them to say yes to partners");
    if (!r.introducedBy)
        return QStringLiteral("Waiting for them to accept");
    return QStringLiteral("You said yes. Waiting for them.");
}

// An inviter with an empty display name reads as Someone, but is still left out of the others by
// id. With no inviter at all, every member is listed after with.
QString circleInviteSubtitle(const Circle& c)
{
    const auto inviter = c.invitedBy();
    const QString inviterName = inviter && !inviter->displayName.isEmpty()
                                    ? inviter->displayName
                                    : QStringLiteral("Someone");
    QStringList others;
    for (const auto& m : c.members) {
        if (!inviter || m.user.id != inviter->id)
            others.append(m.user.name());
    }
    QString out = QStringLiteral("%1 asked you to join").arg(inviterName);
    if (!others.isEmpty())
        out += QStringLiteral(" with ") + models::groupNames(others);
    return out;
}

QString inviteSubtitle(const Invite& i)
{
    if (i.awaitingApproval)
        return QStringLiteral("Waiting for an admin to approve it");
    return QStringLiteral("Ready to share: ") + i.code;
}

QString inviteRowName(const Invite& i)
{
    return i.displayName && !i.displayName->isEmpty() ? *i.displayName : i.code;
}

// Any policy but ask gets the line without the approval step; off needs no line, as peopleSections
// leaves the section out.
QString invitesEmptyLine(const QString& policy)
{
    if (policy == u"ask")
        return QStringLiteral("Make an invite for someone who isn't on this server yet. An admin "
                              "approves it first, then you're connected when they join.");
    return QStringLiteral("Make an invite for someone who isn't on this server yet. You're "
                          "connected when they join.");
}

QList<Invite> pendingInvites(const QList<Invite>& all)
{
    QList<Invite> out;
    for (const Invite& i : all) {
        if (i.pending())
            out.append(i);
    }
    return out;
}

// A missing and an empty url are treated alike, and the bare code is given in its place.
QString inviteLink(const Invite& i)
{
    return i.url && !i.url->isEmpty() ? *i.url : i.code;
}

// Stacks when less than 160 is left of the row after 66 and the trailing part are taken off. With
// a trailing width of 120, a row of 346 leaves exactly 160 and doesn't stack, while 345 leaves 159
// and does. A trailing width of zero never stacks, however narrow the row.
bool personTrailingStacks(double rowWidth, double trailingWidth)
{
    return trailingWidth > 0 && rowWidth - 66 - trailingWidth < 160;
}

QString dropWhitespace(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        if (!ch.isSpace())
            out.append(ch);
    }
    return out;
}

// Trims first, so an @ behind leading spaces is found, then drops a single @. A lone @ or blank
// text gives none, and PeopleController::sendNow then sends nothing.
std::optional<QString> usernameToSend(const QString& text)
{
    QString name = text.trimmed();
    if (name.startsWith(u'@'))
        name.remove(0, 1);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

namespace {

// Reads a list from QML in either form: a typed list is taken whole, a plain one item by item,
// skipping items that can't convert. Anything else, undefined included, gives an empty list.
template <typename T> QList<T> _list(const QVariant& v)
{
    if (v.canConvert<QList<T>>())
        return v.value<QList<T>>();
    QList<T> out;
    if (v.canConvert<QVariantList>()) {
        for (const QVariant& item : v.toList()) {
            if (item.canConvert<T>())
                out.append(item.value<T>());
        }
    }
    return out;
}

template <typename T> QVariantList _variants(const QList<T>& items)
{
    QVariantList out;
    for (const T& item : items)
        out.append(QVariant::fromValue(item));
    return out;
}

} // namespace

QVariantMap PeopleRules::sections(const QVariant& requests, const QVariant& circleInvites,
                                  const QVariant& invites, const QVariant& blocks) const
{
    const auto r = requests.canConvert<models::ConnectionRequests>()
                       ? requests.value<models::ConnectionRequests>()
                       : models::ConnectionRequests{};
    // Only the type is checked: a MyInvites without a single invite still counts as known. When it
    // isn't known, the empty policy is never looked at.
    const bool known = invites.canConvert<MyInvites>();
    const QString policy = known ? invites.value<MyInvites>().policy : QString();
    const auto s = peopleSections(r, int(_list<Circle>(circleInvites).size()), known, policy,
                                  int(_list<models::BlockedPerson>(blocks).size()));
    return {
        {"waiting", s.waiting}, {"sent", s.sent}, {"invites", s.invites}, {"blocked", s.blocked}};
}

QVariantList PeopleRules::menu(const QVariant& connection, int connectionCount,
                               bool relationships) const
{
    QVariantList out;
    for (const auto& e :
         connectionMenu(connection.value<Connection>(), connectionCount, relationships))
        out.append(QVariantMap{{"text", e.text}, {"value", e.value}});
    return out;
}

QVariant PeopleRules::confirmation(const QString& value, const QString& name) const
{
    const auto c = confirmationFor(value, name);
    // The empty variant reaches QML as undefined and means that the action has no question.
    if (!c)
        return {};
    return QVariantMap{{"title", c->title},
                       {"message", c->message},
                       {"confirm", c->confirm},
                       {"destructive", c->destructive}};
}

QVariantList PeopleRules::introduceChoices(qint64 userId, const QVariant& connections) const
{
    // The ombla:: prefix is needed here and in the methods below, because inside the class the
    // method's own name hides the free function.
    return _variants(ombla::introduceChoices(userId, _list<Connection>(connections)));
}

QString PeopleRules::incomingSubtitle(const QVariant& request) const
{
    return ombla::incomingSubtitle(request.value<ConnectionRequest>());
}

QString PeopleRules::outgoingSubtitle(const QVariant& request) const
{
    return ombla::outgoingSubtitle(request.value<ConnectionRequest>());
}

QString PeopleRules::circleInviteSubtitle(const QVariant& circle) const
{
    return ombla::circleInviteSubtitle(circle.value<Circle>());
}

QString PeopleRules::inviteSubtitle(const QVariant& invite) const
{
    return ombla::inviteSubtitle(invite.value<Invite>());
}

QString PeopleRules::inviteRowName(const QVariant& invite) const
{
    return ombla::inviteRowName(invite.value<Invite>());
}

QString PeopleRules::invitesEmptyLine(const QString& policy) const
{
    return ombla::invitesEmptyLine(policy);
}

// Takes either the whole MyInvites value or a bare list of invites.
QVariantList PeopleRules::pendingInvites(const QVariant& invites) const
{
    const auto all = invites.canConvert<MyInvites>() ? invites.value<MyInvites>().invites
                                                     : _list<Invite>(invites);
    return _variants(ombla::pendingInvites(all));
}

QString PeopleRules::inviteLink(const QVariant& invite) const
{
    return ombla::inviteLink(invite.value<Invite>());
}

QString PeopleRules::dropWhitespace(const QString& text) const
{
    return ombla::dropWhitespace(text);
}

// Outgoing requests are left out, as their reports don't depend on being shown. The keys must be
// spelled as in the controller's answerNow and answerCircleNow, so request 7 is request-7 in both;
// otherwise the answers would report nothing, not even errors.
QStringList PeopleRules::shownKeys(const QVariant& requests, const QVariant& circleInvites) const
{
    QStringList out;
    if (requests.canConvert<models::ConnectionRequests>()) {
        for (const auto& r : requests.value<models::ConnectionRequests>().incoming)
            out.append(QStringLiteral("request-%1").arg(r.id));
    }
    for (const auto& c : _list<Circle>(circleInvites))
        out.append(QStringLiteral("circle-invite-%1").arg(c.id));
    return out;
}

} // namespace ombla

#include "moc_people_rules.cpp"
