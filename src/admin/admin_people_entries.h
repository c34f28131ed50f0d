#pragma once

// The people page's own reads: everybody's links, one person's
// connections, the people audit log and the reaction counts. The first
// three follow the people version (every change there bumps it); the
// counts follow the reactions epoch, bumped whenever cached reactions go.

#include "api/models/connection_models.h"
#include "api/models/together_models.h"
#include "core/json.h"
#include "registry/registry.h"

#include <QHash>
#include <QList>
#include <QMetaType>

#include <optional>

namespace ombla {

// A person's links keyed by user id; empty without the social features.
QCoro::Task<QHash<qint64, models::AdminPersonLinks>> loadAdminLinks(reg::Ref ref);
extern const reg::AsyncProvider<QHash<qint64, models::AdminPersonLinks>> adminLinksProvider;
QCoro::Task<models::AdminPersonConnections> loadAdminPersonLinks(reg::Ref ref, qint64 userId);
extern const reg::AsyncFamily<models::AdminPersonConnections, qint64> adminPersonLinksProvider;
QCoro::Task<QList<models::AuditEntry>> loadAdminAudit(reg::Ref ref);
extern const reg::AsyncProvider<QList<models::AuditEntry>> adminAuditProvider;

// Who left how many reactions.
struct ReactionCountItem
{
    Q_GADGET
    Q_PROPERTY(ombla::models::UserRef user MEMBER user)
    Q_PROPERTY(qint64 count MEMBER count)
public:
    models::UserRef user;
    qint64 count = 0;
    bool operator==(const ReactionCountItem&) const = default;
};

struct AdminReactionCounts
{
    Q_GADGET
    Q_PROPERTY(qint64 total MEMBER total)
    Q_PROPERTY(QList<ombla::ReactionCountItem> items MEMBER items)
public:
    qint64 total = 0;
    QList<ReactionCountItem> items;
    bool operator==(const AdminReactionCounts&) const = default;

    // Tolerant: a missing total counts 0, items that are not objects are
    // skipped, an item without a user names nobody (id 0).
    static AdminReactionCounts fromJson(const Json& answer);
};

// A counts entry's key: one title, one person, or both. Views name it as
// "<title id>/<user id>" with an empty side for none.
struct ReactionCountsKey
{
    std::optional<qint64> titleId;
    std::optional<qint64> userId;
    QString familyKey() const;
    static ReactionCountsKey parse(const QString& text);
    bool operator==(const ReactionCountsKey&) const = default;
};

QCoro::Task<AdminReactionCounts> loadAdminReactionCounts(reg::Ref ref, ReactionCountsKey key);
extern const reg::AsyncFamily<AdminReactionCounts, ReactionCountsKey> adminReactionCountsProvider;

} // namespace ombla

Q_DECLARE_METATYPE(ombla::ReactionCountsKey)
