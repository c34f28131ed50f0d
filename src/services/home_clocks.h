#pragma once

// The user's city and place sharing, and the people whose clocks the user
// pinned to the home page: kept per account in prefs.json and, where the
// server offers it, on the server too.

#include "api/models/user_models.h"
#include "registry/registry.h"
#include "services/server_caps.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// The user's city: the document's "city" when it is non-empty text.
std::optional<QString> myCity(const std::optional<models::User>& user);

// Saves the city (blank clears it) and takes the server's city and zone
// into the user; none on success, else the sentence to show.
QCoro::Task<std::optional<QString>> savePlace(reg::Registry& registry, std::optional<QString> city);
using PlaceSaver = std::function<QCoro::Task<std::optional<QString>>(std::optional<QString>)>;
inline const reg::ValueProvider<PlaceSaver>
    placeSaverProvider("placeSaverProvider", [](reg::Ref& ref) {
        reg::Registry* registry = &ref.registry();
        return PlaceSaver([registry](std::optional<QString> city) {
            return savePlace(*registry, std::move(city));
        });
    });

// The place counts as shared unless the privacy audience of place is "nobody".
bool buildPlaceShared(reg::Ref& ref);
inline const reg::ValueProvider<bool> placeSharedProvider("placeSharedProvider", buildPlaceShared);

QCoro::Task<std::optional<QString>> savePlaceShared(reg::Registry& registry, bool shared);
using PlaceSharedSaver = std::function<QCoro::Task<std::optional<QString>>(bool)>;
inline const reg::ValueProvider<PlaceSharedSaver>
    placeSharedSaverProvider("placeSharedSaverProvider", [](reg::Ref& ref) {
        reg::Registry* registry = &ref.registry();
        return PlaceSharedSaver(
            [registry](bool shared) { return savePlaceShared(*registry, shared); });
    });

// The server keeps the pinned clocks too.
inline const reg::ValueProvider<bool> widgetsV1Provider("widgetsV1Provider", [](reg::Ref& ref) {
    return ref.watch(serverCapsProvider).contains(QStringLiteral("widgets.v1"));
});

// The pinned clocks of the signed-in account. The state only ever follows
// the account's home_clocks entry of the preferences: every change goes
// through them. The first build of each account that sees "widgets.v1"
// reconciles once with the server's copy (the server wins unless it holds
// nothing); uploads go one at a time and, while one is out, only the
// newest list waits, so the server never ends with an older list.
class HomeClocksNotifier : public reg::StateHolder<QList<qint64>>
{
    Q_OBJECT
public:
    QList<qint64> build(reg::Ref& ref) override;

    void add(qint64 userId);
    void remove(qint64 userId);
    void set(QList<qint64> userIds);
    // Replaces the list in the preferences only (a change from another device).
    void _setLocal(QList<qint64> userIds);
    QCoro::Task<void> _sync(QString accountKey, QList<qint64> localIds);

private:
    void _upload(QList<qint64> userIds);
    QCoro::Task<void> _uploadLoop(QList<qint64> userIds);

    std::optional<QString> m_key;
    QSet<QString> m_synced;
    bool m_uploading = false;
    std::optional<QList<qint64>> m_waiting;
};
inline const reg::StateProvider<HomeClocksNotifier> homeClocksProvider("homeClocksProvider");

} // namespace ombla
