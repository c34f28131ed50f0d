/*
 * Plays no media: seek, play and pause log the command and write its result into the playback
 * state in the same call, so a test can check both at once. Tests move that state themselves
 * through change(), at() and buffering(), which leave the logs alone, so the logs hold just what
 * was asked through the player interface.
 */
#pragma once

// A player that does what it is told at once and records every command.

#include "playback/playback_controller.h"

#include <vector>

namespace ombla::test {

class SyncPlayer final : public PlaybackController
{
public:
    std::vector<std::string> commands;
    std::vector<double> seeks;
    std::vector<double> rates;
    int plays = 0, pauses = 0;

    void change(PlaybackState::Changes c) { set(state().copyWith(c)); }
    // Adding 0.5 before the cast rounds to the nearest millisecond: 2.0006 s gives 2001.1, stored
    // as 2001.
    void at(double seconds) { change({.position = Millis(qint64(seconds * 1000 + 0.5))}); }
    void buffering(bool on) { change({.buffering = on}); }
    double positionS() const { return double(state().position.count()) / 1000.0; }
    // Resets the logs and counters only; position, playing and buffering carry on.
    void clear()
    {
        commands.clear();
        seeks.clear();
        rates.clear();
        plays = pauses = 0;
    }

    QQuickItem* buildVideo(const SubtitleStyle&, QQuickItem*) override { return nullptr; }
    QCoro::Task<void> seek(Millis p) override
    {
        commands.push_back("seek");
        seeks.push_back(double(p.count()) / 1000.0);
        change({.position = p});
        co_return;
    }
    QCoro::Task<void> play() override
    {
        commands.push_back("play");
        ++plays;
        change({.playing = true});
        co_return;
    }
    QCoro::Task<void> pause() override
    {
        commands.push_back("pause");
        ++pauses;
        change({.playing = false});
        co_return;
    }
    // Not logged, so a test reading commands cannot see this call.
    QCoro::Task<void> playOrPause() override { co_return; }
    QCoro::Task<void> selectAudio(TrackOption) override { co_return; }
    QCoro::Task<void> selectSubtitle(TrackOption) override { co_return; }
    QCoro::Task<QList<Chapter>> chapters() override { co_return QList<Chapter>{}; }
    QCoro::Task<void> setVolume(double) override { co_return; }
    QCoro::Task<void> toggleMute() override { co_return; }
    QCoro::Task<void> addExternalSubtitle(TrackOption) override { co_return; }
    // Records the rate without changing the state, unlike seek, play and pause.
    QCoro::Task<void> setRate(double r) override
    {
        commands.push_back("rate");
        rates.push_back(r);
        co_return;
    }
    void dispose() override { dropListeners(); }
};

} // namespace ombla::test
