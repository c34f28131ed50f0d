/*
 * Keeps the lobby's picture of a session and acts on it. start() subscribes to the inputs; a
 * change runs _rebuild(), which copies the registry's state into members and emits changed(), and
 * then queues afterBuild() for after the next frame. That second step reads the registry afresh
 * and starts streaming, reports readiness, downloads or hands over to the player, with m_readyKey,
 * m_downloadKey and m_navigated remembering what is done. The user's actions are coroutines that
 * hold the lobby through a QPointer. stop() drops the subscriptions and turns m_shown off, which
 * the queued step checks.
 */
#include "ui/together/lobby_controller.h"

#include "core/async.h"
#include "core/next_frame.h"
#include "downloads/download_actions.h"
#include "downloads/downloads_state.h"
#include "looks/theater_theme.h"
#include "services/catalog_entries.h"
#include "services/catalog_repository.h"
#include "services/download_actions_entry.h"
#include "services/feature_flags.h"
#include "services/group_scope_entry.h"
#include "services/live_channel.h"
#include "services/people_entries.h"
#include "services/server_caps.h"
#include "services/together/session_requests.h"
#include "services/together/together_controller.h"
#include "services/together/together_inputs.h"
#include "services/together/together_job.h"
#include "streaming/lobby_streamer.h"
#include "streaming/together_stream_api.h"
#include "ui/people/people_controller.h"
#include "ui/together/lobby_rules.h"

#include <QColor>
#include <QQuickItem>
#include <QQuickWindow>

namespace ombla {

namespace {

const QString kTag = QStringLiteral("lobby");

bool runs(const models::TogetherSession& session)
{
    return session.status == models::SessionStatus::playing ||
           session.status == models::SessionStatus::paused;
}

// A session without an episode gives an empty part, so the keys built from it keep their shape:
// "abc::true" beside "abc:12:true".
QString episodePart(const models::TogetherSession& session)
{
    return session.episodeId ? QString::number(*session.episodeId) : QString();
}

QCoro::Task<void> quietReady(reg::Registry* registry, bool hasFile)
{
    try {
        co_await registry->holder(togetherProvider).setReady(hasFile, true);
    } catch (...) {
        // The next change of the key reports again.
    }
}

// The shared pointer is taken by value, so the coroutine itself keeps the streamer alive until
// maybeStart() has finished, even if the lobby closes first.
QCoro::Task<void> quietStart(std::shared_ptr<LobbyStreamer> streamer,
                             models::TogetherSession session)
{
    co_await streamer->maybeStart(std::move(session));
}

} // namespace

const QString LobbyController::kReadyFailed = QStringLiteral("Couldn't reach Ombla. Try again.");
const QString LobbyController::kDownloadFailed = QStringLiteral("Couldn't start the download.");
const QString LobbyController::kStartFailed = QStringLiteral("Couldn't start. Try again.");

LobbyController::LobbyController(QObject* parent) : QObject(parent) {}

LobbyController::~LobbyController()
{
    stop();
}

reg::Registry* LobbyController::registry() const
{
    return m_registry ? m_registry : reg::Registry::current();
}

void LobbyController::start()
{
    reg::Registry* r = registry();
    // A second call while shown would subscribe twice. Without a registry m_shown stays false, so
    // a later call can still succeed.
    if (m_shown || !r)
        return;
    m_shown = true;
    // The away tracker runs from the moment a lobby opens.
    (void)r->read(awayReporterProvider);
    // One callback serves all the inputs and ignores the old and new values, because _rebuild()
    // reads everything from the registry again. It captures `this` bare, so the subscriptions must
    // not outlive the lobby.
    auto changed = [this](const auto&, const auto&) { _inputsChanged(); };
    m_subs.push_back(r->listen(togetherProvider, changed));
    m_subs.push_back(r->listen(togetherUserIdProvider, changed));
    m_subs.push_back(r->listen(downloadsProvider, changed));
    m_subs.push_back(r->listen(onlineUsersProvider, changed));
    m_subs.push_back(r->listen(featureFlagsProvider, changed));
    // Read here once for the subscriptions, so fromDate has to be set before start().
    if (m_fromDate) {
        // Only a date's greeting names the heart of the others.
        m_subs.push_back(r->listen(connectionsByIdProvider, changed));
        m_subs.push_back(r->listen(socialProvider, changed));
    }
    _inputsChanged();
}

void LobbyController::stop()
{
    // A step that is already queued still fires, but finds m_shown false and does nothing. The
    // keys are kept, so showing the same lobby again repeats neither the report nor the download.
    m_shown = false;
    m_subs.clear();
}

void LobbyController::_inputsChanged()
{
    if (!m_shown)
        return;
    _rebuild();
    // The view is rebuilt on each change, but several changes before the next frame share one
    // queued step, which then sees the latest state. Without a session there is nothing to do.
    if (!m_session || m_afterQueued)
        return;
    m_afterQueued = true;
    QPointer<LobbyController> self(this);
    afterNextFrame([self]() {
        if (self)
            self->afterBuild();
    });
}

// Derived values are cleared before the early return, so nothing of an ended session stays on the
// screen. changed() goes out once at the end, when the fields agree with each other; emitting it
// earlier would let QML read half a build.
void LobbyController::_rebuild()
{
    reg::Registry& r = *registry();
    ++m_rebuilds;
    const TogetherState& together = r.holder(togetherProvider).state();
    m_session = together.session;
    m_notice = together.notice;
    m_myId = r.read(togetherUserIdProvider).value_or(0);
    const FeatureFlags flags = r.read(featureFlagsProvider);
    m_predictions = flags.predictions();
    m_seatsFeature = flags.seats();
    m_seats.clear();
    m_me.reset();
    m_copy.reset();
    m_anyJob.reset();
    m_linkActive = false;
    m_heart.clear();
    m_statusLine.clear();
    if (!m_session) {
        Q_EMIT changed();
        return;
    }
    const models::TogetherSession& s = *m_session;
    const std::vector<DownloadJob>& jobs = r.holder(downloadsProvider).state().jobs;
    // m_copy answers hasCopy and localVersion, while m_anyJob feeds the progress words and myJob.
    m_copy = togetherJob(jobs, s.titleId, s.episodeId);
    m_anyJob = anyTogetherJob(jobs, s.titleId, s.episodeId);
    const LobbyPeople people = lobbyPeople(s, m_myId);
    m_me = people.me;
    const QSet<qint64> online = r.holder(onlineUsersProvider).state();
    // The user's own seat comes first. People who declined get no seat and appear in the status
    // line alone.
    QList<models::Participant> seated;
    if (people.me)
        seated.push_back(*people.me);
    seated += people.others;
    for (const models::Participant& p : seated) {
        const bool mine = p.user.id == m_myId;
        QString needs;
        // Just a joined person without the file gets a text. For the user's own seat
        // seatDownloadText() is empty when no download is under way, and then the fallback below
        // stands in; for someone else it always has words, such as "Downloading E03…".
        if (p.state == models::ParticipantState::joined && !p.hasFile) {
            needs = seatDownloadText(s, mine, m_anyJob);
            if (needs.isEmpty())
                needs = QStringLiteral("Needs the download");
        }
        m_seats.push_back(QVariantMap{
            {QStringLiteral("user"), QVariant::fromValue(p.user)},
            {QStringLiteral("isMe"), mine},
            {QStringLiteral("online"), seatOnline(p, m_myId, online)},
            {QStringLiteral("state"), p.stateWire()},
            {QStringLiteral("ready"), p.ready},
            {QStringLiteral("hasFile"), p.hasFile},
            {QStringLiteral("olderApp"), p.olderApp},
            {QStringLiteral("updateNeeded"), p.updateNeeded},
            {QStringLiteral("downloadText"), needs},
        });
    }
    // The size is tested first, which also keeps the two index accesses in range.
    m_linkActive = seated.size() == 2 && seated[0].state == models::ParticipantState::joined &&
                   seated[1].state == models::ParticipantState::joined;
    m_statusLine = lobbyStatusLine(s, m_myId, people.others, people.declined, m_anyJob);
    if (m_fromDate) {
        QList<models::GroupPerson> others;
        for (const models::Participant& p : people.others)
            others.push_back({p.user.id, p.user.name()});
        m_heart = heartFor(others, r.read(connectionsByIdProvider), r.read(socialProvider));
    }
    Q_EMIT changed();
}

void LobbyController::afterBuild()
{
    // Cleared first, so a change caused by one of the steps below can queue the next run.
    m_afterQueued = false;
    reg::Registry* r = registry();
    // A lobby that handed over stays inert until it closes.
    if (!m_shown || m_navigated || !r)
        return;
    const auto& current = r->holder(togetherProvider).state().session;
    if (!current)
        return;
    // A copy, because the steps below can change the controller's state while `current` still
    // refers into it.
    const models::TogetherSession session = *current;
    const qint64 me = r->read(togetherUserIdProvider).value_or(0);
    const std::vector<DownloadJob>& jobs = r->holder(downloadsProvider).state().jobs;
    const std::optional<DownloadJob> copy = togetherJob(jobs, session.titleId, session.episodeId);
    const bool hasFile = copy.has_value();
    const std::optional<models::Participant> mine = session.participant(me);
    const bool joined = mine && mine->state == models::ParticipantState::joined;
    const auto streamer = r->read(lobbyStreamerProvider);

    // A QCoro task runs at once up to its first suspension, so what maybeStart() has set by then
    // is already seen by active() here and by starting() further down. Moving this call below
    // those checks could start a download beside a stream.
    if (joined && !hasFile)
        detach(quietStart(streamer, session), kTag);
    const bool streaming = !hasFile && streamer->active(session);

    if (joined) {
        // The file's presence is part of the key: when a download finishes, "abc:12:false" becomes
        // "abc:12:true" and readiness is reported again. While streaming the key is not stored, so
        // the report is still due once streaming ends. The key is stored even when the server's
        // view already matches and nothing is sent.
        const QString key = session.id + QLatin1Char(':') + episodePart(session) +
                            (hasFile ? QStringLiteral(":true") : QStringLiteral(":false"));
        if (key != m_readyKey && !streaming) {
            m_readyKey = key;
            // A manual un-ready stays until the session, the episode or the
            // file's presence changes.
            if (!mine->ready || mine->hasFile != hasFile)
                detach(quietReady(r, hasFile), kTag);
        }
    }

    // Only someone who has joined gets the title by themselves: an invited,
    // declined or departed participant looking at the lobby downloads nothing.
    if (joined && !hasFile && !streamer->starting() && !streaming &&
        !anyTogetherJob(jobs, session.titleId, session.episodeId)) {
        // This key leaves the file's presence out, so a download that failed or a file that was
        // deleted is not fetched again by itself for the same session and episode. The download()
        // action does not look at the key and can still be used.
        const QString key = session.id + QLatin1Char(':') + episodePart(session);
        if (key != m_downloadKey) {
            m_downloadKey = key;
            detach(_download(this, session), kTag);
        }
    }

    if (runs(session) && !m_navigated) {
        // A local copy wins over a stream, and a stream counts once it is ready for this session.
        // With neither, the id stays empty and a later rebuild tries again.
        std::optional<qint64> fileId;
        if (copy)
            fileId = copy->file.mediaFileId;
        else if (streaming && streamer->readyFor(session))
            fileId = streamer->mediaFileId();
        if (fileId) {
            // Set before the signal and the route change, so no further run can hand over twice. A
            // file with id 42 leads to "/play/42?together=1".
            m_navigated = true;
            Q_EMIT changed();
            _replace(QStringLiteral("/play/%1?together=1").arg(*fileId));
        }
    }
}

void LobbyController::_replace(const QString& location)
{
    // Not inside this step: the route change removes this lobby.
    QPointer<QObject> router = m_router;
    // The router is captured by itself and not through `this`, so the delayed call still works if
    // the lobby is gone by then.
    Scheduler::instance().singleShot(0, [router, location]() {
        if (router)
            QMetaObject::invokeMethod(router, "replace", Q_ARG(QString, location));
    });
}

void LobbyController::_say(const QString& text)
{
    if (m_shown)
        sayer(m_page)(text, std::nullopt);
}

QCoro::QmlTask LobbyController::toggleReady()
{
    // QML gets a task it can await in either case; with a request already running, or no seat of
    // one's own, it is one that has finished.
    if (m_busy || !m_me)
        return []() -> QCoro::Task<void> { co_return; }();
    m_busy = true;
    Q_EMIT changed();
    return _toggle(this, !m_me->ready);
}

// Static, with a guarded pointer, because the lobby can be destroyed during the request. Up to the
// first co_await the caller keeps `self` valid; after it the pointer has to be checked before use.
// The other coroutines of this class follow the same rule.
QCoro::Task<void> LobbyController::_toggle(QPointer<LobbyController> self, bool ready)
{
    reg::Registry* r = self->registry();
    bool failed = false;
    try {
        co_await r->holder(togetherProvider).setReady(true, ready);
    } catch (...) {
        failed = true;
    }
    if (!self || !self->m_shown)
        co_return;
    if (failed)
        self->_say(kReadyFailed);
    self->m_busy = false;
    Q_EMIT self->changed();
}

QCoro::QmlTask LobbyController::download()
{
    if (!m_session)
        return []() -> QCoro::Task<void> { co_return; }();
    return _download(this, *m_session);
}

// The session is taken by value, since m_session may be replaced or reset while the catalog loads.
QCoro::Task<void> LobbyController::_download(QPointer<LobbyController> self,
                                             models::TogetherSession session)
{
    reg::Registry* r = self->registry();
    bool failed = false;
    try {
        const auto catalog = r->read(catalogProvider);
        auto loading = catalog->title(session.titleId);
        const models::TitleDetail detail = co_await std::move(loading);
        if (!self)
            co_return;
        r = self->registry();
        // A title or episode without a file: nothing to download.
        if (const auto picked = sessionFileOf(detail, session.episodeId))
            r->read(downloadActionsProvider)->download(detail, picked->file, picked->episode);
    } catch (...) {
        failed = true;
    }
    if (failed && self)
        self->_say(kDownloadFailed);
}

QCoro::QmlTask LobbyController::leave()
{
    return _leave(this);
}

QCoro::Task<void> LobbyController::_leave(QPointer<LobbyController> self)
{
    co_await self->registry()->holder(togetherProvider).leave();
    // If the lobby has closed during the request, a pop now would remove whatever screen came
    // after it.
    if (!self || !self->m_shown || !self->m_router)
        co_return;
    QObject* router = self->m_router;
    // Stays false if the router cannot answer the call, and then the lobby goes to the start page.
    bool canPop = false;
    QMetaObject::invokeMethod(router, "canPop", Q_RETURN_ARG(bool, canPop));
    if (canPop)
        QMetaObject::invokeMethod(router, "pop");
    else
        QMetaObject::invokeMethod(router, "go", Q_ARG(QString, QStringLiteral("/")));
}

QCoro::QmlTask LobbyController::startNow()
{
    if (!m_session || !isHost())
        return []() -> QCoro::Task<void> { co_return; }();
    return _startNow(this, m_session->id);
}

QCoro::Task<void> LobbyController::_startNow(QPointer<LobbyController> self, QString sessionId)
{
    const auto api = self->registry()->read(togetherStreamApiProvider);
    bool failed = false;
    try {
        co_await api->togetherStartNow(sessionId);
    } catch (...) {
        failed = true;
    }
    if (failed && self)
        self->_say(kStartFailed);
}

bool LobbyController::inTextField(const QQuickItem* focused)
{
    // Climbs from the focused item to the root, so focus on a child inside a field counts too.
    // inherits() compares class names along the base classes, which covers derived controls
    // without their private headers.
    for (const QQuickItem* item = focused; item; item = item->parentItem()) {
        if (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
            return true;
    }
    return false;
}

bool LobbyController::keyPressed(int key)
{
    if (key != Qt::Key_Escape)
        return false;
    // Without a page or a window there is no focused item, so Escape leaves.
    const auto* view = qobject_cast<QQuickItem*>(m_page.data());
    const QQuickItem* focused =
        view && view->window() ? view->window()->activeFocusItem() : nullptr;
    if (inTextField(focused))
        return false;
    detach(_leave(this), kTag);
    return true;
}

QString LobbyController::emptyTitle() const
{
    return m_notice.value_or(QStringLiteral("No one is here yet"));
}

QVariant LobbyController::sessionValue() const
{
    return m_session ? QVariant::fromValue(*m_session) : QVariant();
}

QVariant LobbyController::myJob() const
{
    return m_anyJob ? QVariant::fromValue(JobView::of(*m_anyJob)) : QVariant();
}

QVariant LobbyController::titleCard() const
{
    if (!m_session)
        return {};
    // A session always yields a card here, even one without a title of its own.
    return QVariant::fromValue(m_session->title ? *m_session->title : fallbackCard(*m_session));
}

QString LobbyController::episodeLine() const
{
    if (!m_session || !m_session->episode)
        return {};
    return m_session->episode->code() + QStringLiteral(" \u00B7 ") + m_session->episode->name;
}

QString LobbyController::episodeStill() const
{
    return m_session && m_session->episode ? m_session->episode->still.value_or(QString())
                                           : QString();
}

QString LobbyController::backdrop() const
{
    return m_session && m_session->title ? m_session->title->backdrop.value_or(QString())
                                         : QString();
}

QString LobbyController::themeId() const
{
    const TheaterTheme* t = m_session ? sessionTheme(&*m_session) : nullptr;
    return t ? QString::fromLatin1(t->id) : QString();
}

QString LobbyController::themeLabel() const
{
    const TheaterTheme* t = m_session ? sessionTheme(&*m_session) : nullptr;
    if (!t)
        return {};
    return QStringLiteral("\u00B7 ") + QString::fromUtf8(t->emoji) + QLatin1Char(' ') +
           QString::fromUtf8(t->name);
}

QString LobbyController::themeAccent() const
{
    const TheaterTheme* t = m_session ? sessionTheme(&*m_session) : nullptr;
    // fromRgba() keeps the colour's alpha, and HexArgb writes it first, as "#aarrggbb", the order
    // QML reads.
    return t ? QColor::fromRgba(t->color).name(QColor::HexArgb) : QString();
}

} // namespace ombla

#include "moc_lobby_controller.cpp"
