/*
 * Turns a server update status into the plain maps and lists QML draws, and runs the card's steps
 * against the admin API. The views half keeps no state: each call reads the status it is handed.
 * The state half starts detached coroutines that hold the card through a QPointer and test it
 * after each wait before touching it. Two flags steer them: busy covers a check or a start
 * request, polling covers the restart watch, and the phase records how that watch stands. Results
 * come back by invalidating the status provider, and a fresh status that says "updating" can
 * itself start the watch.
 */
#include "ui/admin/server_update_card.h"

#include "account/api_entries.h"
#include "admin/admin_entries.h"
#include "admin/server_update_entry.h"
#include "api/api_exception.h"
#include "core/async.h"
#include "core/scheduler.h"
#include "ui/admin/admin_kit.h"
#include "ui/admin/admin_qml_values.h"

#include <QDesktopServices>
#include <QUrl>

namespace ombla {

namespace {

// A value that holds no status becomes a default-built one, so callers can read fields without
// testing. statusArrived() goes to recordOf itself, because it must tell a missing status from an
// empty one.
models::ServerUpdateStatus statusOf(const QVariant& v)
{
    return adminqml::recordOf<models::ServerUpdateStatus>(v).value_or(models::ServerUpdateStatus{});
}

QString dateOr(const std::optional<QDateTime>& t)
{
    return t ? serverUpdateDate(*t) : QString();
}

// Without a current registry this does nothing. It needs no card, so the coroutines may call it
// after the card is gone.
void refreshStatus()
{
    if (auto* r = reg::Registry::current())
        r->invalidate(serverUpdateProvider);
}

// Both parameters are taken by value, so the coroutine's own frame keeps the API object and the
// schedule alive while the request is pending.
QCoro::Task<void> scheduleCall(std::shared_ptr<OmblaApi> api, Json schedule)
{
    auto call = api->adminServerUpdateSchedule(std::move(schedule));
    co_await std::move(call);
}

} // namespace

// ---- ServerUpdateViews -------------------------------------------------------

QVariantMap ServerUpdateViews::body(const QVariant& value) const
{
    const models::ServerUpdateStatus s = statusOf(value);
    // The check line is worded against the clock at this moment, so it ages until body() is called
    // again.
    const auto [checkLine, checkFailed] = serverCheckLine(s, adminqml::wallNow());
    const auto [confirmTitle, confirmBody] = serverUpdateConfirm(s);

    QVariantList releases;
    for (const auto& r : s.releases) {
        QVariantList tags;
        for (const auto& [text, kind] : serverReleaseTags(r))
            tags << QVariantMap{{QStringLiteral("text"), text}, {QStringLiteral("kind"), kind}};
        releases << QVariantMap{{QStringLiteral("version"), r.version},
                                {QStringLiteral("date"), dateOr(r.publishedAt)},
                                {QStringLiteral("title"), r.title.value_or(QString())},
                                {QStringLiteral("notes"), r.notes.trimmed()},
                                {QStringLiteral("breaking"), r.breaking},
                                {QStringLiteral("tags"), tags}};
    }
    QVariantList history;
    // At most the first ten entries, in the order the status lists them; mid() returns a shorter
    // list whole.
    for (const auto& h : s.history.mid(0, 10))
        history << QVariantMap{{QStringLiteral("id"), h.id},
                               {QStringLiteral("ok"), h.ok},
                               {QStringLiteral("line"), serverHistoryLine(h)},
                               {QStringLiteral("detail"), serverHistoryDetail(h)}};
    QVariantList changelog;
    // A status without a changelog gives an empty list here, the same as one whose changelog has
    // no releases.
    for (const auto& r : s.changelog.value_or(QList<models::ServerRelease>{}))
        changelog << QVariantMap{{QStringLiteral("version"), r.version},
                                 {QStringLiteral("title"), r.title.value_or(QString())},
                                 {QStringLiteral("date"), dateOr(r.publishedAt)},
                                 {QStringLiteral("notes"), r.notes.trimmed()},
                                 {QStringLiteral("installed"), r.version == s.current},
                                 {QStringLiteral("breaking"), r.breaking}};
    const auto& sch = s.schedule;
    // QML gets a value under every key whatever the status holds: "waiting" and "rollback" are
    // empty strings when there is nothing to tell, so a binding can test the text itself.
    return {
        {QStringLiteral("title"), serverStatusTitle(s)},
        {QStringLiteral("hasReleases"), !s.releases.isEmpty()},
        {QStringLiteral("critical"), s.critical},
        {QStringLiteral("checkLine"), checkLine},
        {QStringLiteral("checkFailed"), checkFailed},
        {QStringLiteral("notice"), serverUpdateNotice(s)},
        {QStringLiteral("updater"), wireName(s.updater)},
        {QStringLiteral("waiting"), s.waiting() ? serverWaitingText(s) : QString()},
        {QStringLiteral("releases"), releases},
        {QStringLiteral("confirmTitle"), confirmTitle},
        {QStringLiteral("confirmBody"), confirmBody},
        {QStringLiteral("current"), s.current},
        {QStringLiteral("schedule"),
         QVariantMap{{QStringLiteral("mode"), wireName(sch.mode)},
                     {QStringLiteral("hour"), sch.hour},
                     {QStringLiteral("weekday"), sch.weekday},
                     {QStringLiteral("auto"), sch.autoUpdate},
                     {QStringLiteral("note"), serverScheduleNote(sch)}}},
        {QStringLiteral("history"), history},
        {QStringLiteral("rollback"),
         s.rollbackMessage ? serverRollbackText(*s.rollbackMessage, s.rollbackBackup) : QString()},
        {QStringLiteral("changelog"), changelog},
    };
}

QVariantList ServerUpdateViews::modeChoices() const
{
    QList<std::pair<QString, QString>> modes;
    // Each pair is the label, then the wire name. The wire name is the form body() gives as the
    // schedule's mode and saveSchedule() parses back.
    for (auto m : {models::ServerUpdateMode::manual, models::ServerUpdateMode::nightly,
                   models::ServerUpdateMode::weekly})
        modes.append({models::label(m), wireName(m)});
    return adminqml::choiceList(modes);
}

QVariantList ServerUpdateViews::weekdayChoices() const
{
    return adminqml::choiceList(serverWeekdayChoices());
}

QVariantList ServerUpdateViews::hourChoices() const
{
    return adminqml::choiceList(serverHourChoices());
}

int ServerUpdateViews::changelogShown(int total, bool all) const
{
    return serverChangelogShown(total, all);
}

QString ServerUpdateViews::changelogAllLabel(int total, bool all) const
{
    return serverChangelogAllLabel(total, all);
}

void ServerUpdateViews::openDeployGuide() const
{
    QDesktopServices::openUrl(QUrl(serverDeployGuideUrl()));
}

// ---- ServerUpdateCardState ---------------------------------------------------

QString ServerUpdateCardState::phaseName() const
{
    switch (m_phase) {
    case ServerUpdatePhase::none:
        return QStringLiteral("none");
    case ServerUpdatePhase::updating:
        return QStringLiteral("updating");
    case ServerUpdatePhase::done:
        return QStringLiteral("done");
    case ServerUpdatePhase::timedOut:
        return QStringLiteral("timedOut");
    }
    return {};
}

QString ServerUpdateCardState::phaseText(const QVariant& status) const
{
    return serverPhaseText(m_phase, m_newVersion, m_target, statusOf(status).current);
}

bool ServerUpdateCardState::updateNowEnabled(const QVariant& status) const
{
    return serverUpdateNowEnabled(statusOf(status), m_busy, m_phase);
}

// The host is looked up from the context item at each call; when none is found the message is
// dropped.
void ServerUpdateCardState::snack(const QString& text) const
{
    if (auto* host = AdminSnackHost::of(m_context))
        host->show(text);
}

void ServerUpdateCardState::setBusy(bool on)
{
    if (m_busy == on)
        return;
    m_busy = on;
    Q_EMIT changed();
}

// Starts a watch only from phase none. After a watch has ended in done or timedOut, a status still
// saying "updating" starts nothing here.
void ServerUpdateCardState::statusArrived(const QVariant& value)
{
    const auto status = adminqml::recordOf<models::ServerUpdateStatus>(value);
    if (!status || !status->updating() || m_phase != ServerUpdatePhase::none || m_polling)
        return;
    std::optional<QString> to;
    // The first listed release is taken as the target; with no releases the watch runs without
    // one.
    if (!status->releases.isEmpty())
        to = status->releases.first().version;
    Scheduler::instance().singleShot(
        0, [self = QPointer<ServerUpdateCardState>(this), from = status->current, to] {
            // The phase is tested again because start() may have begun a watch between the post
            // and this call, and the card may be gone by then.
            if (self && self->m_phase == ServerUpdatePhase::none)
                self->waitForRestart(from, to);
        });
}

// Shares the busy flag with start(), so a check and a start request never overlap.
void ServerUpdateCardState::check()
{
    if (m_busy)
        return;
    setBusy(true);
    detach(runCheck(QPointer<ServerUpdateCardState>(this)), QStringLiteral("admin"));
}

// The failure is stored and shown after the card test. The status refresh comes before that test,
// so a successful check reaches the provider even if the card has closed. With no API the request
// is skipped and busy is simply cleared.
QCoro::Task<void> ServerUpdateCardState::runCheck(QPointer<ServerUpdateCardState> self)
{
    auto api = adminqml::api();
    std::exception_ptr failure;
    if (api) {
        try {
            auto call = api->adminServerUpdateCheck();
            co_await std::move(call);
            refreshStatus();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!self)
        co_return;
    if (failure)
        self->snack(adminErrorText(failure));
    self->setBusy(false);
}

void ServerUpdateCardState::start(const QString& from, const QString& when)
{
    if (m_busy)
        return;
    setBusy(true);
    detach(runStart(QPointer<ServerUpdateCardState>(this), from, when), QStringLiteral("admin"));
}

// Ends in one of four ways: the update waits for a session, the restart watch begins, the view is
// asked about the session, or the error is shown. Each clears busy at the end, unless the card is
// gone.
QCoro::Task<void> ServerUpdateCardState::runStart(QPointer<ServerUpdateCardState> self,
                                                  QString from, QString when)
{
    auto api = adminqml::api();
    if (!api) {
        if (self)
            self->setBusy(false);
        co_return;
    }
    std::exception_ptr failure;
    bool askSession = false;
    bool apiFailure = false;
    models::ServerUpdateStart answer;
    try {
        auto call = api->adminServerUpdateStart(when);
        answer = models::ServerUpdateStart::fromJson(co_await std::move(call));
    } catch (const ApiException& e) {
        failure = std::current_exception();
        apiFailure = true;
        // Only a 409 with the code "playing" leads to the question; any other 409 is shown as an
        // error.
        askSession = e.status() == 409 && e.code() == u"playing";
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!failure) {
        if (answer.state == u"waiting") {
            self->snack(QStringLiteral("The server updates to ") + answer.to +
                        QStringLiteral(" when the session ends."));
            // No watch starts yet, as the server keeps running until the session ends. A later
            // status saying "updating" brings it in through statusArrived().
            refreshStatus();
        } else {
            // The server's own "from" wins over the caller's. An answer with an empty "from" and a
            // call with "1.4.0" watches for a change from "1.4.0".
            self->waitForRestart(answer.from.isEmpty() ? from : answer.from, answer.to);
        }
    } else if (askSession) {
        // Emitted while busy is still set, so a start() made directly inside a handler returns at
        // once; the answer has to come after this coroutine has finished.
        Q_EMIT self->askWhenSessionEnds(from);
    } else {
        self->snack(adminErrorText(failure));
        if (apiFailure)
            refreshStatus();
    }
    self->setBusy(false);
}

void ServerUpdateCardState::waitForRestart(QString from, std::optional<QString> to)
{
    if (m_polling)
        return;
    // Set before the coroutine is launched, so a second call returns above and two watches can't
    // run side by side.
    m_polling = true;
    m_phase = ServerUpdatePhase::updating;
    m_target = std::move(to);
    Q_EMIT changed();
    detach(runWatch(QPointer<ServerUpdateCardState>(this), std::move(from)),
           QStringLiteral("admin"));
}

// Sleeps first, then asks for the server's version, up to kServerUpdatePolls times. A round with
// no API or a failed request still uses up its turn. An answer with the old version and no failure
// before it means the restart hasn't happened yet, so the loop goes on.
QCoro::Task<void> ServerUpdateCardState::runWatch(QPointer<ServerUpdateCardState> self,
                                                  QString from)
{
    bool wentDown = false;
    for (int round = 0; round < kServerUpdatePolls; ++round) {
        co_await sleep(kServerUpdatePollEveryMs);
        if (!self)
            co_return;
        auto api = adminqml::api();
        if (!api)
            continue;
        std::optional<QString> version;
        try {
            auto call = api->health();
            version = healthVersion(co_await std::move(call));
        } catch (...) {
            // Down while it restarts: no answer this round.
            wentDown = true;
            // The card isn't touched on this path; it is tested after the next sleep or after the
            // loop.
            continue;
        }
        if (!self)
            co_return;
        // Any version other than the old one ends the watch, even if no outage was seen or it
        // differs from the target: leaving "1.4.0", an answer of "1.5.0" is done.
        if (version && !version->isEmpty() && *version != from) {
            self->m_phase = ServerUpdatePhase::done;
            self->m_newVersion = version;
            self->m_polling = false;
            Q_EMIT self->changed();
            refreshStatus();
            // The server's version has its own provider, which refreshing the status doesn't
            // cover.
            if (auto* r = reg::Registry::current())
                r->invalidate(serverVersionProvider);
            co_return;
        }
        // Down and back on the version it left: the update was rolled back.
        // Waiting on would only end in the timeout.
        if (wentDown && version && *version == from) {
            // Back to none rather than a final phase, which lets statusArrived() start a watch for
            // a later attempt.
            self->m_phase = ServerUpdatePhase::none;
            self->m_target.reset();
            self->m_polling = false;
            Q_EMIT self->changed();
            refreshStatus();
            self->snack(QStringLiteral("The server is back on ") + from +
                        QStringLiteral("; the update didn't go through."));
            co_return;
        }
    }
    if (!self)
        co_return;
    // Reached once all rounds are used up. The target stays set, so phaseText() still has it.
    self->m_phase = ServerUpdatePhase::timedOut;
    self->m_polling = false;
    Q_EMIT self->changed();
}

// Changes one value on a copy of the status's schedule and sends the whole schedule. A null value
// or an unknown field sends nothing. The arguments of copyWith() go by position: mode, hour,
// weekday, auto, so choosing hour 4 passes nullopt and then 4.
void ServerUpdateCardState::saveSchedule(const QVariant& status, const QString& field,
                                         const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return;
    const models::ServerUpdateSchedule current = statusOf(status).schedule;
    models::ServerUpdateSchedule next;
    if (field == u"mode")
        next = current.copyWith(models::parseServerUpdateMode(json::str(value.toString())));
    else if (field == u"hour")
        next = current.copyWith(std::nullopt, value.toLongLong());
    else if (field == u"weekday")
        next = current.copyWith(std::nullopt, std::nullopt, value.toLongLong());
    else if (field == u"auto")
        next = current.copyWith(std::nullopt, std::nullopt, std::nullopt, value.toBool());
    else
        return;
    detach(runSchedule(QPointer<ServerUpdateCardState>(this), next.toJson()),
           QStringLiteral("admin"));
}

QCoro::Task<void> ServerUpdateCardState::runSchedule(QPointer<ServerUpdateCardState> self,
                                                     Json schedule)
{
    auto api = adminqml::api();
    // The card is needed only up to here, for its context. After the wait nothing touches it, so
    // no second test follows.
    if (!self || !api)
        co_return;
    auto running =
        runAdmin(self->m_context, [api, schedule]() { return scheduleCall(api, schedule); });
    if (co_await std::move(running))
        refreshStatus();
}

} // namespace ombla

#include "moc_server_update_card.cpp"
