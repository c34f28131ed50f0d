#pragma once

#include "playback/mpv_playback.h"
#include "playback/playback_factory.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QString>

#include <functional>
#include <memory>

namespace ombla::test {

// The item of that name among the visual children, at any depth (a list's
// rows are not the list's QObject children).
inline QQuickItem* itemNamed(QQuickItem* root, const QString& name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = itemNamed(child, name))
            return found;
    return nullptr;
}

// The folder of clips the media fixture made.
inline QString clip(const QString& name)
{
    return QStringLiteral(OMBLA_MEDIA_CLIPS) + QLatin1Char('/') + name;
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

// The screens' player factory over nullPlayer.
inline PlaybackFactory nullPlaybackFactory()
{
    return [](const QString& source, const QList<TrackOption>& ext,
              double volume) -> PlaybackController* {
        return nullPlayer(source, ext, volume).release();
    };
}

} // namespace ombla::test
