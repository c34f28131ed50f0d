#pragma once

// The trip screens' rules and actions for QML: TripScreens.rights(trip,
// admin), TripScreens.choices(detail, episode), TripActions.addPick(item,
// trip, body), ... Request bodies travel through QML as JSON text, so their
// keys keep the order the server is sent.

#include "core/scheduler.h"
#include "ui/travel/trip_screen_rules.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcoroqmltask.h>
#include <qcoro/qcorotask.h>

namespace ombla {

class TripScreens : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // {respond, addPicks, ownPicks, removeOthers, invite, changeSpace,
    //  settings, deleteTrip, leave, keepOrClear, planTrip}
    Q_INVOKABLE QVariantMap rights(const QVariant& trip, bool admin) const;
    Q_INVOKABLE QString shownName(const QVariant& user) const;
    Q_INVOKABLE QString pickCount(double n) const;
    // Every member's user id, whatever their standing.
    Q_INVOKABLE QVariantList memberIds(const QVariant& trip) const;
    // The users of the first six of the party, for the card's avatars.
    Q_INVOKABLE QVariantList partyShown(const QVariant& trip) const;
    // {heading, summaryLine, stillSending, keptLine, actions}; the optional
    // lines are empty when absent.
    Q_INVOKABLE QVariantMap homeCard(const QVariant& trip) const;
    // {line, colourIndex} per member, in member order.
    Q_INVOKABLE QVariantList memberRows(const QVariant& trip) const;
    // {family, mine, others}: lists of TripItem.
    Q_INVOKABLE QVariantMap pickGroups(const QVariant& trip, double userId) const;

    // Plan-trip dialog. Dates are JavaScript dates or undefined.
    Q_INVOKABLE QString datesButton(const QVariant& first, const QVariant& last) const;
    Q_INVOKABLE QDate pickerFirstDay() const;
    Q_INVOKABLE QDate pickerLastDay() const;
    // The refusal sentence, empty when the input may be sent.
    Q_INVOKABLE QString planRefusal(const QString& name, const QVariant& first,
                                    const QVariant& last) const;
    Q_INVOKABLE QString planBody(const QString& name, const QVariant& first, const QVariant& last,
                                 const QVariant& boxId, const QVariantList& memberIds) const;
    Q_INVOKABLE QVariantList pickToggled(const QVariantList& ids, double id, bool on) const;

    // Trip settings dialog.
    Q_INVOKABLE QString settingsBody(const QString& name, const QVariant& first,
                                     const QVariant& last, const QVariant& boxId, double familyPct,
                                     bool standingPicks) const;
    Q_INVOKABLE QString familyLine(double familyPct) const;
    // Empty while the meter is not known.
    Q_INVOKABLE QString familySizeLine(const QVariant& trip, double familyPct) const;
    Q_INVOKABLE int rounded(double value) const { return int(roundHalfAway(value)); }

    // Add-picks sheet.
    Q_INVOKABLE bool pickForShown(const QVariant& trip) const;
    Q_INVOKABLE bool familyAtFirst(const QVariant& trip) const;
    // {"<field>": id, "family": family, "source": source} as JSON text.
    Q_INVOKABLE QString sheetPickBody(const QString& field, double id, bool family,
                                      const QString& source) const;
    // The search result note: "Next 6 episodes" for a show, else undefined.
    Q_INVOKABLE QVariant resultNote(const QVariant& card) const;

    // Add-to-trip button: [{label, body}] for the title and episode.
    Q_INVOKABLE QVariantList choices(const QVariant& detail, const QVariant& episode) const;
    Q_INVOKABLE QString entryText(const QString& tripName, const QString& label) const;
};

// What a dialog the actions open answers.
class TripDialogAnswer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void give(bool value)
    {
        if (given)
            return;
        given = true;
        this->value = value;
        Q_EMIT answered();
    }
    bool given = false;
    bool value = false;
Q_SIGNALS:
    void answered();
};

// The trip actions of the views: each runs through runAdmin (failures in
// the context's snack bar) and bumps the trips version afterwards, as the
// rules of each action say.
class TripActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE QCoro::QmlTask respond(QObject* context, double tripId, bool accept);
    Q_INVOKABLE QCoro::QmlTask finish(QObject* context, double tripId, bool keep);
    Q_INVOKABLE QCoro::QmlTask removeItem(QObject* context, double tripId, double itemId);
    Q_INVOKABLE QCoro::QmlTask leave(QObject* context, double tripId, double userId);
    Q_INVOKABLE QCoro::QmlTask deleteTrip(QObject* context, double tripId);
    Q_INVOKABLE QCoro::QmlTask invite(QObject* context, double tripId, const QVariantList& ids);
    // {id} of the new trip, or {error}; the version is bumped on success.
    Q_INVOKABLE QCoro::QmlTask createTrip(const QString& body);
    // true when saved; the version is bumped either way.
    Q_INVOKABLE QCoro::QmlTask saveSettings(QObject* context, double tripId, const QString& body);
    // Sends one pick; an over-quota answer opens "That doesn't fit" through
    // the nearest "tripDialogs" host above the context and, when asked,
    // sends the smaller version. true when something was added.
    Q_INVOKABLE QCoro::QmlTask addPick(QQuickItem* context, double tripId, const QString& body);
};

// The sheet's search: every change of the text restarts a 300 ms wait on
// the scheduler, then the trimmed text is searched. An answer for a query
// that is no longer the field's trimmed text is dropped, so the latest
// search wins; an empty text clears the results at once after the wait.
// A failed search changes nothing.
class TripPickSearch : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList results READ results NOTIFY resultsChanged)
public:
    static constexpr qint64 kDebounceMs = 300;
    explicit TripPickSearch(QObject* parent = nullptr);
    ~TripPickSearch() override;

    QVariantList results() const { return m_results; }
    Q_INVOKABLE void setText(const QString& text);
    // Closing the sheet: no more searches, answers dropped.
    Q_INVOKABLE void close();

Q_SIGNALS:
    void resultsChanged();

private:
    void _run();
    static QCoro::Task<void> _search(QPointer<TripPickSearch> self, QString query);

    QString m_text;
    QVariantList m_results;
    Timer m_timer;
    bool m_closed = false;
};

} // namespace ombla
