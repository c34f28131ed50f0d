#pragma once

// The people of the chosen circle with presence, place and downloads, the
// counter whose bump makes the social lists refetch, and the one-line
// notices people events raise.

#include "api/models/people_models.h"
#include "core/broadcast.h"
#include "core/scheduler.h"
#include "registry/registry.h"
#include "services/live_channel.h"
#include "services/refetched_list.h"

#include <QList>
#include <QString>

#include <optional>

namespace ombla {

// The people list, through the catalog cache under the circle scope's own
// key, refreshed every 600 s and 400 ms after the last of a burst of
// people events.
class PeopleNotifier : public RefetchedHolder<QList<models::Person>>
{
    Q_OBJECT
public:
    static constexpr qint64 kRefreshEveryMs = 600'000;
    static constexpr qint64 kSoonMs = 400;

    reg::AsyncValue<QList<models::Person>> build(reg::Ref& ref) override;
    // Marks one person online or offline in the list held; nothing without one.
    void setOnline(qint64 userId, bool online);

protected:
    QCoro::Task<QList<models::Person>> fetchNow() override;

private:
    void _onEvent(const LiveEvent& event);

    std::optional<qint64> m_circle;
    Timer m_periodic;
    Broadcast<LiveEvent>::Subscription m_live;
};
extern const reg::StateProvider<PeopleNotifier> peopleProvider;

// Bumped by every change of the social graph; the social lists watch it.
class PeopleVersion : public reg::StateHolder<int>
{
    Q_OBJECT
public:
    int build(reg::Ref&) override { return 0; }
    void bump() { setState(state() + 1); }
};
extern const reg::StateProvider<PeopleVersion> peopleVersionProvider;

// The latest line to show about a people event; a new one replaces it.
class PeopleNoticeNotifier : public reg::StateHolder<std::optional<QString>>
{
    Q_OBJECT
public:
    std::optional<QString> build(reg::Ref&) override { return std::nullopt; }
    void raise(QString notice) { setState(std::move(notice)); }
    Q_INVOKABLE void clear()
    {
        if (state())
            setState(std::nullopt);
    }
};
extern const reg::StateProvider<PeopleNoticeNotifier> peopleNoticeProvider;

// The app-wide listener of people events: notices, the version bump and
// throwing away the people and circles lists on a connection change. It
// follows the live channel entry, so a new channel gets a new subscription,
// and ends with the registry.
class PeopleEvents : public reg::StateHolder<int>
{
    Q_OBJECT
public:
    int build(reg::Ref& ref) override;

private:
    void _onEvent(const LiveEvent& event);
    QCoro::Task<void> _announceAdminConnect(qint64 userId);

    Broadcast<LiveEvent>::Subscription m_live;
};
extern const reg::StateProvider<PeopleEvents> peopleEventsProvider;

// The notice of a connection request, by its kind and introducer.
QString connectionRequestNotice(const Json& request);
// The notice of a circle invitation: its first manager (else first member)
// asked the user to join.
QString circleInviteNotice(const Json& circle);

} // namespace ombla
