#pragma once

// The overview, devices and requests pages' rules and writes for QML:
// AdminViews.scanLine(scan), AdminActions.scan(page, "overview"), and the
// two pickers' state holders, TitlePicker and FilePicker.

#include "ui/admin/admin_request_rules.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcoroqmltask.h>

namespace ombla {

class AdminViews : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // Overview.
    Q_INVOKABLE QString overviewSubtitle(const QVariant& overview,
                                         const QVariant& healthVersion) const;
    // [{label, value}]
    Q_INVOKABLE QVariantList overviewTiles(const QVariant& overview) const;
    Q_INVOKABLE QString scanLine(const QVariant& scan) const;
    Q_INVOKABLE QString downloadTitle(const QVariant& download) const;
    Q_INVOKABLE QString downloadTail(const QVariant& download) const;
    Q_INVOKABLE QStringList nowPlaying(const QVariant& overview) const;
    Q_INVOKABLE QString devicesTitle(const QVariant& overview) const;
    // The devices that were not removed, in order.
    Q_INVOKABLE QVariantList listedDevices(const QVariant& overview) const;
    // {label, action}, or undefined for an item without a button.
    Q_INVOKABLE QVariant checklistAction(const QString& itemId) const;
    Q_INVOKABLE bool checklistShown(const QVariant& checklist) const;

    // The media-share health card.
    Q_INVOKABLE bool healthShown(const QVariant& health) const;
    Q_INVOKABLE QString healthTitle(const QVariant& health) const;
    Q_INVOKABLE QString healthSummary(const QVariant& health) const;
    Q_INVOKABLE QString acceptMessage(double held) const;

    // Devices.
    Q_INVOKABLE bool diskLow(const QVariant& device) const;
    Q_INVOKABLE QString freeText(const QVariant& device) const;
    Q_INVOKABLE QString platformLabel(const QString& platform) const;
    // {signedIn: [device], signedOut: [device]}, each in the server's order.
    Q_INVOKABLE QVariantMap splitDevices(const QVariant& devices) const;
    // [{groupUid (empty for a device alone), devices: [device]}]
    Q_INVOKABLE QVariantList deviceRows(const QVariantList& signedIn) const;
    Q_INVOKABLE QString tileTitle(const QVariant& device) const;
    Q_INVOKABLE QString tileSubtitle(const QVariant& device) const;
    Q_INVOKABLE QString tvGroupSubtitle(const QVariantList& members) const;
    Q_INVOKABLE QString detailLine(const QVariant& device) const;
    Q_INVOKABLE QString connectionFact(const QVariant& detail) const;
    Q_INVOKABLE QString diskFact(const QVariant& device) const;
    Q_INVOKABLE QString lastSeenFact(const QVariant& device) const;
    // The first 40 events as [{text, ago}].
    Q_INVOKABLE QVariantList recentEvents(const QVariant& detail) const;
    Q_INVOKABLE QString detailDownloadTitle(const QVariant& download) const;
    Q_INVOKABLE QString detailDownloadStatus(const QVariant& download) const;
    Q_INVOKABLE QString oldAppsText(const QVariant& summary) const;
    Q_INVOKABLE QString versionLabel(const QVariant& group) const;
    Q_INVOKABLE QString versionDeviceLine(const QVariant& device) const;
    Q_INVOKABLE QString versionDevicesLine(const QVariant& group) const;

    // Requests.
    // {pending: [request], recent: [request]}
    Q_INVOKABLE QVariantMap splitRequests(const QVariant& requests) const;
    Q_INVOKABLE QString requestsSubtitle(int pending) const;
    Q_INVOKABLE QString requestTitle(const QVariant& request) const;
    Q_INVOKABLE QString requestAsked(const QVariant& request) const;
    Q_INVOKABLE QString requestRecentLine(const QVariant& request) const;

    // Pickers.
    Q_INVOKABLE QString titleMeta(const QVariant& card) const;
};

// The writes of these pages. Each goes through runAdmin with the context
// item (an item of the admin screen, so the outcome finds its snack bar)
// and answers true on success.
class AdminActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // "overview": the overview's scan; "rescan" and "accept": the health
    // card's, the latter accepting the held removals.
    Q_INVOKABLE QCoro::QmlTask scan(QObject* context, const QString& kind);
    Q_INVOKABLE QCoro::QmlTask approveRequest(QObject* context, double id, const QString& name);
    Q_INVOKABLE QCoro::QmlTask declineRequest(QObject* context, double id, const QString& name,
                                              const QString& note);
    Q_INVOKABLE QCoro::QmlTask retryRequest(QObject* context, double id, const QString& name);
    Q_INVOKABLE QCoro::QmlTask revokeDevice(QObject* context, double id, bool purge);
    Q_INVOKABLE QCoro::QmlTask pushQueue(QObject* context, double deviceId,
                                         const QVariantList& mediaFileIds, const QString& titleName,
                                         const QString& deviceName);

    // Registry entries the views make fetch again: "overview", "health",
    // "checklist", "devices", "versions".
    Q_INVOKABLE void invalidate(const QString& what) const;
};

// The title picker's state: the answer of the latest search, or the
// failure's sentence beside the results it keeps.
class TitlePicker : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant results READ results NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
public:
    using QObject::QObject;
    QVariant results() const { return m_results; }
    QString error() const { return m_error; }
    // A blank query does nothing. Only the answer to the search started
    // last is taken: an older one arriving late is dropped.
    Q_INVOKABLE void search(const QString& query);

Q_SIGNALS:
    void changed();

private:
    static QCoro::Task<void> run(QPointer<TitlePicker> self, quint64 generation, QString query);
    QVariant m_results;
    QString m_error;
    quint64 m_generation = 0;
};

// The file picker's state for one title: its rows, the ids ticked in
// order (the primary file first when there is one) and a failure.
class FilePicker : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant card READ card WRITE setCard NOTIFY cardChanged)
    Q_PROPERTY(QVariant rows READ rows NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QVariantList selected READ selected NOTIFY changed)
public:
    using QObject::QObject;
    QVariant card() const { return m_card; }
    void setCard(const QVariant& card);
    // undefined while loading, then [{id, label}].
    QVariant rows() const { return m_rows; }
    QString error() const { return m_error; }
    QVariantList selected() const;
    Q_INVOKABLE void load();
    Q_INVOKABLE void setTicked(double id, bool on);

Q_SIGNALS:
    void cardChanged();
    void changed();

private:
    static QCoro::Task<void> run(QPointer<FilePicker> self, qint64 titleId);
    QVariant m_card;
    QVariant m_rows;
    QString m_error;
    FileSelection m_selection;
};

} // namespace ombla
