#pragma once

#include "api/models/trip_models.h"
#include "core/json.h"
#include "registry/registry.h"
#include "travel/trips_api.h"

#include <QString>

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

namespace ombla {

// A box's hello with the key the connection actually met. The box's own
// words (its pin, its pictures and code) are not trusted: the app compares
// and pins the key it observed, so a box that lies about its key, or a
// machine in between, cannot slip a different key past the person pairing.
struct ObservedHello
{
    models::BoxHello hello;
    // base64 SHA-256 of the SubjectPublicKeyInfo of the certificate the
    // hello's connection presented.
    QString pin;
    bool operator==(const ObservedHello&) const = default;
};

// The pin in groups of four characters, as a box's log prints it, so the
// person pairing reads the same text on both screens.
QString pinGroups(const QString& pin);

// Failure codes of pairing's own (besides the answers' codes).
namespace pairing {
inline const QString kBadAddress = QStringLiteral("bad_address");
inline const QString kBadCertificate = QStringLiteral("bad_certificate");
inline const QString kNetwork = QStringLiteral("network");
inline const QString kKeyChanged = QStringLiteral("key_changed");
QString keyChangedMessage();
} // namespace pairing

struct BoxPairingSeams
{
    std::function<std::shared_ptr<TripsApi>()> trips;
    // The home server's address the box is handed.
    std::function<QString()> serverUrl;
    // Bumps the trips version, so the box list and the trips refetch.
    std::function<void()> changed;
};

// Pairs a travel box with the home server in two steps: hello asks the box
// who it is and records the key its connection presented; pair registers
// the box at home under that key and hands the answer to the box over a
// connection pinned to it, withdrawing the registration when the box does
// not take it. Stateless between the calls.
class BoxPairing
{
public:
    explicit BoxPairing(BoxPairingSeams seams) : m_seams(std::move(seams)) {}

    QCoro::Task<ObservedHello> hello(QString address) const;
    QCoro::Task<void> pair(QString address, ObservedHello hello, QString name) const;

private:
    BoxPairingSeams m_seams;
};

std::shared_ptr<BoxPairing> buildBoxPairing(reg::Ref& ref);
extern const reg::ValueProvider<std::shared_ptr<BoxPairing>> boxPairingProvider;

} // namespace ombla
