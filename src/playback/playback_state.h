#pragma once

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace ombla {

using Millis = std::chrono::milliseconds;

// Where a selectable track comes from.
enum class TrackKind { off, embedded, external };

// One entry of an audio or subtitle menu. Options are the same option when
// their ids are equal; labels and flags do not take part.
struct TrackOption
{
    // "no" for Off, the player's own id for an embedded track, "ext:" and
    // the full path for a side-car file.
    QString id;
    QString label;
    TrackKind kind = TrackKind::embedded;
    // As normalizeLang gives it; none for the Off option.
    std::optional<QString> language;
    // Full path of a side-car file; none for the other kinds.
    std::optional<QString> uri;
    bool forced = false;
    bool sdh = false;

    bool operator==(const TrackOption& other) const { return id == other.id; }
    // The Off option that heads every subtitle list.
    static TrackOption off();
    // Same fields, not only the same id (tests and rebuild checks).
    bool sameAs(const TrackOption& other) const;
};

struct Chapter
{
    double startS = 0;
    QString title;
    bool operator==(const Chapter&) const = default;
};

// The player's observable state, replaced as a whole on every change.
struct PlaybackState
{
    Millis position{0};
    Millis duration{0};
    bool playing = false;
    bool buffering = false;
    bool completed = false;
    double volume = 100;
    bool muted = false;
    QList<TrackOption> audioTracks;
    QList<TrackOption> subtitleTracks{TrackOption::off()};
    std::optional<QString> audioId;
    std::optional<QString> subtitleId = QStringLiteral("no");
    std::optional<QString> error;

    // The fields a copy changes; a field left empty keeps its value, so
    // error and the track ids are never cleared this way.
    struct Changes
    {
        std::optional<Millis> position;
        std::optional<Millis> duration;
        std::optional<bool> playing;
        std::optional<bool> buffering;
        std::optional<bool> completed;
        std::optional<double> volume;
        std::optional<bool> muted;
        std::optional<QList<TrackOption>> audioTracks;
        std::optional<QList<TrackOption>> subtitleTracks;
        std::optional<QString> audioId;
        std::optional<QString> subtitleId;
        std::optional<QString> error;
    };
    PlaybackState copyWith(const Changes& c) const;

    // Position over duration in whole milliseconds, 0..1; 0 below 1 ms.
    double progress() const;
    double positionS() const { return position.count() / 1000.0; }
    double durationS() const { return duration.count() / 1000.0; }
};

} // namespace ombla
