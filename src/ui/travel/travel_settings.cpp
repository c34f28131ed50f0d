/*
 * Turns the box link, the server's capabilities and the LAN share settings into the sentences,
 * flags and actions the travel views bind to. BoxLinkView keeps a copy of the link and refreshes
 * it whenever the registry reports a change, so its getters only read that copy and its actions go
 * to the link's holder. LanShareTilesState reads its settings once and afterwards follows the
 * user's own choices. Both work without a current registry: getters then show default values and
 * actions do nothing.
 */
#include "ui/travel/travel_settings.h"

#include "api/models/title_models.h"
#include "core/app_log.h"
#include "core/async.h"
#include "services/server_caps.h"
#include "travel/box_playback.h"

#include <QPointer>

namespace ombla {

namespace {

const QString kTravelViews = QStringLiteral("travel");

// Takes the registry and the text by value and not the view, so the coroutine's frame owns what it
// needs across the wait and never touches a BoxLinkView. A null registry ends it at once with an
// empty sentence.
QCoro::Task<QString> addAddressSentence(reg::Registry* registry, QString text)
{
    if (!registry)
        co_return QString();
    auto adding = registry->holder(boxLinkProvider).addAddress(std::move(text));
    const std::optional<QString> refusal = co_await std::move(adding);
    // A returned string is the refusal to show; no value means the address was taken.
    co_return refusal.value_or(QStringLiteral("Found it."));
}

} // namespace

QString boxNameOf(const BoxLink& link)
{
    return link.pass ? link.pass->box.name : QStringLiteral("Travel Box");
}

QString boxStatusSentence(const BoxLink& link)
{
    // Must come first: a link on a trip is reported as such whatever its other flags say.
    if (link.onTrip())
        return QStringLiteral("On the trip: this app is using the box.");
    if (link.usable() && link.preferHome)
        return QStringLiteral("Nearby. You chose to use home instead.");
    if (link.usable())
        return QStringLiteral("Nearby and ready. Ombla switches to it when the trip starts.");
    if (!link.reachable)
        return QStringLiteral("Not nearby right now.");
    // Reached only when the box answers but isn't usable yet, so a known error replaces the
    // signing-in sentence.
    return link.error.value_or(QStringLiteral("Nearby, signing in…"));
}

double averageMbps(qint64 sizeBytes, std::optional<double> durationS)
{
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // durations, before the division.
    if (!durationS || !(*durationS > 0))
        return 0;
    return double(sizeBytes) * 8.0 / *durationS / 1'000'000.0;
}

QString playFromBoxTooltip(qint64 sizeBytes, std::optional<double> durationS,
                           const QString& boxName)
{
    // Strictly above 40: 36,000,000,000 bytes over 7,200 s is exactly 40 and still gets the plain
    // sentence. An unknown duration averages 0, so it gets that one too.
    if (averageMbps(sizeBytes, durationS) > 40)
        return QStringLiteral("Plays from the box; download for the smoothest picture");
    return QStringLiteral("Plays straight from %1").arg(boxName);
}

bool boxNearbyOnLan(const BoxLink& link)
{
    return link.usable() && link.lan;
}

// ---- BoxLinkView ---------------------------------------------------------------

BoxLinkView::BoxLinkView(QObject* parent) : QObject(parent), m_registry(reg::Registry::current())
{
    if (m_registry) {
        // The values passed in are ignored: either provider's change rereads both, which keeps the
        // link and the capability flag in step. The lambda holds this, so the subscriptions are
        // kept in m_subs, a member of the same view.
        auto again = [this](const auto&, const auto&) { _update(); };
        m_subs.push_back(m_registry->listen(boxLinkProvider, again));
        m_subs.push_back(m_registry->listen(serverCapsProvider, again));
    }
    // Fills the first values, since the listeners are there for later changes.
    _update();
}

BoxLinkView::~BoxLinkView() = default;

void BoxLinkView::_update()
{
    if (m_registry) {
        m_link = m_registry->read(boxLinkProvider);
        m_lanShare = m_registry->read(serverCapsProvider).contains(QStringLiteral("peers.v1"));
    }
    Q_EMIT changed();
}

QString BoxLinkView::boxTitle() const
{
    if (!m_link.pass)
        return {};
    // Both values go in with one arg call, so a "%2" inside a box name isn't taken for the trip's
    // placeholder.
    return QStringLiteral("%1 for %2").arg(m_link.pass->box.name, m_link.pass->tripName);
}

QString BoxLinkView::address() const
{
    return m_link.reachable && m_link.url ? *m_link.url : QString();
}

QString BoxLinkView::pillText() const
{
    return QStringLiteral("On the trip: ") + boxName();
}

QString BoxLinkView::pillTooltip() const
{
    return QStringLiteral("Ombla is using %1 on the local network").arg(boxName());
}

void BoxLinkView::lookAgain()
{
    // The probe is started without waiting; what it changes in the link comes back through the
    // listener.
    if (m_registry)
        detach(m_registry->holder(boxLinkProvider).probe(), kTravelViews);
}

void BoxLinkView::setPreferHome(bool preferHome)
{
    // m_link isn't touched here, so preferHome() keeps its old value until the registry reports
    // the new link.
    if (m_registry)
        m_registry->holder(boxLinkProvider).setPreferHome(preferHome);
}

QCoro::QmlTask BoxLinkView::addAddress(const QString& text)
{
    return addAddressSentence(m_registry, text);
}

QString BoxLinkView::playTooltip(const QVariant& file) const
{
    const auto f = file.value<models::MediaFile>();
    return playFromBoxTooltip(f.size, f.durationS, boxName());
}

bool BoxLinkView::playFromBox(const QVariant& detail, const QVariant& file, const QVariant& episode)
{
    if (!m_registry)
        return false;
    std::optional<models::Episode> ep;
    // QML's undefined arrives as an invalid variant and its null as a null one; both leave ep
    // empty, as for a film.
    if (episode.isValid() && !episode.isNull() && episode.canConvert<models::Episode>())
        ep = episode.value<models::Episode>();
    return prepareBoxPlayback(*m_registry, detail.value<models::TitleDetail>(),
                              file.value<models::MediaFile>(), ep);
}

// ---- LanShareTilesState ----------------------------------------------------------

LanShareTilesState::LanShareTilesState(QObject* parent) : QObject(parent)
{
    if (auto* r = reg::Registry::current())
        m_s = r->read(lanShareProvider)->settings();
}

QCoro::QmlTask LanShareTilesState::setEnabled(bool on)
{
    // Carries the present connections value along, because the settings are saved as a whole.
    return _set(LanShareSettings{on, m_s.connections});
}

QCoro::QmlTask LanShareTilesState::setConnections(bool on)
{
    return _set(LanShareSettings{true, on});
}

QCoro::Task<void> LanShareTilesState::_set(LanShareSettings settings)
{
    // Set and announced before saving, so the switches move at once. A failed save is only logged
    // and the switches keep the chosen value. Nothing after the wait uses this object's members.
    m_s = settings;
    Q_EMIT changed();
    auto* r = reg::Registry::current();
    if (!r)
        co_return;
    auto share = r->read(lanShareProvider);
    try {
        auto saving = share->setSettings(settings);
        co_await std::move(saving);
    } catch (const std::exception& e) {
        appLog().warn(QStringLiteral("peers"), QStringLiteral("settings not saved"),
                      Json{{"error", std::string(e.what())}});
    }
}

} // namespace ombla

#include "moc_travel_settings.cpp"
