/*
 * Works out, from registry providers, what tonight's views show, and starts a watch-together
 * session for a picked title. TonightWatch subscribes to the suggestions and to the people,
 * connections and downloads around them; a change queues one recompute, which refills the cached
 * values and emits changed(). The getters hand out those caches, so they hold only what the last
 * recompute or release left there. The free functions above it decide which picks count as ready,
 * and the grid falls back to downloaded titles when the suggestions carry an error.
 * TogetherStarter stands apart: it turns loose QML values into typed ones, awaits the session and
 * reports by signal.
 */
#include "ui/tonight/tonight_views.h"

#include "api/api_exception.h"
#include "core/app_log.h"
#include "core/async.h"
#include "services/group_scope_entry.h"
#include "services/people_entries.h"
#include "services/people_list.h"
#include "services/server_caps.h"
#include "services/together/together_inputs.h"
#include "ui/together/watch_together.h"

#include <QPointer>

namespace ombla {

namespace {

const QString kTonightViewsLog = QStringLiteral("tonight");

// With no others, all_of over the empty list is true, so the user's own readiness decides alone.
bool readyForAll(const models::TonightPick& pick, qint64 me, const QList<qint64>& others)
{
    if (!pick.readyFor.contains(me))
        return false;
    return std::all_of(others.begin(), others.end(),
                       [&pick](qint64 id) { return pick.readyFor.contains(id); });
}

// A provider read may throw instead of returning an error state. Catching it here gives callers
// one AsyncValue to test with hasError(), and keeps the exception out of recompute(). The read has
// to return a type with a static failure().
template <typename Read> auto settledValue(Read read) -> decltype(read())
{
    try {
        return read();
    } catch (...) {
        return decltype(read())::failure(std::current_exception());
    }
}

} // namespace

QList<models::TonightPick> moodGridPicks(const reg::AsyncValue<models::Tonight>& tonight, qint64 me,
                                         const QList<qint64>& others,
                                         std::optional<qint64> excludeTitleId,
                                         std::optional<models::Mood> mood,
                                         const QList<qint64>& downloadedHere,
                                         const OfflineCardLookup& offlineCard)
{
    QList<models::TonightPick> out;
    // The error is tested before the value, so a failed refresh that still carries old picks also
    // switches the grid to the downloads.
    if (tonight.hasError()) {
        // Offline: what is downloaded here and suits the mood.
        for (qint64 id : downloadedHere) {
            if (excludeTitleId && id == *excludeTitleId)
                continue;
            // Without a lookup function no title gets a card, and the grid stays empty.
            const auto card = offlineCard ? offlineCard(id) : std::nullopt;
            if (!card || !models::moodMatches(mood, *card))
                continue;
            models::TonightPick pick;
            pick.title = *card;
            // No server answer stands behind this pick, so it claims readiness for the user alone
            // and is marked as fitting, which keeps a bedtime warning off it.
            pick.readyFor = {me};
            pick.fits = true;
            out.append(pick);
        }
        return out;
    }
    if (!tonight.value)
        return out;
    for (const auto& pick : tonight.value->picks) {
        if (excludeTitleId && pick.title.id == *excludeTitleId)
            continue;
        if (!pick.readyFor.contains(me))
            continue;
        // With me = 1 and others = {2, 3}, a pick ready for {1, 2} is dropped because 3 is
        // missing. With others empty, {1} is dropped and {1, 7} is kept: somebody besides the user
        // must have it.
        const bool ready =
            others.isEmpty() ? pick.readyFor.size() >= 2 : readyForAll(pick, me, others);
        if (ready)
            out.append(pick);
    }
    return out;
}

// Readiness wins over bedtime: a pick that is ready for all but does not fit still says it is
// ready. A groupCount of 3 gives the "everyone" wording, 2 or less the "both" wording.
QString pickStatusText(const models::TonightPick& pick, qint64 me, const QList<qint64>& others,
                       qint64 groupCount)
{
    if (readyForAll(pick, me, others))
        return groupCount > 2 ? QStringLiteral("Ready for everyone ✓")
                              : QStringLiteral("Ready for both ✓");
    if (!pick.fits)
        return QStringLiteral("Runs past bedtime");
    return {};
}

QVariantList TonightRules::moods() const
{
    QVariantList out;
    for (models::Mood m : models::allMoods)
        out.append(QVariantMap{{QStringLiteral("wire"), models::wireName(m)},
                               {QStringLiteral("label"), models::moodLabel(m)},
                               {QStringLiteral("emoji"), models::moodEmoji(m)}});
    return out;
}

// ---- the suggestions -----------------------------------------------------------------

TonightWatch::TonightWatch(QObject* parent) : QObject(parent) {}

// A registry set by hand goes before the current one. The result can be null, so callers check it
// before they read.
reg::Registry* TonightWatch::registry() const
{
    return m_registry ? m_registry : reg::Registry::current();
}

QString TonightWatch::mood() const
{
    return m_mood ? models::wireName(*m_mood) : QString();
}

// m_active starts out true, so a view that never changes it gets its first subscription here.
// Setting the mood during creation may already have subscribed, hence the look at m_started.
void TonightWatch::componentComplete()
{
    m_complete = true;
    if (m_active && !m_started)
        subscribe();
}

void TonightWatch::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (active) {
        // Shown again: any mood, and a fresh read of its member.
        const bool moodWas = m_mood.has_value();
        // The mood is cleared before subscribing, because the query is built from m_mood. The
        // signal waits until the new values are in place.
        m_mood.reset();
        if (m_complete)
            subscribe();
        if (moodWas)
            Q_EMIT moodChanged();
    } else {
        release();
    }
    Q_EMIT activeChanged();
}

void TonightWatch::release()
{
    // Dropping the subscriptions lets the registry release the member, so
    // the next read fetches anew.
    m_subs.clear();
    m_started = false;
    // A recompute may still be queued; clearing the flag makes it return without refilling the
    // values emptied here.
    m_pending = false;
    m_status = QStringLiteral("loading");
    m_picks.clear();
    m_grid.clear();
    m_bedtime.clear();
    m_with.clear();
    m_withIndex = -1;
    Q_EMIT changed();
}

void TonightWatch::setMood(const QString& wire)
{
    const auto next = models::moodFromName(wire);
    // The same mood still goes through when the object is active but not started, which gives the
    // subscription another try, for instance when there was no registry before.
    if (next == m_mood && (m_started || !m_active))
        return;
    m_mood = next;
    if (m_active)
        subscribe();
    Q_EMIT moodChanged();
}

void TonightWatch::setExclude(qint64 id)
{
    if (id == m_exclude)
        return;
    m_exclude = id;
    // Before the start there is nothing to recompute, but excludeTitleId itself notifies through
    // changed(), so the signal is sent either way.
    if (m_started)
        recompute();
    else
        Q_EMIT changed();
}

void TonightWatch::subscribe()
{
    auto* r = registry();
    if (!r || !m_active)
        return;
    // Set ahead of recompute(), since tonight() reports loading and computeGrid() returns nothing
    // while this is false.
    m_started = true;
    // The new member first, so the old one is released only after.
    std::vector<reg::Subscription> next;
    // All listeners share one callback that only queues work, so several providers changing
    // together cost one recompute.
    const auto again = [this](const auto&, const auto&) { later(); };
    next.push_back(r->listen(tonightProvider(TonightQuery{m_mood, std::nullopt}), again));
    next.push_back(r->listen(tonightWithProvider, again));
    next.push_back(r->listen(peopleProvider, again));
    next.push_back(r->listen(connectionsProvider, again));
    next.push_back(r->listen(socialProvider, again));
    next.push_back(r->listen(groupWordsProvider, again));
    next.push_back(r->listen(myDownloadedTitlesProvider, again));
    m_subs = std::move(next);
    // Run directly rather than queued, so the status and picks belong to the new mood before
    // moodChanged() goes out.
    recompute();
}

void TonightWatch::later()
{
    if (m_pending)
        return;
    m_pending = true;
    // Passing this as the context drops the queued call if the object is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this]() {
            // The flag may have been cleared by release(), or by an earlier queued call when the
            // object was released and started again in between.
            if (!m_pending)
                return;
            m_pending = false;
            recompute();
        },
        Qt::QueuedConnection);
}

void TonightWatch::recompute()
{
    m_status = computeStatus();
    m_picks = computePicks();
    m_grid = computeGrid();
    m_bedtime = computeBedtime();
    m_with = computeWith();
    // The index points into the list just built, so m_with has to be computed first.
    m_withIndex = computeWithIndex(m_with);
    Q_EMIT changed();
}

// Gives 0 when there is no registry or no user id.
qint64 TonightWatch::me() const
{
    auto* r = registry();
    return r ? r->read(togetherUserIdProvider).value_or(0) : 0;
}

// People who are still loading or failed to load give an empty list, which moodGridPicks() treats
// as having no others and answers with its two-person rule.
QList<qint64> TonightWatch::others() const
{
    QList<qint64> out;
    auto* r = registry();
    if (!r)
        return out;
    const auto people = settledValue([r]() { return r->read(peopleProvider); });
    const qint64 self = me();
    if (people.value && !people.hasError()) {
        for (const auto& p : *people.value)
            if (p.user.id != self)
                out.append(p.user.id);
    }
    return out;
}

reg::AsyncValue<models::Tonight> TonightWatch::tonight() const
{
    auto* r = registry();
    if (!r || !m_started)
        return reg::AsyncValue<models::Tonight>::loading();
    // The query must equal the one subscribe() listens to; another key would read a member that no
    // subscription keeps alive.
    return settledValue([this, r]() {
        return r->read(tonightProvider(TonightQuery{m_mood, std::nullopt}));
    });
}

// An error or a reload that still carries a value counts as loaded, so the sheet keeps its picks
// during a refresh.
QString TonightWatch::computeStatus() const
{
    const auto t = tonight();
    if (t.hasError() && !t.value)
        return QStringLiteral("failed");
    if (t.isLoading() && !t.value)
        return QStringLiteral("loading");
    return QStringLiteral("loaded");
}

QVariantList TonightWatch::computePicks() const
{
    QVariantList out;
    const auto t = tonight();
    auto* r = registry();
    if (!t.value || !r)
        return out;
    const qint64 self = me();
    const QList<qint64> rest = others();
    const qint64 count = r->read(groupWordsProvider).count;
    int rank = 0;
    // Ranks count from 1 in the server's order. Neither the excluded title nor readiness filters
    // this list; that is done for the grid only.
    for (const auto& pick : t.value->picks) {
        ++rank;
        out.append(QVariantMap{{QStringLiteral("pick"), QVariant::fromValue(pick)},
                               {QStringLiteral("title"), QVariant::fromValue(pick.title)},
                               {QStringLiteral("rank"), rank},
                               {QStringLiteral("status"), pickStatusText(pick, self, rest, count)},
                               {QStringLiteral("ready"), readyForAll(pick, self, rest)}});
    }
    return out;
}

QVariantList TonightWatch::computeGrid() const
{
    QVariantList out;
    auto* r = registry();
    if (!r || !m_started)
        return out;
    const auto t = tonight();
    // An m_exclude of 0 means no title is left out, so it is passed on as an empty optional.
    const auto picks = moodGridPicks(
        t, me(), others(), m_exclude ? std::optional<qint64>(m_exclude) : std::nullopt, m_mood,
        r->read(myDownloadedTitlesProvider), r->read(offlineCardProvider));
    for (const auto& pick : picks)
        out.append(QVariantMap{
            {QStringLiteral("pick"), QVariant::fromValue(pick)},
            {QStringLiteral("title"), QVariant::fromValue(pick.title)},
            {QStringLiteral("tip"), pick.reason.isEmpty() ? pick.title.name : pick.reason}});
    return out;
}

QString TonightWatch::computeBedtime() const
{
    const auto t = tonight();
    // Stricter than the status: the line is blank during a reload even if the old value is still
    // there.
    if (!t.value || t.isLoading())
        return {};
    return models::bedtimeLine(*t.value, me()).value_or(QString());
}

QVariantList TonightWatch::computeWith() const
{
    QVariantList out;
    auto* r = registry();
    if (!r || !r->read(socialProvider))
        return out;
    const auto connections = settledValue([r]() { return r->read(connectionsProvider); });
    if (!connections.value || connections.hasError() || connections.value->isEmpty())
        return out;
    for (const auto& c : *connections.value) {
        // The name is the first that is not empty of the connection's label word and the display
        // name, with the username as the last resort.
        QString who = c.label && c.label->word && !c.label->word->isEmpty() ? *c.label->word
                      : !c.user.displayName.isEmpty()                       ? c.user.displayName
                                                                            : c.user.username;
        out.append(QVariantMap{{QStringLiteral("label"), QStringLiteral("You and ") + who},
                               {QStringLiteral("value"), c.user.id}});
    }
    // This entry has to stay last, because computeWithIndex() falls back to the final position.
    out.append(QVariantMap{{QStringLiteral("label"), QStringLiteral("Everyone you see")},
                           {QStringLiteral("value"), QVariant()}});
    return out;
}

int TonightWatch::computeWithIndex(const QVariantList& entries) const
{
    auto* r = registry();
    if (entries.isEmpty() || !r)
        return -1;
    const auto chosen = r->read(tonightWithProvider);
    // The loop leaves out the last entry, whose value is no user id. With three entries, a choice
    // matching the second gives 1; no choice, or a person no longer listed, gives 2.
    for (int i = 0; i + 1 < entries.size(); ++i) {
        if (chosen && entries[i].toMap().value(QStringLiteral("value")).toLongLong() == *chosen)
            return i;
    }
    return int(entries.size()) - 1;
}

// Only the provider is written. The subscription to it then queues the recompute that moves
// withIndex.
void TonightWatch::chooseWith(const QVariant& userId)
{
    auto* r = registry();
    if (!r)
        return;
    const bool none = !userId.isValid() || userId.isNull();
    r->holder(tonightWithProvider)
        .set(none ? std::nullopt : std::optional<qint64>(userId.toLongLong()));
}

// ---- starting a session --------------------------------------------------------------

TogetherStarter::TogetherStarter(QObject* parent) : QObject(parent) {}

void TogetherStarter::create(qint64 titleId, const QVariant& episodeId, const QVariant& audience)
{
    if (!audience.canConvert<TogetherAudience>())
        return;
    // A missing, null, zero or negative episode id means the title as a whole.
    const std::optional<qint64> episode =
        episodeId.isValid() && !episodeId.isNull() && episodeId.toLongLong() > 0
            ? std::optional<qint64>(episodeId.toLongLong())
            : std::nullopt;
    detach(_create(titleId, episode, audience.value<TogetherAudience>()), kTonightViewsLog);
}

// The arguments are taken by value so that they live in the coroutine's frame across the wait.
QCoro::Task<void> TogetherStarter::_create(qint64 titleId, std::optional<qint64> episodeId,
                                           TogetherAudience audience)
{
    QPointer<TogetherStarter> self(this);
    reg::Registry* r = m_registry ? m_registry : reg::Registry::current();
    if (!r)
        co_return;
    std::optional<models::TogetherSession> made;
    std::optional<QString> failure;
    try {
        auto creating = r->holder(togetherProvider)
                            .create(titleId, audience.circleId, episodeId, audience.userIds);
        // Only an ApiException becomes a sentence for the user; any other exception leaves through
        // the task to detach().
        made = co_await std::move(creating);
    } catch (const ApiException& e) {
        failure = watchTogetherFailureText(e);
    }
    // The object may have been destroyed during the wait, so self is checked before a signal is
    // sent.
    if (!self)
        co_return;
    if (made)
        Q_EMIT self->lobbyWanted();
    else if (failure)
        Q_EMIT self->failed(*failure);
}

} // namespace ombla

#include "moc_tonight_views.cpp"
