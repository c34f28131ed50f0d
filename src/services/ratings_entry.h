#pragma once

// The sealed ratings of one title: the user's own and the others', kept
// current by the "rating" and "rating_reveal" events of that title, and
// saving the user's rating. Nothing is kept on disk.

#include "api/models/people_models.h"
#include "core/broadcast.h"
#include "registry/registry.h"
#include "services/live_channel.h"
#include "services/refetched_list.h"

#include <optional>

namespace ombla {

class RatingsNotifier : public RefetchedHolder<models::RatingsView>
{
    Q_OBJECT
public:
    explicit RatingsNotifier(qint64 titleId) : m_titleId(titleId) {}
    reg::AsyncValue<models::RatingsView> build(reg::Ref& ref) override;

    // Saves the user's rating (stars rounded to half stars within 0.5..5,
    // the note trimmed and left out when blank) and shows the server's
    // answer at once. None on success, else the sentence to show; the view
    // held stays as it was.
    QCoro::Task<std::optional<QString>> rate(QString note, double stars);

    qint64 titleId() const { return m_titleId; }

protected:
    QCoro::Task<models::RatingsView> fetchNow() override;

private:
    void _onEvent(const LiveEvent& event);

    const qint64 m_titleId;
    Broadcast<LiveEvent>::Subscription m_live;
};
// Released once no view reads it.
extern const reg::StateFamily<RatingsNotifier, qint64> ratingsProvider;

} // namespace ombla
