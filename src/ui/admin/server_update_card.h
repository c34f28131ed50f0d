#pragma once

// The server card of the Updates page for QML: everything its body shows
// of a status (ServerUpdateViews) and the card's own steps and flags
// (ServerUpdateCardState): "Check now", starting an update now or once a
// watch-together session ends, the restart watch, and schedule changes.

#include "ui/admin/server_update_rules.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

class ServerUpdateViews : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // {title, critical, checkLine, checkFailed, notice, waiting, releases:
    // [{version, date, title, notes, tags: [{text, kind}]}], confirmTitle,
    // confirmBody, schedule: {mode, hour, weekday, auto, note}, history:
    // [{id, ok, line, detail}], rollback, changelog: [{version, title,
    // date, notes, installed, breaking}]} of the entry's value.
    Q_INVOKABLE QVariantMap body(const QVariant& status) const;
    Q_INVOKABLE QVariantList modeChoices() const;
    Q_INVOKABLE QVariantList weekdayChoices() const;
    Q_INVOKABLE QVariantList hourChoices() const;
    Q_INVOKABLE int changelogShown(int total, bool all) const;
    Q_INVOKABLE QString changelogAllLabel(int total, bool all) const;
    Q_INVOKABLE void openDeployGuide() const;
};

class ServerUpdateCardState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* context MEMBER m_context)
    // "none", "updating", "done" or "timedOut".
    Q_PROPERTY(QString phase READ phaseName NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool polling READ polling NOTIFY changed)
public:
    using QObject::QObject;
    ServerUpdatePhase phase() const { return m_phase; }
    QString phaseName() const;
    bool busy() const { return m_busy; }
    bool polling() const { return m_polling; }

    // The phase row's text for the current status.
    Q_INVOKABLE QString phaseText(const QVariant& status) const;
    Q_INVOKABLE bool updateNowEnabled(const QVariant& status) const;
    // Each status the card gets: one saying "updating" while nothing
    // watches starts the restart watch after the frame.
    Q_INVOKABLE void statusArrived(const QVariant& status);
    Q_INVOKABLE void check();
    // "Update now" once confirmed, and the session question's answer.
    Q_INVOKABLE void start(const QString& from, const QString& when);
    // A schedule choice: one value changed (mode, hour, weekday or auto).
    Q_INVOKABLE void saveSchedule(const QVariant& status, const QString& field,
                                  const QVariant& value);

    // At most one watch runs; the rest of the card's life is up to it.
    void waitForRestart(QString from, std::optional<QString> to);

Q_SIGNALS:
    void changed();
    // A start refused while someone watches together; the view asks
    // whether to update when the session ends and calls start(from, "asap").
    void askWhenSessionEnds(const QString& from);

private:
    static QCoro::Task<void> runCheck(QPointer<ServerUpdateCardState> self);
    static QCoro::Task<void> runStart(QPointer<ServerUpdateCardState> self, QString from,
                                      QString when);
    static QCoro::Task<void> runWatch(QPointer<ServerUpdateCardState> self, QString from);
    static QCoro::Task<void> runSchedule(QPointer<ServerUpdateCardState> self, Json schedule);
    void snack(const QString& text) const;
    void setBusy(bool on);

    QPointer<QObject> m_context;
    ServerUpdatePhase m_phase = ServerUpdatePhase::none;
    std::optional<QString> m_target;
    std::optional<QString> m_newVersion;
    bool m_busy = false;
    bool m_polling = false;
};

} // namespace ombla
