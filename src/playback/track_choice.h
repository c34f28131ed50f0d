#pragma once

#include "playback/playback_state.h"

#include <QList>
#include <QString>

#include <optional>

namespace ombla {

// Side-car subtitle files beside a video ("Film.en.forced.srt" beside
// "Film.mkv"), sorted by label. A missing or unreadable folder gives none.
// The ".omblapart" of a growing file is ignored, so its finished name
// counts.
QList<TrackOption> findExternalSubtitles(const QString& videoPath);

// The option to show for a preference (a language code or "off"): Off for
// "off", else the plainest option in that language; none when nothing
// matches.
std::optional<TrackOption> pickSubtitle(const QList<TrackOption>& tracks,
                                        const QString& preference);

// The first audio option in the preferred language; none without a
// preference or a match.
std::optional<TrackOption> pickAudio(const QList<TrackOption>& tracks,
                                     const std::optional<QString>& preference);

} // namespace ombla
