#pragma once

// Keyboard keys, learned remote keys and media keys as TV actions: the key
// map (a fixed default table plus what the user taught the TV, kept as
// "keys" in tv.json), the one pending learning request, the reader that
// turns key events into actions (long presses, throttled repeats, the
// typing rules) and the media keys of the host program.

#include "core/broadcast.h"
#include "core/json.h"
#include "core/scheduler.h"
#include "registry/registry.h"
#include "tv/tv_input.h"
#include "tv/tv_prefs.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ombla {

// A key's stored identifier: a printable key is its lower-case code point
// (a = 97, Space = 32), Backspace 0x100000008, Escape 0x10000001B; every
// other key lies in ranges of our own, Numpad Enter apart from Enter.
namespace tvKey {
inline constexpr qint64 kBackspace = 0x100000008;
inline constexpr qint64 kEscape = 0x10000001B;
// Qt's special keys, offset so they never meet a code point.
inline constexpr qint64 kQtBase = 0x1100000000;
// Keys Qt has no code for (gamepad buttons seen as keys, "Go Back").
inline constexpr qint64 kOwnBase = 0x1200000000;
inline constexpr qint64 kGoBack = kOwnBase + 1;
inline constexpr qint64 kGameA = kOwnBase + 2;
inline constexpr qint64 kGameB = kOwnBase + 3;
inline constexpr qint64 kGameY = kOwnBase + 4;
inline constexpr qint64 kGameStart = kOwnBase + 5;

// The identifier of a Qt key (Qt::Key values; Key_Enter is Numpad Enter).
qint64 fromQt(int qtKey);
// The name a person reads ("Arrow Up", "Backspace", "a"); the identifier
// in decimal for a key of no known name.
QString name(qint64 key);
} // namespace tvKey

// The actions a held key (or a remote's repeated press) sends again:
// the moves, seeking and volume.
bool tvKeyRepeats(TvAction action);

class TvKeyMap
{
public:
    using Entry = std::pair<qint64, std::optional<TvAction>>;

    // The default table, in its fixed order.
    static const std::vector<std::pair<qint64, TvAction>>& defaults();

    // The learned entry (even one of no action), else the default.
    std::optional<TvAction> actionFor(qint64 key) const;
    // The default keys of the action not learned otherwise, in table order,
    // then the keys learned for it, in learning order.
    QList<qint64> keysFor(TvAction action) const;
    bool isDefault() const { return m_learned.empty(); }
    TvKeyMap learn(qint64 key, std::optional<TvAction> action) const;
    const std::vector<Entry>& learned() const { return m_learned; }

    // The "keys" member of tv.json: decimal identifier → action name or null.
    static TvKeyMap fromJson(const Json& keys);
    Json toJson() const;

    bool operator==(const TvKeyMap&) const = default;

private:
    std::vector<Entry> m_learned;
};

class TvKeyMapNotifier : public reg::StateHolder<TvKeyMap>
{
    Q_OBJECT
public:
    TvKeyMap build(reg::Ref& ref) override;
    void learn(qint64 key, std::optional<TvAction> action);
    // Back to the standard buttons: an empty "keys".
    Q_INVOKABLE void reset();

private:
    void _save(TvKeyMap map);
    QString m_file;
};
extern const reg::StateProvider<TvKeyMapNotifier> tvKeyMapProvider;

// The one pending request of the remote set-up for the next key pressed.
class TvKeyLearner : public reg::StateHolder<std::function<void(qint64)>>
{
    Q_OBJECT
public:
    std::function<void(qint64)> build(reg::Ref&) override { return {}; }
    void set(std::function<void(qint64)> request) { setState(std::move(request)); }
    void clear() { setState({}); }
};
extern const reg::StateProvider<TvKeyLearner> tvKeyLearnerProvider;

struct TvKeyEvent
{
    enum class Kind { Down, Repeat, Up };
    Kind kind = Kind::Down;
    qint64 key = 0;
};

// Key events to actions. Select and Back act on release, or on holding:
// select 700 ms is menu, back 1 s is home and 5 s the power menu. Repeats
// of moves, seeking and volume pass at most one per 80 ms (one gate for all
// keys). While a text field has focus only Escape, Up, Down and the media
// keys act; volume keys act only with a player open.
class TvKeyReader
{
public:
    static constexpr qint64 kMenuHoldMs = 700;
    static constexpr qint64 kHomeHoldMs = 1000;
    static constexpr qint64 kPowerHoldMs = 5000;
    static constexpr qint64 kRepeatGapMs = 80;

    struct Hooks
    {
        std::function<void(TvAction)> onAction;
        std::function<bool()> playerOpen;
        std::function<TvKeyMap()> keyMap;
        std::function<void()> onPowerMenu;
        std::function<bool()> typing;
    };
    explicit TvKeyReader(Hooks hooks);
    ~TvKeyReader() { dispose(); }
    TvKeyReader(const TvKeyReader&) = delete;
    TvKeyReader& operator=(const TvKeyReader&) = delete;

    // Whether the event was used.
    bool onKey(const TvKeyEvent& event);
    void dispose();

private:
    bool _up(qint64 key);
    void _fire(qint64 key, TvAction action);
    void _send(TvAction action);

    Hooks m_hooks;
    std::map<qint64, TvAction> m_held;
    QSet<qint64> m_fired;
    std::map<qint64, std::vector<Timer>> m_timers;
    // Monotonic ms of the last repeat that acted; far in the past at first.
    qint64 m_lastRepeat = std::numeric_limits<qint64>::min() / 2;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The host program's side of "ombla/media_keys": none on Linux, where
// media keys reach the window as Qt keys.
class MediaKeysHost
{
public:
    virtual ~MediaKeysHost() = default;
    virtual void setActive(bool active) = 0;
    virtual void nowPlaying(const Json& summary) = 0;
    // The host calls this with each key name.
    std::function<void(const QString& name)> onKey;
};

// Media keys: asks the host to forward them while TV mode runs or a player
// is open, passes the now-playing summary and turns key names into actions.
class MediaKeys
{
public:
    explicit MediaKeys(std::shared_ptr<MediaKeysHost> host);
    ~MediaKeys();
    // Tells the host only when the flag changes.
    void setActive(bool active);
    // Only while active.
    void nowPlaying(const Json& summary);
    bool active() const { return m_active; }
    Broadcast<TvAction>& actions() { return m_actions; }
    // "toggle" → playPause, "volume_up" → volumeUp, ...; none for others.
    static std::optional<TvAction> actionFor(const QString& name);

private:
    std::shared_ptr<MediaKeysHost> m_host;
    bool m_active = false;
    Broadcast<TvAction> m_actions;
};

extern const reg::ValueProvider<std::shared_ptr<MediaKeysHost>> mediaKeysHostProvider;
extern const reg::ValueProvider<std::shared_ptr<MediaKeys>> mediaKeysProvider;

} // namespace ombla
