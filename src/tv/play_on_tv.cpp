/*
 * Backs a QML element that offers paired TVs and sends one of them a play command. Once QML has
 * finished the element, it listens to the remote's support flag and its pairings, and a change in
 * either re-reads both into members that feed the properties. Playing runs as a detached coroutine
 * through the remote controller, and its outcome comes back as a signal carrying a sentence.
 */
#include "tv/play_on_tv.h"

#include "tv/remote_controller.h"
#include "tv/remote_screen.h"

#include <QVariantMap>

namespace ombla {

QString playOnTvSentence(const QString& tvName, bool delivered)
{
    return delivered ? QStringLiteral("Playing on ") + tvName
                     : tvName + QStringLiteral(" is off or not in TV mode right now.");
}

PlayOnTvState::PlayOnTvState(QObject* parent) : QObject(parent) {}

void PlayOnTvState::componentComplete()
{
    m_registry = reg::Registry::current();
    // Without a registry the element keeps its defaults: unsupported, no TVs, and play() returns
    // at once.
    if (!m_registry)
        return;
    const auto reread = [this](const auto&, const auto&) { _read(); };
    m_supportWatch = m_registry->listen(remoteSupportedProvider, reread);
    m_pairingsWatch = m_registry->listen(remotePairingsProvider, reread);
    _read();
}

void PlayOnTvState::_read()
{
    m_supported = m_registry->read(remoteSupportedProvider);
    m_tvs = remotePairingsOf(m_registry->read(remotePairingsProvider)).tvs;
    Q_EMIT changed();
}

QVariantList PlayOnTvState::tvs() const
{
    QVariantList out;
    for (const auto& tv : m_tvs)
        out << QVariantMap{{QStringLiteral("deviceId"), tv.deviceId},
                           {QStringLiteral("name"), tv.name},
                           {QStringLiteral("label"), remoteScreen::tvLabel(tv)}};
    return out;
}

void PlayOnTvState::play(qint64 deviceId, qint64 mediaFileId)
{
    if (!m_registry)
        return;
    QString name;
    for (const auto& tv : m_tvs) {
        if (tv.deviceId == deviceId)
            name = tv.name;
    }
    detach(_play(deviceId, name, mediaFileId), QStringLiteral("tv"));
}

QCoro::Task<void> PlayOnTvState::_play(qint64 deviceId, QString name, qint64 mediaFileId)
{
    // The element can be destroyed while the command is under way, so after the await the token is
    // checked before the signal is emitted.
    const auto alive = m_alive.watch();
    auto sending = m_registry->holder(remoteControllerProvider)
                       .send(Json{{"action", "play"}, {"media_file_id", mediaFileId}}, deviceId);
    const bool delivered = co_await std::move(sending);
    if (alive)
        Q_EMIT snack(playOnTvSentence(name, delivered));
}

} // namespace ombla

#include "moc_play_on_tv.cpp"
