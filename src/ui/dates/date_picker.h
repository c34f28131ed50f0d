#pragma once

// The movie date picker's state while its dialog is open: the title, the
// guests, a day of the coming week and a time, a note, up to seven titles
// after the first (then it plans a night), or one of the user's own coming
// nights to add the title to instead.

#include "api/models/connection_models.h"
#include "api/models/date_models.h"
#include "api/models/people_models.h"
#include "core/time_zones.h"
#include "registry/registry.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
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

class MovieDatePickerController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant title READ qmlTitle WRITE setQmlTitle NOTIFY changed)
    Q_PROPERTY(QVariant episode READ qmlEpisode WRITE setQmlEpisode NOTIFY changed)
    // The screen's snackbar host; the outcome of a send shows there even
    // when the dialog was closed meanwhile.
    Q_PROPERTY(QObject* snackHost READ snackHost WRITE setSnackHost NOTIFY changed)
    Q_PROPERTY(QString titleLine READ titleLine NOTIFY changed)
    Q_PROPERTY(int day READ day NOTIFY changed)
    Q_PROPERTY(int time READ time NOTIFY changed)
    Q_PROPERTY(QString note READ note WRITE setNote NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(bool canSend READ canSend NOTIFY changed)
    Q_PROPERTY(bool canAddTitle READ canAddTitle NOTIFY changed)
    Q_PROPERTY(bool showAddTitle READ showAddTitle NOTIFY changed)
    Q_PROPERTY(QString sendLabel READ sendLabel NOTIFY changed)
    Q_PROPERTY(QString timesLine READ timesLine NOTIFY changed)
    Q_PROPERTY(QString warning READ warning NOTIFY changed)
    Q_PROPERTY(QVariantList guestChips READ guestChips NOTIFY changed)
    Q_PROPERTY(QVariantList dayChips READ dayChips NOTIFY changed)
    Q_PROPERTY(QVariantList timeChips READ timeChips NOTIFY changed)
    Q_PROPERTY(QVariantList extraTitles READ qmlExtraTitles NOTIFY changed)
    Q_PROPERTY(QVariantList nightChips READ nightChips NOTIFY changed)
    Q_PROPERTY(int timesScrollIndex READ timesScrollIndex CONSTANT)
public:
    static constexpr int kDefaultTime = 1200; // 8:00 PM
    static constexpr int kFirstTime = 360;    // 6:00 AM
    static constexpr int kLastTime = 1410;    // 11:30 PM
    static constexpr int kMaxExtraTitles = 7;
    static constexpr int kMaxNote = 140;
    static constexpr qint64 kLeadS = 600;

    // Follows the people, connections and dates of the current registry.
    explicit MovieDatePickerController(QObject* parent = nullptr);
    // With followEntries false the test gives the inputs with setInputs.
    MovieDatePickerController(reg::Registry* registry, bool followEntries,
                              QObject* parent = nullptr);

    void setTitle(models::TitleCard title, std::optional<models::EpisodeLite> episode);
    void setInputs(QList<models::Person> people, bool social,
                   QHash<qint64, models::Connection> connections, qint64 myId,
                   QList<models::MovieDate> dates);

    QObject* snackHost() const { return m_snackHost; }
    void setSnackHost(QObject* host);
    QString titleLine() const;
    int day() const { return m_day; }
    int time() const { return m_time; }
    QString note() const { return m_note; }
    void setNote(const QString& note);
    bool sending() const { return m_sending; }
    QDate today() const { return m_today; }
    const WallTime& nowWall() const { return m_nowWall; }
    const std::optional<QList<qint64>>& chosenSet() const { return m_guests; }

    // The chosen day at that time, on the device's clock, more than ten
    // minutes after the dialog opened (compared as wall-clock times).
    bool timeEnabled(int dayOffset, int minutes) const;
    QDateTime startsAtUtc() const;
    // The guests as the views count them: the chosen people of the current
    // list on a social server, everybody otherwise.
    QList<models::Person> chosenPeople() const;
    // The ids sent: only chosen people of the current list, so nobody is
    // invited whom the dialog does not show.
    std::optional<QList<qint64>> guestIdsToSend() const;
    bool canSend() const;
    bool canAddTitle() const { return !m_sending && m_extras.size() < kMaxExtraTitles; }
    bool showAddTitle() const { return m_extras.size() < kMaxExtraTitles; }
    QString sendLabel() const;
    QString timesLine() const;
    QString warning() const;
    QVariantList guestChips() const;
    QVariantList dayChips() const;
    QVariantList timeChips() const;
    QVariantList nightChips() const;
    // The user's own coming nights the title can join, soonest first (at
    // most three); none while extra titles are chosen.
    QList<models::MovieDate> nightCandidates() const;
    int timesScrollIndex() const;
    const QList<models::TitleCard>& extras() const { return m_extras; }

    Q_INVOKABLE void chooseDay(int dayOffset);
    Q_INVOKABLE void chooseTime(int minutes);
    Q_INVOKABLE void setGuest(qint64 userId, bool chosen);
    Q_INVOKABLE void addTitle(const QVariant& card);
    Q_INVOKABLE void removeTitle(int index);
    Q_INVOKABLE void send();
    Q_INVOKABLE void addTo(qint64 dateId);
    // The same, awaitable: whether it went out, and the sentence shown.
    QCoro::Task<std::pair<bool, QString>> sendNow();
    QCoro::Task<std::pair<bool, QString>> addToNow(qint64 dateId);

Q_SIGNALS:
    void changed();
    // The date went out: the dialog closes.
    void done();

private:
    QVariant qmlTitle() const { return QVariant::fromValue(m_title); }
    void setQmlTitle(const QVariant& title);
    QVariant qmlEpisode() const { return m_episode ? QVariant::fromValue(*m_episode) : QVariant(); }
    void setQmlEpisode(const QVariant& episode);
    QVariantList qmlExtraTitles() const;
    void _settleGuests();
    void _pull();
    void _snack(const QString& message) const;
    QDateTime _now() const;

    reg::Registry* m_registry = nullptr;
    std::vector<reg::Subscription> m_watching;
    models::TitleCard m_title;
    std::optional<models::EpisodeLite> m_episode;
    QDate m_today;
    WallTime m_nowWall;
    int m_day = 0;
    int m_time = kDefaultTime;
    QString m_note;
    bool m_sending = false;
    QList<models::TitleCard> m_extras;
    std::optional<QList<qint64>> m_guests;
    QList<models::Person> m_people;
    bool m_social = false;
    QHash<qint64, models::Connection> m_connections;
    qint64 m_me = 0;
    QList<models::MovieDate> m_dates;
    QPointer<QObject> m_snackHost;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace ombla
