#pragma once

// The open player as TV input, the phone remote and the companion reach
// it: one bridge object of the player's own actions, published in
// `tvPlayerProvider` while a player is open.

#include "core/async.h"
#include "core/json.h"
#include "registry/registry.h"
#include "tv/tv_dialogs.h"
#include "tv/tv_input.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace ombla {

// The open player's actions as one object.
class TvPlayerBridge
{
public:
    virtual ~TvPlayerBridge() = default;
    // One TV input; always handled.
    virtual bool handle(TvAction action) = 0;
    virtual void toggle() = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void seekTo(double seconds) = 0;
    virtual void seekBy(double seconds) = 0;
    virtual void volume(std::optional<double> delta, std::optional<double> level) = 0;
    virtual void track(const QString& kind, const std::optional<QString>& value) = 0;
    virtual Json status() = 0;
};

// The player's bridge: its fourteen actions, in this order, and the TV
// inputs mapped onto them.
class PlayerTvBridge final : public TvPlayerBridge
{
public:
    struct Slots
    {
        std::function<void(int direction)> scrub;
        std::function<bool()> select;
        std::function<void()> playPause;
        std::function<void()> play;
        std::function<void()> pause;
        std::function<void(double seconds)> skip;
        std::function<void(double seconds)> seek;
        std::function<void()> trackMenu;
        std::function<void(QString kind, std::optional<QString> value)> setTrack;
        std::function<void(std::optional<double> delta, std::optional<double> level)> volume;
        std::function<void()> poke;
        std::function<void()> stop;
        std::function<bool()> next;
        std::function<Json()> status;
    };

    explicit PlayerTvBridge(Slots actions) : m_slots(std::move(actions)) {}

    bool handle(TvAction action) override;
    void toggle() override { m_slots.playPause(); }
    void play() override { m_slots.play(); }
    void pause() override { m_slots.pause(); }
    void seekTo(double seconds) override { m_slots.seek(seconds); }
    void seekBy(double seconds) override { m_slots.skip(seconds); }
    void volume(std::optional<double> delta, std::optional<double> level) override
    {
        m_slots.volume(delta, level);
    }
    void track(const QString& kind, const std::optional<QString>& value) override
    {
        m_slots.setTrack(kind, value);
    }
    Json status() override { return m_slots.status(); }

private:
    Slots m_slots;
};

// The open player's bridge, or none.
class TvPlayerNotifier : public reg::StateHolder<std::shared_ptr<TvPlayerBridge>>
{
    Q_OBJECT
public:
    std::shared_ptr<TvPlayerBridge> build(reg::Ref&) override { return nullptr; }
    void set(std::shared_ptr<TvPlayerBridge> bridge) { setState(std::move(bridge)); }
    // Back to none only while it still holds this bridge: a player that
    // replaced the one closing keeps its own.
    void clear(const std::shared_ptr<TvPlayerBridge>& bridge)
    {
        if (bridge && state() == bridge)
            setState(nullptr);
    }
};
extern const reg::StateProvider<TvPlayerNotifier> tvPlayerProvider;

} // namespace ombla
