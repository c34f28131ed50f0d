#pragma once

// What a ticket stub and the scrapbook print and how they lay out: the
// when-line, the picture's file name, the stub's colours and sizes, the
// scrapbook's subtitle, year chips and month columns. Fixed English
// whatever the device's language; dates and times in local time.

#include "keepsakes/keepsake.h"

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace ombla::keepsakes {

// "Sat, Mar 8, 2025 · 8:15 PM" in local time.
QString stubWhen(const QDateTime& at);
// Lower-case a to z and 0 to 9, every other run one "-", none at the ends;
// "night" when nothing is left.
QString _slug(const QString& text);
// The local date as yyyy-MM-dd.
QString _day(const QDateTime& at);
// "ombla-stub-<slug>-<day>.png".
QString stubFileName(const Keepsake& keepsake);
// 7 prints 007; 1234 stays whole.
QString stubNumber(int number);
// The title's type size: 24 below 23 UTF-16 code units, else 20.
int stubTitleSize(const QString& name);
// 4 for whole stars, 3.5 with one decimal otherwise.
QString starsText(double stars);
// The people's first names joined as a share card joins them.
QString stubNames(const QList<models::UserRef>& people);
// "Movie night: Heat, Sat, Mar 8, 2025 · 8:15 PM".
QString stubLabel(const Keepsake& keepsake);

// The stub's colours: kicker, strip gradient (top, middle, bottom), strip
// text, and the theme pill's text and colour when there is a theme.
struct StubColors
{
    QColor kicker;
    QColor stripTop;
    QColor stripMiddle;
    QColor stripBottom;
    QColor stripText;
    std::optional<QColor> theme;
    QString pill;
};
StubColors stubColors(const Keepsake& keepsake);

// The scrapbook's subtitle for a loaded page (none while nothing loaded).
QString scrapbookSubtitle(const std::optional<KeepsakePage>& page, qint64 year);
// The page's years and the year in view, newest first, each once.
QList<qint64> scrapbookChips(const std::optional<KeepsakePage>& page, qint64 yearInView);
// The year to move on to, once, before any choice: the newest year with
// keepsakes when the year in view has none and the server lists others.
std::optional<qint64> scrapbookMoveTo(const KeepsakePage& page, qint64 yearInView);
// Month sections: max(1, (W + 24) / 424) columns, tiles at most 520 wide.
int scrapbookColumns(double width);
double scrapbookTileWidth(double width);

// The words and rules above for the views.
class KeepsakeViews : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // {kicker, title, titleSize, episode, when, names, people (first five),
    // ratings (first four, each with its stars text), moreRatings, seatRow,
    // seats, number, colors {kicker, stripTop, stripMiddle, stripBottom,
    // stripText, theme, pill}, fileName, label}.
    Q_INVOKABLE QVariantMap stub(const QVariant& keepsake, int number) const;
    // "image://stubpaper/..." of a stub's paper (StubPaperImages) and of
    // the paper at its poster's rounded corners.
    Q_INVOKABLE QString paperSource(double width, double height, double margin, const QColor& top,
                                    const QColor& middle, const QColor& bottom) const;
    Q_INVOKABLE QString posterCornersSource(double width, double height, const QRectF& poster,
                                            double radius) const;
    // [{name, count, stubs: [{keepsake, number, id, label}]}], newest first.
    Q_INVOKABLE QVariantList months(const QVariant& page) const;
    Q_INVOKABLE QString subtitle(const QVariant& page, int year) const;
    Q_INVOKABLE QVariantList chips(const QVariant& page, int yearInView) const;
    // The year to move on to, or 0 for none.
    Q_INVOKABLE int moveTo(const QVariant& page, int yearInView) const;
    Q_INVOKABLE int columns(double width) const { return scrapbookColumns(width); }
    Q_INVOKABLE double tileWidth(double width) const { return scrapbookTileWidth(width); }
    // The local year of the scheduler's wall clock.
    Q_INVOKABLE int currentYear() const;
    // The platform asks for fewer animations: tiles do not grow.
    Q_INVOKABLE bool reduceMotion() const;
};

} // namespace ombla::keepsakes
