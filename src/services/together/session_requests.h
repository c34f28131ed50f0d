#pragma once

// Requests inside a session (rewind a little, switch titles) and the away
// report of this participant.

#include "api/models/together_models.h"
#include "core/broadcast.h"
#include "core/scheduler.h"
#include "registry/registry.h"
#include "services/sse_parser.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

struct RequestsState
{
    Q_GADGET
    Q_PROPERTY(QVariant incoming READ qmlIncoming)
    Q_PROPERTY(QVariant mine READ qmlMine)
    Q_PROPERTY(QVariant notice READ qmlNotice)
public:
    std::optional<models::SessionRequest> incoming;
    std::optional<models::SessionRequest> mine;
    std::optional<QString> notice;

    QVariant qmlIncoming() const { return models::qmlOptional(incoming); }
    QVariant qmlMine() const { return models::qmlOptional(mine); }
    QVariant qmlNotice() const { return models::qmlOptional(notice); }
    bool operator==(const RequestsState&) const = default;
};

class SessionRequestsController : public reg::StateHolder<RequestsState>
{
    Q_OBJECT
public:
    static constexpr qint64 kMaxWaitMs = 30'000;

    RequestsState build(reg::Ref& ref) override;

    QCoro::Task<void> requestRewind();
    QCoro::Task<void> proposeSwitch(qint64 titleId);
    QCoro::Task<void> answer(bool accept);
    void clearNotice();
    void onLiveEvent(const LiveEvent& event);

private:
    QCoro::Task<void> _answer(models::SessionRequest request, bool accept);
    // Makes the answer of this user's own request pending, unless the
    // session it was sent in is no longer the current one.
    void _sent(const models::SessionRequest& request, const QString& sentIn);
    qint64 _until(qint64 serverMs);
    std::optional<QString> _sessionId();

    Broadcast<LiveEvent>::Subscription m_liveSub;
    Timer m_incomingTimer;
    Timer m_mineTimer;
};

extern const reg::StateProvider<SessionRequestsController> sessionRequestsProvider;

// Tells the server once this participant has been out of the foreground for
// 30 s, and once they are back.
class AwayTracker
{
public:
    static constexpr qint64 kGraceMs = 30'000;

    explicit AwayTracker(std::function<void(bool away)> report) : m_report(std::move(report)) {}
    ~AwayTracker() { dispose(); }
    AwayTracker(const AwayTracker&) = delete;
    AwayTracker& operator=(const AwayTracker&) = delete;

    // Active and inactive count as present: on the desktop a window that is
    // visible but has lost the focus is still watched.
    void onLifecycle(Qt::ApplicationState state);
    void dispose() { m_awayTimer.cancel(); }
    bool away() const { return m_away; }

    // Hidden or suspended, the states a minimised or hidden window reports.
    static bool countsAsAway(Qt::ApplicationState state);

private:
    std::function<void(bool)> m_report;
    Timer m_awayTimer;
    bool m_away = false;
};

// Feeds the tracker from the application state and the windows'
// visibility: a minimised or hidden window counts as hidden.
class AwayObserver : public QObject
{
    Q_OBJECT
public:
    explicit AwayObserver(std::shared_ptr<AwayTracker> tracker);

private:
    void update();
    std::shared_ptr<AwayTracker> m_tracker;
};

// The tracker reporting through TogetherController.presence while a session
// is current, observed for the entry's life.
std::shared_ptr<AwayTracker> makeAwayReporter(reg::Ref& ref);
extern const reg::ValueProvider<std::shared_ptr<AwayTracker>> awayReporterProvider;

} // namespace ombla
