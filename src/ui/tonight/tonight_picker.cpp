/*
 * Picks a title for tonight by spinning a reel over the watchlist. The items are filtered into a
 * pool, and targets, landings and held faces are indices into that pool, so they lose their
 * meaning when it is rebuilt. spin() chooses the target at the start; the view then feeds progress
 * from 0 to 1, which moves the position until land() fixes the result. After landing, the view
 * drives the flourish, and a listener on the downloads keeps the offered action up to date.
 */
#include "ui/tonight/tonight_picker.h"

#include "api/api_exception.h"
#include "core/app_log.h"
#include "core/json.h"
#include "downloads/download_status.h"
#include "downloads/downloads_state.h"
#include "services/together/together_inputs.h"
#include "state/app_entries.h"
#include "ui/catalog/card_actions.h"

#include <QRandomGenerator>

namespace ombla {

namespace {

const QString kPickerLog = QStringLiteral("tonight");

// Takes a typed item or a map in the server's shape. Anything else gives nullopt, and setItems()
// leaves it out.
std::optional<models::WatchlistItem> itemFrom(const QVariant& v)
{
    if (v.canConvert<models::WatchlistItem>())
        return v.value<models::WatchlistItem>();
    if (v.canConvert<QVariantMap>()) {
        const Json object = json::fromVariant(v);
        if (object.is_object())
            return models::WatchlistItem::fromJson(object);
    }
    return std::nullopt;
}

QCoro::Task<QVariant> nothing()
{
    co_return QVariant();
}

// Repacks the message as a map, whose fields QML can read by name once the task is done.
QCoro::Task<QVariant> asSnack(QCoro::Task<SnackMessage> task)
{
    const SnackMessage m = co_await std::move(task);
    co_return QVariantMap{{QStringLiteral("text"), m.text},
                          {QStringLiteral("durationMs"), m.durationMs}};
}

} // namespace

TonightPickerModel::TonightPickerModel(QObject* parent)
    : QObject(parent), m_random(QRandomGenerator::global()->generate64())
{}

reg::Registry* TonightPickerModel::registry() const
{
    return m_registry ? m_registry : reg::Registry::current();
}

QVariantList TonightPickerModel::items() const
{
    QVariantList out;
    for (const auto& item : m_items)
        out.append(QVariant::fromValue(item));
    return out;
}

void TonightPickerModel::setItems(const QVariantList& items)
{
    // Ends a running spin and drops the downloads listener while the old list is still in place,
    // before its items are cleared.
    reset();
    m_items.clear();
    for (const QVariant& v : items) {
        if (auto item = itemFrom(v))
            m_items.append(*item);
    }
    // Every opening starts from the whole list at the first slot.
    m_onlyBoth = false;
    m_position = 0;
    m_spin = {};
    m_landed.reset();
    m_spinCount = 0;
    m_burst = {};
    m_flourish = 0;
    m_action.clear();
    // Comes after the filter, position and landing are cleared, because rebuilding also picks the
    // held faces from them. The signals wait until all of the state is new.
    rebuildPool();
    Q_EMIT changed();
    Q_EMIT frame();
    Q_EMIT flourishChanged();
    Q_EMIT actionChanged();
}

void TonightPickerModel::setReach(int reach)
{
    if (reach == m_reach)
        return;
    m_reach = reach;
    // updateHeld() signals by itself when the faces change; this covers a new reach that leaves
    // them the same, so heldChanged comes once either way.
    if (!updateHeld())
        Q_EMIT heldChanged();
}

bool TonightPickerModel::updateHeld()
{
    // During a spin the faces are chosen around the slot where it will end, not the moving
    // position, so they stay the same while the reel runs.
    const qint64 end = m_spinning || m_landed ? qint64(std::llround(m_spin.start + m_spin.travel))
                                              : qint64(std::llround(m_position));
    const std::vector<int> wanted = reelHeldIndices(poolSize(), end, m_reach, kHeldPosters);
    // A title held before keeps its face (and its drawing); the others
    // take the faces let go, so a spin over a long list draws only the
    // titles new to it.
    QList<int> next = m_faces;
    // With no more faces than wanted titles, every freed face is sure to get a new title below and
    // no stale one remains.
    if (next.size() > int(wanted.size()))
        next.resize(qsizetype(wanted.size()));
    std::vector<bool> kept(wanted.size(), false);
    std::vector<int> freed;
    for (int k = 0; k < next.size(); ++k) {
        const auto at = std::find(wanted.begin(), wanted.end(), next[k]);
        if (at != wanted.end() && !kept[std::size_t(at - wanted.begin())])
            kept[std::size_t(at - wanted.begin())] = true;
        else
            freed.push_back(k);
    }
    // Faces 3, 4, 5 with 4, 5, 6 wanted become 6, 4, 5: the kept titles stay at their index and
    // only the first face is redrawn.
    std::size_t f = 0;
    for (std::size_t w = 0; w < wanted.size(); ++w) {
        if (kept[w])
            continue;
        if (f < freed.size())
            next[freed[f++]] = wanted[w];
        else
            next.append(wanted[w]);
    }
    if (next == m_faces)
        return false;
    m_faces = next;
    Q_EMIT heldChanged();
    return true;
}

// Slots run on without end in both directions and wrap onto the pool; the added n handles negative
// ones, so slot -1 of 5 titles is title 4. The result is -1 for an empty pool or a title that no
// face holds.
int TonightPickerModel::faceFor(qint64 slot) const
{
    const qint64 n = m_pool.size();
    if (n == 0)
        return -1;
    return int(m_faces.indexOf(int(((slot % n) + n) % n)));
}

QString TonightPickerModel::landingBackdrop() const
{
    // The target is known from the start of the spin, so the picture can be asked for before the
    // reel stops. An absent or empty backdrop falls back to the poster.
    if ((!m_spinning && !m_landed) || m_spin.target >= m_pool.size())
        return {};
    const auto& title = m_pool[m_spin.target].title;
    if (title.backdrop && !title.backdrop->isEmpty())
        return *title.backdrop;
    return title.poster.value_or(QString());
}

void TonightPickerModel::rebuildPool()
{
    m_pool.clear();
    for (const auto& item : m_items) {
        if (!m_onlyBoth || item.all)
            m_pool.append(item);
    }
    updateHeld();
}

bool TonightPickerModel::switchShown() const
{
    const auto both = std::count_if(m_items.begin(), m_items.end(),
                                    [](const models::WatchlistItem& i) { return i.all; });
    // The switch appears only if it would change the pool: with 2 of 5 items wanted by all it
    // shows, with 0 or 5 it doesn't.
    return both > 0 && both < m_items.size();
}

QString TonightPickerModel::switchLabel() const
{
    // A single item shared among more than two people is enough for the group wording.
    const bool group = std::any_of(m_items.begin(), m_items.end(),
                                   [](const models::WatchlistItem& i) { return i.of > 2; });
    return group ? QStringLiteral("Only ones everyone wants")
                 : QStringLiteral("Only ones we both want");
}

QString TonightPickerModel::shufflingLine() const
{
    const int n = poolSize();
    return QStringLiteral("Shuffling through %1 title%2 on Our List")
        .arg(n)
        .arg(n == 1 ? QString() : QStringLiteral("s"));
}

double TonightPickerModel::velocity() const
{
    return m_spinning ? reelVelocity(m_spin.travel, m_progress) : 0.0;
}

QVariant TonightPickerModel::landedItem() const
{
    if (!m_landed || *m_landed >= m_pool.size())
        return {};
    return QVariant::fromValue(m_pool[*m_landed]);
}

QString TonightPickerModel::whoWants() const
{
    if (!m_landed || *m_landed >= m_pool.size())
        return {};
    auto* r = registry();
    // 0 stands in for the user's id when there is no registry or nobody is known.
    const qint64 me = r ? r->read(togetherUserIdProvider).value_or(0) : 0;
    return whoWantsLine(m_pool[*m_landed], me);
}

QVariantMap TonightPickerModel::action() const
{
    return m_action;
}

QVariant TonightPickerModel::itemAt(qint64 slot) const
{
    const qint64 n = m_pool.size();
    if (n == 0)
        return {};
    return QVariant::fromValue(m_pool[int(((slot % n) + n) % n)]);
}

bool TonightPickerModel::spin()
{
    if (m_pool.isEmpty() || m_spinning)
        return false;
    const int n = poolSize();
    // The previous landing goes into the choice of the next target, so it must not be cleared
    // before this call.
    const int target = chooseReelTarget(n, m_landed, m_random);
    m_spin = planReelSpin(m_position, n, target);
    ++m_spinCount;
    m_landed.reset();
    m_burst = {};
    m_flourish = 0;
    m_spinning = true;
    m_progress = 0;
    m_position = m_spin.start;
    // Needs the new plan and m_spinning already set, since both decide which slot the faces are
    // gathered around.
    updateHeld();
    Q_EMIT changed();
    Q_EMIT frame();
    Q_EMIT flourishChanged();
    Q_EMIT spinStarted();
    return true;
}

void TonightPickerModel::setSpinProgress(double t)
{
    if (!m_spinning || t == m_progress)
        return;
    m_progress = std::clamp(t, 0.0, 1.0);
    // Reaching 1 lands the reel once: land() clears m_spinning, and later progress values are
    // ignored until the next spin.
    if (m_progress >= 1.0) {
        land();
        return;
    }
    m_position = m_spin.start + tonightReel(m_progress, m_spin.travel);
    Q_EMIT frame();
}

void TonightPickerModel::land()
{
    m_spinning = false;
    m_progress = 1.0;
    // Set from the plan instead of the easing curve, so the reel rests on the planned end without
    // rounding drift.
    m_position = m_spin.start + m_spin.travel;
    m_landed = m_spin.target;
    // The same spin of the same list bursts the same way.
    SeededRandom confetti(reelConfettiSeed(m_spinCount, poolSize()));
    m_burst.particles = reelBurst(confetti);
    m_flourish = 0;
    // Needs m_landed, which the action is worked out from; spinLanded then goes out with the
    // action in place.
    followJobs();
    Q_EMIT changed();
    Q_EMIT frame();
    Q_EMIT flourishChanged();
    Q_EMIT spinLanded();
}

void TonightPickerModel::setFlourish(double t)
{
    if (t == m_flourish)
        return;
    m_flourish = std::clamp(t, 0.0, 1.0);
    Q_EMIT flourishChanged();
}

double TonightPickerModel::backdropFade() const
{
    if (!m_landed)
        return 0.0;
    // The backdrop is fully shown halfway through the flourish and eases out on the way: a
    // flourish of 0.25 gives 0.875.
    const double u = std::min(m_flourish * 2.0, 1.0);
    return 1.0 - std::pow(1.0 - u, 3.0);
}

void TonightPickerModel::setOnlyBoth(bool on)
{
    if (m_spinning || on == m_onlyBoth)
        return;
    m_onlyBoth = on;
    rebuildPool();
    m_position = 0;
    // The old landing is an index into the old pool. It has to go before spin() below, which would
    // pass it on when choosing a target.
    m_landed.reset();
    m_burst = {};
    m_flourish = 0;
    Q_EMIT changed();
    Q_EMIT frame();
    Q_EMIT flourishChanged();
    spin();
}

// Equal seeds give the same choice of targets for the same lists and spins.
void TonightPickerModel::seed(qint64 seed)
{
    m_random = SeededRandom(std::uint64_t(seed));
}

// Works out the action for the landed title from the current download jobs, now and whenever they
// change.
void TonightPickerModel::followJobs()
{
    auto* r = registry();
    if (!r)
        return;
    const auto recompute = [this]() {
        auto* reg = registry();
        QVariantMap next;
        if (m_landed && *m_landed < m_pool.size() && reg) {
            const ReelAction a =
                reelAction(m_pool[*m_landed].title, reg->read(downloadsProvider).jobs);
            next = {{QStringLiteral("kind"), a.kind},
                    {QStringLiteral("label"), a.label},
                    {QStringLiteral("path"), a.path}};
        }
        if (next != m_action) {
            m_action = next;
            Q_EMIT actionChanged();
        }
    };
    // One listener serves later landings too, as it looks up m_landed each time it runs. It
    // captures this and is held in m_jobs until reset().
    if (!m_jobs)
        m_jobs =
            r->listen(downloadsProvider, [recompute](const auto&, const auto&) { recompute(); });
    // A landing doesn't change the downloads, so the action for the new title has to be worked out
    // here once.
    recompute();
}

void TonightPickerModel::reset()
{
    m_jobs.reset();
    if (m_spinning) {
        // A spin cut short stands where it was, on a whole slot.
        m_spinning = false;
        m_position = std::round(m_position);
        Q_EMIT changed();
        Q_EMIT frame();
    }
}

// The title is taken by value and lives in the coroutine's frame, so a new spin or list during the
// wait can't change it. Failures derived from std::exception end as a message for the user instead
// of leaving the task.
QCoro::Task<SnackMessage> downloadPick(reg::Registry* registry, models::TitleCard title)
{
    try {
        auto queueing = queuePrimaryFile(registry, title.id);
        if (!co_await std::move(queueing))
            co_return SnackMessage{reelDownloadFailureText(PickDownloadFailure::noPrimaryFile),
                                   4000};
        co_return SnackMessage{downloadQueuedMessage(registry->read(onlineProvider), title.name),
                               0};
    } catch (const ApiException& e) {
        appLog().info(kPickerLog, QStringLiteral("the pick's download failed"),
                      Json{{"code", e.code().toStdString()}});
        // A missing status means the server wasn't reached, which gets its own sentence.
        co_return SnackMessage{reelDownloadFailureText(e.status()
                                                           ? PickDownloadFailure::other
                                                           : PickDownloadFailure::unreachable),
                               4000};
    } catch (const std::exception& e) {
        appLog().warn(kPickerLog, QStringLiteral("the pick's download failed"),
                      Json{{"error", e.what()}});
    }
    co_return SnackMessage{reelDownloadFailureText(PickDownloadFailure::other), 4000};
}

QCoro::QmlTask TonightPickerModel::download()
{
    auto* r = registry();
    // With nothing landed the task finishes with an empty QVariant rather than a message, so the
    // caller has to expect both.
    if (!r || !m_landed || *m_landed >= m_pool.size())
        return nothing();
    return asSnack(downloadPick(r, m_pool[*m_landed].title));
}

} // namespace ombla

#include "moc_tonight_picker.cpp"
