/*
 * Leads a person through pairing a box: find or type an address, ask the box for its hello,
 * compare the fingerprint, then pair. Discovery starts on construction and runs beside the rest,
 * while connecting and pairing exclude each other through m_busy. The view name is derived from
 * m_done and m_hello, so changing those moves the screens. The network work sits behind
 * replaceable functions, filled from the registry or passed in. Each task checks after its wait
 * that the controller still exists before it touches a member.
 */
#include "ui/travel/pair_box_controller.h"

#include "api/admin_error_text.h"
#include "api/api_exception.h"
#include "core/async.h"

#include <QPointer>

namespace ombla {

namespace {

// The shared pointer is held by value, so the discovery outlives the wait even if its provider
// lets go of it. Of the servers found, only those announcing the satellite role are kept.
QCoro::Task<QList<DiscoveredServer>> findBoxes(std::shared_ptr<ServerDiscovery> discovery)
{
    auto finding = discovery->find(ServerDiscovery::kDefaultWindowMs);
    const QList<DiscoveredServer> all = co_await std::move(finding);
    QList<DiscoveredServer> boxes;
    for (const DiscoveredServer& s : all)
        if (s.txt.value(QStringLiteral("role")) == u"satellite")
            boxes.append(s);
    co_return boxes;
}

QCoro::Task<ObservedHello> helloOf(std::shared_ptr<BoxPairing> pairing, QString address)
{
    auto asking = pairing->hello(std::move(address));
    co_return co_await std::move(asking);
}

QCoro::Task<void> pairWith(std::shared_ptr<BoxPairing> pairing, QString address,
                           ObservedHello hello, QString name)
{
    auto pairing_ = pairing->pair(std::move(address), std::move(hello), std::move(name));
    co_await std::move(pairing_);
}

} // namespace

PairBoxController::PairBoxController(PairBoxSeams seams, QObject* parent)
    : QObject(parent), m_seams(std::move(seams))
{
    // Without a discover function the list of found boxes stays empty, and an address can still be
    // typed.
    if (m_seams.discover)
        detach(discoverTask(), QStringLiteral("travel"));
}

PairBoxController::PairBoxController(QObject* parent) : QObject(parent)
{
    auto* r = reg::Registry::current();
    if (!r)
        return;
    // The provider is read at each call rather than once. The lambdas hold a plain registry
    // pointer, so the registry must outlive their use.
    m_seams.hello = [r](QString address) {
        return helloOf(r->read(boxPairingProvider), std::move(address));
    };
    m_seams.pair = [r](QString address, ObservedHello hello, QString name) {
        return pairWith(r->read(boxPairingProvider), std::move(address), std::move(hello),
                        std::move(name));
    };
    m_seams.discover = [r]() { return findBoxes(r->read(serverDiscoveryProvider)); };
    detach(discoverTask(), QStringLiteral("travel"));
}

QString PairBoxController::view() const
{
    if (m_done)
        return QStringLiteral("done");
    // A box that is already paired or closed to pairing keeps the address view, where m_error says
    // why, although its hello is stored.
    if (m_hello && !m_hello->hello.paired && m_hello->hello.pairingOpen)
        return QStringLiteral("fingerprint");
    return QStringLiteral("address");
}

void PairBoxController::setAddress(const QString& a)
{
    if (a == m_address)
        return;
    m_address = a;
    Q_EMIT changed();
}

void PairBoxController::setName(const QString& n)
{
    if (n == m_name)
        return;
    m_name = n;
    Q_EMIT changed();
}

QString PairBoxController::pinText() const
{
    return m_hello ? pinGroups(m_hello->pin) : QString();
}

QVariantList PairBoxController::found() const
{
    QVariantList out;
    for (const DiscoveredServer& s : m_found)
        out << QVariantMap{
            {QStringLiteral("name"), s.name},
            {QStringLiteral("address"), s.url},
            {QStringLiteral("paired"), s.txt.value(QStringLiteral("state")) == u"paired"}};
    return out;
}

// Rethrowing is the way to get at the type inside an exception_ptr. An ApiException keeps its own
// message only if it has no status and one of the four pairing codes; everything else gets the
// general admin wording.
QString PairBoxController::failureText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& e) {
        if (!e.status() &&
            (e.code() == pairing::kBadAddress || e.code() == pairing::kBadCertificate ||
             e.code() == pairing::kNetwork || e.code() == pairing::kKeyChanged))
            return e.message();
    } catch (...) {
    }
    return adminErrorText(failure);
}

void PairBoxController::connectTo(const QVariant& address)
{
    if (m_busy)
        return;
    // A found box passes its address, which also replaces the typed one; no argument means the
    // address already held.
    if (address.isValid() && !address.isNull())
        setAddress(address.toString());
    detach(connectTask(m_address), QStringLiteral("travel"));
}

void PairBoxController::pair()
{
    // pairTask() dereferences m_hello, so a hello must have arrived first.
    if (m_busy || !m_hello)
        return;
    detach(pairTask(), QStringLiteral("travel"));
}

void PairBoxController::dropHello()
{
    // Refused while a task runs, as its result would otherwise land on a screen the person has
    // left.
    if (m_busy)
        return;
    m_hello.reset();
    m_error.clear();
    Q_EMIT changed();
}

QCoro::Task<void> PairBoxController::connectTask(QString address)
{
    QPointer<PairBoxController> self(this);
    m_busy = true;
    m_error.clear();
    Q_EMIT changed();
    // The failure is stored and handled after the check of self below, because turning it into
    // text writes to members.
    std::exception_ptr failure;
    std::optional<ObservedHello> hello;
    try {
        auto asking = m_seams.hello(std::move(address));
        hello = co_await std::move(asking);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_closed)
        co_return;
    m_busy = false;
    if (failure) {
        m_error = failureText(failure);
        Q_EMIT changed();
        co_return;
    }
    m_hello = std::move(hello);
    // The box's own name fills the name field, replacing what was there; setName() can change it
    // before pairing.
    m_name = m_hello->hello.name;
    // Being paired is reported ahead of pairing being closed, so a box that is both gets the
    // advice to unpair it.
    if (m_hello->hello.paired)
        m_error = m_hello->hello.homeName
                      ? QStringLiteral("This box is already paired with %1. Unpair it there first.")
                            .arg(*m_hello->hello.homeName)
                      : QStringLiteral("This box is already paired. Unpair it there first.");
    else if (!m_hello->hello.pairingOpen)
        m_error =
            QStringLiteral("Pairing is closed on this box. Restart it and pair within 30 minutes.");
    Q_EMIT changed();
}

QCoro::Task<void> PairBoxController::pairTask()
{
    QPointer<PairBoxController> self(this);
    m_busy = true;
    m_error.clear();
    Q_EMIT changed();
    std::exception_ptr failure;
    try {
        // The hello handed over is the one whose pin was shown, which ties the pairing to the key
        // the person compared.
        auto pairing_ = m_seams.pair(m_address, *m_hello, m_name);
        co_await std::move(pairing_);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_closed)
        co_return;
    m_busy = false;
    if (failure) {
        m_error = failureText(failure);
        // The key the person compared is not the box's any more: start over
        // from the address, with the sentence that says why.
        try {
            std::rethrow_exception(failure);
        } catch (const ApiException& e) {
            // Resetting the hello brings back the address view. After other failures it stays, so
            // the fingerprint remains on screen and pair() can be tried again.
            if (e.code() == pairing::kKeyChanged)
                m_hello.reset();
        } catch (...) {
        }
    } else {
        m_done = true;
    }
    Q_EMIT changed();
}

// Does not set m_busy, so an address can be entered and connected while the search still runs.
QCoro::Task<void> PairBoxController::discoverTask()
{
    QPointer<PairBoxController> self(this);
    m_discovering = true;
    Q_EMIT changed();
    QList<DiscoveredServer> found;
    try {
        auto finding = m_seams.discover();
        // A failed search is swallowed and ends as an empty list, with no error shown.
        found = co_await std::move(finding);
    } catch (...) {
    }
    if (!self)
        co_return;
    m_discovering = false;
    m_found = std::move(found);
    Q_EMIT changed();
}

} // namespace ombla

#include "moc_pair_box_controller.cpp"
