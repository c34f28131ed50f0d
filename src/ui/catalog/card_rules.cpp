/*
 * Works out what catalog cards, rows, popovers and badges show and where they sit, so that the
 * views hold no arithmetic of their own. The free functions take typed models and plain numbers
 * and return small structs or strings. The CardRules methods are the layer for QML: they unpack
 * QVariants, call the free function, often of the same name, and pack the result into a map or a
 * variant. A variant that does not hold the expected model becomes a default-constructed one, so a
 * wrong argument gives an empty-looking answer, not an error. Nothing here keeps state between
 * calls; the clock is read only where a time of day or a countdown needs it.
 */
#include "ui/catalog/card_rules.h"

#include "core/easing.h"
#include "core/format.h"
#include "core/scheduler.h"
#include "core/theme.h"
#include "downloads/downloads_state.h"
#include "streaming/primary_action.h"

#include <QColor>
#include <QLocale>
#include <QQmlEngine>
#include <QTimeZone>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

#ifndef OMBLA_TRAILER_SITE
// The build may define another site. It must be a string literal, since trailerUrl puts it into
// QStringLiteral, and any path in it is replaced there.
#define OMBLA_TRAILER_SITE "https://www.youtube.com"
#endif

namespace ombla {

namespace {

QString _oneDecimal(double value)
{
    return QString::number(value, 'f', 1);
}

QString _kindName(PrimaryKind kind)
{
    switch (kind) {
    case PrimaryKind::play:
        return QStringLiteral("play");
    case PrimaryKind::downloading:
        return QStringLiteral("downloading");
    case PrimaryKind::stream:
        return QStringLiteral("stream");
    case PrimaryKind::download:
        break;
    }
    // Download leaves the switch by break and ends here, so a value outside the enumerators also
    // gets a name.
    return QStringLiteral("download");
}

QVariantMap _rowMap(const RowGeometry& g)
{
    return {{"gutter", g.gutter},           {"count", g.count},       {"cardWidth", g.cardWidth},
            {"stripHeight", g.stripHeight}, {"pageStep", g.pageStep}, {"titleSize", g.titleSize}};
}

} // namespace

// Shows get a season count and other titles a rating, never both. A missing or zero count or
// rating leaves its part unset, so no "0 Seasons" or "0.0" appears.
PosterCaptionLine posterCaptionLine(const models::TitleCard& card)
{
    PosterCaptionLine line;
    if (card.year)
        line.year = QString::number(*card.year);
    if (card.isShow()) {
        if (card.seasonCount && *card.seasonCount > 0)
            line.seasons = *card.seasonCount == 1
                               ? QStringLiteral("1 Season")
                               : QStringLiteral("%1 Seasons").arg(*card.seasonCount);
    } else if (card.rating && *card.rating > 0) {
        line.rating = _oneDecimal(*card.rating);
    }
    return line;
}

QString posterTooltip(const models::TitleCard& card)
{
    if (card.year)
        return QStringLiteral("%1 (%2)").arg(card.name).arg(*card.year);
    return card.name;
}

// An episode is named however little of it is left. Without one the minutes are rounded: 90
// seconds left read "2m left", and at 60 or fewer there is no caption.
std::optional<QString> continueCaption(const models::ContinueItem& item)
{
    if (item.episode)
        return QStringLiteral("S%1:E%2 %3")
            .arg(item.episode->seasonNumber)
            .arg(item.episode->episodeNumber)
            .arg(item.episode->name);
    const double left = item.durationS - item.positionS;
    if (left <= 60)
        return std::nullopt;
    return QStringLiteral("%1m left").arg(static_cast<qint64>(std::round(left / 60.0)));
}

// The flag becomes "push" in the map for QML: true for a title's own page, false for the general
// schedule that stands in when the entry has no title.
CardTarget scheduleCardTarget(const models::ScheduleEntry& entry)
{
    if (entry.title)
        return {QStringLiteral("/title/%1").arg(entry.title->id), true};
    return {QStringLiteral("/coming-up"), false};
}

QString scheduleWhen(const QDateTime& local, std::optional<QDateTime> now)
{
    return formatDayHeading(local, now) + QStringLiteral(" · ") + formatTimeOfDay(local);
}

// Widths from 600 up to 1350 share four cards; the count jumps from two to four, and three does
// not occur.
int cardsPerRow(double width)
{
    if (width < 600)
        return 2;
    if (width >= 2200)
        return 7;
    if (width >= 1700)
        return 6;
    if (width >= 1350)
        return 5;
    return 4;
}

RowGeometry rowGeometry(double width, double aspect, double extraHeight, std::optional<int> count)
{
    RowGeometry g;
    g.gutter = pageGutter(width);
    g.count = std::max(1, count.value_or(cardsPerRow(width)));
    g.cardWidth = std::max(0.0, (width - 2 * g.gutter - 8.0 * (g.count - 1)) / g.count);
    g.stripHeight = g.cardWidth / aspect + extraHeight;
    g.pageStep = width - 2 * g.gutter + 8;
    g.titleSize = std::clamp(width / 70.0, 18.0, 24.0);
    return g;
}

// Two pixels of slack here and in rowAtEnd, so a scroll that stops a fraction short still counts
// as arrived.
bool rowAtStart(double offset)
{
    return offset <= 2;
}

bool rowAtEnd(double offset, double maxExtent)
{
    return offset >= maxExtent - 2;
}

// The last page is cut short: offset 900 plus step 1008 with an extent of 1500 gives 1500. A
// negative extent is raised to zero first, because std::clamp needs its lower bound not to exceed
// the upper.
double rowPageTarget(double offset, double step, double maxExtent, bool forward)
{
    const double target = forward ? offset + step : offset - step;
    return std::clamp(target, 0.0, std::max(0.0, maxExtent));
}

PopoverBox popoverPlacement(const QRectF& card, const QSizeF& overlay, double scale,
                            double minWidth)
{
    PopoverBox box;
    const double ow = overlay.width();
    const double oh = overlay.height();
    // The popover leaves 16 free on both sides, but minWidth wins over that in a narrow overlay.
    box.width = std::max(minWidth, std::min(scale * card.width(), ow - 32));
    const double pictureHeight = 9.0 * box.width / 16.0;
    // Centred on the card, then pushed inside. A card 200 wide at x = 0 with a 300 wide popover
    // would start at -50 and is moved to 16. On a narrow overlay the right limit can fall below
    // 16; the outer max then keeps the left margin, where std::clamp would have undefined
    // behaviour.
    box.x =
        std::max(16.0, std::min(card.x() + card.width() / 2 - box.width / 2, ow - box.width - 16));
    // Keeps 190 free below the 16:9 picture for the rest of the popover. The floor of 8 keeps the
    // clamp's bounds in order when the overlay is too low for both.
    const double lowest = std::max(8.0, oh - pictureHeight - 190);
    box.y = std::clamp(card.y() + card.height() / 2 - pictureHeight / 2 - 8, 8.0, lowest);
    return box;
}

GridMetrics posterGridMetrics(double width, double maxCardWidth, double spacing, double rowSpacing,
                              double captionHeight)
{
    GridMetrics m;
    // Rounding up adds a column and narrows the cards instead of leaving a gap: width 1000 with
    // cards of 180 and spacing 10 gives ceil(5.26) = 6 columns of about 158. At least one column
    // is kept, so the division below is valid at width zero.
    m.columns = std::clamp(static_cast<int>(std::ceil(width / (maxCardWidth + spacing))), 1, 1000);
    m.cardWidth = (width - spacing * (m.columns - 1)) / m.columns;
    m.rowExtent = m.cardWidth * 3 / 2 + captionHeight + rowSpacing;
    return m;
}

QString compactNumber(qint64 value)
{
    const double v = static_cast<double>(std::llabs(value));
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    static const char* const units[] = {"K", "M", "B", "T"};
    int unit = -1;
    // Climbs one unit for each factor of 1000 reached and stops at T: 1,234,567 passes 1e3 and
    // 1e6, so the unit is M and the scaled value 1.23, shown as "1.2M". Values under 1000 keep
    // unit -1 and are printed whole.
    for (double size = 1e3; unit < 3 && v >= size; size *= 1e3)
        ++unit;
    if (unit < 0)
        return sign + QString::number(static_cast<qint64>(v));
    double scaled = v / std::pow(1e3, unit + 1);
    // 999,950 rounds to 1000K, which reads 1M.
    if (std::round(scaled) >= 1000 && unit < 3) {
        ++unit;
        scaled /= 1000;
    }
    // One decimal below ten (1.2M), whole numbers above (12M, 250M).
    QString digits = scaled < 9.95 ? QString::number(scaled, 'f', 1)
                                   : QString::number(std::round(scaled), 'f', 0);
    // The limit of 9.95 above keeps 9.96 from printing as "10.0". A trailing ".0" goes, so 1000
    // reads "1K".
    if (digits.endsWith(QLatin1String(".0")))
        digits.chop(2);
    return sign + digits + QLatin1String(units[unit]);
}

bool tomatoFresh(int score)
{
    return score >= 60;
}

QRgb metacriticColor(int score)
{
    if (score >= 61)
        return 0xFF66CC33;
    if (score >= 40)
        return 0xFFFFCC33;
    return 0xFFFF0000;
}

// Built from the colour and not the score, so scores of one band share a key: 70 and 95 both give
// "metacritic-ff66cc33".
QString metacriticKey(int score)
{
    return QStringLiteral("metacritic-") +
           QStringLiteral("%1").arg(metacriticColor(score), 8, 16, QLatin1Char('0')).toLower();
}

// True for the yellow band, 40 to 60. It compares with the colour itself, so a changed yellow in
// metacriticColor has to be changed here too.
bool metacriticDarkText(int score)
{
    return metacriticColor(score) == 0xFFFFCC33;
}

QString imdbTooltip(std::optional<qint64> votes)
{
    if (!votes)
        return QStringLiteral("IMDb");
    return QStringLiteral("IMDb · %1 votes").arg(compactNumber(*votes));
}

QString endsAtClock(qint64 remainingMs, const QDateTime& now)
{
    // The views count in milliseconds; anything under one of them is none.
    if (remainingMs <= 0)
        return {};
    return formatTimeOfDay(now.addMSecs(remainingMs));
}

QUrl trailerUrl(const QString& key)
{
    QUrl url(QStringLiteral(OMBLA_TRAILER_SITE));
    url.setPath(QStringLiteral("/watch"));
    // Encoded in full, so "&", "#", "+", "=", "/" and "?" in a key stay
    // part of its value instead of starting another parameter, a fragment
    // or a path.
    url.setQuery(QStringLiteral("v=") + QString::fromLatin1(QUrl::toPercentEncoding(key)),
                 QUrl::StrictMode);
    url.setFragment(QString());
    return url;
}

// Grows with the button between two limits: size 40 gives 3, below about 27 it stays at 2, and
// from 48 on at 3.6.
double toggleStrokeWidth(double size)
{
    return std::clamp(size * 0.075, 2.0, 3.6);
}

double toggleHeartSize(double size)
{
    return std::clamp(size * 0.28, 10.0, 15.0);
}

QString toggleTooltip(bool on)
{
    return on ? QStringLiteral("Remove from Our List") : QStringLiteral("Add to Our List");
}

QString everyoneWantsMessage(const models::GroupWords& words, const QString& name)
{
    // The phrase now opens a sentence, hence the capital. The check comes first because an empty
    // string has no character 0.
    QString want = words.allWant();
    if (!want.isEmpty())
        want[0] = want[0].toUpper();
    return words.hearts() + QStringLiteral("  ") + want + QStringLiteral(" to watch ") + name +
           QLatin1Char('!');
}

// ---- the QML face ----------------------------------------------------------

QVariantMap CardRules::caption(const QVariant& card) const
{
    const auto line = posterCaptionLine(card.value<models::TitleCard>());
    return {{"year", line.year}, {"seasons", line.seasons}, {"rating", line.rating}};
}

QString CardRules::tooltip(const QVariant& card) const
{
    return posterTooltip(card.value<models::TitleCard>());
}

QVariant CardRules::continueCaption(const QVariant& item) const
{
    const auto text = ombla::continueCaption(item.value<models::ContinueItem>());
    // An empty variant reaches QML as undefined, which lets a view tell "no caption" from an empty
    // text.
    return text ? QVariant(*text) : QVariant();
}

QVariantMap CardRules::scheduleTarget(const QVariant& entry) const
{
    const auto t = scheduleCardTarget(entry.value<models::ScheduleEntry>());
    return {{"location", t.location}, {"push", t.push}};
}

QString CardRules::scheduleWhen(const QDateTime& time) const
{
    return ombla::scheduleWhen(time.toLocalTime());
}

QVariantMap CardRules::row(double width, double aspect, double extraHeight,
                           const QVariant& count) const
{
    // Null or undefined leaves the count to the width. A given count is used as it is, though
    // rowGeometry raises anything below one to one. An aspect of zero or less becomes 16:9, which
    // avoids a division by zero there.
    std::optional<int> n;
    if (count.isValid() && !count.isNull())
        n = count.toInt();
    return _rowMap(rowGeometry(width, aspect > 0 ? aspect : 16.0 / 9.0, extraHeight, n));
}

QVariantMap CardRules::popover(double x, double y, double w, double h, double overlayWidth,
                               double overlayHeight, double scale, double minWidth) const
{
    const auto box =
        popoverPlacement(QRectF(x, y, w, h), QSizeF(overlayWidth, overlayHeight), scale, minWidth);
    return {{"x", box.x}, {"y", box.y}, {"width", box.width}};
}

QVariantMap CardRules::grid(double width, double maxCardWidth) const
{
    const auto m = posterGridMetrics(width, maxCardWidth);
    return {{"columns", m.columns}, {"cardWidth", m.cardWidth}, {"rowExtent", m.rowExtent}};
}

double CardRules::landscapeNameSize(double width) const
{
    return std::clamp(width / 12.0, 14.0, 26.0);
}

QVariantMap CardRules::dateBadge(const QDateTime& time) const
{
    // Relies on formatDateBadge giving the month first and the day second, separated by a space. A
    // missing word becomes an empty string, since value() does not fail out of range.
    const QStringList words =
        formatDateBadge(time.toLocalTime()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return {{"month", words.value(0)}, {"day", words.value(1)}};
}

QString CardRules::countdown(const QDateTime& target, const QVariant& now) const
{
    // A view can pass its own current time; without one formatCountdown falls back on its default.
    if (now.isValid() && !now.isNull())
        return formatCountdown(target, now.toDateTime());
    return formatCountdown(target);
}

QColor CardRules::metacriticColor(int score) const
{
    return QColor::fromRgba(ombla::metacriticColor(score));
}

QString CardRules::imdbTooltip(const QVariant& votes) const
{
    if (!votes.isValid() || votes.isNull())
        return ombla::imdbTooltip(std::nullopt);
    return ombla::imdbTooltip(votes.toLongLong());
}

QString CardRules::oneDecimal(double value) const
{
    return _oneDecimal(value);
}

QString CardRules::endsAt(double remainingMs) const
{
    // The time comes from the Scheduler and not directly from the system, so the shown end follows
    // the same clock as the scheduler. The floor makes a remainder under one millisecond zero, for
    // which endsAtClock answers an empty string.
    const QDateTime now =
        QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs()).toLocalTime();
    return endsAtClock(static_cast<qint64>(std::floor(remainingMs)), now);
}

double CardRules::easeInOutCubic(double t) const
{
    // Two cubic halves that meet at 0.5: t = 0.25 gives 0.0625 and t = 0.75 gives 0.9375. Expects
    // t from 0 to 1.
    return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
}

QString CardRules::seconds(double s) const
{
    return formatSeconds(s);
}

QString CardRules::speed(double bytesPerSecond) const
{
    return formatSpeed(bytesPerSecond);
}

QString CardRules::eta(const QVariant& seconds) const
{
    if (!seconds.isValid() || seconds.isNull())
        return formatEta(std::nullopt);
    return formatEta(seconds.toLongLong());
}

double CardRules::easeOutCubic(double t) const
{
    return ombla::easeOutCubic(t);
}

QString CardRules::everyoneWants(const QVariant& words, const QString& name) const
{
    return everyoneWantsMessage(words.value<models::GroupWords>(), name);
}

// Searches from the item itself up through its visual parents and answers the nearest value that
// is set. A null value or null object does not end the search, so an outer item can still supply
// it. Undefined when nobody has the property.
QVariant CardRules::lookUp(QQuickItem* item, const QString& property) const
{
    const QByteArray name = property.toUtf8();
    for (QQuickItem* it = item; it; it = it->parentItem()) {
        const QVariant v = it->property(name.constData());
        if (!v.isValid() || v.isNull())
            continue;
        if (v.canConvert<QObject*>()) {
            QObject* object = v.value<QObject*>();
            if (!object)
                continue;
            // An object handed out by an invokable becomes the JavaScript
            // engine's to collect unless its ownership was set explicitly;
            // the router and hosts found here belong to their screens.
            QQmlEngine::setObjectOwnership(object, QQmlEngine::objectOwnership(object));
        }
        return v;
    }
    return {};
}

// The kind, canStream and streamText are there in any case; job, detail, file and episode get a
// key only when the action has them, so a view reads undefined for the others.
QVariantMap primaryActionView(const PrimaryAction& action)
{
    QVariantMap out{{"kind", _kindName(action.kind)},
                    {"canStream", action.titleStream.canStream},
                    {"streamText", action.streamText()}};
    if (action.job)
        out.insert(QStringLiteral("job"), QVariant::fromValue(JobView::of(*action.job)));
    if (action.titleDetail)
        out.insert(QStringLiteral("detail"), QVariant::fromValue(*action.titleDetail));
    if (action.file)
        out.insert(QStringLiteral("file"), QVariant::fromValue(*action.file));
    if (action.episode)
        out.insert(QStringLiteral("episode"), QVariant::fromValue(*action.episode));
    return out;
}

QVariantMap CardRules::primaryAction(const QVariant& downloads, qint64 titleId,
                                     const QVariant& fileId, const QVariant& detail) const
{
    std::optional<qint64> file;
    // An id of 0 counts as no file, the same as null or undefined.
    if (fileId.isValid() && !fileId.isNull() && fileId.toLongLong() != 0)
        file = fileId.toLongLong();
    std::optional<models::TitleDetail> d;
    // Tested first because value() would turn an absent detail into a default-constructed one, and
    // primaryActionNow could not tell that from a loaded page.
    if (detail.canConvert<models::TitleDetail>())
        d = detail.value<models::TitleDetail>();
    return primaryActionView(primaryActionNow(downloads.value<DownloadsState>(), titleId, d, file));
}

} // namespace ombla

#include "moc_card_rules.cpp"
