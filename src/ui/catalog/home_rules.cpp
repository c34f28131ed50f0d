/*
 * Decides what the home page shows from data that is already loaded. The free functions hold the
 * decisions and work on plain model types. The HomeRules methods unpack the variants the views
 * pass in, call those functions and pack the results into lists and maps. Nothing is remembered
 * between calls, so a view gets a new answer by calling again with new inputs. reload is the
 * exception in kind: it returns nothing and acts on the registry's home entry instead.
 */
#include "ui/catalog/home_rules.h"

#include "ui/catalog/card_rules.h"

#include "registry/async_value.h"
#include "registry/registry.h"
#include "services/catalog_entries.h"
#include "services/feed_entry.h"

#include "streaming/primary_action.h"

#include <algorithm>
#include <cmath>

namespace ombla {

QStringList personalRows(const PersonalRowInputs& in)
{
    QStringList out;
    const auto add = [&out](bool shown, const char* name) {
        if (shown)
            out.append(QString::fromLatin1(name));
    };
    // The order of these calls is the order of the rows on the page. personalOrder runs the same
    // list with its inputs switched on, so a new row needs its input set there and read in
    // personal as well.
    add(in.coupleStrip, "CoupleHomeStrip");
    // Presence decides, not the number: a year of 0 still shows the banner, and personalOrder
    // relies on that.
    add(in.recapYear.has_value(), "RecapBanner");
    add(in.fromYourPeople, "FromYourPeopleRow");
    add(in.readyForBoth, "ReadyForBothRow");
    add(in.catchup, "CatchupRow");
    add(in.ourList, "OurListRow");
    add(in.yourRequests, "YourRequestsRow");
    add(in.completedDownloads > 0, "DownloadedRow");
    add(in.hostNudge, "HostNudgeCard");
    return out;
}

bool showServerRow(const models::HomeRow& row, bool seasonalRows)
{
    if (row.isEmpty())
        return false;
    // This tests `kind`, while homeSlots looks for the continue row by `type`; the two fields are
    // not interchangeable.
    if (row.kind == u"seasonal")
        return seasonalRows && row.titles.size() >= kSeasonalMinTitles;
    return true;
}

std::vector<HomeSlot> homeSlots(const QList<models::HomeRow>& rows, bool seasonalRows)
{
    std::vector<HomeSlot> out;
    bool placed = false;
    for (int i = 0; i < rows.size(); ++i) {
        if (!showServerRow(rows[i], seasonalRows))
            continue;
        // The index counts the unfiltered list, so a view can use it directly on the home answer
        // even when earlier rows were skipped.
        out.push_back({i});
        // Hidden rows never get here, so an empty continue row does not anchor the block. With an
        // empty row 0, a filled continue row 1 and another filled row 2, the result is 1, -1, 2.
        if (!placed && rows[i].type == u"continue") {
            out.push_back({});
            placed = true;
        }
    }
    // This also covers a page without any shown server row: the result is then the personal block
    // alone.
    if (!placed)
        out.insert(out.begin(), HomeSlot{});
    return out;
}

QString ourListCaption(const models::WatchlistItem& item, qint64 myUserId)
{
    if (item.all)
        return item.of > 2 ? QStringLiteral("Everyone wants this")
                           : QStringLiteral("You both want this");
    // A group of three with two takers reads "2 of 3 want this". With a single taker the caption
    // falls through to that person's name, or to "On your list" when it is the viewer.
    if (item.of >= 3 && item.users.size() >= 2)
        return QStringLiteral("%1 of %2 want this").arg(item.users.size()).arg(item.of);
    for (const auto& u : item.users)
        if (u.id != myUserId)
            return QStringLiteral("Added by ") + u.name();
    return QStringLiteral("On your list");
}

HomeTop homeTop(bool hasHeroes, double width)
{
    if (!hasHeroes)
        return {false, 110, 0};
    return {true, 0, width >= 600 ? 70.0 : 8.0};
}

double homeSkeletonHeroHeight(double width, double windowHeight)
{
    // The upper bound is lifted to 480 because std::clamp is undefined when its bounds cross. A
    // window 500 high gives 430, so the bound becomes 480 and the height is 480 at any width. In a
    // window 1000 high, a width of 1280 gives 720, below the bound of 860.
    const double top = std::max(480.0, windowHeight * 0.86);
    return std::clamp(width * 0.5625, 480.0, top);
}

double heroHeight(double width, double windowHeight)
{
    // The bound is lifted to 380 for the same reason. A width of 400 in a window 800 high gives
    // 480, within the bound of 576.
    if (width < 600)
        return std::clamp(width * 1.2, 380.0, std::max(380.0, windowHeight * 0.72));
    return homeSkeletonHeroHeight(width, windowHeight);
}

int heroIndex(int index, int count)
{
    // Avoids a division by zero. The 0 returned here is not a valid index, so the caller still has
    // to check for an empty list.
    if (count <= 0)
        return 0;
    // In C++ the remainder keeps the sign of the index, hence the second step: with 5 titles, -1
    // becomes 4 and 7 becomes 2.
    return ((index % count) + count) % count;
}

QList<models::MediaRequest> homeRequests(const std::optional<QList<models::MediaRequest>>& requests,
                                         const QDateTime& now)
{
    if (!requests)
        return {};
    // An open request also brings the recently available ones back into view; without one, even a
    // title that arrived today is left out.
    const bool anyOpen = std::any_of(requests->begin(), requests->end(),
                                     [](const models::MediaRequest& r) { return r.isOpen(); });
    if (!anyOpen)
        return {};
    QList<models::MediaRequest> out;
    for (const auto& r : *requests) {
        if (r.isOpen()) {
            out.append(r);
            continue;
        }
        if (r.status != models::RequestStatus::available || !r.availableAt)
            continue;
        // Whole days, counted by truncation.
        const qint64 days = r.availableAt->secsTo(now) / 86400;
        // An age of 2 days and 23 hours truncates to 2 and stays; exactly 3 days is dropped. A
        // time still ahead of `now` gives zero or less and stays too.
        if (days <= 2)
            out.append(r);
    }
    return out;
}

std::vector<DownloadedCard> downloadedCards(const std::vector<DownloadJob>& jobs)
{
    std::vector<DownloadedCard> out;
    for (const auto& job : jobs) {
        if (job.status != DownloadStatus::completed)
            continue;
        const FileSnapshot& f = job.file;
        // A linear search over the cards built so far keeps them in the order their titles first
        // appear, which a map keyed by id would not.
        auto it = std::find_if(out.begin(), out.end(),
                               [&f](const DownloadedCard& c) { return c.title.id == f.titleId; });
        if (it != out.end()) {
            // Later jobs only raise the count, so the name, year and artwork come from the title's
            // first completed job.
            ++it->count;
            continue;
        }
        DownloadedCard card;
        card.title.id = f.titleId;
        card.title.kind = f.kind;
        card.title.name = f.titleName;
        if (f.year)
            card.title.year = *f.year;
        card.title.poster = f.poster;
        card.title.backdrop = f.backdrop;
        card.title.logo = f.logo;
        // Set because a finished file exists; no server state is consulted.
        card.title.availability = QStringLiteral("available");
        card.count = 1;
        out.push_back(std::move(card));
    }
    // Captions wait until the jobs are all counted; written earlier, they would keep the count of
    // that moment.
    for (auto& card : out) {
        if (card.title.kind == u"show")
            card.caption =
                QString::number(card.count) +
                (card.count == 1 ? QStringLiteral(" episode") : QStringLiteral(" episodes"));
    }
    return out;
}

} // namespace ombla

namespace ombla {

QVariantList HomeRules::order(const QVariant& home, bool seasonalRows) const
{
    QVariantList out;
    for (const auto& s : homeSlots(home.value<models::HomeData>().rows, seasonalRows))
        out.append(s.serverRow);
    return out;
}

QVariantMap HomeRules::top(bool hasHeroes, double width) const
{
    const auto t = homeTop(hasHeroes, width);
    return {{"billboard", t.billboard}, {"space", t.space}, {"shift", t.shift}};
}

QStringList HomeRules::personal(const QVariantMap& inputs) const
{
    PersonalRowInputs in;
    in.coupleStrip = inputs.value(QStringLiteral("coupleStrip")).toBool();
    const QVariant year = inputs.value(QStringLiteral("recapYear"));
    // A missing key and a null both have to leave the year unset. toInt would turn them into 0,
    // and personalRows would then show the banner.
    if (year.isValid() && !year.isNull())
        in.recapYear = year.toInt();
    in.fromYourPeople = inputs.value(QStringLiteral("fromYourPeople")).toBool();
    in.readyForBoth = inputs.value(QStringLiteral("readyForBoth")).toBool();
    in.catchup = inputs.value(QStringLiteral("catchup")).toBool();
    in.ourList = inputs.value(QStringLiteral("ourList")).toBool();
    in.yourRequests = inputs.value(QStringLiteral("yourRequests")).toBool();
    in.completedDownloads = inputs.value(QStringLiteral("completedDownloads")).toInt();
    in.hostNudge = inputs.value(QStringLiteral("hostNudge")).toBool();
    return personalRows(in);
}

QStringList HomeRules::personalOrder() const
{
    // The year 0 and the single download are just enough to pass the tests in personalRows.
    return personalRows({.coupleStrip = true,
                         .recapYear = 0,
                         .fromYourPeople = true,
                         .readyForBoth = true,
                         .catchup = true,
                         .ourList = true,
                         .yourRequests = true,
                         .completedDownloads = 1,
                         .hostNudge = true});
}

QVariantList HomeRules::requests(const QVariant& requests) const
{
    std::optional<QList<models::MediaRequest>> list;
    // A list still loading stays unset. homeRequests answers that with an empty list, the same as
    // when no request is open.
    if (requests.canConvert<QList<models::MediaRequest>>() && !requests.isNull())
        list = requests.value<QList<models::MediaRequest>>();
    QVariantList out;
    for (const auto& r : homeRequests(list, QDateTime::currentDateTimeUtc()))
        out.append(QVariant::fromValue(r));
    return out;
}

QVariantList HomeRules::downloaded(const QVariant& downloads) const
{
    QVariantList out;
    for (const auto& card : downloadedCards(downloads.value<DownloadsState>().completed()))
        out.append(QVariantMap{{"title", QVariant::fromValue(card.title)},
                               {"caption", card.caption ? QVariant(*card.caption) : QVariant()}});
    return out;
}

int HomeRules::completedCount(const QVariant& downloads) const
{
    // Counts files, not cards: three finished episodes of one show make 3 here but a single card
    // in downloaded.
    return int(downloads.value<DownloadsState>().completed().size());
}

QVariantList HomeRules::ourList(const QVariant& watchlist, qint64 myUserId) const
{
    using Value = reg::AsyncValue<QList<models::WatchlistItem>>;
    QVariantList out;
    if (!watchlist.canConvert<Value>())
        return out;
    const auto v = watchlist.value<Value>();
    // Only the presence of a value counts, so an entry that holds one is listed whatever else its
    // state says.
    if (!v.value)
        return out;
    for (const auto& item : *v.value)
        out.append(QVariantMap{{"title", QVariant::fromValue(item.title)},
                               {"caption", ombla::ourListCaption(item, myUserId)},
                               {"all", item.all}});
    return out;
}

QVariantList HomeRules::feedItems(const QVariant& feed) const
{
    using Value = reg::AsyncValue<QList<models::FeedItem>>;
    QVariantList out;
    if (!feed.canConvert<Value>())
        return out;
    const auto v = feed.value<Value>();
    for (const auto& item : v.value.value_or(QList<models::FeedItem>{}))
        out.append(QVariant::fromValue(item));
    return out;
}

QString heroDownloadingLabel(double progress)
{
    // Clamped first so that odd progress values stay within 0 and 100. Cutting instead of rounding
    // keeps 0.999 at 99%, so 100% appears only once the progress reaches 1.
    const int percent = static_cast<int>(std::floor(std::clamp(progress, 0.0, 1.0) * 100));
    return QStringLiteral("Downloading %1%").arg(percent);
}

bool heroChoosesEpisodes(const models::TitleDetail& detail)
{
    return detail.isShow() && !detail.nextUp;
}

QString heroDownloadTooltip(const models::TitleDetail& detail)
{
    return heroChoosesEpisodes(detail) ? QStringLiteral("Choose episodes")
                                       : QStringLiteral("Download");
}

QVariantMap HomeRules::heroAction(const QVariant& downloads, const QVariant& detail) const
{
    const auto d = detail.value<models::TitleDetail>();
    // The id is taken from the detail itself, so the two arguments cannot name different titles.
    return primaryActionView(
        primaryActionNow(downloads.value<DownloadsState>(), d.card.id, d, std::nullopt));
}

QString HomeRules::heroQuality(const QVariant& detail) const
{
    const auto d = detail.value<models::TitleDetail>();
    if (const auto file = d.primaryFile())
        return file->qualityLabel;
    // A title that has files but no primary one gets no label; the raw card is asked only when
    // there are no files at all.
    if (d.files.isEmpty()) {
        const auto raw = d.card.raw.find("quality_label");
        // The type is checked before reading, as the raw field may be absent or hold something
        // other than text.
        if (raw != d.card.raw.end() && raw->is_string())
            return QString::fromStdString(raw->get<std::string>());
    }
    return {};
}

void HomeRules::reload() const
{
    // Without a current registry the call does nothing.
    if (auto* r = reg::Registry::current())
        r->invalidate(homeProvider);
}

} // namespace ombla

#include "moc_home_rules.cpp"
