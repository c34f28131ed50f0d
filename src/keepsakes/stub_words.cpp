/*
 * Turns keepsakes into the words, colours and numbers that ticket stubs and the scrapbook show.
 * The free functions hold the rules; KeepsakeViews offers them to QML, unpacking each QVariant
 * first and handing back maps, lists and plain values. months() puts the keepsake itself in each
 * entry, so a view can pass it on to stub() for the full ticket. The image sources are built from
 * the stub painter's ids, so both sides have to agree on that form. KeepsakeViews has no fields,
 * and its calls need no order.
 */
#include "keepsakes/stub_words.h"

#include "core/reduce_motion.h"
#include "core/scheduler.h"
#include "growth/invite_words.h"
#include "growth/share_cards.h"
#include "keepsakes/stub_painter.h"
#include "looks/theater_theme.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace ombla::keepsakes {

namespace {

const QLocale& usEnglish()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

QColor mixed(QRgb from, QRgb toward, double share)
{
    // Share 0 gives from and 1 gives toward: 64 towards 255 by 0.12 is 86.92, so 87. Alpha is not
    // mixed; the result is opaque.
    auto part = [&](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * share)); };
    return QColor(part(qRed(from), qRed(toward)), part(qGreen(from), qGreen(toward)),
                  part(qBlue(from), qBlue(toward)));
}

std::optional<KeepsakePage> pageOf(const QVariant& v)
{
    // Without this test, value() would turn an undefined or foreign value into a default-built
    // page, and nothing loaded would look like an empty page.
    if (!v.canConvert<KeepsakePage>())
        return std::nullopt;
    return v.value<KeepsakePage>();
}

} // namespace

QString stubWhen(const QDateTime& at)
{
    const QDateTime local = at.toLocalTime();
    QString time = usEnglish().toString(local.time(), QStringLiteral("h:mm AP"));
    // U+202F is a narrow no-break space, which locale data can use next to AM and PM. A plain
    // space keeps the text the same everywhere.
    time.replace(QChar(0x202F), QLatin1Char(' '));
    return usEnglish().toString(local.date(), QStringLiteral("ddd, MMM d, yyyy")) +
           QStringLiteral(" · ") + time;
}

QString _slug(const QString& text)
{
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    // Lower-casing comes first because the pattern knows only small letters. "Amélie 2!" becomes
    // "am-lie-2-" here, and the loops below trim it to "am-lie-2".
    QString slug = text.toLower().replace(others, QStringLiteral("-"));
    while (slug.startsWith(QLatin1Char('-')))
        slug.remove(0, 1);
    while (slug.endsWith(QLatin1Char('-')))
        slug.chop(1);
    return slug.isEmpty() ? QStringLiteral("night") : slug;
}

QString _day(const QDateTime& at)
{
    // Local time as in stubWhen, so the file name and the printed date agree for a night near
    // midnight.
    return at.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString stubFileName(const Keepsake& keepsake)
{
    return QStringLiteral("ombla-stub-") + _slug(keepsake.title.name) + QLatin1Char('-') +
           _day(keepsake.started) + QStringLiteral(".png");
}

QString stubNumber(int number)
{
    return QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0'));
}

int stubTitleSize(const QString& name)
{
    return name.size() < 23 ? 24 : 20;
}

QString starsText(double stars)
{
    // Whole values take the integer path, since one fixed decimal would print 4 as "4.0".
    if (stars == std::floor(stars))
        return QString::number(static_cast<qint64>(stars));
    return QString::number(stars, 'f', 1);
}

QString stubNames(const QList<models::UserRef>& people)
{
    QStringList first;
    for (const models::UserRef& p : people)
        first << firstName(p.name());
    return SessionShare::names(first);
}

QString stubLabel(const Keepsake& keepsake)
{
    return keepsake.kindLabel() + QStringLiteral(": ") + keepsake.title.name +
           QStringLiteral(", ") + stubWhen(keepsake.started);
}

StubColors stubColors(const Keepsake& keepsake)
{
    StubColors c;
    if (const TheaterTheme* theme = keepsake.stubTheme()) {
        const QColor main = QColor::fromRgba(theme->color);
        c.kicker = main;
        // The strip runs from a lighter to a darker shade of the theme. A channel of 128 becomes
        // 143 at the top and 96 at the bottom.
        c.stripTop = mixed(theme->color, 0xFFFFFFFF, 0.12);
        c.stripBottom = mixed(theme->color, 0xFF000000, 0.25);
        // Mixed from the two finished ends, so both must be set before this line; 143 and 96 meet
        // at 120.
        c.stripMiddle = mixed(c.stripTop.rgb(), c.stripBottom.rgb(), 0.5);
        c.stripText = QColor::fromRgba(0xFFFFF3E8);
        c.theme = main;
        c.pill = QString::fromUtf8(theme->name) + QStringLiteral(" theater");
        return c;
    }
    // Without a theme the fixed amber colours apply; theme and pill stay empty, which tells a view
    // to show no pill.
    c.kicker = QColor::fromRgba(0xFF9A6A4A);
    c.stripTop = QColor::fromRgba(0xFFFFD08A);
    c.stripMiddle = QColor::fromRgba(0xFFFFB53D);
    c.stripBottom = QColor::fromRgba(0xFFFF8A3A);
    c.stripText = QColor::fromRgba(0xFF0B0809);
    return c;
}

QString scrapbookSubtitle(const std::optional<KeepsakePage>& page, qint64 year)
{
    // A page that is not loaded and one without keepsakes both count 0 and get the same sentence.
    const qsizetype n = page ? page->items.size() : 0;
    if (n == 0)
        return QStringLiteral("A ticket stub for every movie night and watch party.");
    if (n == 1)
        return QStringLiteral("1 night to remember in %1.").arg(year);
    return QStringLiteral("%1 nights to remember in %2.").arg(n).arg(year);
}

QList<qint64> scrapbookChips(const std::optional<KeepsakePage>& page, qint64 yearInView)
{
    QList<qint64> years = page ? page->years : QList<qint64>{};
    // The year in view gets a chip even when the page does not list it, so the current choice
    // stays visible.
    if (!years.contains(yearInView))
        years.append(yearInView);
    std::sort(years.begin(), years.end(), std::greater<>());
    // unique removes only neighbouring equals, so it needs the sort above. Years 2023, 2025, 2025
    // with 2024 in view end as 2025, 2024, 2023.
    years.erase(std::unique(years.begin(), years.end()), years.end());
    return years;
}

std::optional<qint64> scrapbookMoveTo(const KeepsakePage& page, qint64 yearInView)
{
    // Stays put when the page has keepsakes, when it lists no years, or when the year in view is
    // among those listed.
    if (!page.items.isEmpty() || page.years.isEmpty() || page.years.contains(yearInView))
        return std::nullopt;
    // This is the newest year only if the page lists its years newest first; nothing here sorts
    // them.
    return page.years.first();
}

int scrapbookColumns(double width)
{
    // n tiles of 400 with gaps of 24 need 424 * n - 24, hence the + 24. Width 823 gives one column
    // and 824 gives two; max keeps one for narrow widths.
    return std::max(1, static_cast<int>(std::floor((width + 24) / 424)));
}

double scrapbookTileWidth(double width)
{
    const int c = scrapbookColumns(width);
    // The gaps come off before the width is shared: 1000 has two columns of (1000 - 24) / 2 = 488.
    // At 1247 the share would be 611.5, so the limit of 520 applies.
    return std::min(520.0, (width - (c - 1) * 24) / c);
}

QVariantMap KeepsakeViews::stub(const QVariant& value, int number) const
{
    // A value that holds no Keepsake yields a default-built one, not an error.
    const Keepsake k = value.value<Keepsake>();
    const StubColors colors = stubColors(k);
    QString episode;
    if (k.episode) {
        episode = k.episode->code();
        if (!k.episode->name.isEmpty())
            episode += QStringLiteral(" · ") + k.episode->name;
    }
    QString when = stubWhen(k.started);
    if (k.circleName)
        when += QStringLiteral(" · ") + *k.circleName;
    QVariantList people;
    // mid() stops at the end of a shorter list. Only these entries are cut to five; the names text
    // below is made from the whole list.
    for (const models::UserRef& p : k.people.mid(0, 5))
        people << QVariantMap{{QStringLiteral("name"), p.name()},
                              {QStringLiteral("avatar"), p.avatar.value_or(QString())}};
    QVariantList ratings;
    for (const KeepsakeRating& r : k.ratings.mid(0, 4))
        ratings << QVariantMap{{QStringLiteral("name"), r.user.name()},
                               {QStringLiteral("avatar"), r.user.avatar.value_or(QString())},
                               {QStringLiteral("stars"), starsText(r.stars)}};
    // Counts the ratings beyond the four listed: six ratings print "+2", four or fewer print
    // nothing.
    const auto more = std::max<qsizetype>(0, k.ratings.size() - 4);
    // Views look these keys up by name. A missing poster or avatar is an empty string, but a
    // missing theme colour is an invalid QVariant, which QML sees as undefined.
    return {
        {QStringLiteral("kicker"), k.admit() + QStringLiteral(" · ") + k.kindLabel().toUpper()},
        {QStringLiteral("title"), k.title.name},
        {QStringLiteral("titleSize"), stubTitleSize(k.title.name)},
        {QStringLiteral("poster"), k.title.poster.value_or(QString())},
        {QStringLiteral("titleId"), k.title.id},
        {QStringLiteral("episode"), episode},
        {QStringLiteral("when"), when},
        {QStringLiteral("names"), k.people.isEmpty() ? QString() : stubNames(k.people)},
        {QStringLiteral("people"), people},
        {QStringLiteral("ratings"), ratings},
        {QStringLiteral("moreRatings"), more > 0 ? QStringLiteral("+%1").arg(more) : QString()},
        {QStringLiteral("seatRow"), k.seatRow()},
        {QStringLiteral("seats"), k.seats()},
        {QStringLiteral("number"), stubNumber(number)},
        {QStringLiteral("kickerColor"), colors.kicker},
        {QStringLiteral("stripTop"), colors.stripTop},
        {QStringLiteral("stripMiddle"), colors.stripMiddle},
        {QStringLiteral("stripBottom"), colors.stripBottom},
        {QStringLiteral("stripText"), colors.stripText},
        {QStringLiteral("themeColor"), colors.theme ? QVariant(*colors.theme) : QVariant()},
        {QStringLiteral("pill"), colors.pill},
        {QStringLiteral("fileName"), stubFileName(k)},
        {QStringLiteral("label"), stubLabel(k)},
    };
}

QString KeepsakeViews::paperSource(double width, double height, double margin, const QColor& top,
                                   const QColor& middle, const QColor& bottom) const
{
    // The host part must match the name under which the image provider is registered with the QML
    // engine.
    return QStringLiteral("image://stubpaper/") +
           stubPaperId({QSizeF(width, height), margin, top, middle, bottom});
}

// Width and height are the stub's, and the poster box is in the stub's coordinates; the corner
// pieces need both to continue the paper's gradient.
QString KeepsakeViews::posterCornersSource(double width, double height, const QRectF& poster,
                                           double radius) const
{
    return QStringLiteral("image://stubpaper/") +
           stubPosterCornersId(QSizeF(width, height), poster, radius);
}

QVariantList KeepsakeViews::months(const QVariant& value) const
{
    static const char* const kNames[] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};
    const std::optional<KeepsakePage> page = pageOf(value);
    QVariantList out;
    if (!page)
        return out;
    // The order of months and of stubs within them is the one groupByMonth returns; nothing is
    // sorted here.
    for (const KeepsakeMonth& m : groupByMonth(page->items)) {
        QVariantList stubs;
        // The number is asked of the whole page, not counted within the month.
        for (const Keepsake& k : m.items)
            stubs << QVariantMap{{QStringLiteral("keepsake"), QVariant::fromValue(k)},
                                 {QStringLiteral("number"), page->numberOf(k)},
                                 {QStringLiteral("id"), k.id},
                                 {QStringLiteral("label"), stubLabel(k)}};
        // m.month has to be 1 to 12, as it indexes the names. The key adds the year to tell
        // sections apart, but is not padded: as text, 2025-10 sorts before 2025-3.
        out << QVariantMap{
            {QStringLiteral("name"), QString::fromLatin1(kNames[m.month - 1])},
            {QStringLiteral("key"), QStringLiteral("%1-%2").arg(m.year).arg(m.month)},
            {QStringLiteral("count"), m.items.size()},
            {QStringLiteral("stubs"), stubs}};
    }
    return out;
}

QString KeepsakeViews::subtitle(const QVariant& page, int year) const
{
    return scrapbookSubtitle(pageOf(page), year);
}

QVariantList KeepsakeViews::chips(const QVariant& page, int yearInView) const
{
    QVariantList out;
    // With no page loaded this still gives one chip, the year in view.
    for (const qint64 y : scrapbookChips(pageOf(page), yearInView))
        out << QVariant::fromValue(static_cast<int>(y));
    return out;
}

int KeepsakeViews::moveTo(const QVariant& value, int yearInView) const
{
    const std::optional<KeepsakePage> page = pageOf(value);
    if (!page)
        return 0;
    // 0 stands for both no page and no reason to move, so callers must not treat it as a year.
    return static_cast<int>(scrapbookMoveTo(*page, yearInView).value_or(0));
}

int KeepsakeViews::currentYear() const
{
    // Local time decides the year: at 23:30 UTC on December 31 it is already the next year one
    // hour further east.
    return QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs(), Qt::LocalTime)
        .date()
        .year();
}

bool KeepsakeViews::reduceMotion() const
{
    // The namespace is needed: a bare reduceMotion() would find this method and call itself
    // without end.
    return ombla::reduceMotion();
}

} // namespace ombla::keepsakes
