#pragma once

// The body of the title page that closed last, kept off screen, so that
// going back to that title (from the player, or from a similar title)
// shows the page it left instead of building its hundreds of items again.

#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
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
    ~TitlePageKeep() override;
    static TitlePageKeep* create(QQmlEngine* engine, QJSEngine*);

    // A new body in `parent` with `properties`, in a context of its own
    // under the engine's root: one made in a page's context would stop
    // working when that page closes.
    Q_INVOKABLE QQuickItem* make(QQuickItem* parent, const QVariantMap& properties);
    // The kept body when it was kept for `titleId`, else null. The page
    // that takes it owns it until it hands it back.
    Q_INVOKABLE QQuickItem* take(qint64 titleId);
    // Takes `body` of `titleId` out of its page, off screen, and keeps it
    // in place of the one kept before, which goes. Called as the page
    // closes, before the page's children go.
    Q_INVOKABLE void keep(QQuickItem* body, qint64 titleId);
    // Deletes a body made here: its bindings stop first, so none runs
    // against a body half taken apart.
    Q_INVOKABLE void drop(QQuickItem* body);
    // Hands `body` a copy of `detail` when it differs from the one it
    // shows. A detail read from the page's watch and set from script would
    // stay a view of that watch, and read empty once the page is gone; an
    // equal detail set again would re-evaluate the whole page.
    Q_INVOKABLE void setDetail(QQuickItem* body, const QVariant& detail);

private:
    QQmlEngine* m_engine;
    QQmlComponent* m_component = nullptr;
    QPointer<QQuickItem> m_body;
    QPointer<QQuickItem> m_park;
    qint64 m_titleId = 0;
};

} // namespace ombla
