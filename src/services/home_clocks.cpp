/*
 * Saves the user's city and its sharing on the server, and keeps the pinned clocks in the local
 * preferences with a copy on the server. Both savers make a SentFor before their call and use it
 * to take the answer into the account. A change of the clocks is written to the preferences, which
 * build watches, so the new state comes from there; an upload follows where the server offers
 * widgets. m_synced holds the accounts already reconciled, while m_uploading and m_waiting keep a
 * single upload loop at work.
 */
#include "services/home_clocks.h"

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "api/api_exception.h"
#include "api/ombla_api.h"
#include "core/async.h"
#include "core/prefs.h"
#include "state/prefs_entries.h"

#include <QPointer>

namespace ombla {

namespace {

const QString kClocksLog = QStringLiteral("home-clocks");

// Keeps the first place of a repeated id: 7, 3, 7, 9 becomes 7, 3, 9. Adding a clock that is
// already pinned therefore leaves the list as it was.
QList<qint64> _distinct(const QList<qint64>& ids)
{
    QList<qint64> out;
    for (qint64 id : ids) {
        if (!out.contains(id))
            out.push_back(id);
    }
    return out;
}

// An answer without an array of ids reads as no clocks, which _sync takes for a server that holds
// nothing. Entries that are not numbers are skipped one by one.
QList<qint64> _serverClocks(const Json& answer)
{
    QList<qint64> out;
    const Json& ids = json::member(json::member(answer, "clock"), "user_ids");
    if (!ids.is_array())
        return out;
    for (const Json& id : ids) {
        if (id.is_number())
            out.push_back(static_cast<qint64>(id.get<double>()));
    }
    return out;
}

} // namespace

std::optional<QString> myCity(const std::optional<models::User>& user)
{
    if (!user)
        return std::nullopt;
    const Json& city = json::member(user->raw, "city");
    if (!city.is_string() || city.get<std::string>().empty())
        return std::nullopt;
    return QString::fromStdString(city.get<std::string>());
}

QCoro::Task<std::optional<QString>> savePlace(reg::Registry& registry, std::optional<QString> city)
{
    // Blank text and no city are sent alike, as no value; other text goes without its outer
    // spaces.
    std::optional<QString> sent;
    if (city && !city->trimmed().isEmpty())
        sent = city->trimmed();
    // Made before the call goes out, as another account may be signed in by the time the answer
    // comes.
    const SentFor sentFor = SentFor::now(registry);
    auto api = registry.read(apiProvider);
    Json answer;
    try {
        auto call = api->setPlace(sent);
        answer = co_await std::move(call);
    } catch (const ApiException& e) {
        // An error without a status means the server gave no answer. With 400 or 404 the place
        // itself was refused, so the server's own message is shown when it has one.
        if (!e.status())
            co_return kSocialOffline;
        if (*e.status() == 400 || *e.status() == 404)
            co_return e.message().isEmpty() ? QStringLiteral("Couldn't find that place")
                                            : e.message();
        co_return QStringLiteral("Couldn't save your city. Please try again.");
    }
    // The city comes from the answer and not from what was typed, so the server's form of it is
    // kept. A zone that is missing or not text leaves the user's earlier zone in place.
    sentFor.adopt(registry, [&answer](Json& user) {
        user["city"] = json::member(answer, "city");
        if (const Json& zone = json::member(answer, "timezone"); zone.is_string())
            user["timezone"] = zone;
    });
    co_return std::nullopt;
}

bool buildPlaceShared(reg::Ref& ref)
{
    const Json place = ref.watch(authProvider, [](const AuthState& s) {
        return s.user ? json::member(json::member(s.user->raw, "privacy"), "place") : Json();
    });
    return place != Json("nobody");
}

QCoro::Task<std::optional<QString>> savePlaceShared(reg::Registry& registry, bool shared)
{
    const SentFor sentFor = SentFor::now(registry);
    auto api = registry.read(apiProvider); // held while its call runs
    // Turning sharing on sends "connections" whatever the audience was before.
    auto call = api->setPrivacy(shared ? QStringLiteral("connections") : QStringLiteral("nobody"));
    co_return co_await adoptPrivacyAnswer(registry, sentFor, std::move(call));
}

// ---- pinned clocks -------------------------------------------------------------

QList<qint64> HomeClocksNotifier::build(reg::Ref& ref)
{
    m_key = ref.watch(accountKeyProvider);
    if (!m_key)
        return {};
    const QString key = *m_key;
    const QList<qint64> local =
        ref.watch(prefsProvider, [key](const AppPrefs& p) { return p.homeClocks.value(key); });
    // The key is marked before the call starts, because a change of a watched value can rebuild
    // the notifier while the call is out, and that build must not start a second one. A failed
    // call is not repeated for this key as long as the notifier lives.
    if (ref.watch(widgetsV1Provider) && !m_synced.contains(key)) {
        m_synced.insert(key);
        detach(_sync(key, local), kClocksLog);
    }
    return local;
}

void HomeClocksNotifier::add(qint64 userId)
{
    QList<qint64> next = state();
    next.push_back(userId);
    set(next);
}

void HomeClocksNotifier::remove(qint64 userId)
{
    QList<qint64> next = state();
    next.removeAll(userId);
    set(next);
}

void HomeClocksNotifier::set(QList<qint64> userIds)
{
    if (!m_key)
        return;
    // Repeats are removed once, before both writes, so the preferences and the server get the same
    // list.
    const QList<qint64> list = _distinct(userIds);
    _setLocal(list);
    if (ref().read(widgetsV1Provider))
        _upload(list);
}

void HomeClocksNotifier::_setLocal(QList<qint64> userIds)
{
    if (!m_key)
        return;
    const QString key = *m_key;
    ref().registry().holder(prefsProvider).update([key, userIds](const AppPrefs& p) {
        // Works on a copy of the whole map, so the lists of other accounts on the device are
        // carried over.
        QMap<QString, QList<qint64>> clocks = p.homeClocks;
        clocks.insert(key, userIds);
        return p.copyWith({.homeClocks = clocks});
    });
}

QCoro::Task<void> HomeClocksNotifier::_sync(QString accountKey, QList<qint64> localIds)
{
    QPointer<HomeClocksNotifier> self(this);
    QList<qint64> server;
    try {
        auto api = ref().read(apiProvider);
        auto call = api->widgets();
        server = _serverClocks(co_await std::move(call));
    } catch (...) {
        co_return; // the local list stays
    }
    // The answer is for the account that asked; another one signed in meanwhile.
    if (!self || !self->mounted() || self->m_key != accountKey)
        co_return;
    // With 5 and 8 here and nothing on the server, the local list is uploaded. With 3 on the
    // server, the preferences become 3 and the local 5 and 8 go.
    if (server.isEmpty() && !localIds.isEmpty())
        self->_upload(localIds);
    else
        self->_setLocal(server);
}

void HomeClocksNotifier::_upload(QList<qint64> userIds)
{
    // With list A on its way, setting B and then C leaves C alone waiting: B is overwritten and
    // not sent. C goes out when A ends, whether A succeeded or not.
    if (m_uploading) {
        m_waiting = std::move(userIds);
        return;
    }
    // Set before the loop starts, since the coroutine runs at once up to its first wait. Set
    // afterwards, it could overwrite the false of a loop that had already ended, and later lists
    // would wait for good.
    m_uploading = true;
    detach(_uploadLoop(std::move(userIds)), kClocksLog);
}

QCoro::Task<void> HomeClocksNotifier::_uploadLoop(QList<qint64> userIds)
{
    QPointer<HomeClocksNotifier> self(this);
    std::optional<QList<qint64>> next = std::move(userIds);
    while (next) {
        try {
            auto api = self->ref().read(apiProvider);
            auto call = api->setClockWidget(*next);
            co_await std::move(call);
        } catch (...) {
            // Never shown: the local list is the truth on this device.
        }
        // The notifier can be gone after the wait, so this test has to come before its members are
        // touched.
        if (!self)
            co_return;
        // Emptying the slot while taking the list is what lets the loop end; a list left there
        // would be sent again and again. No wait lies between an empty slot and the reset of
        // m_uploading, so no new list can slip in between.
        next = std::exchange(self->m_waiting, std::nullopt);
    }
    self->m_uploading = false;
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<PlaceSaver> placeSaverProvider("placeSaverProvider", [](reg::Ref& ref) {
    reg::Registry* registry = &ref.registry();
    // The function holds a plain pointer, so it must not be called once the registry is gone.
    return PlaceSaver(
        [registry](std::optional<QString> city) { return savePlace(*registry, std::move(city)); });
});

const reg::ValueProvider<bool> placeSharedProvider("placeSharedProvider", buildPlaceShared);

const reg::ValueProvider<PlaceSharedSaver>
    placeSharedSaverProvider("placeSharedSaverProvider", [](reg::Ref& ref) {
        reg::Registry* registry = &ref.registry();
        return PlaceSharedSaver(
            [registry](bool shared) { return savePlaceShared(*registry, shared); });
    });

const reg::ValueProvider<bool> widgetsV1Provider("widgetsV1Provider", [](reg::Ref& ref) {
    return ref.watch(serverCapsProvider).contains(QStringLiteral("widgets.v1"));
});

const reg::StateProvider<HomeClocksNotifier> homeClocksProvider("homeClocksProvider");

} // namespace ombla

#include "moc_home_clocks.cpp"
