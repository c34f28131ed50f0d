#pragma once

#include "core/scheduler.h"
#include "registry/registry.h"

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QVariant>

#include <QtQml/qqmlregistration.h>
#include <functional>

#include <qcoro/qcorotask.h>

namespace ombla {

// Whether the topmost thing over the navigator is a page: false while any
// dialog, sheet or menu is open in its window, and without a navigator.
bool topRouteIsPage(QQuickItem* context);

// Decides when the intro tour or the what's-new sheet opens: a while after
// a step falls due, and only when nothing plays, TV mode is off and no
// other dialog is open. The view opens what it is told to and reports back
// when it has closed.
class IntroHostState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // A function returning the root navigator item, or null.
    Q_PROPERTY(QJSValue navigatorContext READ navigatorContext WRITE setNavigatorContext)
    Q_PROPERTY(int waitMs MEMBER m_waitMs)
    Q_PROPERTY(bool showing READ showing NOTIFY showingChanged)
public:
    explicit IntroHostState(QObject* parent = nullptr);
    ~IntroHostState() override;

    QJSValue navigatorContext() const { return m_navigatorContext; }
    void setNavigatorContext(const QJSValue& fn) { m_navigatorContext = fn; }
    bool showing() const { return m_showing; }
    // Where C++ callers get the navigator from, in place of the function.
    void setContextSource(std::function<QQuickItem*()> source)
    {
        m_contextSource = std::move(source);
    }

    void classBegin() override {}
    void componentComplete() override;

    // Starts the wait unless something shows or a wait is already running.
    Q_INVOKABLE void schedule();
    // The view's report that the tour or the sheet has closed, however.
    Q_INVOKABLE void tourClosed();
    Q_INVOKABLE void whatsNewClosed();

Q_SIGNALS:
    // pages: each {emoji, title, body}.
    void openTour(QQuickItem* context, const QVariantList& pages);
    void openWhatsNew(QQuickItem* context, const QVariant& release);
    void showingChanged();

private:
    QQuickItem* context() const;
    void tryShow();
    void finish();
    void markToured();
    static void markWhatsNewSeen(reg::Registry& registry);
    static QCoro::Task<void> showWhatsNew(QPointer<IntroHostState> self);

    QJSValue m_navigatorContext;
    std::function<QQuickItem*()> m_contextSource;
    int m_waitMs = 1500;
    bool m_showing = false;
    Timer m_wait;
    reg::Subscription m_step;
};

} // namespace ombla
