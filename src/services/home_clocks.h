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
extern const reg::ValueProvider<PlaceSaver> placeSaverProvider;

// The place counts as shared unless the privacy audience of place is "nobody".
bool buildPlaceShared(reg::Ref& ref);
extern const reg::ValueProvider<bool> placeSharedProvider;

QCoro::Task<std::optional<QString>> savePlaceShared(reg::Registry& registry, bool shared);
using PlaceSharedSaver = std::function<QCoro::Task<std::optional<QString>>(bool)>;
extern const reg::ValueProvider<PlaceSharedSaver> placeSharedSaverProvider;

// The server keeps the pinned clocks too.
extern const reg::ValueProvider<bool> widgetsV1Provider;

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

    Q_INVOKABLE void add(qint64 userId);
    Q_INVOKABLE void remove(qint64 userId);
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
extern const reg::StateProvider<HomeClocksNotifier> homeClocksProvider;

} // namespace ombla
