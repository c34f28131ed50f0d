/*
 * Maps a request's status to wording, a tone and an optional progress value. requestCopy builds
 * the full set for a request, with helpers for the two states that need numbers, and requestBadge
 * gives the short form for a card. Percentages in both go through _pct, so they round alike. The
 * functions keep no state and depend on their arguments alone.
 */
#include "services/request_copy.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace ombla {

namespace {

using models::MediaRequest;
using models::RequestStatus;

double _clampFraction(double fraction)
{
    // Comparisons with NaN are false, so clamp would let it through and the later rounding to an
    // integer would have no defined result.
    if (std::isnan(fraction))
        return 0.0;
    return std::clamp(fraction, 0.0, 1.0);
}

// "46%": the fraction within 0..1 as a whole percentage, halves away from
// zero.
QString _pct(double fraction)
{
    // 0.125 gives 12.5 and so "13%"; 0.996 already reads "100%".
    return QString::number(std::llround(_clampFraction(fraction) * 100.0)) + u'%';
}

std::optional<QString> _localLine(const LocalDownloads& local)
{
    // Unfinished downloads win over finished ones: with five done and one still running, the line
    // shows progress.
    if (local.unfinished > 0)
        return QStringLiteral("Downloading to this computer · ") + _pct(local.progress());
    if (local.count > 0)
        return QStringLiteral("Downloaded to this computer");
    return std::nullopt;
}

QString _downloadingDetail(const MediaRequest& r)
{
    // Progress 0.46 with 3000 seconds left gives "Getting ready · 46% · about 50 min"; a part that
    // isn't known is left out.
    QStringList parts{QStringLiteral("Getting ready")};
    if (r.progress)
        parts << _pct(*r.progress);
    // A negative estimate has no text; leaving it out keeps the line from
    // ending in a bare separator.
    if (const QString eta = aboutEta(r.etaS); !eta.isEmpty())
        parts << eta;
    return parts.join(QStringLiteral(" · "));
}

RequestCopy _partlyReady(const MediaRequest& r, const LocalDownloads& local)
{
    RequestCopy c{QStringLiteral("Partly ready"), RequestTone::ready, {}, {}, _localLine(local)};
    // A total of at least 1 also keeps the division below from dividing by zero.
    if (r.availableCount && r.totalCount && *r.totalCount >= 1) {
        const qint64 total = *r.totalCount;
        // The plural follows the total, not the available count: "1 of 8 episodes ready", but "1
        // of 1 episode ready".
        c.detail = QString::number(*r.availableCount) + QStringLiteral(" of ") +
                   QString::number(total) + QStringLiteral(" episode") +
                   (total == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" ready");
        // 3 of 8 gives 0.375. If the available count exceeds the total, the bar stops at 1 while
        // the text keeps the raw numbers.
        c.progress = _clampFraction(double(*r.availableCount) / double(total));
    } else {
        c.detail = r.statusDetail.value_or(QStringLiteral("Some episodes are ready"));
    }
    return c;
}

} // namespace

QString toneName(RequestTone tone)
{
    // There is no default case, so compilers can warn when a new tone is left out. QML gets these
    // strings through RequestCopy::qmlTone, so they must stay in step with what it compares.
    switch (tone) {
    case RequestTone::waiting:
        return QStringLiteral("waiting");
    case RequestTone::working:
        return QStringLiteral("working");
    case RequestTone::ready:
        return QStringLiteral("ready");
    case RequestTone::muted:
        return QStringLiteral("muted");
    case RequestTone::problem:
        return QStringLiteral("problem");
    }
    return QStringLiteral("waiting");
}

RequestCopy requestCopy(const MediaRequest& r, const LocalDownloads& local)
{
    switch (r.status) {
    case RequestStatus::pending:
        return {QStringLiteral("Waiting for approval"), RequestTone::waiting, {}, {}, {}};
    case RequestStatus::approved:
        return {QStringLiteral("Approved"),
                RequestTone::working,
                r.statusDetail.value_or(QStringLiteral("Looking for it…")),
                {},
                {}};
    // With no progress reported the bar stands at 0, while the detail line leaves the percentage
    // out.
    case RequestStatus::downloading:
        return {QStringLiteral("On its way"),
                RequestTone::working,
                _downloadingDetail(r),
                _clampFraction(r.progress.value_or(0.0)),
                {}};
    case RequestStatus::partiallyAvailable:
        return _partlyReady(r, local);
    case RequestStatus::available:
        return {QStringLiteral("Ready to watch"), RequestTone::ready, {}, {}, _localLine(local)};
    case RequestStatus::declined: {
        RequestCopy c{QStringLiteral("Not available right now"), RequestTone::muted, {}, {}, {}};
        // With an empty note detail stays unset, so QML gets an invalid QVariant instead of an
        // empty second line.
        if (!r.adminNote.isEmpty())
            c.detail = r.adminNote;
        return c;
    }
    case RequestStatus::failed:
        return {QStringLiteral("Something went wrong"),
                RequestTone::problem,
                QStringLiteral("We're looking into it."),
                {},
                {}};
    }
    // Reached just for a value outside the enumerators, which then reads like a pending request.
    return {QStringLiteral("Waiting for approval"), RequestTone::waiting, {}, {}, {}};
}

// Status and request come separately, so a card that knows just the status still gets a badge,
// without the percentage.
QString requestBadge(RequestStatus status, const std::optional<MediaRequest>& request)
{
    switch (status) {
    case RequestStatus::pending:
        return QStringLiteral("Requested · Waiting for approval");
    case RequestStatus::approved:
        return QStringLiteral("Requested · Looking for it");
    case RequestStatus::downloading: {
        QString text = QStringLiteral("Requested · Downloading");
        if (request && request->progress)
            text += u' ' + _pct(*request->progress);
        return text;
    }
    case RequestStatus::partiallyAvailable:
        return QStringLiteral("Partly ready");
    case RequestStatus::available:
        return QStringLiteral("Ready to watch");
    case RequestStatus::declined:
        return QStringLiteral("Not available right now");
    // The badge doesn't mention the failure; requestCopy is where it is spelled out.
    case RequestStatus::failed:
        return QStringLiteral("Requested");
    }
    return QStringLiteral("Requested");
}

QString seasonsLabel(const std::optional<QList<qint64>>& seasons)
{
    if (!seasons || seasons->isEmpty())
        return QStringLiteral("All seasons");
    QList<qint64> sorted = *seasons;
    std::sort(sorted.begin(), sorted.end());
    // Duplicates would make a list with a gap look like a run ([1, 1, 3]
    // has as many entries as 1 to 3), so they go before the count is taken.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (sorted.size() == 1)
        return QStringLiteral("Season ") + QString::number(sorted.first());
    // With sorted, distinct numbers the count equals the span exactly when there is no gap: [1, 2,
    // 3] has 3 entries and a span of 3, giving "Seasons 1–3", while [1, 3, 4] has 3 against 4 and
    // is listed.
    if (sorted.size() == sorted.last() - sorted.first() + 1)
        return QStringLiteral("Seasons ") + QString::number(sorted.first()) + u'–' +
               QString::number(sorted.last());
    // At least two seasons are left here, so there is something before the "&": [1, 3] gives
    // "Seasons 1 & 3".
    QStringList head;
    for (qsizetype i = 0; i + 1 < sorted.size(); ++i)
        head << QString::number(sorted[i]);
    return QStringLiteral("Seasons ") + head.join(QStringLiteral(", ")) + QStringLiteral(" & ") +
           QString::number(sorted.last());
}

QString aboutEta(std::optional<qint64> seconds)
{
    if (!seconds || *seconds < 0)
        return QString();
    if (*seconds < 60)
        return QStringLiteral("less than a minute");
    // Rounding comes before the choice of unit, so 3570 seconds (59.5 minutes) becomes 60 and
    // reads "about 1 h", not "about 60 min".
    const qint64 minutes = std::llround(double(*seconds) / 60.0);
    if (minutes < 60)
        return QStringLiteral("about ") + QString::number(minutes) + QStringLiteral(" min");
    const qint64 hours = minutes / 60;
    const qint64 rest = minutes % 60;
    // Days are rounded from whole hours: 60 h is 2.5 days and reads "about 3 days". Just below the
    // limit, 47 h 30 min still shows hours and minutes.
    if (hours >= 48)
        return QStringLiteral("about ") + QString::number(std::llround(double(hours) / 24.0)) +
               QStringLiteral(" days");
    // A small remainder is dropped: 67 minutes reads "about 1 h", 68 minutes "about 1 h 8 min".
    if (rest < 8)
        return QStringLiteral("about ") + QString::number(hours) + QStringLiteral(" h");
    return QStringLiteral("about ") + QString::number(hours) + QStringLiteral(" h ") +
           QString::number(rest) + QStringLiteral(" min");
}

} // namespace ombla

#include "moc_request_copy.cpp"
