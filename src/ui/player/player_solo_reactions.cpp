// Watching alone: the reactions other people left on this title rise over
// the video at the positions they were left, while solo replay is on.
#include "ui/player/player_screen_state.h"

#include "account/auth_controller.h"
#include "services/solo_reactions.h"
#include "services/together/reactions_service.h"
#include "ui/player/player_together.h"

namespace ombla {

namespace {
const QString kSoloTag = QStringLiteral("player-solo-reactions");
} // namespace

void PlayerScreenState::_loadReactions()
{
    if (!m_registry || m_disposed || !m_job)
        return;
    if (m_reactionsGeneration == 0) {
        // Dropped caches (a clear, a hide) load the title's reactions again.
        m_reactionsEpochSub = m_registry->listen(
            reactionsEpochProvider, [this](const std::optional<int>&, const int&) {
                _loadReactions();
            });
    }
    detach(_fetchReactions(this, m_job->file.titleId, m_job->file.episodeId,
                           ++m_reactionsGeneration),
           kSoloTag);
}

QCoro::Task<void> PlayerScreenState::_fetchReactions(QPointer<PlayerScreenState> self,
                                                     qint64 titleId,
                                                     std::optional<qint64> episodeId,
                                                     int generation)
{
    const auto service = self->m_registry->read(reactionsServiceProvider);
    if (!service)
        co_return;
    QList<models::Reaction> list = co_await service->load(titleId, episodeId);
    // Only the newest load counts, and only for a screen still open.
    if (!self || self->m_disposed || generation != self->m_reactionsGeneration)
        co_return;
    const auto me = self->m_registry->read(authProvider).user;
    if (me)
        list.removeIf([id = me->id](const models::Reaction& r) { return r.user.id == id; });
    self->m_timeline.emplace(std::move(list));
    self->m_timeline->lastPositionS = self->positionS();
}

void PlayerScreenState::_advanceTimeline()
{
    if (!m_timeline || !m_playback)
        return;
    const double at = positionS();
    const bool replay = !_inSession() && m_playback->state().playing && m_registry &&
                        m_registry->read(soloReactionsOnProvider);
    if (!replay) {
        m_timeline->lastPositionS = at;
        return;
    }
    const QList<models::Reaction> due = m_timeline->advance(at);
    if (m_session)
        for (const models::Reaction& r : due)
            m_session->showReplayed(r);
}

void PlayerScreenState::_timelineSeeked(Millis at)
{
    if (m_timeline)
        m_timeline->lastPositionS = double(at.count()) / 1000.0;
}

} // namespace ombla
