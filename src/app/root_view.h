#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

namespace ombla {

class Router;

// The root view's state: holds the router for the life of the view, names
// the window whose frames end the look's swap frame, and publishes the
// router's location after every route change.
class RootViewState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(RootViewState)
    Q_PROPERTY(QObject* router READ router CONSTANT)
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)

public:
    explicit RootViewState(QObject* parent = nullptr);
    ~RootViewState() override;

    QObject* router() const;
    QQuickWindow* window() const { return m_window; }
    void setWindow(QQuickWindow* window);

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void windowChanged();

private:
    void trackRoute();

    QPointer<Router> m_router;
    QPointer<QQuickWindow> m_window;
};

} // namespace ombla
