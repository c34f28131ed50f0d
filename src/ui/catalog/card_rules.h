#pragma once

#include "api/models/catalog_models.h"
#include "api/models/group_words.h"
#include "api/models/home_models.h"

#include <QDateTime>
#include <QObject>
#include <QQuickItem>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace ombla {

struct PrimaryAction;

// A title's main action for the views: {kind: "play" | "downloading" |
// "stream" | "download", canStream, streamText, job, and the detail, file
// and episode a stream starts from when one is offered}.
QVariantMap primaryActionView(const PrimaryAction& action);

// The second caption line of a poster card: the year, then either the
// season count of a show or the rating of a film (shown with a star).
struct PosterCaptionLine
{
    QString year;
    QString seasons;
    QString rating;
    bool empty() const { return year.isEmpty() && seasons.isEmpty() && rating.isEmpty(); }
    bool operator==(const PosterCaptionLine&) const = default;
};
PosterCaptionLine posterCaptionLine(const models::TitleCard& card);
// "<name> (<year>)", or the name alone.
QString posterTooltip(const models::TitleCard& card);

// "S2:E5 Name" for an episode; "<m>m left" for a film with more than a
// minute to go; none otherwise.
std::optional<QString> continueCaption(const models::ContinueItem& item);

// Where a card leads: pushed over the current screen, or gone to as a
// section.
struct CardTarget
{
    QString location;
    bool push = true;
    bool operator==(const CardTarget&) const = default;
};
CardTarget scheduleCardTarget(const models::ScheduleEntry& entry);
// "Tomorrow · 8:00 PM" for the local time of an entry.
QString scheduleWhen(const QDateTime& local, std::optional<QDateTime> now = std::nullopt);

// Cards in a row of that width: 2 below 600, then 4, 5, 6 and 7 from 2200.
int cardsPerRow(double width);

// One row's sizes for its available width.
struct RowGeometry
{
    double gutter = 0;
    int count = 0;
    double cardWidth = 0;
    // The cards' picture height plus the extra height.
    double stripHeight = 0;
    // One page: exactly `count` cards and their gaps.
    double pageStep = 0;
    double titleSize = 0;
    bool operator==(const RowGeometry&) const = default;
};
RowGeometry rowGeometry(double width, double aspect = 16.0 / 9.0, double extraHeight = 0,
                        std::optional<int> count = std::nullopt);

// Arrows show unless the row is within 2 px of that end.
bool rowAtStart(double offset);
bool rowAtEnd(double offset, double maxExtent);
// The offset a page step moves to, never outside 0..maxExtent.
double rowPageTarget(double offset, double step, double maxExtent, bool forward);

// The popover's box in the overlay's coordinates: centred over the card,
// 16 px from the overlay's sides, its picture part centred on the card and
// room for 190 px of content below it where the overlay allows.
struct PopoverBox
{
    double x = 0;
    double y = 0;
    double width = 0;
    bool operator==(const PopoverBox&) const = default;
};
PopoverBox popoverPlacement(const QRectF& card, const QSizeF& overlay, double scale = 1.5,
                            double minWidth = 320);

// The poster grid's columns for a width, never wider than maxCardWidth.
struct GridMetrics
{
    int columns = 1;
    double cardWidth = 0;
    double rowExtent = 0;
    bool operator==(const GridMetrics&) const = default;
};
GridMetrics posterGridMetrics(double width, double maxCardWidth, double spacing = 12,
                              double rowSpacing = 20, double captionHeight = 46);

// "950", "1.2K", "3.4M", "1B": the short form of a vote count. Qt's locale
// has no compact number format, so this is the English one.
QString compactNumber(qint64 value);

// Critic badges.
bool tomatoFresh(int score);
QRgb metacriticColor(int score);
// "metacritic-ff66cc33".
QString metacriticKey(int score);
// Black text on the yellow band, white on green and red.
bool metacriticDarkText(int score);
QString imdbTooltip(std::optional<qint64> votes);

// The clock text of something that ends `remainingMs` from `now`; empty
// when nothing remains.
QString endsAtClock(qint64 remainingMs, const QDateTime& now);

// The trailer's watch page: the video site of this build with the key as
// the value of `v` and nothing else, whatever characters the key holds.
QUrl trailerUrl(const QString& key);

// The shared-list toggle.
double toggleStrokeWidth(double size);
double toggleHeartSize(double size);
QString toggleTooltip(bool on);
// The line when an add made everybody want the title: hearts or popcorn,
// then "You both want to watch <name>!".
QString everyoneWantsMessage(const models::GroupWords& words, const QString& name);

// The rules above for the card views: CardRules.caption(card), ...
class CardRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // {year, seasons, rating}
    Q_INVOKABLE QVariantMap caption(const QVariant& card) const;
    Q_INVOKABLE QString tooltip(const QVariant& card) const;
    // The caption text, or undefined.
    Q_INVOKABLE QVariant continueCaption(const QVariant& item) const;
    // {location, push}
    Q_INVOKABLE QVariantMap scheduleTarget(const QVariant& entry) const;
    Q_INVOKABLE QString scheduleWhen(const QDateTime& time) const;
    Q_INVOKABLE int cardsPerRow(double width) const { return ombla::cardsPerRow(width); }
    // {gutter, count, cardWidth, stripHeight, pageStep, titleSize}
    Q_INVOKABLE QVariantMap row(double width, double aspect, double extraHeight,
                                const QVariant& count) const;
    Q_INVOKABLE bool atStart(double offset) const { return rowAtStart(offset); }
    Q_INVOKABLE bool atEnd(double offset, double maxExtent) const
    {
        return rowAtEnd(offset, maxExtent);
    }
    Q_INVOKABLE double pageTarget(double offset, double step, double maxExtent, bool forward) const
    {
        return rowPageTarget(offset, step, maxExtent, forward);
    }
    // {x, y, width}
    Q_INVOKABLE QVariantMap popover(double x, double y, double w, double h, double overlayWidth,
                                    double overlayHeight, double scale, double minWidth) const;
    // {columns, cardWidth, rowExtent}
    Q_INVOKABLE QVariantMap grid(double width, double maxCardWidth) const;
    Q_INVOKABLE double landscapeNameSize(double width) const;
    // {month, day}
    Q_INVOKABLE QVariantMap dateBadge(const QDateTime& time) const;
    Q_INVOKABLE QString countdown(const QDateTime& target, const QVariant& now) const;
    Q_INVOKABLE QString compact(qint64 value) const { return compactNumber(value); }
    Q_INVOKABLE bool fresh(int score) const { return tomatoFresh(score); }
    Q_INVOKABLE QColor metacriticColor(int score) const;
    Q_INVOKABLE QString metacriticKey(int score) const { return ombla::metacriticKey(score); }
    Q_INVOKABLE bool metacriticDarkText(int score) const
    {
        return ombla::metacriticDarkText(score);
    }
    Q_INVOKABLE QString imdbTooltip(const QVariant& votes) const;
    Q_INVOKABLE QString oneDecimal(double value) const;
    Q_INVOKABLE QString endsAt(double remainingMs) const;
    Q_INVOKABLE QUrl trailer(const QString& key) const { return trailerUrl(key); }
    Q_INVOKABLE double strokeWidth(double size) const { return toggleStrokeWidth(size); }
    Q_INVOKABLE double heartSize(double size) const { return toggleHeartSize(size); }
    Q_INVOKABLE QString toggleTooltip(bool on) const { return ombla::toggleTooltip(on); }
    Q_INVOKABLE double easeInOutCubic(double t) const;
    Q_INVOKABLE QString seconds(double s) const;
    Q_INVOKABLE QString speed(double bytesPerSecond) const;
    Q_INVOKABLE QString eta(const QVariant& seconds) const;
    Q_INVOKABLE double easeOutCubic(double t) const;
    Q_INVOKABLE QString everyoneWants(const QVariant& words, const QString& name) const;
    // The value of the first ancestor of item (item included) whose
    // property of that name is set: a screen's router, snackbar host or
    // popover layer. Null when none has it.
    Q_INVOKABLE QVariant lookUp(QQuickItem* item, const QString& property) const;
    // The main action of a card's title (primaryActionView); detail is the
    // title's detail when the view has it, else null.
    Q_INVOKABLE QVariantMap primaryAction(const QVariant& downloads, qint64 titleId,
                                          const QVariant& fileId,
                                          const QVariant& detail = QVariant()) const;
};

} // namespace ombla
