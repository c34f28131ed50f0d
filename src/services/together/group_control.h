#pragma once

// The control votes of a session and the hint for a command only the host
// may give.

#include "api/models/circle_models.h"
#include "core/broadcast.h"
#include "core/scheduler.h"
#include "registry/registry.h"
#include "services/sse_parser.h"

#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

struct GroupControlState
{
    Q_GADGET
    Q_PROPERTY(QVariant vote READ qmlVote)
    Q_PROPERTY(QVariant hint READ qmlHint)
    Q_PROPERTY(qint64 hintSeq MEMBER hintSeq)
public:
    // Open, or closed and about to go.
    std::optional<models::ControlVote> vote;
    std::optional<QString> hint;
    // Raised for every hint, so the same text twice still shows twice.
    qint64 hintSeq = 0;

    QVariant qmlVote() const { return models::qmlOptional(vote); }
    QVariant qmlHint() const { return models::qmlOptional(hint); }
    bool operator==(const GroupControlState&) const = default;
};

class GroupControlController : public reg::StateHolder<GroupControlState>
{
    Q_OBJECT
public:
    static constexpr qint64 kClosedShowMs = 1400;
    static constexpr qint64 kMaxShowMs = 60'000;

    GroupControlState build(reg::Ref& ref) override;

    void show(const models::ControlVote& vote);
    QCoro::Task<void> answer(bool yes);
    void hostOnly(const QString& action);
    void onLiveEvent(const LiveEvent& event);

private:
    void clear();
    models::ControlVote _keepMyAnswer(const models::ControlVote& vote);
    qint64 serverNow();

    Broadcast<LiveEvent>::Subscription m_liveSub;
    Timer m_voteTimer;
};

extern const reg::StateProvider<GroupControlController> groupControlProvider;

// "Ask Ana to press play"; an action without its own verb is its own verb.
QString askHostLabel(const QString& hostName, const QString& action);
// The names ("Someone" for an empty one) by the shared name-list rule.
QString partnerNames(const QList<models::UserRef>& users);

} // namespace ombla
