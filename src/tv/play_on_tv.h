#pragma once

// The title page's play-on-TV button: the paired TVs to offer and the
// "play" command for one of them, with the sentence the page then shows.

#include "core/async.h"
#include "registry/registry.h"
#include "tv/tv_api.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace ombla {

// "Playing on Den TV", or "Den TV is off or not in TV mode right now.".
QString playOnTvSentence(const QString& tvName, bool delivered);

class PlayOnTvState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // Only with the remote on the server and at least one paired TV.
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    // {deviceId, name, label} of every paired TV, in the server's order.
    Q_PROPERTY(QVariantList tvs READ tvs NOTIFY changed)
public:
    explicit PlayOnTvState(QObject* parent = nullptr);

    bool shown() const { return m_supported && !m_tvs.isEmpty(); }
    QVariantList tvs() const;

    // Sends {"action": "play", "media_file_id"} to that TV; the chosen TV
    // of the remote screen stays as it is.
    Q_INVOKABLE void play(qint64 deviceId, qint64 mediaFileId);

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void changed();
    void snack(const QString& text);

private:
    void _read();
    QCoro::Task<void> _play(qint64 deviceId, QString name, qint64 mediaFileId);

    reg::Registry* m_registry = nullptr;
    bool m_supported = false;
    QList<RemotePairing> m_tvs;
    reg::Subscription m_supportWatch;
    reg::Subscription m_pairingsWatch;
    AliveToken m_alive;
};

} // namespace ombla
