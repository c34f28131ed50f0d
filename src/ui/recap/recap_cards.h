#pragma once

// The picture cards a year recap is saved as: which cards, in which order,
// on which glows and labels, what each one says, which artwork they show,
// and their file names. The card views only lay these out.

#include "api/models/fun_models.h"
#include "api/models/recap_models.h"
#include "api/models/user_models.h"
#include "ui/art_view.h"

#include <QColor>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

class QQmlEngine;

namespace ombla::recap {

// "1,234,567".
QString cardCount(qint64 count);
// Up to 59 the minutes, from 60 on the hours, halves away from zero.
qint64 cardHours(qint64 minutes);
// "minutes" up to 59, "hour" from 60 to 89, "hours" from 90 on.
QString cardHoursUnit(qint64 minutes);
// "1:05", "1:02:05".
QString cardClock(double seconds);
// "Ana", "Ana & Ben", "Ana, Ben, Cy & Dee".
QString cardNames(const QStringList& firstNames);
// "March 7", read from the date's own fields.
QString cardMonthDay(const QDate& date);
// The month (0 for January) with the most minutes, the earliest on a tie;
// none when every month has 0.
std::optional<int> peakMonth(const QList<qint64>& months);

struct RecapCard
{
    // "cover", "hours", ... "square".
    QString stem;
    QSizeF size;
    QColor first;
    QColor last;
    // The frame's label line, empty for none.
    QString label;
    // The card body's view ("RecapCardCover", ...) and what it shows.
    QString body;
    QVariantMap content;
};

QList<RecapCard> buildRecapCards(const models::Recap& recap,
                                 const QList<models::CoupleBadge>& badges,
                                 const QList<models::User>& people,
                                 const std::optional<models::Streak>& streak, const QString& title);

// The artwork the cards show: posters at 342, photo avatars at the widths
// their two sizes pick.
QList<ArtImage> recapCardImages(const models::Recap& recap, const QList<models::User>& people);

// "01-cover.png": the position among the cards that exist, from 1.
QString recapCardFileName(int index, const QString& stem);

// Each card drawn off screen, one after the other, once every image is
// warmed: (file name, PNG bytes) in card order. A card that fails ends it
// with that failure.
using RecapPicture = std::pair<QString, QByteArray>;
QCoro::Task<QList<RecapPicture>> renderRecapCards(QQmlEngine* engine, QList<RecapCard> cards,
                                                  QList<ArtImage> images);

} // namespace ombla::recap
