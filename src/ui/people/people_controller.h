#pragma once

// What the people page does: every action goes through PeopleActions or
// CirclesNotifier and reports through the page's message host. The busy
// rows are held here by their keys, so a row that is rebuilt while its
// request is on its way is still busy.

#include "api/models/circle_models.h"
#include "api/models/connection_models.h"
#include "registry/registry.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

#include <qcoro/qcoroqmltask.h>
#include <qcoro/qcorotask.h>

namespace ombla {

// Shows the error if there is one, else the done text if there is one.
using Reporter = std::function<void(std::optional<QString> error, std::optional<QString> done)>;
// The reporter of a page: its message host is looked up now, once; a host
// that has gone since shows nothing, and so does a page without one. The
// host is any object with show(text, durationMs).
Reporter sayer(QObject* page);

class PeopleController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The page whose `snackHost` shows the messages.
    Q_PROPERTY(QObject* page MEMBER m_page NOTIFY pageChanged)
    // The keys of the incoming and circle-invitation rows on the page now:
    // those rows report only while they are shown.
    Q_PROPERTY(QStringList shownKeys MEMBER m_shownKeys NOTIFY shownKeysChanged)
    Q_PROPERTY(QStringList busyKeys READ busyKeys NOTIFY busyChanged)
    Q_PROPERTY(bool addBusy READ addBusy NOTIFY addChanged)
    Q_PROPERTY(QString addError READ addError NOTIFY addChanged)
    Q_PROPERTY(QString addReply READ addReply NOTIFY addChanged)
public:
    explicit PeopleController(QObject* parent = nullptr);
    // For tests without a view.
    void setRegistry(reg::Registry* registry) { m_registry = registry; }

    QStringList busyKeys() const { return QStringList(m_busy.begin(), m_busy.end()); }
    Q_INVOKABLE bool busy(const QString& key) const { return m_busy.contains(key); }
    bool addBusy() const { return m_addBusy; }
    QString addError() const { return m_addError.value_or(QString()); }
    QString addReply() const { return m_addReply.value_or(QString()); }

    // The add card's send; answers true when the field is to be cleared.
    Q_INVOKABLE QCoro::QmlTask send(const QString& text);
    Q_INVOKABLE QCoro::QmlTask answer(qint64 requestId, bool accept);
    Q_INVOKABLE QCoro::QmlTask answerCircle(const QVariant& circle, bool join);
    Q_INVOKABLE QCoro::QmlTask cancelSent(qint64 requestId);
    Q_INVOKABLE QCoro::QmlTask deleteInvite(qint64 inviteId);
    Q_INVOKABLE QCoro::QmlTask unblock(qint64 userId);
    // A menu action already confirmed (or one that asks nothing): "partner",
    // "unpartner", "mute", "disconnect", "block"; "introduce" with the
    // picked connection.
    Q_INVOKABLE QCoro::QmlTask menuAction(const QString& value, const QVariant& connection,
                                          const QVariant& picked = {});
    // The relationship dialog's save: answers the error text or undefined.
    Q_INVOKABLE QCoro::QmlTask setLabel(qint64 userId, const QString& kind, const QString& word,
                                        bool clear);
    // The invite dialog's make: {error} or {invite}.
    Q_INVOKABLE QCoro::QmlTask makeInvite(const QString& name, bool showFirstName);
    // "Try again" after the connections failed: every people entry fetches again.
    Q_INVOKABLE void retry();
    // Puts the text on the clipboard; with a done text, reports it.
    Q_INVOKABLE void copy(const QString& text, const QString& done = {});

    QCoro::Task<bool> sendNow(QString text);
    QCoro::Task<void> answerNow(qint64 requestId, bool accept);
    QCoro::Task<void> answerCircleNow(models::Circle circle, bool join);
    QCoro::Task<void> menuActionNow(QString value, models::Connection c,
                                    std::optional<models::Connection> picked);
    QCoro::Task<void> cancelSentNow(qint64 requestId);
    QCoro::Task<void> deleteInviteNow(qint64 inviteId);
    QCoro::Task<void> unblockNow(qint64 userId);

Q_SIGNALS:
    void pageChanged();
    void shownKeysChanged();
    void busyChanged();
    void addChanged();

private:
    reg::Registry* registry() const;
    void setBusy(const QString& key, bool on);
    // The sent, invitation and blocked rows always report: the reporter is
    // taken before the call, so a row that left the list still tells.
    static QCoro::Task<void> _reportAfter(Reporter say, QCoro::Task<std::optional<QString>> call);

    reg::Registry* m_registry = nullptr;
    QPointer<QObject> m_page;
    QStringList m_shownKeys;
    QSet<QString> m_busy;
    bool m_addBusy = false;
    std::optional<QString> m_addError;
    std::optional<QString> m_addReply;
};

} // namespace ombla
