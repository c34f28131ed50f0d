#include "api/server_client.h"

#include "core/scheduler.h"

namespace ombla {

namespace {

// Marks a request that went to the configured server with its sign-in, so
// the answer hooks know a 401 or 426 is that server's word.
const QString kSignedIn = QStringLiteral("ombla_signed_in");

void setHeader(http::Headers& headers, const QByteArray& name, const QByteArray& value)
{
    for (auto& [n, v] : headers) {
        if (n.compare(name, Qt::CaseInsensitive) == 0) {
            v = value;
            return;
        }
    }
    headers.append({name, value});
}

QByteArray headerOf(const http::Headers& headers, const QByteArray& name)
{
    for (const auto& [n, v] : headers) {
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    }
    return {};
}

QByteArray bearerOf(const std::optional<QString>& token)
{
    return token && !token->isEmpty() ? "Bearer " + token->toUtf8() : QByteArray();
}

void dropHeader(http::Headers& headers, const QByteArray& name)
{
    headers.removeIf(
        [&name](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
}

class ServerInterceptor final : public http::Interceptor
{
public:
    ServerInterceptor(std::function<QString()> baseUrl,
                      std::function<std::optional<QString>()> token, ServerClientHooks hooks)
        : m_baseUrl(std::move(baseUrl)), m_token(std::move(token)), m_hooks(std::move(hooks))
    {}
    ~ServerInterceptor() override { *m_alive = false; }

    void onRequest(http::Request& r) override
    {
        if (http::hasOwnOrigin(r.path)) {
            throw http::HttpError(http::FailureKind::Unknown,
                                  QStringLiteral("Refused to send %1: the server client only "
                                                 "sends paths of its server")
                                      .arg(r.path),
                                  r);
        }
        const QString configured = m_baseUrl ? m_baseUrl() : QString();
        const QString serverOrigin = http::originOf(QUrl(configured));
        const bool ownBase = !r.baseUrl.isEmpty();
        if (!ownBase)
            r.baseUrl = configured;
        const QString origin = http::originOf(QUrl(http::joinUrl(r.baseUrl, r.path)));
        if (!ownBase && origin != serverOrigin) {
            // A path that moves the address off the server ("@host/...").
            throw http::HttpError(
                http::FailureKind::Unknown,
                QStringLiteral("Refused to send %1: it leaves the server").arg(r.path), r);
        }
        const bool signedIn = !r.withoutSignIn && !origin.isEmpty() && origin == serverOrigin;
        r.properties.insert(kSignedIn, signedIn);
        dropHeader(r.headers, "authorization");
        if (!signedIn) {
            // Nothing secret rides on it, so it may follow redirects anywhere
            // (within the client's bound), as a client without a token does.
            if (!r.redirects)
                r.redirects = http::RedirectPolicy::Any;
            return;
        }
        const QByteArray bearer = bearerOf(m_token ? m_token() : std::nullopt);
        if (!bearer.isEmpty())
            setHeader(r.headers, "authorization", bearer);
    }

    void onResponse(const http::Response& response) override { onAnswer(response); }

    void onError(const http::HttpError& error) override
    {
        if (error.response())
            onAnswer(*error.response());
    }

private:
    void onAnswer(const http::Response& response)
    {
        if (!response.request.properties.value(kSignedIn).toBool())
            return;
        if (response.status == 401 && m_hooks.onUnauthorized &&
            !response.request.path.contains(QLatin1String("/api/auth/login"))) {
            // The 401 refuses the token the request carried. When the
            // sign-in has changed by the time the hook runs (another
            // profile adopted, a renewed token), that token is no longer
            // the session's and the current sign-in must stay.
            queue([fn = m_hooks.onUnauthorized, token = m_token,
                   sent = headerOf(response.request.headers, "authorization")]() {
                if (sent == bearerOf(token ? token() : std::nullopt))
                    fn();
            });
        }
        if (response.status == 426 && m_hooks.onAppTooOld) {
            std::optional<Json> body;
            if (response.data.is_object())
                body = response.data;
            queue([fn = m_hooks.onAppTooOld, body]() { fn(body); });
        }
    }

    // Handlers change shared state (sign-out, the compatibility notice), so
    // they run after the request's own processing, never inside it.
    void queue(std::function<void()> fn)
    {
        std::weak_ptr<bool> alive = m_alive;
        Scheduler::instance().singleShot(0, [alive, fn = std::move(fn)]() {
            if (auto a = alive.lock(); a && *a)
                fn();
        });
    }

    std::function<QString()> m_baseUrl;
    std::function<std::optional<QString>()> m_token;
    ServerClientHooks m_hooks;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace

std::shared_ptr<http::HttpClient> createServerClient(QString appHeader,
                                                     std::function<QString()> baseUrl,
                                                     std::function<std::optional<QString>()> token,
                                                     QString userAgent, ServerClientHooks hooks)
{
    http::HttpClientOptions o;
    o.connectTimeoutMs = serverClient::kConnectTimeoutMs;
    o.sendTimeoutMs = serverClient::kSendTimeoutMs;
    o.receiveTimeoutMs = serverClient::kReceiveTimeoutMs;
    o.defaultHeaders = {{"user-agent", userAgent.toUtf8()}, {"x-ombla-app", appHeader.toUtf8()}};
    o.redirects = http::RedirectPolicy::SameOrigin;
    o.maxRedirects = serverClient::kMaxRedirects;
    auto client = std::make_shared<http::HttpClient>(std::move(o));
    client->addInterceptor(std::make_shared<ServerInterceptor>(std::move(baseUrl), std::move(token),
                                                               std::move(hooks)));
    return client;
}

} // namespace ombla
