#pragma once

#include "playback/mpv_playback.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>

namespace ombla::test {

// The folder of clips the media fixture made.
inline QString clip(const QString& name)
{
    return QStringLiteral(OMBLA_MEDIA_CLIPS) + QLatin1Char('/') + name;
}

// Runs the event loop until pred holds, for at most ms; whether it held.
inline bool waitUntil(const std::function<bool()>& pred, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// A player on null outputs: libmpv decodes for real, nothing is shown or
// heard.
inline std::unique_ptr<MpvPlayback> nullPlayer(const QString& source,
                                               QList<TrackOption> externals = {},
                                               double volume = 100, QString ad = {})
{
    MpvSettings s;
    s.vo = QStringLiteral("null");
    s.ao = QStringLiteral("null");
    s.ad = std::move(ad);
    s.waitForRenderer = false;
    return std::make_unique<MpvPlayback>(source, std::move(externals), volume, s);
}

} // namespace ombla::test
