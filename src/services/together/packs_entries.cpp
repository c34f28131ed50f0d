/*
 * Shows the saved packs catalogue first and the server's answer once it arrives. Building the
 * notifier reads the file and, for a signed-in user, schedules refresh(), which publishes the new
 * catalogue and then writes the raw answer to the same path. The tray builder watches that
 * catalogue, using it both to read a circle's reactions and as the fallback when the request
 * fails.
 */
#include "services/together/packs_entries.h"

#include "account/service_inputs.h"
#include "core/app_log.h"
#include "core/async.h"
#include "core/json_file.h"
#include "services/circles.h"
#include "state/paths_entries.h"

#include <QPointer>

namespace ombla {

using models::PacksCatalog;

models::PacksCatalog PacksNotifier::build(reg::Ref& ref)
{
    // Only the presence of a token is watched, so replacing one token by another does not rebuild
    // the catalogue.
    const bool signedIn = ref.watch(serviceTokenProvider,
                                    [](const std::optional<QString>& t) { return t.has_value(); });
    m_kick.cancel();
    PacksCatalog start;
    try {
        m_path = joinPath(ref.watch(appPathsProvider).root(), QString::fromLatin1(kFileName));
        const auto saved = JsonFile::readSync(m_path);
        if (saved && saved->is_object())
            start = PacksCatalog::fromJson(*saved);
    } catch (...) {
        start = {};
    }
    // The zero delay lets build() return its start state first; refresh() then replaces that
    // state.
    if (signedIn)
        m_kick = Timer::singleShot(0, [this] { detach(refresh(), QStringLiteral("packs")); });
    return start;
}

QCoro::Task<void> PacksNotifier::refresh()
{
    if (m_busy)
        co_return;
    m_busy = true;
    // The notifier can be destroyed during the request, so it is reached through this pointer
    // afterwards, and the path is copied beforehand.
    QPointer<PacksNotifier> self(this);
    const QString path = m_path;
    try {
        auto api = ref().read(serviceApiProvider);
        auto call = api->packs();
        const Json answer = co_await std::move(call);
        if (!self)
            co_return;
        // Alive but no longer mounted: the state is left alone, and the busy flag is cleared here
        // because this return skips the last line.
        if (!self->mounted()) {
            self->m_busy = false;
            co_return;
        }
        setState(PacksCatalog::fromJson(answer));
        if (!path.isEmpty())
            JsonFile::writeSync(path, answer, /*flush=*/false);
    } catch (...) {
        // Offline or refused: the last catalogue stays.
    }
    if (self)
        self->m_busy = false;
}

reg::Subscription startPacks(reg::Registry& registry)
{
    return registry.listen(packsProvider,
                           [](const std::optional<PacksCatalog>&, const PacksCatalog&) {});
}

QCoro::Task<QStringList> buildTrayReactions(reg::Ref ref, TrayCircle circle)
{
    const PacksCatalog catalog = ref.watch(packsProvider);
    if (!circle.id)
        co_return catalog.tray();
    try {
        auto api = ref.read(serviceApiProvider);
        auto call = api->packs(circle.id);
        const Json answer = co_await std::move(call);
        // A reply without usable reactions becomes an empty list for normaliseTray(); only an
        // exception leads to the catalogue's own tray.
        const auto refs = models::parseReactionRefs(json::member(answer, "reactions"), catalog);
        co_return catalog.normaliseTray(refs.value_or(QStringList{}));
    } catch (...) {
        co_return catalog.tray();
    }
}

std::optional<qint64> buildPacksCircle(reg::Ref& ref)
{
    return ref.watch(circleScopeProvider);
}

} // namespace ombla

namespace ombla {

const reg::StateProvider<PacksNotifier> packsProvider("packsProvider");

const reg::AsyncFamily<QStringList, TrayCircle> trayReactionsProvider("trayReactionsProvider",
                                                                      buildTrayReactions);

const reg::ValueProvider<std::optional<qint64>> packsCircleProvider("packsCircleProvider",
                                                                    buildPacksCircle);

} // namespace ombla

#include "moc_packs_entries.cpp"
