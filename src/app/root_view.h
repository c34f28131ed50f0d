#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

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
    // The app's own root view starts the background services after its
    // first frame; views made for tests leave them alone.
    Q_PROPERTY(bool startsServices MEMBER m_startsServices)
    Q_PROPERTY(bool servicesStarted READ servicesStarted NOTIFY servicesStartedChanged)

public:
    explicit RootViewState(QObject* parent = nullptr);
    ~RootViewState() override;

    QObject* router() const;
    QQuickWindow* window() const { return m_window; }
    void setWindow(QQuickWindow* window);

    bool servicesStarted() const { return m_servicesStarted; }

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void windowChanged();
    void servicesStartedChanged();

private:
    void trackRoute();
    void armStarts();
    void startServices();

    QPointer<Router> m_router;
    QPointer<QQuickWindow> m_window;
    bool m_startsServices = false;
    bool m_servicesStarted = false;
    bool m_complete = false;
    bool m_armed = false;
    // What a service hands back to be held for the life of the view.
    std::vector<std::shared_ptr<void>> m_keep;
};

} // namespace ombla
