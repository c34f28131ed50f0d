#pragma once

#include "core/scheduler.h"
#include "registry/registry.h"
#include "streaming/start_planning.h"

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QQuickItem>

#include <memory>
#include <optional>

#include <qcoro/qcoroqmltask.h>

namespace ombla {

// Decides when the one-time offer of a connection test opens: 4 s after it
// falls due, never during the intro, playback or TV mode, and not above a
// dialog (then it tries again 4 s later). It also passes the controller's
// notes on to the view.
class StreamingPromptHostState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QJSValue navigatorContext READ navigatorContext WRITE setNavigatorContext)
    Q_PROPERTY(int waitMs MEMBER m_waitMs)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
public:
    explicit StreamingPromptHostState(QObject* parent = nullptr);

    QJSValue navigatorContext() const { return m_navigatorContext; }
    void setNavigatorContext(const QJSValue& fn) { m_navigatorContext = fn; }
    bool shown() const { return m_shown; }

    void classBegin() override {}
    void componentComplete() override;
    Q_INVOKABLE void schedule();

Q_SIGNALS:
    void openPrompt(QQuickItem* context);
    void showNote(QQuickItem* context, const QString& text);
    void shownChanged();

private:
    QQuickItem* context() const;
    void fire();

    QJSValue m_navigatorContext;
    int m_waitMs = 4000;
    bool m_shown = false;
    Timer m_wait;
    reg::Subscription m_due;
    reg::Subscription m_intro;
    reg::Subscription m_note;
};

// The stream start sheet's logic: a tick every second (and one right
// away) that opens the player once enough is ahead of the start position,
// else re-plans the wait.
class StreamStartState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(qint64 mediaFileId MEMBER m_mediaFileId)
    Q_PROPERTY(double fromS MEMBER m_fromS)
    Q_PROPERTY(bool lan READ lan WRITE setLan NOTIFY changed)
    Q_PROPERTY(bool preferDownload READ preferDownload NOTIFY changed)
    Q_PROPERTY(QVariant estimateS READ estimateS NOTIFY changed)
    Q_PROPERTY(QString headline READ headline NOTIFY changed)
    Q_PROPERTY(QString explanation READ explanation NOTIFY changed)
public:
    explicit StreamStartState(QObject* parent = nullptr);

    bool lan() const { return m_lan; }
    void setLan(bool lan)
    {
        m_lan = lan;
        Q_EMIT changed();
    }
    bool preferDownload() const { return m_plan.preferDownload; }
    QVariant estimateS() const { return m_estimate ? QVariant(*m_estimate) : QVariant(); }
    QString headline() const;
    QString explanation() const;

    void classBegin() override {}
    void componentComplete() override;
    Q_INVOKABLE void tick();
    // Ends the ticks (the view goes, or the user chose to download).
    Q_INVOKABLE void stop();

Q_SIGNALS:
    void changed();
    // Enough is on disk: the player may open. Given once.
    void ready();

private:
    qint64 m_mediaFileId = 0;
    double m_fromS = 0;
    bool m_lan = false;
    bool m_done = false;
    Timer m_timer;
    std::optional<StartEstimate> m_est;
    StartPlan m_plan;
    std::optional<double> m_estimate;
};

// What the sheet of a solo stream answered; the view gives it once.
class SheetAnswer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("given by StreamActions")
public:
    using QObject::QObject;
    bool given = false;
    bool value = false;
    Q_INVOKABLE void give(bool answer);
Q_SIGNALS:
    void answered();
};

// Starting a stream for one viewer from a title page, card or episode row.
class StreamActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // Reserves and starts the stream, shows the start sheet through the
    // nearest "streamingSheets" host above the caller and opens the player
    // when it answers yes; every other outcome ends the stream (the
    // download goes on).
    Q_INVOKABLE QCoro::QmlTask startSolo(QQuickItem* caller, const QVariant& detail,
                                         const QVariant& file, const QVariant& episode);
};

} // namespace ombla
