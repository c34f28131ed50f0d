#pragma once

#include "core/scheduler.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace ombla {

// A view's timer on the app's Scheduler, so a view test steps a 500 ms
// hover delay or a 15 s clock tick on the virtual clock exactly. It works
// like Qt's Timer: interval, repeat, running, triggered().
class SchedulerTimer : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY intervalChanged)
    Q_PROPERTY(bool repeat READ repeat WRITE setRepeat NOTIFY repeatChanged)
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
public:
    explicit SchedulerTimer(QObject* parent = nullptr);

    int interval() const { return m_interval; }
    void setInterval(int ms);
    bool repeat() const { return m_repeat; }
    void setRepeat(bool on);
    bool running() const { return m_running; }
    void setRunning(bool on);

    Q_INVOKABLE void start() { setRunning(true); }
    Q_INVOKABLE void stop() { setRunning(false); }
    Q_INVOKABLE void restart();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void intervalChanged();
    void repeatChanged();
    void runningChanged();
    void triggered();

private:
    void arm();
    void fire();

    int m_interval = 1000;
    bool m_repeat = false;
    bool m_running = false;
    bool m_complete = false;
    Timer m_timer;
};

} // namespace ombla
