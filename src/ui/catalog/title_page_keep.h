#pragma once

// The body of the title page that closed last, kept off screen, so that
// going back to that title (from the player, or from a similar title)
// shows the page it left instead of building its hundreds of items again.

#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace ombla {

class TitlePageKeep : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit TitlePageKeep(QQmlEngine* engine, QObject* parent = nullptr);
    static TitlePageKeep* create(QQmlEngine* engine, QJSEngine*);

    // Makes bodies in the engine's root context: a body made in a page's
    // own context would stop working when that page closes.
    Q_INVOKABLE QQmlComponent* component();
    // The kept body when it was kept for `titleId` under the registry
    // views bind to now, else null. The page that takes it owns it until
    // it hands it back.
    Q_INVOKABLE QQuickItem* take(qint64 titleId);
    // Takes `body` of `titleId` off screen, out of its page, and keeps it
    // in place of the one kept before, which goes. Called as the page
    // closes, before the page's children go.
    Q_INVOKABLE void keep(QQuickItem* body, qint64 titleId);
    // Whether two details are equal, field by field.
    Q_INVOKABLE bool same(const QVariant& a, const QVariant& b) const { return a == b; }

private:
    QQmlEngine* m_engine;
    QQmlComponent* m_component = nullptr;
    QPointer<QQuickItem> m_body;
    QPointer<QQuickItem> m_park;
    qint64 m_titleId = 0;
    // The registry the kept body watches: after a change of registry its
    // entries are gone, and a new body is made.
    quint64 m_registry = 0;
};

} // namespace ombla
