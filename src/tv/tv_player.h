#pragma once

// The open player as TV input, the phone remote and the companion reach
// it: one bridge object of the player's own actions, published in
// `tvPlayerProvider` while a player is open; and the two TV dialogs the
// player asks through, a list to choose from and a yes-or-no question.

#include "core/async.h"
#include "core/json.h"
#include "registry/registry.h"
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
inline const reg::StateProvider<TvPlayerNotifier> tvPlayerProvider("tvPlayerProvider");

// A TV dialog waiting for its answer: a list ("choose") or a question
// ("confirm"). `focused` is the entry that has the focus first; for a
// question 0 is the yes button and 1 the no button.
struct TvDialog
{
    QString kind;
    QString title;
    QList<std::pair<QString, QString>> entries;
    QString yes;
    QString no;
    std::optional<QString> message;
    int focused = 0;
    bool operator==(const TvDialog&) const = default;
};

// The one answer of a dialog, once.
class TvDialogAnswer : public QObject
{
    Q_OBJECT
public:
    bool done = false;
    std::optional<QString> value;
Q_SIGNALS:
    void finished();
};

// The TV dialog on screen, if any; the view that shows it answers with
// answer() (an entry's value, or "yes" and "no" for the two buttons of a
// question) or dismiss(). A new dialog dismisses the one before it.
class TvDialogs : public reg::StateHolder<std::optional<TvDialog>>
{
    Q_OBJECT
public:
    ~TvDialogs() override;
    std::optional<TvDialog> build(reg::Ref& ref) override;
    QCoro::Task<std::optional<QString>> ask(TvDialog dialog);
    Q_INVOKABLE void answer(const QString& value);
    Q_INVOKABLE void dismiss();

private:
    void _end(std::optional<QString> value);
    QPointer<TvDialogAnswer> m_pending;
    bool m_dying = false;
};
inline const reg::StateProvider<TvDialogs> tvDialogsProvider("tvDialogsProvider");

// The chosen entry's value, or none when the list was dismissed; the
// first entry has the focus.
QCoro::Task<std::optional<QString>>
tvChoose(reg::Registry* context, QList<std::pair<QString, QString>> entries, QString title);
// True only when the yes button was chosen; the no button has the focus
// first.
QCoro::Task<bool> tvConfirm(reg::Registry* context, QString title, QString yes,
                            std::optional<QString> message = std::nullopt,
                            QString no = QStringLiteral("Cancel"));

} // namespace ombla
