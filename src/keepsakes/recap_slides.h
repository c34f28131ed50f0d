#pragma once

// Which slides a year's recap tells, in which order, on which colours, and
// every word and number each slide shows. The views only lay these out.

#include "api/models/fun_models.h"
#include "api/models/recap_models.h"
#include "api/models/user_models.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace ombla::recap {

struct RecapSlide
{
    // The slide's kind: "intro", "quiet", "minutes", ... "outro".
    QString id;
    // The glow at the upper left and the one at the lower right.
    QColor first;
    QColor last;
    // What the slide's view shows, worded: texts, counts, people (as
    // {name, avatar}) and titles (as TitleCard values).
    QVariantMap content;
};

// The badges the badges slide shows: those earned in the year (by the
// earned time read in local time), and, only when there is one, at most
// three still under way.
struct RecapBadges
{
    QList<models::CoupleBadge> earned;
    QList<models::CoupleBadge> underWay;
};
RecapBadges badgesOfYear(const QList<models::CoupleBadge>& badges, qint64 year);

// The tilts, in radians, of the posters watched together: the same year
// always gives the same tilts.
QList<double> togetherTilts(qint64 year, int count);

// The figures of the together slide: a count and what it counts.
struct RecapStat
{
    qint64 value = 0;
    QString label;
};
RecapStat togetherSessions(qint64 sessions);
RecapStat togetherMinutes(qint64 minutes);

// The shared favourites' heading, from the number of them all.
QString sharedHeading(qint64 count);
// "download" or "downloads".
QString downloadsWord(qint64 count);
// The size line of the downloads slide: the bytes as short text, and the
// DVDs they would fill once that is two or more.
QString downloadsPill(qint64 bytes);
// The badges slide's heading.
QString badgesHeading(qsizetype earned, qint64 year);
// The ending's chips: hours, nights together and reactions, each above 0.
QStringList outroChips(const models::Recap& recap);

// The story of a recap. users is the screen's list (the signed-in user, or
// nobody); a recap that names people speaks of them instead.
QList<RecapSlide> buildRecapSlides(const models::Recap& recap,
                                   const QList<models::CoupleBadge>& badges,
                                   const QList<models::User>& users);

// For the views: [{id, colors: [first, last], content}].
QVariantList slidesVariant(const QList<RecapSlide>& slides);

} // namespace ombla::recap
