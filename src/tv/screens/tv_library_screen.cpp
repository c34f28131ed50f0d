/*
 * Turns the chosen kind into one list of cards for the grid, from the paged server catalogue or
 * from this device's downloads. Completing the component, or changing the kind after that, makes
 * _follow listen to the matching provider; a change there runs _read, which rebuilds the cards,
 * their script copies and the loading flag together before it signals. message and open work from
 * that same card list.
 */
#include "tv/screens/tv_library_screen.h"

#include "account/auth_controller.h"
#include "services/catalog_entries.h"
#include "tv/tv_rows.h"

namespace ombla {

QCoro::Task<QList<models::TitleCard>> loadTvLibrary(reg::Ref ref, QString kind)
{
    // The selected token itself is dropped: watching it ties the load to the account without
    // reacting to the rest of the auth state.
    ref.watch(authProvider, [](const AuthState& s) { return s.token; });
    const auto catalog = ref.watch(catalogProvider);
    QList<models::TitleCard> out;
    if (!catalog)
        co_return out;
    for (int page = 1; page <= kTvLibraryPages; ++page) {
        TitlesQuery query;
        query.kind = kind;
        query.page = page;
        query.pageSize = kTvLibraryPageSize;
        auto asking = catalog->titles(query);
        const auto got = co_await std::move(asking);
        out.append(got.items);
        // With 130 titles the pages bring 60, 60 and 10, and 130 >= 130 ends the loop after the
        // third.
        if (out.size() >= got.total || got.items.isEmpty())
            break;
    }
    co_return out;
}

const reg::AsyncFamily<QList<models::TitleCard>, QString> tvLibraryProvider("tvLibraryProvider",
                                                                            loadTvLibrary);

namespace {

// The downloads' cards, in the family's value shape, so both kinds read
// alike.
const reg::ValueProvider<QList<models::TitleCard>>
    tvDeviceTitlesProvider("tvDeviceTitlesProvider",
                           [](reg::Ref& ref) { return watchDeviceTitles(ref); });

bool isDevice(const QString& kind)
{
    return kind == u"device";
}

} // namespace

TvLibraryState::TvLibraryState(QObject* parent) : QObject(parent) {}

void TvLibraryState::componentComplete()
{
    m_complete = true;
    _follow();
}

void TvLibraryState::setKind(const QString& kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    // A kind set while the component is still being built is just stored, so the default kind is
    // not followed first.
    if (m_complete)
        _follow();
}

void TvLibraryState::_follow()
{
    auto* registry = reg::Registry::current();
    if (!registry)
        return;
    const auto reread = [this](const auto&, const auto&) { _read(); };
    if (isDevice(m_kind))
        m_watch = registry->listen(tvDeviceTitlesProvider, reread);
    else
        m_watch = registry->listen(tvLibraryProvider(m_kind), reread);
    _read();
}

void TvLibraryState::_read()
{
    auto* registry = reg::Registry::current();
    if (!registry)
        return;
    if (isDevice(m_kind)) {
        m_cards = registry->read(tvDeviceTitlesProvider);
        m_loading = false;
    } else {
        const auto value = registry->read(tvLibraryProvider(m_kind));
        // Without a value the grid is empty, and m_loading decides which message explains it.
        m_cards = value.value.value_or(QList<models::TitleCard>{});
        m_loading = value.isLoading();
    }
    m_titles.clear();
    for (const auto& card : m_cards)
        m_titles.append(QVariant::fromValue(card));
    Q_EMIT changed();
}

QString TvLibraryState::message() const
{
    if (!m_cards.isEmpty())
        return {};
    if (m_loading)
        return QStringLiteral("Loading…");
    return isDevice(m_kind) ? QStringLiteral("Nothing is downloaded on this device yet.")
                            : QStringLiteral("Nothing here yet.");
}

void TvLibraryState::open(int index)
{
    auto* registry = reg::Registry::current();
    if (!registry || index < 0 || index >= m_cards.size())
        return;
    pushTvTitle(registry, m_cards[index].id);
}

} // namespace ombla

#include "moc_tv_library_screen.cpp"
