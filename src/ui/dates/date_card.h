/*
 * Holds the C++ side of four QML elements, each of which shows one small piece of the date and
 * title data. The date controllers keep plain copies of models (a date, the people) and compute
 * their lines from them on demand, so QML reads properties and never the registry itself. The
 * commands QML may call are the invokable methods and the writable properties. Each class has a
 * single changed() signal, so one emit makes QML read all its properties again.
 */
#pragma once

// The controllers of the small date views: the next date card, the
// invitation toast, the next-up banner of a running night and the title
// picker's search. Each follows the registry's entries and keeps only its
// busy flag (and the banner its hidden set, the picker its search).

#include "api/models/catalog_models.h"
#include "api/models/date_models.h"
#include "api/models/people_models.h"
#include "core/scheduler.h"
#include "registry/registry.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

class NextDateCardController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant date READ qmlDate WRITE setQmlDate NOTIFY changed)
    Q_PROPERTY(QObject* snackHost READ snackHost WRITE setSnackHost NOTIFY changed)
    Q_PROPERTY(QString titleLine READ titleLine NOTIFY changed)
    Q_PROPERTY(QString timesLine READ timesLine NOTIFY changed)
    Q_PROPERTY(QString lineupLine READ lineupLine NOTIFY changed)
    Q_PROPERTY(QVariantList downloadLines READ downloadLines NOTIFY changed)
    Q_PROPERTY(bool awaits READ awaits NOTIFY changed)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY changed)
    Q_PROPERTY(QString lineupButton READ lineupButton NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
public:
    // QML creates the element through this constructor, since it can pass no registry. The other
    // one takes the registry as an argument.
    explicit NextDateCardController(QObject* parent = nullptr);
    NextDateCardController(reg::Registry* registry, QObject* parent = nullptr);

    void setDate(const models::MovieDate& date);
    QObject* snackHost() const { return m_snackHost; }
    void setSnackHost(QObject* host);
    QString titleLine() const;
    QString timesLine() const;
    QString lineupLine() const;
    // The signed-in user first, then the others; users without a line are
    // left out. Each: userId, user, text, ready.
    QVariantList downloadLines() const;
    // The answer depends on the date and on the signed-in user's id, so a change to either has to
    // be followed by changed().
    bool awaits() const { return m_date.awaits(m_me); }
    QString statusLine() const;
    QString lineupButton() const;
    bool busy() const { return m_busy; }
    QString heart() const;

    Q_INVOKABLE void respond(bool accept);
    // The awaitable form for C++ callers. It is not invokable, so QML reaches only respond().
    QCoro::Task<QString> respondNow(bool accept);

Q_SIGNALS:
    void changed();

private:
    QVariant qmlDate() const { return QVariant::fromValue(m_date); }
    // QVariant::value gives a default-constructed MovieDate when the variant holds something that
    // can't be converted. An undefined from QML therefore still reaches setDate, as an empty date.
    void setQmlDate(const QVariant& date) { setDate(date.value<models::MovieDate>()); }
    void _pull();

    reg::Registry* m_registry = nullptr;
    // Held as a member so that the subscriptions last exactly as long as the controller.
    std::vector<reg::Subscription> m_watching;
    models::MovieDate m_date;
    qint64 m_me = 0;
    QList<models::Person> m_people;
    bool m_busy = false;
    // A QPointer turns null by itself when the host is destroyed, so a screen that closes first
    // leaves no dangling pointer here.
    QPointer<QObject> m_snackHost;
    // A lifetime token: a weak_ptr taken from it expires when the controller is destroyed. A
    // coroutine that resumes after a wait can test that before it touches a member.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

class DateInviteToastController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QVariant date READ qmlDate NOTIFY changed)
    Q_PROPERTY(qint64 dateId READ dateId NOTIFY changed)
    Q_PROPERTY(QString invitedLine READ invitedLine NOTIFY changed)
    Q_PROPERTY(QString timesLine READ timesLine NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
public:
    explicit DateInviteToastController(QObject* parent = nullptr);
    DateInviteToastController(reg::Registry* registry, QObject* parent = nullptr);
    // The optional date is the only source of visibility. There is no separate flag that could
    // disagree with it.
    bool shown() const { return m_date.has_value(); }
    // 0 stands for no invitation, so QML can bind to the id without testing shown first.
    qint64 dateId() const { return m_date ? m_date->id : 0; }
    QString invitedLine() const;
    QString timesLine() const;
    bool busy() const { return m_busy; }
    Q_INVOKABLE void later();
    Q_INVOKABLE void respond(bool accept);

Q_SIGNALS:
    void changed();

private:
    // With no date QML gets an invalid QVariant, which it sees as undefined, rather than a default
    // date that looks real.
    QVariant qmlDate() const { return m_date ? QVariant::fromValue(*m_date) : QVariant(); }
    void _pull();

    reg::Registry* m_registry = nullptr;
    std::vector<reg::Subscription> m_watching;
    std::optional<models::MovieDate> m_date;
    QList<models::Person> m_people;
    bool m_busy = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

class NextUpBannerController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* snackHost READ snackHost WRITE setSnackHost NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString key READ key NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QVariant poster READ poster NOTIFY changed)
    Q_PROPERTY(QDateTime startsAt READ startsAt NOTIFY changed)
    Q_PROPERTY(bool canStart READ canStart NOTIFY changed)
public:
    explicit NextUpBannerController(QObject* parent = nullptr);
    NextUpBannerController(reg::Registry* registry, QObject* parent = nullptr);

    QObject* snackHost() const { return m_snackHost; }
    void setSnackHost(QObject* host);
    bool shown() const { return m_pick.has_value(); }
    // "<date id>:<item id>" of the night and title shown.
    QString key() const;
    QString name() const;
    QVariant poster() const;
    QDateTime startsAt() const;
    bool canStart() const;
    Q_INVOKABLE void hide();
    Q_INVOKABLE void start();
    QCoro::Task<std::optional<QString>> startNow();

Q_SIGNALS:
    void changed();

private:
    void _pull();
    void _choose();

    reg::Registry* m_registry = nullptr;
    std::vector<reg::Subscription> m_watching;
    qint64 m_me = 0;
    QList<models::MovieDate> m_dates;
    QSet<QString> m_hidden;
    // The night and its title sit in one optional, so they appear and vanish together and shown()
    // needs to test only this. They are copies, which stay readable when m_dates is replaced.
    std::optional<std::pair<models::MovieDate, models::DateItem>> m_pick;
    bool m_busy = false;
    QPointer<QObject> m_snackHost;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

class TitlePickerController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(QVariantList results READ qmlResults NOTIFY changed)
    Q_PROPERTY(bool searched READ searched NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
public:
    static constexpr qint64 kDebounceMs = 250;
    explicit TitlePickerController(QObject* parent = nullptr);
    TitlePickerController(reg::Registry* registry, QObject* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    // Returns a reference to the member, so a caller that keeps the list across a later change
    // needs its own copy. QML gets the same results through qmlResults as a QVariantList.
    const QList<models::TitleCard>& results() const { return m_results; }
    bool searched() const { return m_searched; }
    QString emptyText() const;
    // Not a property, so only C++ code can read the count.
    int searches() const { return m_searches; }

Q_SIGNALS:
    void changed();

private:
    QVariantList qmlResults() const;
    // Takes the text by value on purpose: a coroutine keeps its parameters in its own frame, while
    // a reference could dangle once the search is suspended and the caller's string is gone.
    QCoro::Task<void> _search(QString text);

    reg::Registry* m_registry = nullptr;
    QString m_text;
    Timer m_timer;
    QList<models::TitleCard> m_results;
    // Kept beside m_results because an empty list looks the same before a search and after one
    // that found nothing.
    bool m_searched = false;
    int m_searches = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace ombla
