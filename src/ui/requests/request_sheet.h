#pragma once

#include "api/api_exception.h"
#include "api/models/request_models.h"
#include "registry/registry.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// The sentence of a failed send: offline, requests off, the monthly
// limit, the server's own words, else a plain apology.
QString friendlyRequestError(const ApiException& failure);

// The state of the request sheet of one movie-database result: its detail
// (loaded on open), the chosen seasons, the note, automatic download, and
// what the last send gave (a request, a conflict or an error sentence).
class RequestSheetController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant result READ qmlResult WRITE setQmlResult NOTIFY changed)
    Q_PROPERTY(QVariant detail READ qmlDetail NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool allSeasons READ allSeasons NOTIFY changed)
    Q_PROPERTY(QVariantList seasonChips READ seasonChips NOTIFY changed)
    Q_PROPERTY(bool autoDownload MEMBER m_autoDownload NOTIFY changed)
    Q_PROPERTY(QString note MEMBER m_note NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(QVariant created READ qmlCreated NOTIFY changed)
    Q_PROPERTY(bool hasConflict READ hasConflict NOTIFY changed)
    Q_PROPERTY(QVariant conflictRequest READ qmlConflictRequest NOTIFY changed)
    Q_PROPERTY(QVariant conflictTitleId READ qmlConflictTitleId NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString requestLabel READ requestLabel NOTIFY changed)
    Q_PROPERTY(QString metaExtra READ metaExtra NOTIFY changed)
    Q_PROPERTY(bool inLibraryNotice READ inLibraryNotice NOTIFY changed)
    Q_PROPERTY(QString successTitle READ successTitle NOTIFY changed)
    Q_PROPERTY(QString successLine READ successLine NOTIFY changed)
    Q_PROPERTY(QString successSeasons READ successSeasons NOTIFY changed)
public:
    explicit RequestSheetController(QObject* parent = nullptr);
    RequestSheetController(reg::Registry* registry, QObject* parent = nullptr);
    ~RequestSheetController() override;

    void setResult(const models::TmdbResult& result);
    const models::TmdbDetail& detail() const { return m_detail; }
    bool loading() const { return m_loading; }
    bool allSeasons() const { return !m_seasons.has_value(); }
    QVariantList seasonChips() const;
    bool sending() const { return m_sending; }
    bool hasConflict() const { return m_conflict.has_value(); }
    const QString& errorText() const { return m_error; }
    const std::optional<models::MediaRequest>& created() const { return m_created; }
    QString requestLabel() const;
    // "<n> Seasons" for a series with seasons, else the runtime.
    QString metaExtra() const;
    // In the library, with a title and no request of the user.
    bool inLibraryNotice() const;
    QString successTitle() const;
    QString successLine() const;
    QString successSeasons() const;
    models::RequestDraft draft() const;

    // A number toggles that season; none (null) chooses all seasons.
    Q_INVOKABLE void toggleSeason(const QVariant& number);
    Q_INVOKABLE void setNote(const QString& note) { m_note = note.left(500); }
    // Sends once at a time; the outcome lands in created, the conflict or
    // the error text.
    Q_INVOKABLE void send();
    QCoro::Task<void> sendNow();
    // The user's request the detail carries, from the list when it has it.
    Q_INVOKABLE QVariant alreadyRequest(const QVariant& requests) const;

signals:
    void changed();

private:
    QVariant qmlResult() const
    {
        return QVariant::fromValue(static_cast<const models::TmdbResult&>(m_detail));
    }
    void setQmlResult(const QVariant& v);
    QVariant qmlDetail() const { return QVariant::fromValue(m_detail); }
    QVariant qmlCreated() const { return m_created ? QVariant::fromValue(*m_created) : QVariant(); }
    QVariant qmlConflictRequest() const;
    QVariant qmlConflictTitleId() const;
    QCoro::Task<void> _loadDetail(models::TmdbResult result);

    reg::Registry* m_registry = nullptr;
    models::TmdbDetail m_detail;
    bool m_loading = true;
    std::optional<QSet<qint64>> m_seasons;
    bool m_autoDownload = true;
    QString m_note;
    bool m_sending = false;
    std::optional<models::MediaRequest> m_created;
    std::optional<RequestConflict> m_conflict;
    QString m_error;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace ombla
