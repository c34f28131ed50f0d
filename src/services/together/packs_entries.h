#pragma once

// The packs catalogue of the signed-in server, kept in "packs.json" so the
// packs are there at the next start before the server answers, and the
// reaction tray per circle.

#include "api/models/pack_models.h"
#include "core/scheduler.h"
#include "registry/registry.h"

#include <QString>
#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

class PacksNotifier : public reg::StateHolder<models::PacksCatalog>
{
    Q_OBJECT
public:
    static constexpr const char* kFileName = "packs.json";

    // The saved catalogue (or the empty one); when a user is signed in a
    // refresh follows right after.
    models::PacksCatalog build(reg::Ref& ref) override;
    // Fetches the catalogue and saves the answer. Never fails; a refresh
    // asked for while one runs is served by the running one.
    QCoro::Task<void> refresh();
    bool busy() const { return m_busy; }

private:
    QString m_path;
    bool m_busy = false;
    Timer m_kick;
};
extern const reg::StateProvider<PacksNotifier> packsProvider;

// Keeps the catalogue in the registry from the start: it loads packs.json,
// and is rebuilt (and refreshed) at every sign-in while this is held.
reg::Subscription startPacks(reg::Registry& registry);

// The circle a tray is asked for; none: the catalogue's own tray.
struct TrayCircle
{
    std::optional<qint64> id;
    QString familyKey() const { return id ? QString::number(*id) : QStringLiteral("-"); }
};

// At most eight reaction glyphs for the circle; a circle whose tray cannot
// be fetched falls back on the catalogue's own.
QCoro::Task<QStringList> buildTrayReactions(reg::Ref ref, TrayCircle circle);
extern const reg::AsyncFamily<QStringList, TrayCircle> trayReactionsProvider;

// The circle to ask for when a view has none of its own.
std::optional<qint64> buildPacksCircle(reg::Ref& ref);
extern const reg::ValueProvider<std::optional<qint64>> packsCircleProvider;

} // namespace ombla

Q_DECLARE_METATYPE(ombla::TrayCircle)
