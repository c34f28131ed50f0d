#pragma once

// What the request views show and do: the tone look, the meta line of a
// tile, a tile's buttons, the home card's target and caption, the title
// page's request line, a search result's mark, and the grid of results.

#include "api/models/request_models.h"
#include "services/local_downloads.h"
#include "services/request_copy.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace ombla {

struct ToneLook
{
    QString icon;
    QColor color;
};
ToneLook toneLook(RequestTone tone);
ToneLook toneLook(const QString& toneName);

// "2021  ·  TV show  ·  Seasons 1 & 3  ·  Asked Mar 7".
QString requestMetaLine(const models::MediaRequest& request);

// One button of a request tile: its key, label, icon, whether it is the
// filled one, and what it does ("cancel", "play", "open", "download") with
// the route it opens.
struct TileButton
{
    QString key;
    QString label;
    QString icon;
    bool primary = false;
    QString action;
    QString route;
    bool operator==(const TileButton&) const = default;
};
QList<TileButton> requestTileButtons(const models::MediaRequest& request,
                                     const LocalDownloads& local);

// Where the home card of a request leads.
QString requestHomeTarget(const models::MediaRequest& request);

// "Requested: Seasons 1 & 3, waiting for approval" for the title's first
// open request; none when there is none.
std::optional<models::MediaRequest> requestForTitle(const QList<models::MediaRequest>& requests,
                                                    qint64 titleId);
QString requestedLineText(const models::MediaRequest& request);

// The request a search result stands for: its own reference when the list
// has it, else the first open request for the same title.
std::optional<models::MediaRequest>
matchRequest(const std::optional<QList<models::MediaRequest>>& list,
             const models::TmdbResult& result);

// The mark of a search result's poster: icon, colour, text and progress.
struct PosterMark
{
    QString icon;
    QColor color;
    QString text;
    std::optional<double> progress;
    bool operator==(const PosterMark&) const = default;
};
PosterMark posterMark(const models::TmdbResult& result,
                      const std::optional<models::MediaRequest>& match);

// floor(width / 200), within 3..10.
int requestGridColumns(double width);
double requestGridCardWidth(double width);

// The rules above for the views: RequestRules.tone("ready").color, ...
class RequestRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QVariantMap tone(const QString& name) const;
    Q_INVOKABLE QVariant copy(const QVariant& request, const QVariant& local = {}) const;
    Q_INVOKABLE QString metaLine(const QVariant& request) const;
    Q_INVOKABLE QVariantList tileButtons(const QVariant& request, const QVariant& local) const;
    Q_INVOKABLE QString homeTarget(const QVariant& request) const;
    Q_INVOKABLE QVariantMap homeProgress(const QVariant& request, const QVariant& local) const;
    Q_INVOKABLE QString homeCaption(const QVariant& request, const QVariant& local) const;
    // {text, tone} of the title page's line, or an empty map.
    Q_INVOKABLE QVariantMap requestedLine(const QVariant& requests, qint64 titleId) const;
    Q_INVOKABLE QVariant match(const QVariant& requests, const QVariant& result) const;
    Q_INVOKABLE QVariantMap posterMark(const QVariant& result, const QVariant& match) const;
    Q_INVOKABLE int columns(double width) const { return requestGridColumns(width); }
    Q_INVOKABLE double cardWidth(double width) const { return requestGridCardWidth(width); }
    Q_INVOKABLE QString rating(double value) const;
    Q_INVOKABLE int openCount(const QVariant& requests) const;
    Q_INVOKABLE QString seasonsLabel(const QVariant& seasons) const;
    // The request's title on this computer, from the current registry's
    // downloads; views pass the downloads' revision so they follow it.
    Q_INVOKABLE QVariant localFor(const QVariant& request, qint64 revision) const;
};

// The list of requests a view holds as a variant; none when it is not one.
std::optional<QList<models::MediaRequest>> requestListOf(const QVariant& value);

} // namespace ombla
