/*
 * Carries out what the cards, the billboard and the title page ask for: queueing downloads,
 * changing the watchlist, pausing jobs and telling whether a file can play yet. The free functions
 * do the work on a registry handed to them and answer with an optional message to show. The
 * CardActions methods unpack the QML values, call them with the current registry and turn the
 * message into a map. Failures to queue are logged and become a message instead of reaching QML as
 * exceptions.
 */
#include "ui/catalog/card_actions.h"

#include "account/auth_controller.h"
#include "core/app_log.h"
#include "downloads/download_engine.h"
#include "downloads/download_status.h"
#include "downloads/downloads_state.h"
#include "services/catalog_entries.h"
#include "services/download_actions_entry.h"
#include "services/group_scope_entry.h"
#include "services/watch_store.h"
#include "services/watchlist.h"
#include "state/app_entries.h"
#include "ui/catalog/card_entries.h"
#include "ui/catalog/card_rules.h"
#include "ui/catalog/title_rules.h"

namespace ombla {

namespace {

const QString kCardsLog = QStringLiteral("cards");

QVariant _snackVariant(const std::optional<SnackMessage>& m)
{
    if (!m)
        return {};
    return QVariantMap{{"text", m->text}, {"durationMs", m->durationMs}};
}

// Takes the task by value, so the coroutine keeps it alive until the message is there.
QCoro::Task<QVariant> _asVariant(QCoro::Task<std::optional<SnackMessage>> task)
{
    auto message = co_await std::move(task);
    co_return _snackVariant(message);
}

// Wraps a message that is already known, so downloadFile() can return a task like its neighbours
// although it waits for nothing.
QCoro::Task<std::optional<SnackMessage>> _ready(std::optional<SnackMessage> message)
{
    co_return message;
}

bool _allNow(reg::Registry& r, qint64 titleId)
{
    // A watchlist that has not loaded counts as "not everyone".
    return r.read(titleAllWantProvider(titleId)).value_or(false);
}

} // namespace

// Tells three cases apart: none while the list has no value yet, false when the title is not on
// the list, and otherwise what its entry says. Watching the list lets the answer follow its
// changes.
std::optional<bool> titleAllWant(reg::Ref& ref, qint64 titleId)
{
    const auto& list = ref.watch(watchlistProvider);
    if (!list.value)
        return std::nullopt;
    for (const auto& item : *list.value) {
        if (item.title.id == titleId)
            return item.all;
    }
    return false;
}

std::optional<models::WatchState> fileWatchState(reg::Ref& ref, qint64 mediaFileId)
{
    return ref.watch(watchStoreProvider,
                     [mediaFileId](const WatchMap& map) { return map.get(mediaFileId); });
}

// Waits for the title's detail, then queues its primary file. False means the title has no such
// file, while missing downloads throw; downloadFilm() answers the two differently. The registry is
// read again after the wait, so it has to outlive the task.
QCoro::Task<bool> queuePrimaryFile(reg::Registry* registry, qint64 titleId)
{
    auto loading = registry->future(titleDetailProvider(titleId));
    const models::TitleDetail detail = co_await std::move(loading);
    const auto file = detail.primaryFile();
    if (!file)
        co_return false;
    const auto actions = registry->read(downloadActionsProvider);
    if (!actions)
        throw std::runtime_error("downloads are not available");
    actions->download(detail, *file);
    co_return true;
}

QCoro::Task<std::optional<SnackMessage>> downloadFilm(reg::Registry* registry,
                                                      models::TitleCard card)
{
    const SnackMessage failed{QStringLiteral("Couldn't start the download. Are you online?"), 4000};
    try {
        auto queueing = queuePrimaryFile(registry, card.id);
        if (!co_await std::move(queueing)) {
            // There was no file to queue. Offline the user is told why; online nothing is shown.
            if (!registry->read(onlineProvider))
                co_return SnackMessage{
                    QStringLiteral("You're offline. Connect to the internet to download this."),
                    4000};
            co_return std::nullopt;
        }
        co_return SnackMessage{downloadQueuedMessage(registry->read(onlineProvider), card.name), 0};
    } catch (const std::exception& e) {
        appLog().warn(kCardsLog, QStringLiteral("download from a card failed"),
                      Json{{"error", e.what()}});
    } catch (...) {
        // Catches what is not a std::exception and so has no text to log. Both handlers go on to
        // the shared failure message at the end.
        appLog().warn(kCardsLog, QStringLiteral("download from a card failed"));
    }
    co_return failed;
}

QCoro::Task<std::optional<SnackMessage>> downloadHero(reg::Registry* registry,
                                                      models::TitleDetail detail)
{
    // Only a show with a next episode takes the path below. A film, or a show without one, is
    // queued by its primary file through the card's path.
    if (!detail.isShow() || !detail.nextUp) {
        auto film = downloadFilm(registry, detail.card);
        co_return co_await std::move(film);
    }
    try {
        const auto actions = registry->read(downloadActionsProvider);
        if (!actions)
            throw std::runtime_error("downloads are not available");
        auto queueing = actions->downloadFileId(detail.nextUp->mediaFileId);
        co_await std::move(queueing);
        // The message names the episode too: the show's name, a space and the episode's code.
        co_return SnackMessage{downloadQueuedMessage(registry->read(onlineProvider),
                                                     detail.card.name + QLatin1Char(' ') +
                                                         detail.nextUp->episode.code()),
                               0};
    } catch (const std::exception& e) {
        appLog().warn(kCardsLog, QStringLiteral("download from the billboard failed"),
                      Json{{"error", e.what()}});
    } catch (...) {
        appLog().warn(kCardsLog, QStringLiteral("download from the billboard failed"));
    }
    co_return SnackMessage{QStringLiteral("Couldn't start the download. Are you online?"), 4000};
}

QCoro::Task<std::optional<SnackMessage>> toggleOnList(reg::Registry* registry,
                                                      models::TitleCard card, bool wanted)
{
    // Read before the change, because afterwards there is no telling whether this user's vote was
    // the one that completed the group.
    const bool wasAll = _allNow(*registry, card.id);
    auto changing = registry->holder(watchlistProvider).setOnList(card, wanted);
    const auto sentence = co_await std::move(changing);
    // A sentence from the watchlist is shown as it is and takes precedence over the group message.
    if (sentence)
        co_return SnackMessage{*sentence, 0};
    // Only the step from "not everyone" to "everyone" is announced. If all wanted the title
    // before, or the user just took it off, the answer is empty.
    if (wanted && !wasAll && _allNow(*registry, card.id)) {
        co_return SnackMessage{everyoneWantsMessage(registry->read(groupWordsProvider), card.name),
                               0};
    }
    co_return std::nullopt;
}

QCoro::QmlTask CardActions::downloadHero(const QVariant& detail)
{
    // The ombla:: prefix is needed here and below: inside the class the plain name would find the
    // method itself and not the free function.
    return _asVariant(
        ombla::downloadHero(reg::Registry::current(), detail.value<models::TitleDetail>()));
}

QCoro::QmlTask CardActions::downloadFilm(const QVariant& card)
{
    return _asVariant(
        ombla::downloadFilm(reg::Registry::current(), card.value<models::TitleCard>()));
}

QCoro::QmlTask CardActions::downloadFile(const QVariant& detail, const QVariant& file,
                                         const QVariant& episode)
{
    std::optional<SnackMessage> message;
    try {
        const auto actions = reg::Registry::current()->read(downloadActionsProvider);
        if (!actions)
            throw std::runtime_error("downloads are not available");
        std::optional<models::Episode> ep;
        // QML passes undefined or null for a film, and neither may turn into a default episode, so
        // ep stays empty then.
        if (episode.isValid() && !episode.isNull())
            ep = episode.value<models::Episode>();
        // When this succeeds the message stays empty and QML gets an invalid value, so a
        // confirmation has to come from elsewhere, such as queuedMessage().
        actions->download(detail.value<models::TitleDetail>(), file.value<models::MediaFile>(), ep);
    } catch (const std::exception& e) {
        appLog().warn(kCardsLog, QStringLiteral("download from a title failed"),
                      Json{{"error", e.what()}});
        message =
            SnackMessage{QStringLiteral("Couldn't start the download. Are you online?"), 4000};
    }
    return _asVariant(_ready(message));
}

QString CardActions::downloadSeason(const QVariant& detail, const QVariant& season)
{
    const auto s = season.value<models::Season>();
    // Stays 0 when downloads are not available, so the message is then built for nothing queued.
    int queued = 0;
    if (const auto actions = reg::Registry::current()->read(downloadActionsProvider))
        queued = actions->downloadSeason(detail.value<models::TitleDetail>(), s);
    return ombla::downloadSeasonMessage(queued, s);
}

QCoro::QmlTask CardActions::toggleOnList(const QVariant& card, bool wanted)
{
    return _asVariant(
        ombla::toggleOnList(reg::Registry::current(), card.value<models::TitleCard>(), wanted));
}

void CardActions::pause(const QString& jobId)
{
    // Without an engine the call does nothing, and resume() behaves the same.
    if (auto engine = reg::Registry::current()->read(engineProvider))
        engine->pause(jobId);
}

void CardActions::resume(const QString& jobId)
{
    if (auto engine = reg::Registry::current()->read(engineProvider))
        engine->resume(jobId);
}

// False without a registry, an engine or a job for the file, and for a canceled job. Any other
// status is left to canPlayWhileDownloading(), which judges it for the position in question.
bool canPlayFileNow(reg::Registry* registry, const DownloadsState& downloads, qint64 mediaFileId,
                    double positionS)
{
    auto engine = registry ? registry->read(engineProvider) : nullptr;
    if (!engine)
        return false;
    const auto job = downloads.forFile(mediaFileId);
    if (!job || job->status == DownloadStatus::canceled)
        return false;
    return canPlayWhileDownloading(*engine, *job, positionS);
}

bool CardActions::canPlayNow(const QVariant& downloads, qint64 mediaFileId, double positionS)
{
    // The downloads come from the caller and are not read from the registry, so the answer fits
    // the state the caller holds. The engine is still the current one.
    return canPlayFileNow(reg::Registry::current(), downloads.value<DownloadsState>(), mediaFileId,
                          positionS);
}

void CardActions::reloadTitle(qint64 titleId)
{
    // This is the same provider queuePrimaryFile() waits on, so a download started from a card is
    // affected by the reload too.
    reg::Registry::current()->invalidate(titleDetailProvider(titleId));
}

QString CardActions::queuedMessage(const QString& name)
{
    // The wording depends on being online at the moment of the call, as in downloadFilm().
    return downloadQueuedMessage(reg::Registry::current()->read(onlineProvider), name);
}

} // namespace ombla

#include "moc_card_actions.cpp"
