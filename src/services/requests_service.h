#pragma once

// Follows the signed-in user's media requests: polls the list, turns the
// changes that matter into desktop notifications, asks for a heartbeat
// when a ready request should download by itself, and queues a ready
// request's title for download on demand.

#include "api/models/request_models.h"
#include "core/scheduler.h"
#include "registry/registry.h"
#include "services/request_notices.h"

#include <QList>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

class RequestsService
{
public:
    static constexpr qint64 kPollMs = 120'000;

    explicit RequestsService(reg::Registry* registry) : m_registry(registry) {}
    RequestsService(const RequestsService&) = delete;
    RequestsService& operator=(const RequestsService&) = delete;

    // Listens to the request list (its current value at once) and polls it
    // every two minutes; later calls do nothing.
    void start();
    bool started() const { return m_started; }
    // Fetches the list again when someone is signed in.
    void refresh();
    // The notices the list raised, after showing them.
    QList<RequestNotice> handle(const QList<models::MediaRequest>& requests);
    void dispose();

private:
    void _onList(const reg::AsyncValue<QList<models::MediaRequest>>& value);

    reg::Registry* m_registry;
    bool m_started = false;
    // The account a running fetch of the list was started for; a list is
    // only compared with the notice state of the account it belongs to.
    std::optional<std::optional<QString>> m_fetchAccount;
    reg::Subscription m_listener;
    Timer m_poll;
};

extern const reg::ValueProvider<std::shared_ptr<RequestsService>> requestsServiceProvider;

// Ready requests not looked at yet; the top bar shows it on "Requests".
extern const reg::ValueProvider<int> requestsBadgeProvider;

// Puts a ready request's title into this computer's download queue.
class RequestActions
{
public:
    explicit RequestActions(reg::Registry* registry) : m_registry(registry) {}
    virtual ~RequestActions() = default;
    // How many downloads it queued: the requested seasons of a series
    // (specials left out), or a film's primary file unless it already has
    // a job that has not failed. Catalog and engine failures reach the caller.
    virtual QCoro::Task<int> download(models::MediaRequest request);

private:
    reg::Registry* m_registry;
};

extern const reg::ValueProvider<std::shared_ptr<RequestActions>> requestActionsProvider;

} // namespace ombla
