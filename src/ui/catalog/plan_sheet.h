#pragma once

#include "api/models/catalog_models.h"
#include "api/models/connection_models.h"
#include "api/models/home_models.h"
#include "api/models/people_models.h"
#include "registry/registry.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// The "Watch it together" sheet of a schedule entry: a day (the release
// day or one of the five after it), a time, the guests, a request for a
// missing title and titles to watch after it, sent as one plan. The state
// lives while the sheet is open.
class PlanSheetController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant entry READ qmlEntry WRITE setQmlEntry NOTIFY changed)
    Q_PROPERTY(bool onReleaseDay READ onReleaseDay NOTIFY changed)
    Q_PROPERTY(int dayOffset READ dayOffset NOTIFY changed)
    Q_PROPERTY(int timeOfDay READ timeOfDay NOTIFY changed)
    Q_PROPERTY(bool requestIfMissing READ requestIfMissing WRITE setRequestIfMissing NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(bool missing READ missing NOTIFY changed)
    Q_PROPERTY(bool tooLate READ tooLate NOTIFY changed)
    Q_PROPERTY(bool canSend READ canSend NOTIFY changed)
    Q_PROPERTY(bool canAddTitle READ canAddTitle NOTIFY changed)
    Q_PROPERTY(QString subheading READ subheading NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QString sendLabel READ sendLabel NOTIFY changed)
    Q_PROPERTY(QString otherTimeLabel READ otherTimeLabel NOTIFY changed)
    Q_PROPERTY(QVariantList guestChips READ guestChips NOTIFY changed)
    Q_PROPERTY(QVariantList dayChips READ dayChips NOTIFY changed)
    Q_PROPERTY(QVariantList timeChips READ timeChips NOTIFY changed)
    Q_PROPERTY(QVariantList extraTitles READ qmlExtraTitles NOTIFY changed)
public:
    static constexpr int kDefaultTime = 1200; // 8 PM
    static constexpr int kMaxExtraTitles = 7;
    static constexpr qint64 kTooLateMarginMs = 5 * 60 * 1000;

    // Follows the people entries of the current registry.
    explicit PlanSheetController(QObject* parent = nullptr);
    // Sends through that registry's dates entry and reads its people only
    // when told to follow them (else setInputs gives them).
    PlanSheetController(reg::Registry* registry, bool followPeople, QObject* parent = nullptr);

    void setEntry(const models::ScheduleEntry& entry);
    // The people, the social switch and the connections the sheet reads;
    // by default it follows the registry's entries.
    void setInputs(QList<models::Person> people, bool social,
                   QHash<qint64, models::Connection> connections);

    bool onReleaseDay() const { return m_onReleaseDay; }
    int dayOffset() const { return m_dayOffset; }
    int timeOfDay() const { return m_timeOfDay; }
    bool requestIfMissing() const { return m_request; }
    void setRequestIfMissing(bool request);
    bool sending() const { return m_sending; }
    const std::optional<QList<qint64>>& guests() const { return m_guests; }

    // The entry has no title but a movie-database id.
    bool missing() const;
    // Local midnight's date of the entry's date.
    QDate releaseWall() const;
    // The chosen day (on the calendar, so a day with a clock change is
    // still one day) at the chosen local time, in UTC.
    QDateTime startsAtUtc() const;
    // "20:00" for 1200.
    QString hhmm() const;
    bool tooLate() const;
    // The guests on a social server; everybody on a two-person one.
    QList<models::Person> chosenPeople() const;
    bool canSend() const;
    bool canAddTitle() const { return !m_sending && m_extras.size() < kMaxExtraTitles; }
    QString subheading() const;
    QString summary() const;
    QString sendLabel() const;
    QString otherTimeLabel() const;
    QVariantList guestChips() const;
    QVariantList dayChips() const;
    QVariantList timeChips() const;
    const QList<models::TitleCard>& extras() const { return m_extras; }

    Q_INVOKABLE void chooseReleaseDay();
    Q_INVOKABLE void chooseDay(int offset);
    Q_INVOKABLE void chooseTime(int minutes);
    Q_INVOKABLE void setGuest(qint64 userId, bool chosen);
    Q_INVOKABLE void addTitle(const QVariant& card);
    Q_INVOKABLE void removeTitle(qint64 titleId);
    // Sends the plan; the outcome comes as sent() or failed().
    Q_INVOKABLE void send();
    // The same, awaitable: the snackbar's sentence, and whether it closed.
    QCoro::Task<std::pair<bool, QString>> sendNow();

signals:
    void changed();
    // The plan went out: the sheet closes and shows the message.
    void sent(const QString& message);
    // The plan did not go out: the sheet stays open with its choices.
    void failed(const QString& message);

private:
    QVariant qmlEntry() const { return QVariant::fromValue(m_entry); }
    void setQmlEntry(const QVariant& entry);
    QVariantList qmlExtraTitles() const;
    // Fills the guests once, when the people of a social server are known.
    void _settleGuests();
    QCoro::Task<void> _sendTask();

    reg::Registry* m_registry = nullptr;
    std::vector<reg::Subscription> m_watching;
    models::ScheduleEntry m_entry;
    bool m_onReleaseDay = true;
    int m_dayOffset = 1;
    int m_timeOfDay = kDefaultTime;
    bool m_request = true;
    bool m_sending = false;
    QList<models::TitleCard> m_extras;
    std::optional<QList<qint64>> m_guests;
    QList<models::Person> m_people;
    bool m_social = false;
    QHash<qint64, models::Connection> m_connections;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace ombla
