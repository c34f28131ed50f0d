/*
 * Fetches the preview of an invite and holds the invite that waits for sign-in. A preview is
 * streamed into a capped buffer, parsed as a JSON object and turned into an InvitePreview of
 * optional fields. Link texts take a separate path through offer(), which stores only what
 * InviteLink::parse() accepts.
 */
#include "growth/invite_preview.h"

#include "api/models/model_reading.h"
#include "core/app_log.h"

#include <QVariantMap>

namespace ombla {

namespace rd = models::reading;

namespace {

// A text whose trimmed form is not empty, kept as sent.
std::optional<QString> shownText(const Json& v)
{
    auto t = rd::text(v);
    if (t && t->trimmed().isEmpty())
        return std::nullopt;
    return t;
}

} // namespace

InvitePreview InvitePreview::fromJson(const Json& value)
{
    InvitePreview p;
    p.host = shownText(json::member(value, "host"));
    p.serverName = shownText(json::member(value, "server_name"));
    if (const auto printed = rd::printedText(json::member(value, "expires_at")))
        p.expiresAt = rd::parseDateTime(*printed);
    return p;
}

QVariant InvitePreview::toVariant() const
{
    return QVariantMap{{QStringLiteral("host"), models::qmlOptional(host)},
                       {QStringLiteral("serverName"), models::qmlOptional(serverName)},
                       {QStringLiteral("expiresAt"), models::qmlOptional(expiresAt)}};
}

InviteApi::InviteApi() : m_client(std::make_shared<http::HttpClient>()) {}

QCoro::Task<std::optional<InvitePreview>> InviteApi::preview(QString server, QString code) const
{
    // This copy keeps the HTTP client alive across the awaits, even if the provider drops this
    // InviteApi meanwhile. No other member is used below.
    auto client = m_client;
    auto request = http::Request::get(
        http::joinUrl(server, QStringLiteral("join/") + http::pathSegment(code)));
    request.headers = {{"Accept", "application/json"}};
    // The answer is read piece by piece so a server that sends far more
    // than a preview cannot fill memory.
    request.responseType = http::ResponseType::Stream;
    request.sendTimeoutMs = kTimeoutMs;
    request.receiveTimeoutMs = kTimeoutMs;
    request.cancel = CancelToken();
    QByteArray body;
    try {
        auto pending = client->send(std::move(request));
        auto response = co_await std::move(pending);
        if (!response.stream)
            co_return std::nullopt;
        for (;;) {
            auto read = response.stream->next();
            auto piece = co_await std::move(read);
            if (!piece)
                break;
            body.append(*piece);
            // Tested after the append, so the buffer can pass the limit by at most the last piece.
            // Exactly 1,048,576 bytes are still accepted.
            if (body.size() > kMaxAnswerBytes) {
                response.stream->cancel();
                co_return std::nullopt;
            }
        }
    } catch (...) {
        // Whatever send() or the stream throws ends as none, so callers need no handler for a
        // failed request.
        co_return std::nullopt;
    }
    const auto answer = json::parse(body);
    if (!answer || !answer->is_object())
        co_return std::nullopt;
    co_return InvitePreview::fromJson(*answer);
}

bool PendingInvite::offer(const QString& text)
{
    auto invite = InviteLink::parse(text);
    if (!invite)
        return false;
    // Only the presence of a server is logged, not the code or the address. This has to come
    // before the move below, which empties the invite.
    appLog().info(QStringLiteral("links"), QStringLiteral("invite opened"),
                  {{"has_server", invite->server.has_value()}});
    setState(std::move(invite));
    return true;
}

void PendingInvite::clear()
{
    setState(std::nullopt);
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<std::shared_ptr<InviteApi>>
    inviteApiProvider("inviteApiProvider", [](reg::Ref& ref) {
        // Watched for the dependency alone: the value is discarded, and InviteApi makes its own
        // client.
        ref.watch(httpClientProvider);
        return std::make_shared<InviteApi>();
    });

const reg::StateProvider<PendingInvite> pendingInviteProvider("pendingInviteProvider");

} // namespace ombla

#include "moc_invite_preview.cpp"
