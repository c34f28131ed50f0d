#pragma once

#include "api/models/request_models.h"
#include "services/local_downloads.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

// The short texts that describe a media request wherever one is shown (the
// request list and sheet, search results, the title page), chosen from the
// request's status and from what this computer has downloaded of the title.
namespace ombla {

// The colour and icon family of a request's texts, in this order.
enum class RequestTone { waiting, working, ready, muted, problem };

// "waiting", "working", "ready", "muted", "problem".
QString toneName(RequestTone tone);

struct RequestCopy
{
    Q_GADGET
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString tone READ qmlTone)
    Q_PROPERTY(QVariant detail READ qmlDetail)
    Q_PROPERTY(QVariant progress READ qmlProgress)
    Q_PROPERTY(QVariant localLine READ qmlLocalLine)
public:
    // The main line.
    QString title;
    RequestTone tone = RequestTone::waiting;
    // The second line.
    std::optional<QString> detail;
    // A fraction within 0..1 for a progress bar.
    std::optional<double> progress;
    // What this computer has of the title.
    std::optional<QString> localLine;

    QString qmlTone() const { return toneName(tone); }
    QVariant qmlDetail() const { return detail ? QVariant(*detail) : QVariant(); }
    QVariant qmlProgress() const { return progress ? QVariant(*progress) : QVariant(); }
    QVariant qmlLocalLine() const { return localLine ? QVariant(*localLine) : QVariant(); }
    bool operator==(const RequestCopy&) const = default;
};

// The texts of a request; local is the title's downloads on this computer.
RequestCopy requestCopy(const models::MediaRequest& request, const LocalDownloads& local = {});

// The one-line badge of a poster card; the request, when given, adds the
// download percentage.
QString requestBadge(models::RequestStatus status,
                     const std::optional<models::MediaRequest>& request = std::nullopt);

// "All seasons", "Season 2", "Seasons 1–3", "Seasons 1, 3 & 4". A season
// named twice counts once.
QString seasonsLabel(const std::optional<QList<qint64>>& seasons);

// "less than a minute", "about 50 min", "about 1 h 30 min", "about 2 days";
// empty for none or a negative time.
QString aboutEta(std::optional<qint64> seconds);

} // namespace ombla
