#pragma once

// The circle manager's rules and actions: a circle row's line and menu by
// the user's role, who may be put into a circle, the editor's starting
// choices, and the operations with how each reports.

#include "api/models/circle_models.h"
#include "api/models/connection_models.h"
#include "api/models/together_models.h"
#include "registry/registry.h"
#include "services/together/invite_people.h"
#include "ui/people/people_controller.h"
#include "ui/people/people_rules.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include <qcoro/qcoroqmltask.h>
#include <qcoro/qcorotask.h>

namespace ombla {

// "Everyone on this server · 12", "1 person", "3 people · you manage it".
QString circleTileLine(const models::Circle& c);
// The row's menu: none for the default circle.
QList<MenuEntry> circleTileMenu(const models::Circle& c);

// The people who may be put into a circle: the connections on a server with
// the social features, else the members of the user's circles.
QList<models::UserRef> circleCandidates(reg::Registry& r, qint64 me);

// The editor's first emoji and colour for a circle (none: a new one).
QString editorEmoji(const std::optional<models::Circle>& c);
QString editorColor(const std::optional<models::Circle>& c);

class CirclesController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The page whose `snackHost` shows the manager's and members' messages.
    Q_PROPERTY(QObject* page MEMBER m_page NOTIFY pageChanged)
public:
    explicit CirclesController(QObject* parent = nullptr);
    void setRegistry(reg::Registry* registry) { m_registry = registry; }

    Q_INVOKABLE QString tileLine(const QVariant& circle) const;
    // [{text, value}]
    Q_INVOKABLE QVariantList tileMenu(const QVariant& circle) const;
    Q_INVOKABLE QStringList emojiPalette() const;
    Q_INVOKABLE QStringList colorPalette() const;
    Q_INVOKABLE QString editorEmoji(const QVariant& circle) const;
    Q_INVOKABLE QString editorColor(const QVariant& circle) const;
    // [UserRef] for the signed-in user.
    Q_INVOKABLE QVariantList candidates() const;
    // The candidates not in the circle yet.
    Q_INVOKABLE QVariantList addable(const QVariant& circle) const;
    // The circle of that id in the list as it is now, or undefined.
    Q_INVOKABLE QVariant circleById(const QVariant& circles, qint64 id) const;
    Q_INVOKABLE qint64 myId() const;
    // {title, message, confirm} of leaving or deleting.
    Q_INVOKABLE QVariantMap question(const QString& value, const QVariant& circle) const;

    // The editor's save: the error text or undefined. Without a circle it
    // makes a new one with the picked ids.
    Q_INVOKABLE QCoro::QmlTask save(const QVariant& circle, const QString& name,
                                    const QString& emoji, const QString& color,
                                    const QVariantList& memberIds);
    // Leave, delete, add and remove report a failure on the page.
    Q_INVOKABLE QCoro::QmlTask leave(const QVariant& circle);
    Q_INVOKABLE QCoro::QmlTask remove(const QVariant& circle);
    Q_INVOKABLE QCoro::QmlTask addMember(const QVariant& circle, qint64 userId);
    Q_INVOKABLE QCoro::QmlTask removeMember(const QVariant& circle, qint64 userId);

    QCoro::Task<std::optional<QString>> saveNow(std::optional<models::Circle> circle, QString name,
                                                QString emoji, QString color, QList<qint64> ids);
    QCoro::Task<void> runNow(QString what, models::Circle circle, qint64 userId = 0);

Q_SIGNALS:
    void pageChanged();

private:
    reg::Registry* registry() const;

    reg::Registry* m_registry = nullptr;
    QPointer<QObject> m_page;
};

} // namespace ombla
