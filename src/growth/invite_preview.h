#pragma once

#include "account/api_entries.h"
#include "api/http_client.h"
#include "core/json.h"
#include "growth/invite_link.h"
#include "registry/registry.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// What an invite's server says about the invite before anyone joins.
struct InvitePreview
{
    std::optional<QString> host; // who made the invite, as sent
    std::optional<QString> serverName;
    // None when the invite may be used up or ended.
    std::optional<QDateTime> expiresAt;

    static InvitePreview fromJson(const Json& value);
    QVariant toVariant() const;
    bool operator==(const InvitePreview&) const = default;
};

// The client of the invite preview. It has a plain HTTP client of its own,
// without the app's base address, token or interceptors: the invite's
// server need not be the server the app uses.
class InviteApi
{
public:
    static constexpr qint64 kTimeoutMs = 6'000;
    // A preview is a few short texts; a larger answer is not one.
    static constexpr qsizetype kMaxAnswerBytes = 1 << 20;

    InviteApi();

    // The preview of the code on that server; none on any failure (no
    // connection, a time-out, a status outside 200 to 299, an answer that
    // is not a JSON object or is over kMaxAnswerBytes). Nothing is logged.
    QCoro::Task<std::optional<InvitePreview>> preview(QString server, QString code) const;

private:
    std::shared_ptr<http::HttpClient> m_client;
};

// Built again whenever the app's configured HTTP client changes.
extern const reg::ValueProvider<std::shared_ptr<InviteApi>> inviteApiProvider;

// The invite waiting for the sign-in page; kept in memory only, so an
// invite not used before the app quits is gone.
class PendingInvite : public reg::StateHolder<std::optional<InviteLink>>
{
    Q_OBJECT
public:
    std::optional<InviteLink> build(reg::Ref&) override { return std::nullopt; }
    // True when the text holds an invite, which then replaces any waiting one.
    Q_INVOKABLE bool offer(const QString& text);
    Q_INVOKABLE void clear();
};
extern const reg::StateProvider<PendingInvite> pendingInviteProvider;

} // namespace ombla
