#pragma once

#include "downloads/downloads_state.h"
#include "registry/gadget_list_model.h"
#include "registry/registry.h"
#include "ui/downloads/downloads_rules.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcoroqmltask.h>

namespace ombla {

// The downloads page's queue and commands. The queue is one list model
// over the active jobs: a progress tick changes rows in place (one
// dataChanged per changed row, never a reset), so a tile being dragged
// keeps its delegate through ticks. Every command goes to the engine of
// the registry that was current when the page was made.
class DownloadsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* queue READ queue CONSTANT)
    Q_PROPERTY(int resets READ resets NOTIFY resetsChanged)
    Q_PROPERTY(bool hasJobs READ hasJobs NOTIFY summaryChanged)
    Q_PROPERTY(bool pauseAllShown READ pauseAllShown NOTIFY summaryChanged)
    Q_PROPERTY(bool resumeAllShown READ resumeAllShown NOTIFY summaryChanged)
    Q_PROPERTY(double usedBytes READ usedBytes NOTIFY usedBytesChanged)
    Q_PROPERTY(QVariantList groups READ groups NOTIFY groupsChanged)
public:
    explicit DownloadsController(QObject* parent = nullptr);

    QObject* queue() { return &m_queue; }
    const reg::GadgetListModel<QueueRow>& queueModel() const { return m_queue; }
    // How many times the queue model was reset (a benchmark's check that
    // ticks never reset it).
    int resets() const { return m_resets; }
    bool hasJobs() const { return m_hasJobs; }
    bool pauseAllShown() const { return m_header.pauseAll; }
    bool resumeAllShown() const { return m_header.resumeAll; }
    double usedBytes() const { return static_cast<double>(m_usedBytes); }
    // The finished downloads by title; a new list only when one of them
    // changed, so progress ticks leave the groups' views alone.
    QVariantList groups() const;
    const QList<CompletedGroup>& groupList() const { return m_groups; }

    Q_INVOKABLE void pauseAll();
    Q_INVOKABLE void resumeAll();
    Q_INVOKABLE void pause(const QString& jobId);
    Q_INVOKABLE void resume(const QString& jobId);
    // A dropped tile: the job goes to its final index among the active jobs.
    Q_INVOKABLE void reorder(const QString& jobId, int index);
    Q_INVOKABLE QCoro::QmlTask cancel(const QString& jobId);
    Q_INVOKABLE QCoro::QmlTask deleteCompleted(const QString& jobId);
    // "Sign in" on a tile paused for an expired sign-in: signs out, which
    // brings the sign-in screen; the engine resumes such jobs afterwards.
    Q_INVOKABLE QCoro::QmlTask signIn();

signals:
    void resetsChanged();
    void summaryChanged();
    void usedBytesChanged();
    void groupsChanged();

private:
    void _take(const DownloadsState& state);

    reg::Registry* m_registry = nullptr;
    reg::GadgetListModel<QueueRow> m_queue;
    // The jobs the queue's rows were made from, in the same order.
    std::vector<DownloadJob> m_lastActive;
    reg::Subscription m_downloads;
    int m_resets = 0;
    bool m_hasJobs = false;
    HeaderButtons m_header;
    qint64 m_usedBytes = 0;
    QList<CompletedGroup> m_groups;
};

} // namespace ombla
