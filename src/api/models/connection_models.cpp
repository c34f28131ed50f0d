/*
 * Turns the server's JSON about connections, requests, blocks and the audit log into value
 * records, and words some of them for display. Each fromJson wraps its object in a Fields reader
 * and picks members by key, filling a default where a key gives nothing. Texts pass through one
 * helper and ids and counts through another, so the whole family treats gaps the same way; only
 * the number helper is strict enough to throw. The list parsers at the end read the array under
 * "items" as records of one type. No state is kept between calls.
 */
#include "api/models/connection_models.h"

namespace ombla::models {

using reading::Fields;

namespace {

// Every text of these records: printed text, empty counting as absent.
std::optional<QString> _textForm(const Fields& f, std::string_view key)
{
    // Empty text comes back as nullopt, so a caller's value_or covers both a missing key and "": a
    // source of "" reads as "request".
    return reading::printedNonEmpty(f[key]);
}

// A missing number becomes 0, but the strict read's exception is not caught here, so it leaves the
// calling fromJson and no half-filled record is returned.
qint64 _count(const Fields& f, std::string_view key)
{
    return f.strictWhole(key).value_or(0);
}

QString _nameOr(const std::optional<User>& user, const QString& fallback)
{
    return user ? user->name() : fallback;
}

} // namespace

std::optional<RelationshipLabel> RelationshipLabel::tryParse(const Json& value)
{
    // The reader is built and "kind" is looked up before the object check below, so Fields has to
    // accept a value that is not an object.
    const Fields f(value);
    const auto kind = _textForm(f, "kind");
    // A word without a kind is dropped too: {"word": "Mum"} gives no label at all.
    if (!value.is_object() || !kind)
        return std::nullopt;
    RelationshipLabel l;
    l.kind = *kind;
    l.word = _textForm(f, "word");
    return l;
}

Json RelationshipLabel::toJson() const
{
    Json out = Json::object();
    out["kind"] = writing::value(kind);
    out["word"] = writing::nullable(word);
    return out;
}

QString RelationshipLabel::text() const
{
    // The match is exact and case-sensitive, so "Family" with a capital shows as "Other". Kind
    // "family" with the word "Mum" gives "Family · Mum".
    QString out = kind == u"family"   ? QStringLiteral("Family")
                  : kind == u"friend" ? QStringLiteral("Friend")
                                      : QStringLiteral("Other");
    // tryParse never stores an empty word, so a label it read has no dangling separator; a label
    // filled in by hand with an empty word would show one.
    if (word)
        out += QStringLiteral(" · ") + *word;
    return out;
}

Connection Connection::fromJson(const Json& object)
{
    const Fields f(object);
    Connection c;
    c.user = User::fromJson(f["user"]);
    c.username = _textForm(f, "username").value_or(QString());
    c.partner = f.flag("partner");
    c.label = RelationshipLabel::tryParse(f["label"]);
    // A missing "following" counts as following, matching the member's default.
    c.following = f.flagOr("following", true);
    c.source = _textForm(f, "source").value_or(QStringLiteral("request"));
    return c;
}

ConnectionRequest ConnectionRequest::fromJson(const Json& object)
{
    const Fields f(object);
    ConnectionRequest r;
    r.id = _count(f, "id");
    r.user = User::fromJson(f["user"]);
    r.username = _textForm(f, "username").value_or(QString());
    // With "connect" as the default, a request without a kind is not taken for a partner request
    // by isPartner().
    r.kind = _textForm(f, "kind").value_or(QStringLiteral("connect"));
    r.introducedBy = f.record<User>("introduced_by");
    r.accepted = f.flag("accepted");
    return r;
}

ConnectionRequests ConnectionRequests::fromJson(const Json& body)
{
    const Fields f(body);
    ConnectionRequests r;
    // A malformed id in either list throws out of this function, so the good list is lost with the
    // bad one.
    r.incoming = f.records<ConnectionRequest>("incoming");
    r.outgoing = f.records<ConnectionRequest>("outgoing");
    return r;
}

BlockedPerson BlockedPerson::fromJson(const Json& object)
{
    const Fields f(object);
    BlockedPerson b;
    b.user = User::fromJson(f["user"]);
    b.username = _textForm(f, "username").value_or(QString());
    return b;
}

AdminPersonLinks AdminPersonLinks::fromJson(const Json& object)
{
    const Fields f(object);
    AdminPersonLinks l;
    l.user = User::fromJson(f["user"]);
    // A 0 here can mean either no connections or a count the server left out.
    l.connections = _count(f, "connections");
    l.invitedBy = f.record<User>("invited_by");
    l.pendingRequests = _count(f, "pending_requests");
    return l;
}

AdminConnection AdminConnection::fromJson(const Json& object)
{
    const Fields f(object);
    AdminConnection c;
    c.user = User::fromJson(f["user"]);
    c.source = _textForm(f, "source").value_or(QStringLiteral("request"));
    // Stays empty when there is no date, rather than falling back to the current moment.
    c.since = f.dateTime("since");
    c.partner = f.flag("partner");
    return c;
}

QString AdminConnection::sourceText() const
{
    return connectionSourceText(source);
}

AdminConnRequest AdminConnRequest::fromJson(const Json& object)
{
    const Fields f(object);
    AdminConnRequest r;
    r.id = _count(f, "id");
    r.from = User::fromJson(f["from"]);
    r.to = User::fromJson(f["to"]);
    r.kind = _textForm(f, "kind").value_or(QStringLiteral("connect"));
    r.introducedBy = f.record<User>("introduced_by");
    r.accepted = f.flag("accepted");
    return r;
}

AdminPersonConnections AdminPersonConnections::fromJson(const Json& body)
{
    const Fields f(body);
    AdminPersonConnections c;
    c.connections = f.records<AdminConnection>("connections");
    c.requests = f.records<AdminConnRequest>("requests");
    return c;
}

AuditEntry AuditEntry::fromJson(const Json& object)
{
    const Fields f(object);
    AuditEntry e;
    e.id = _count(f, "id");
    e.action = _textForm(f, "action").value_or(QString());
    e.actor = f.record<User>("actor");
    // Both people are optional; text() uses only this one for "clear_reactions".
    e.a = f.record<User>("a");
    e.b = f.record<User>("b");
    e.createdAt = f.dateTime("created_at");
    return e;
}

QString AuditEntry::text() const
{
    // The capital is for the start of the sentence; the other two fallbacks stand inside it. An
    // "introduce" entry by Ann about Ben with no second person reads "Ann introduced Ben and
    // someone".
    const QString who = _nameOr(actor, QStringLiteral("Someone"));
    const QString first = _nameOr(a, QStringLiteral("someone"));
    const QString second = _nameOr(b, QStringLiteral("someone"));
    if (action == u"introduce")
        return who + QStringLiteral(" introduced ") + first + QStringLiteral(" and ") + second;
    if (action == u"connect")
        return who + QStringLiteral(" connected ") + first + QStringLiteral(" and ") + second;
    if (action == u"disconnect")
        return who + QStringLiteral(" removed the connection between ") + first +
               QStringLiteral(" and ") + second;
    if (action == u"clear_reactions")
        return who + QStringLiteral(" cleared ") + first + QStringLiteral("'s reactions");
    // An unlisted action is shown as the raw word, without the two people: "merge" with no actor
    // gives "Someone: merge".
    return who + QStringLiteral(": ") + action;
}

QList<Connection> parseConnections(const Json& body)
{
    return reading::records<Connection>(json::member(body, "items"));
}

QList<BlockedPerson> parseBlocks(const Json& body)
{
    return reading::records<BlockedPerson>(json::member(body, "items"));
}

QList<AdminPersonLinks> parseAdminLinks(const Json& body)
{
    return reading::records<AdminPersonLinks>(json::member(body, "items"));
}

QList<AuditEntry> parseAudit(const Json& body)
{
    return reading::records<AuditEntry>(json::member(body, "items"));
}

QString connectionSourceText(const QString& source)
{
    if (source == u"migration")
        return QStringLiteral("From before connections");
    if (source == u"invite")
        return QStringLiteral("Invite");
    if (source == u"introduction")
        return QStringLiteral("Introduced");
    if (source == u"admin")
        return QStringLiteral("Connected by an admin");
    if (source == u"demo")
        return QStringLiteral("Demo partner");
    // Also the answer for "request" itself, the default the readers fill in, which is why it has
    // no branch of its own.
    return QStringLiteral("Request");
}

} // namespace ombla::models

#include "moc_connection_models.cpp"
