#pragma once

// The line-up of a movie date or night as the timeline dialog edits it: a
// local copy of the rows that follows the server's date until the user
// changes it, estimated times while edited, and the save of the whole copy.

#include "api/models/date_models.h"
#include "api/models/people_models.h"
#include "registry/registry.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// One row of the local copy: a saved item, or a title added in this edit.
struct NightDraft
{
    std::optional<models::DateItem> item;
    std::optional<models::TitleCard> card;
    int breakMin = 10;
    QString key;

    QString name() const;
    std::optional<QString> poster() const;
    // Playing, done or skipped: it stays where it is.
    bool fixed() const;
    Json toJson() const;
};

class NightTimelineController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant date READ qmlDate WRITE setQmlDate NOTIFY changed)
    Q_PROPERTY(QObject* snackHost READ snackHost WRITE setSnackHost NOTIFY changed)
    Q_PROPERTY(bool editable READ editable NOTIFY changed)
    Q_PROPERTY(bool dirty READ dirty NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(QString startLine READ startLine NOTIFY changed)
    Q_PROPERTY(QStringList warnings READ warnings NOTIFY changed)
    Q_PROPERTY(QString doneLine READ doneLine NOTIFY changed)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed)
    Q_PROPERTY(bool showAdd READ showAdd NOTIFY changed)
    Q_PROPERTY(QString saveLabel READ saveLabel NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
public:
    static constexpr int kMaxRows = 8;
    static constexpr qint64 kNoRuntimeS = 110 * 60;

    explicit NightTimelineController(QObject* parent = nullptr);
    NightTimelineController(reg::Registry* registry, bool followEntries, QObject* parent = nullptr);

    void setDate(const models::MovieDate& date);
    void setInputs(qint64 myId, QList<models::Person> people, QList<models::MovieDate> dates);

    QObject* snackHost() const { return m_snackHost; }
    void setSnackHost(QObject* host);
    const models::MovieDate& date() const { return m_date; }
    const QList<NightDraft>& drafts() const { return m_drafts; }
    bool editable() const;
    bool dirty() const { return m_dirty; }
    bool saving() const { return m_saving; }
    QString heading() const;
    QString startLine() const;
    QStringList warnings() const;
    QString doneLine() const;
    bool canAdd() const { return showAdd() && !m_saving; }
    bool showAdd() const { return editable() && m_drafts.size() < kMaxRows; }
    QString saveLabel() const;
    QVariantList rows() const;
    // Each row's (start, end): the server's while following, estimated while edited.
    QList<std::pair<QDateTime, QDateTime>> times() const;
    QString timesText(int index) const;
    // The state line and its tone: "accent", "dim", "warning", "grey" or "ready".
    std::pair<QString, QString> status(int index) const;
    QList<models::Person> persons() const;

    // Moves a row to a position counted after the move; false when refused.
    Q_INVOKABLE bool move(int from, int to);
    Q_INVOKABLE void remove(int index);
    Q_INVOKABLE void setBreak(int index, int minutes);
    Q_INVOKABLE void addTitle(const QVariant& card);
    Q_INVOKABLE void save();
    QCoro::Task<std::pair<bool, QString>> saveNow();

Q_SIGNALS:
    void changed();

private:
    QVariant qmlDate() const { return QVariant::fromValue(m_date); }
    void setQmlDate(const QVariant& date);
    void _fromDate(const models::MovieDate& date);
    void _follow();
    void _pull();
    int _fixedCount() const;
    bool _movable(int index) const;

    reg::Registry* m_registry = nullptr;
    std::vector<reg::Subscription> m_watching;
    models::MovieDate m_date;
    QList<NightDraft> m_drafts;
    bool m_dirty = false;
    bool m_saving = false;
    int m_added = 0;
    qint64 m_me = 0;
    QList<models::Person> m_people;
    QList<models::MovieDate> m_dates;
    QPointer<QObject> m_snackHost;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace ombla
