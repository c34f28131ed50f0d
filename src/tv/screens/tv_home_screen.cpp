/*
 * Builds the TV home page as rows of cards from the server's home, the watchlist, the lineup, the
 * trip picks and the device's titles, and opens the card that is chosen. tvHomePageProvider
 * watches those sources and hands them to tvHomeRows, which decides the order and drops empty
 * rows. TvHomeState keeps a copy of the finished page and replaces it only when it differs. QML
 * addresses cards by row and position in that copy, so card and open check both indexes first.
 */
#include "tv/screens/tv_home_screen.h"

#include "nav/router_provider.h"
#include "services/catalog_entries.h"
#include "services/watchlist.h"
#include "tv/profiles.h"

namespace ombla {

using models::TitleCard;

namespace {

TvHomeRow posterRow(QString key, QString title, std::optional<QString> subtitle,
                    const QList<TitleCard>& titles, bool withProgress)
{
    TvHomeRow row;
    row.key = std::move(key);
    row.title = std::move(title);
    row.subtitle = subtitle.value_or(QString());
    for (const TitleCard& t : titles) {
        TvHomeCard card;
        card.title = t;
        // A title without progress, or with 0, keeps the card's default.
        if (withProgress && t.progress && *t.progress > 0)
            card.progress = *t.progress;
        row.cards.append(card);
    }
    return row;
}

QVariantMap cardView(const TvHomeCard& c)
{
    QVariantMap card{{QStringLiteral("title"), QVariant::fromValue(c.title)},
                     {QStringLiteral("name"), c.title.name},
                     {QStringLiteral("progress"), c.progress}};
    // Only cards that resume something get these three fields. The image is the episode's still,
    // else the title's backdrop, else an empty string.
    if (c.resume) {
        const auto& ep = c.resume->episode;
        card.insert(QStringLiteral("image"),
                    ep && ep->still ? *ep->still : c.title.backdrop.value_or(QString()));
        card.insert(QStringLiteral("subtitle"), tvContinueSubtitle(*c.resume));
        card.insert(QStringLiteral("seed"), c.title.id);
    }
    return card;
}

} // namespace

QVariantList TvHomeRow::qmlCards() const
{
    QVariantList out;
    out.reserve(cards.size());
    for (const TvHomeCard& c : cards)
        out.append(cardView(c));
    return out;
}

QString tvContinueSubtitle(const models::ContinueItem& item)
{
    // An item without an episode has nothing to name beyond its title, so its subtitle is empty.
    if (!item.episode)
        return {};
    return item.episode->code() + QStringLiteral(" · ") + item.episode->name;
}

QList<TvHomeRow> tvHomeRows(const TvHomeSources& s)
{
    QList<TvHomeRow> rows;
    // Every row goes through here, so a source with no titles leaves no heading behind. The order
    // of the calls is the order on the screen.
    const auto add = [&rows](TvHomeRow row) {
        if (!row.cards.isEmpty())
            rows.append(std::move(row));
    };
    // Points into s.home, which outlives this call. The first row of this type is used; any
    // further one is skipped by the loop at the end.
    const models::HomeRow* cont = nullptr;
    if (s.home) {
        for (const models::HomeRow& r : s.home->rows) {
            if (r.type == u"continue") {
                cont = &r;
                break;
            }
        }
    }
    if (cont) {
        TvHomeRow row;
        row.key = QStringLiteral("tv-row-continue");
        row.title = QStringLiteral("Continue watching");
        row.stills = true;
        row.itemWidth = 480;
        row.itemHeight = 340;
        for (const models::ContinueItem& item : cont->continueItems)
            row.cards.append(TvHomeCard{item.title, item, item.progress()});
        add(row);
    }
    add(posterRow(QStringLiteral("tv-row-tonight"), QStringLiteral("Tonight's lineup"),
                  s.tonight.subtitle, s.tonight.items, false));
    QList<TitleCard> listed;
    for (const models::WatchlistItem& item : s.list)
        listed.append(item.title);
    add(posterRow(QStringLiteral("tv-row-list"), QStringLiteral("Our List"), std::nullopt, listed,
                  false));
    add(posterRow(QStringLiteral("tv-row-trip"), QStringLiteral("Trip picks"), s.tripPicks.subtitle,
                  s.tripPicks.items, false));
    add(posterRow(QStringLiteral("tv-row-device"), QStringLiteral("On this device"), std::nullopt,
                  s.device, false));
    if (s.home) {
        // The remaining server rows keep their own order below the fixed ones. The continue row
        // was placed at the top already, and schedule rows are left out. These are the only poster
        // rows that show progress.
        for (const models::HomeRow& r : s.home->rows) {
            if (r.type == u"continue" || r.type == u"schedule")
                continue;
            add(posterRow(QStringLiteral("tv-row-") + r.id, r.title, r.note, r.titles, true));
        }
    }
    return rows;
}

QString tvContinueLocation(const DownloadsState& downloads, const models::ContinueItem& item)
{
    // Only a completed download goes straight to the player. For file 7 of title 3 that is
    // /play/7; with no download, or an unfinished one, it is /tv/title/3?play=7.
    const auto job = downloads.forFile(item.mediaFileId);
    if (job && job->status == DownloadStatus::completed)
        return QStringLiteral("/play/%1").arg(item.mediaFileId);
    return QStringLiteral("/tv/title/%1?play=%2").arg(item.title.id).arg(item.mediaFileId);
}

const reg::ValueProvider<TvHomePage> tvHomePageProvider("tvHomePageProvider", [](reg::Ref& ref) {
    TvHomePage page;
    const auto home = ref.watch(homeProvider);
    page.loading = home.isLoading();
    TvHomeSources s;
    s.home = home.value;
    // Without a value from the server, the catalog's cached home fills in. page.loading still
    // follows the server's home, so cached rows can be on show while it loads.
    if (!s.home) {
        if (const auto catalog = ref.watch(catalogProvider))
            s.home = catalog->cachedHome();
    }
    const QSet<qint64> hidden = ref.watch(hiddenOnSharedScreenProvider);
    s.tonight = ref.watch(tvTonightProvider);
    const auto list = ref.watch(watchlistProvider);
    s.list = sharedScreenList(list.value.value_or(QList<models::WatchlistItem>{}), hidden);
    s.tripPicks = ref.watch(tvTripPicksProvider);
    s.device = watchDeviceTitles(ref);
    page.rows = tvHomeRows(s);
    return page;
});

TvHomeState::TvHomeState(QObject* parent) : QObject(parent) {}

void TvHomeState::componentComplete()
{
    auto* registry = reg::Registry::current();
    if (!registry)
        return;
    m_watch = registry->listen(tvHomePageProvider, [this](const auto&, const auto&) { _read(); });
    _read();
}

QString TvHomeState::message() const
{
    // Rows win over loading: the loading text appears only while there is nothing to show.
    if (!m_page.rows.isEmpty())
        return {};
    return m_page.loading ? QStringLiteral("Loading…")
                          : QStringLiteral("Nothing here yet. Try Search or the Library.");
}

void TvHomeState::_read()
{
    auto* registry = reg::Registry::current();
    if (!registry)
        return;
    TvHomePage page = registry->read(tvHomePageProvider);
    // An unchanged page is left alone, so its cards are not rebuilt. m_read lets the first page
    // through even when it equals the default one; otherwise an empty home would never emit
    // changed.
    if (m_read && page == m_page)
        return;
    m_read = true;
    // Every row is made anew, as for a new list: a row's cards read their
    // values once, when they are made. The old rows go while the page they
    // read is still the old one.
    m_rows.setItems({});
    m_page = std::move(page);
    m_rows.setItems(m_page.rows);
    Q_EMIT changed();
}

// kNone carries an empty resume because cardView adds image, subtitle and seed only to cards that
// have one.
QVariantMap TvHomeState::card(int row, int at) const
{
    // A card whose row is being taken away is told an index of -1 before
    // it goes: it gets an empty card of every field, not missing ones.
    static const TvHomeCard kNone{.resume = models::ContinueItem{}};
    if (row < 0 || row >= m_page.rows.size())
        return cardView(kNone);
    const TvHomeRow& r = m_page.rows[row];
    if (at < 0 || at >= r.cards.size())
        return cardView(kNone);
    return cardView(r.cards[at]);
}

// Cards without a resume open their title's page; the others go where tvContinueLocation says.
// Downloads are read at this moment, so one that finished after the page was built already counts.
void TvHomeState::open(int row, int card)
{
    auto* registry = reg::Registry::current();
    if (!registry || row < 0 || row >= m_page.rows.size())
        return;
    const TvHomeRow& r = m_page.rows[row];
    if (card < 0 || card >= r.cards.size())
        return;
    const TvHomeCard& c = r.cards[card];
    if (!c.resume) {
        pushTvTitle(registry, c.title.id);
        return;
    }
    if (Router* router = registry->read(routerProvider))
        router->push(tvContinueLocation(registry->read(downloadsProvider), *c.resume));
}

} // namespace ombla

#include "moc_tv_home_screen.cpp"
