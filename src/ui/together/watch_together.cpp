/*
 * Starts a Watch Together session for the title, episode and file a page has set, which arrive as
 * QVariants and are unpacked again at each use. Downloads and the current session are read from
 * the registry on demand, so an answer holds just for the moment of the call. Starting runs as a
 * detached coroutine: the flow turns busy, waits for the session controller, turns idle again and
 * then signals the outcome.
 */
#include "ui/together/watch_together.h"

#include "core/app_log.h"
#include "core/async.h"
#include "downloads/downloads_state.h"
#include "services/circles.h"
#include "services/people_entries.h"
#include "services/server_caps.h"
#include "services/together/invite_people.h"
#include "services/together/together_inputs.h"

#include <QPointer>

namespace ombla {

namespace {

const QString kWayInLog = QStringLiteral("together");

// An unset, null or wrongly typed property becomes nullopt, so the getters below have a single
// case for a missing input.
template <typename T> std::optional<T> optionalOf(const QVariant& v)
{
    if (!v.isValid() || v.isNull() || !v.canConvert<T>())
        return std::nullopt;
    return v.value<T>();
}

} // namespace

QString watchTogetherFailureText(const ApiException& e)
{
    // An exception without a status is read as no connection; with one, the exception's own
    // message is shown.
    if (!e.status())
        return QStringLiteral("Watch Together needs an internet connection.");
    return e.message();
}

bool isSessionOf(const std::optional<models::TogetherSession>& session, qint64 titleId,
                 std::optional<qint64> episodeId)
{
    return session && session->titleId == titleId && session->episodeId == episodeId;
}

QString needsDownloadText(const QString& titleName, const std::optional<models::Episode>& episode)
{
    const QString name = episode ? titleName + QLatin1Char(' ') + episode->code() : titleName;
    return QStringLiteral("To watch ") + name +
           QStringLiteral(" together, you both need it downloaded. Each of you plays your own "
                          "copy, perfectly in sync, so nothing buffers.");
}

// ---- the button ------------------------------------------------------------------

WatchTogetherFlow::WatchTogetherFlow(QObject* parent) : QObject(parent) {}

// A registry given through setRegistry() wins over the current one. The result can be null, so
// start() tests it before _start() dereferences it.
reg::Registry* WatchTogetherFlow::registry() const
{
    return m_registry ? m_registry : reg::Registry::current();
}

// 0 stands for a page without a title yet; fileId() does the same for a missing file.
qint64 WatchTogetherFlow::titleId() const
{
    const auto detail = optionalOf<models::TitleDetail>(m_detail);
    return detail ? detail->card.id : 0;
}

std::optional<qint64> WatchTogetherFlow::episodeId() const
{
    const auto episode = optionalOf<models::Episode>(m_episode);
    return episode ? std::optional<qint64>(episode->id) : std::nullopt;
}

qint64 WatchTogetherFlow::fileId() const
{
    const auto file = optionalOf<models::MediaFile>(m_file);
    return file ? file->id : 0;
}

bool WatchTogetherFlow::hasFile() const
{
    auto* r = registry();
    if (!r)
        return false;
    const auto job = r->read(downloadsProvider).forFile(fileId());
    return job && job->status == DownloadStatus::completed;
}

bool WatchTogetherFlow::inThisSession() const
{
    auto* r = registry();
    return r && isSessionOf(r->read(togetherProvider).session, titleId(), episodeId());
}

QString WatchTogetherFlow::dialogText() const
{
    const auto detail = optionalOf<models::TitleDetail>(m_detail);
    return needsDownloadText(detail ? detail->card.name : QString(),
                             optionalOf<models::Episode>(m_episode));
}

void WatchTogetherFlow::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void WatchTogetherFlow::start(const QVariant& audience)
{
    const auto picked = optionalOf<TogetherAudience>(audience);
    if (!picked || m_busy || !registry())
        return;
    // Busy goes up before the coroutine begins, so a second press during the request stops at the
    // check above.
    setBusy(true);
    detach(_start(*picked), kWayInLog);
}

QCoro::Task<void> WatchTogetherFlow::_start(TogetherAudience audience)
{
    // The guard lives in the coroutine's frame and so can still be asked after the flow itself is
    // destroyed.
    QPointer<WatchTogetherFlow> self(this);
    std::optional<models::TogetherSession> made;
    std::optional<QString> failure;
    try {
        auto creating = registry()
                            ->holder(togetherProvider)
                            .create(titleId(), audience.circleId, episodeId(), audience.userIds);
        made = co_await std::move(creating);
    } catch (const ApiException& e) {
        failure = watchTogetherFailureText(e);
    } catch (const std::exception& e) {
        // Only the log hears of this failure: with neither made nor failure set, the flow just
        // turns idle.
        appLog().warn(kWayInLog, QStringLiteral("starting a session failed"),
                      Json{{"error", e.what()}});
    }
    // The page may have gone while the server answered.
    if (!self)
        co_return;
    // Idle comes before the outcome, so a handler of either signal may call start() again at once.
    self->setBusy(false);
    if (made)
        Q_EMIT self->lobbyWanted();
    else if (failure)
        Q_EMIT self->failed(*failure);
}

} // namespace ombla

#include "moc_watch_together.cpp"
