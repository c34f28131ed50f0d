#pragma once

#include "api/http_client.h"
#include "api/models/trip_models.h"
#include "core/json.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// The home server's trip and travel-box endpoints. Trips are planned at
// home, so this client never follows the trip route. Every operation fails
// with ApiException; addItem with OverQuota when the box has no room.
class TripsApi
{
public:
    virtual ~TripsApi() = default;

    virtual QCoro::Task<QList<models::Trip>> trips() = 0;
    virtual QCoro::Task<models::Trip> trip(qint64 id) = 0;
    virtual QCoro::Task<models::Trip> createTrip(Json body) = 0;
    virtual QCoro::Task<models::Trip> patchTrip(qint64 id, Json body) = 0;
    virtual QCoro::Task<void> deleteTrip(qint64 id) = 0;
    virtual QCoro::Task<models::Trip> respond(qint64 id, bool accept) = 0;
    virtual QCoro::Task<models::Trip> invite(qint64 id, QList<qint64> userIds) = 0;
    virtual QCoro::Task<void> removeMember(qint64 id, qint64 userId) = 0;
    virtual QCoro::Task<models::Trip> addItem(qint64 id, Json body) = 0;
    virtual QCoro::Task<models::Trip> removeItem(qint64 id, qint64 itemId) = 0;
    virtual QCoro::Task<models::TripSuggestions> suggestions(qint64 id) = 0;
    virtual QCoro::Task<models::Trip> finish(qint64 id, bool keep) = 0;

    virtual QCoro::Task<QList<models::PairedBox>> boxes() = 0;
    // The whole answer: pairing reads its certificate, token, home and box.
    virtual QCoro::Task<Json> registerBox(Json body) = 0;
    virtual QCoro::Task<models::PairedBox> renameBox(qint64 id, QString name) = 0;
    virtual QCoro::Task<void> updateBox(qint64 id) = 0;
    virtual QCoro::Task<void> unpairBox(qint64 id, bool lost = false) = 0;
};

class HttpTripsApi final : public TripsApi
{
public:
    explicit HttpTripsApi(std::shared_ptr<http::HttpClient> client);

    QCoro::Task<QList<models::Trip>> trips() override;
    QCoro::Task<models::Trip> trip(qint64 id) override;
    QCoro::Task<models::Trip> createTrip(Json body) override;
    QCoro::Task<models::Trip> patchTrip(qint64 id, Json body) override;
    QCoro::Task<void> deleteTrip(qint64 id) override;
    QCoro::Task<models::Trip> respond(qint64 id, bool accept) override;
    QCoro::Task<models::Trip> invite(qint64 id, QList<qint64> userIds) override;
    QCoro::Task<void> removeMember(qint64 id, qint64 userId) override;
    QCoro::Task<models::Trip> addItem(qint64 id, Json body) override;
    QCoro::Task<models::Trip> removeItem(qint64 id, qint64 itemId) override;
    QCoro::Task<models::TripSuggestions> suggestions(qint64 id) override;
    QCoro::Task<models::Trip> finish(qint64 id, bool keep) override;
    QCoro::Task<QList<models::PairedBox>> boxes() override;
    QCoro::Task<Json> registerBox(Json body) override;
    QCoro::Task<models::PairedBox> renameBox(qint64 id, QString name) override;
    QCoro::Task<void> updateBox(qint64 id) override;
    QCoro::Task<void> unpairBox(qint64 id, bool lost) override;

    // The one way to the network: the answer when it is a JSON object, else
    // an empty one (lists and counters read leniently). Every failure is an
    // ApiException.
    QCoro::Task<Json> _call(QByteArray method, QString path, std::optional<Json> body = {},
                            http::QueryItems query = {}) const;
    // Like _call, for operations whose answer is one record: an answer that
    // is not an object fails with "bad_response" instead of reading as a
    // record of defaults.
    QCoro::Task<Json> _callObject(QByteArray method, QString path,
                                  std::optional<Json> body = {}) const;

private:
    QCoro::Task<models::Trip> tripCall(QByteArray method, QString path,
                                       std::optional<Json> body = {}) const;
    std::shared_ptr<http::HttpClient> m_client;
};

} // namespace ombla
