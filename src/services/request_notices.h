#pragma once

// What the app last saw of the user's media requests, and the notices a new
// list raises against it: a request became ready, a series got new
// episodes, a request was declined. Kept per account in requests-seen.json.

#include "api/models/request_models.h"
#include "core/json.h"
#include "registry/registry.h"

#include <QList>
#include <QString>

#include <map>
#include <optional>
#include <set>

namespace ombla {

struct SeenRequest
{
    models::RequestStatus status = models::RequestStatus::pending;
    // available_count, 0 when absent.
    qint64 count = 0;
    bool operator==(const SeenRequest&) const = default;
};

struct RequestNoticeState
{
    // False until the first list was taken as the baseline.
    bool initialized = false;
    std::map<qint64, SeenRequest> seen;
    // Ready or with new episodes, and not looked at since.
    std::set<qint64> unseenReady;

    RequestNoticeState copyWith(std::optional<std::map<qint64, SeenRequest>> nextSeen,
                                std::optional<std::set<qint64>> nextUnseen) const;
    // A copy with the request recorded at its current status and count.
    RequestNoticeState remember(const models::MediaRequest& request) const;
    bool operator==(const RequestNoticeState&) const = default;
};

enum class RequestNoticeKind { ready, newEpisodes, declined };

struct RequestNotice
{
    RequestNoticeKind kind = RequestNoticeKind::ready;
    models::MediaRequest request;
    // New episodes; 0 for the other kinds.
    qint64 count = 0;

    QString title() const;
    // The desktop notification's text under the title.
    QString body() const;
    bool operator==(const RequestNotice&) const = default;
};

struct RequestDiff
{
    QList<RequestNotice> notices;
    RequestNoticeState next;
};

// The notices of a new list against what was seen, and the state after it.
// The first list of an uninitialised state is a silent baseline.
RequestDiff diffRequests(const RequestNoticeState& state, const QList<models::MediaRequest>& list);

// requests-seen.json: {"initialized", "seen": {"<id>": {"s", "n"}},
// "unseen_ready"}. Anything unreadable gives the empty state.
RequestNoticeState requestNoticeStateFromJson(const Json& document);
Json requestNoticeStateToJson(const RequestNoticeState& state);

// The notice state of the active account; switching the account reads
// that account's file. Every change is written to the file at once.
class RequestNoticesNotifier : public reg::StateHolder<RequestNoticeState>
{
    Q_OBJECT
public:
    RequestNoticeState build(reg::Ref& ref) override;

    void remember(const models::MediaRequest& request);
    // Runs the diff, keeps its state and gives its notices.
    QList<RequestNotice> apply(const QList<models::MediaRequest>& list);
    // Empties the unseen set; writes nothing when it is empty already.
    Q_INVOKABLE void markSeen();

private:
    void _set(RequestNoticeState next);
};
extern const reg::StateProvider<RequestNoticesNotifier> requestNoticesProvider;

} // namespace ombla
