#pragma once

// Test-only hooks for the TV title page, over the registry the TV pages'
// hooks made current: the downloads of a media file (queued, paused,
// canceled, their status), the TV dialog on screen and every place the
// router was sent to.

#include "downloads/download_engine.h"
#include "downloads/downloads_state.h"
#include "nav/router.h"
#include "nav/router_provider.h"
#include "registry/registry.h"
#include "services/download_actions_entry.h"
#include "support/async_test.h"
#include "tv/tv_dialogs.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <QVariant>

namespace ombla::test {

class TvTitleTestHooks : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList visited READ visited NOTIFY moved)
public:
    // Records every location the current router shows from now on.
    Q_INVOKABLE void track()
    {
        QObject::disconnect(m_moves);
        m_visited.clear();
        m_router = registry()->read(routerProvider);
        if (!m_router)
            return;
        m_moves = QObject::connect(m_router, &Router::changed, this, [this]() {
            if (m_router && (m_visited.isEmpty() || m_visited.last() != m_router->location()))
                m_visited << m_router->location();
            Q_EMIT moved();
        });
    }
    QStringList visited() const { return m_visited; }

    // Queues the media file's download as a page would; the job id.
    Q_INVOKABLE QString download(qint64 mediaFileId)
    {
        return run(registry()->read(downloadActionsProvider)->downloadFileId(mediaFileId)).id;
    }
    // "none" without a job.
    Q_INVOKABLE QString status(qint64 mediaFileId) const
    {
        const auto job = registry()->read(downloadsProvider).forFile(mediaFileId);
        return job ? wireName(job->status) : QStringLiteral("none");
    }
    Q_INVOKABLE QString jobId(qint64 mediaFileId) const
    {
        const auto job = registry()->read(downloadsProvider).forFile(mediaFileId);
        return job ? job->id : QString();
    }
    Q_INVOKABLE int jobCount() const
    {
        return int(registry()->read(downloadsProvider).jobs.size());
    }
    Q_INVOKABLE void pause(qint64 mediaFileId) { engine()->pause(jobId(mediaFileId)); }
    Q_INVOKABLE void cancel(qint64 mediaFileId) { run(engine()->cancel(jobId(mediaFileId))); }

    // The TV dialog on screen: {kind, title, yes, no, entries: [label]},
    // or an empty map. The entries are read as the dialog's view reads
    // them, so a list handed over in the wrong order shows here too.
    Q_INVOKABLE QVariantMap dialog() const
    {
        const auto d = registry()->read(tvDialogsProvider);
        if (!d)
            return {};
        QStringList labels;
        QStringList values;
        for (const QVariant& v : d->qmlEntries()) {
            const QVariantMap entry = v.toMap();
            labels << entry.value(QStringLiteral("label")).toString();
            values << entry.value(QStringLiteral("value")).toString();
        }
        return {{"kind", d->kind}, {"title", d->title}, {"yes", d->yes},
                {"no", d->no},     {"entries", labels}, {"values", values}};
    }
    Q_INVOKABLE void answer(const QString& value)
    {
        registry()->holder(tvDialogsProvider).answer(value);
    }

Q_SIGNALS:
    void moved();

private:
    static reg::Registry* registry() { return reg::Registry::current(); }
    static std::shared_ptr<DownloadEngine> engine() { return registry()->read(engineProvider); }

    QPointer<Router> m_router;
    QMetaObject::Connection m_moves;
    QStringList m_visited;
};

inline void registerTvTitleTestHooks()
{
    qmlRegisterSingletonType<TvTitleTestHooks>(
        "OmblaTest", 1, 0, "TvTitleTestHooks",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new TvTitleTestHooks; });
}

} // namespace ombla::test
