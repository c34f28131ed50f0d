/*
 * Pairs a box with the home server in two steps, with the key compared in between. The first asks
 * the box who it is and returns that with the key its connection presented. The second takes this
 * result back, registers the box at home, and delivers the registration to the box over a
 * connection pinned to that same key. If the delivery fails, the registration is withdrawn.
 * Failures leave as ApiException, with codes of their own for a bad address, no box, a wrong
 * certificate and a changed key.
 */
#include "travel/box_pairing.h"

#include "api/api_exception.h"
#include "core/async.h"
#include "state/prefs_entries.h"
#include "travel/box_address.h"
#include "travel/box_client.h"
#include "travel/trips_entries.h"

namespace ombla {

namespace {

const QString kHelloPath = QStringLiteral("/api/box/pair/hello");
const QString kFinishPath = QStringLiteral("/api/box/pair/finish");

[[noreturn]] void failBadAddress()
{
    throw ApiException(std::nullopt, pairing::kBadAddress,
                       QStringLiteral("That address doesn't look right."));
}

[[noreturn]] void failNetwork()
{
    throw ApiException(
        std::nullopt, pairing::kNetwork,
        QStringLiteral("Can't reach a box there. Check it's on and on this network."));
}

// The hello's answer, or the failure worded as the dialog shows it: no
// HTTP answer (or one that is no JSON object) means no box there.
QCoro::Task<Json> sendHello(std::shared_ptr<http::HttpClient> client)
{
    std::exception_ptr failure;
    Json answer;
    try {
        http::Request r;
        r.method = "POST";
        r.path = kHelloPath;
        auto sending = client->send(std::move(r));
        answer = (co_await std::move(sending)).data;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        ApiException e = ApiException::from(failure);
        // A 2xx status on an exception means something answered, but not in a usable form, so 200
        // is worded as no box there. A 404 or 500 is passed on with its own code and message.
        if (!e.status() || (*e.status() >= 200 && *e.status() < 300))
            failNetwork();
        throw e;
    }
    if (!answer.is_object())
        failNetwork();
    co_return answer;
}

// The registration's box id, when it sent a box with a numeric id.
std::optional<qint64> registeredBoxId(const Json& registration)
{
    const Json& box = json::member(registration, "box");
    if (!box.is_object())
        return std::nullopt;
    const Json& id = json::member(box, "id");
    if (id.is_number_integer())
        return id.get<qint64>();
    // A whole number written as a float still counts: 7.0 gives 7, while 7.5 is cut to 7, no
    // longer compares equal and gives none.
    if (id.is_number_float()) {
        const double v = id.get<double>();
        if (v == static_cast<double>(static_cast<qint64>(v)))
            return static_cast<qint64>(v);
    }
    return std::nullopt;
}

// Takes the registration back; its outcome is nobody's business any more.
QCoro::Task<void> withdraw(std::shared_ptr<TripsApi> trips, qint64 boxId)
{
    // Runs detached after pair has already thrown, so an error here has no one to go to. The
    // shared pointer, held by value, keeps the API object alive until the call ends.
    try {
        auto unpairing = trips->unpairBox(boxId, false);
        co_await std::move(unpairing);
    } catch (...) {
    }
}

} // namespace

// Splits the pin into groups of four so it can be compared by eye: "abcdefghij" becomes "abcd efgh
// ij". mid stops at the end of the text, so a short last group is fine.
QString pinGroups(const QString& pin)
{
    QStringList groups;
    for (qsizetype i = 0; i < pin.size(); i += 4)
        groups << pin.mid(i, 4);
    return groups.join(u' ');
}

QString pairing::keyChangedMessage()
{
    return QStringLiteral(
        "The box's key changed since you checked it. Start again and compare the key.");
}

QCoro::Task<ObservedHello> BoxPairing::hello(QString address) const
{
    const QString base = normalizeBoxAddress(address);
    if (base.isEmpty())
        failBadAddress();
    // Shared with the callback, which is stored in the client's options and so must not refer to a
    // local of this coroutine.
    auto seen = std::make_shared<QString>();
    BoxClientOptions options;
    // No pin is set, since the key is not known yet; the one presented is only recorded, for the
    // checks below.
    options.onSeen = [seen](const QString& pin) { *seen = pin; };
    auto client = boxClient(base, std::move(options));
    auto asking = sendHello(client);
    const Json answer = co_await std::move(asking);
    ObservedHello out{models::BoxHello::fromJson(answer), *seen};
    // The address is always https, so a connection that answered presented
    // a key; without one there is nothing to pin.
    if (out.pin.isEmpty())
        failNetwork();
    // The box also states its key in the hello itself. The two must agree, or the connection did
    // not end at the box that the hello describes.
    if (out.pin != out.hello.tlsSpki)
        throw ApiException(std::nullopt, pairing::kBadCertificate,
                           QStringLiteral("That box's certificate doesn't match what it says. "
                                          "Check you typed the right address."));
    co_return out;
}

QCoro::Task<void> BoxPairing::pair(QString address, ObservedHello hello, QString name) const
{
    const QString base = normalizeBoxAddress(address);
    if (base.isEmpty())
        failBadAddress();
    // Refused before home is asked, because an empty pin would leave the second connection with no
    // key to hold the box to.
    if (hello.pin.isEmpty())
        throw ApiException(std::nullopt, pairing::kKeyChanged, pairing::keyChangedMessage());
    const QString trimmed = name.trimmed();
    std::shared_ptr<TripsApi> trips = m_seams.trips();

    // Home first: a refusal there leaves the box untouched.
    auto registering =
        trips->registerBox(Json{{"name", json::str(trimmed.isEmpty() ? hello.hello.name : trimmed)},
                                {"box_pubkey", json::str(hello.hello.boxPubkey)},
                                {"tls_spki", json::str(hello.pin)}});
    // A throw here goes straight to the caller; there is no registration yet to take back.
    const Json registration = co_await std::move(registering);

    auto seen = std::make_shared<QString>();
    BoxClientOptions options;
    // The token and certificate in the request are meant only for the holder of the key seen in
    // the hello.
    options.pin = hello.pin;
    options.onSeen = [seen](const QString& pin) { *seen = pin; };
    auto client = boxClient(base, std::move(options));
    const Json finish{{"certificate", json::member(registration, "certificate")},
                      {"token", json::member(registration, "token")},
                      {"home", json::member(registration, "home")},
                      {"url", json::str(m_seams.serverUrl ? m_seams.serverUrl() : QString())}};
    std::exception_ptr failure;
    try {
        auto sending = client->send(http::Request::withJson("POST", kFinishPath, finish));
        co_await std::move(sending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Detached, so the caller learns of the failure without waiting for home. The withdrawal
        // needs the id home gave, so it is skipped when the registration carried none.
        if (const auto id = registeredBoxId(registration))
            detach(withdraw(trips, *id), QStringLiteral("travel"));
        // A recorded key that differs from the pin explains the failure. If none was recorded, or
        // it matches, the cause lies elsewhere and the original error is passed on.
        if (!seen->isEmpty() && *seen != hello.pin)
            throw ApiException(std::nullopt, pairing::kKeyChanged, pairing::keyChangedMessage());
        throw ApiException::from(failure);
    }
    // Reached only when both home and the box have accepted.
    if (m_seams.changed)
        m_seams.changed();
}

std::shared_ptr<BoxPairing> buildBoxPairing(reg::Ref& ref)
{
    // The seams are called long after this build, so they capture the registry and not the ref.
    // Each reads its value when called, so a server address changed later is the one sent to the
    // box.
    reg::Registry* r = &ref.registry();
    BoxPairingSeams seams;
    seams.trips = [r]() { return r->read(tripsApiProvider); };
    seams.serverUrl = [r]() { return r->read(prefsProvider).serverUrl; };
    seams.changed = [r]() { r->holder(tripsVersionProvider).bump(); };
    return std::make_shared<BoxPairing>(std::move(seams));
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<std::shared_ptr<BoxPairing>> boxPairingProvider("boxPairingProvider",
                                                                         buildBoxPairing);

} // namespace ombla
