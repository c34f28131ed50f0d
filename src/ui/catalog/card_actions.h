#pragma once

#include "api/models/catalog_models.h"
#include "api/models/title_models.h"
#include "downloads/downloads_state.h"
#include "registry/registry.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include <qcoro/qcoroqmltask.h>
#include <qcoro/qcorotask.h>

namespace ombla {

// A message for the screen's snackbar, with how long it stays (0: the
// host's own time).
struct SnackMessage
{
    QString text;
    int durationMs = 0;
    bool operator==(const SnackMessage&) const = default;
};

// Queues the primary file of the title's page (its tallest video): false
// when the title has no file; a failure on the way throws.
QCoro::Task<bool> queuePrimaryFile(reg::Registry* registry, qint64 titleId);

// The popover's download of a film: the title page, its main file, the
// queueing and the notice. A failure at any step is the one fixed sentence;
// a film without files says so only while offline.
QCoro::Task<std::optional<SnackMessage>> downloadFilm(reg::Registry* registry,
                                                      models::TitleCard card);

// The billboard's download: a show with a next episode queues that
// episode's file by id and names it with its code; any other title goes as
// downloadFilm. (A show without a next episode opens its page instead; the
// view does that, see heroChoosesEpisodes.)
QCoro::Task<std::optional<SnackMessage>> downloadHero(reg::Registry* registry,
                                                      models::TitleDetail detail);

// A tap on the shared-list toggle: puts the title on or off the user's
// side of the list. Answers the failure's sentence, the line for an add
// that made everybody want the title, or nothing.
QCoro::Task<std::optional<SnackMessage>> toggleOnList(reg::Registry* registry,
                                                      models::TitleCard card, bool wanted);

// Whether the media file's job in that list of downloads (any but a
// canceled one) may be played from the position now, by what the engine
// has on disk.
bool canPlayFileNow(reg::Registry* registry, const DownloadsState& downloads, qint64 mediaFileId,
                    double positionS);

// What the cards and download controls do, for the views. Each action
// answers {text, durationMs} for the snackbar, or undefined.
class CardActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QCoro::QmlTask downloadFilm(const QVariant& card);
    // The download button's Download: the file queued, no notice unless it
    // fails.
    Q_INVOKABLE QCoro::QmlTask downloadFile(const QVariant& detail, const QVariant& file,
                                            const QVariant& episode);
    Q_INVOKABLE QCoro::QmlTask toggleOnList(const QVariant& card, bool wanted);
    Q_INVOKABLE QCoro::QmlTask downloadHero(const QVariant& detail);
    // Queues the season's episodes that have a file and no live job;
    // answers the snackbar's sentence.
    Q_INVOKABLE QString downloadSeason(const QVariant& detail, const QVariant& season);
    Q_INVOKABLE void pause(const QString& jobId);
    Q_INVOKABLE void resume(const QString& jobId);
    // Whether the media file's unfinished job in that list of downloads may
    // be played from the position now, by what the engine has on disk. The
    // list is passed so that views ask again at each new one: the disk
    // changes with every chunk, also when the job's progress does not.
    Q_INVOKABLE bool canPlayNow(const QVariant& downloads, qint64 mediaFileId, double positionS);
    // Loads the title's page again; what is on screen stays until the
    // answer arrives.
    Q_INVOKABLE void reloadTitle(qint64 titleId);
    // {online} the queued notice for a name.
    Q_INVOKABLE QString queuedMessage(const QString& name);
};

} // namespace ombla
