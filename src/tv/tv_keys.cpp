/*
 * Turns key presses into TV actions and keeps the table that decides which key means what. A key
 * is first reduced to one 64-bit identifier. TvKeyMap then looks it up among the learned entries
 * before the defaults, and TvKeyReader decides when the resulting action is sent: at once, on
 * release, after a hold or at a throttled rate. TvKeyMapNotifier loads the learned entries and
 * writes each change back, while MediaKeys is a separate path from the host's key names to the
 * same actions.
 */
#include "tv/tv_keys.h"

#include "core/json_file.h"
#include "state/paths_entries.h"

#include <QChar>

namespace ombla {

namespace {

// Moves a Qt code into its own range, so Key_Up (0x01000013) becomes 0x1101000013 and cannot equal
// a code point.
qint64 qt(int key)
{
    return tvKey::kQtBase + key;
}

struct Named
{
    qint64 key;
    const char* name;
};

// The order matters beyond this list: defaults() pairs entry i here with entry i of its action
// array. A key added, removed or moved here needs the same change there.
const std::vector<Named>& names()
{
    static const std::vector<Named> list = {
        {qt(Qt::Key_Up), "Arrow Up"},
        {qt(Qt::Key_Down), "Arrow Down"},
        {qt(Qt::Key_Left), "Arrow Left"},
        {qt(Qt::Key_Right), "Arrow Right"},
        {qt(Qt::Key_Return), "Enter"},
        {qt(Qt::Key_Enter), "Numpad Enter"},
        {qt(Qt::Key_Select), "Select"},
        {32, "Space"},
        {tvKey::kGameA, "Game button A"},
        {tvKey::kEscape, "Escape"},
        {tvKey::kBackspace, "Backspace"},
        {tvKey::kGoBack, "Go Back"},
        {qt(Qt::Key_Back), "Browser Back"},
        {tvKey::kGameB, "Game button B"},
        {qt(Qt::Key_HomePage), "Browser Home"},
        {qt(Qt::Key_Home), "Home"},
        {qt(Qt::Key_Menu), "Context Menu"},
        {qt(Qt::Key_Info), "Info"},
        {tvKey::kGameY, "Game button Y"},
        {qt(Qt::Key_PageUp), "Page Up"},
        {qt(Qt::Key_PageDown), "Page Down"},
        {qt(Qt::Key_ChannelUp), "Channel Up"},
        {qt(Qt::Key_ChannelDown), "Channel Down"},
        {qt(Qt::Key_MediaTogglePlayPause), "Media Play/Pause"},
        {tvKey::kGameStart, "Game button Start"},
        {qt(Qt::Key_MediaPlay), "Media Play"},
        {qt(Qt::Key_MediaPause), "Media Pause"},
        {qt(Qt::Key_MediaStop), "Media Stop"},
        {qt(Qt::Key_MediaNext), "Media Track Next"},
        {qt(Qt::Key_MediaPrevious), "Media Track Previous"},
        {qt(Qt::Key_AudioForward), "Media Fast Forward"},
        {qt(Qt::Key_AudioRewind), "Media Rewind"},
        {qt(Qt::Key_VolumeUp), "Audio Volume Up"},
        {qt(Qt::Key_VolumeDown), "Audio Volume Down"},
        {qt(Qt::Key_VolumeMute), "Audio Volume Mute"},
    };
    return list;
}

// Reads decimal or 0x-prefixed hexadecimal, so "0x100000008" and "4294967304" both give Backspace.
// Empty or malformed text, or a number too large for 64 bits, gives none.
std::optional<qint64> parseKeyName(const QString& text)
{
    bool ok = false;
    const QString t = text.trimmed();
    qint64 value = 0;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = t.mid(2).toLongLong(&ok, 16);
    else
        value = t.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

bool whileTypingActs(TvAction action, qint64 key)
{
    // Tested by key, not by action: Backspace also maps to back by default, but it must reach the
    // text field to delete a character.
    if (key == tvKey::kEscape)
        return true;
    return action == TvAction::up || action == TvAction::down || tvAction::isMedia(action);
}

} // namespace

bool tvKeyRepeats(TvAction action)
{
    return tvAction::isMove(action) || action == TvAction::seekForward ||
           action == TvAction::seekBack || action == TvAction::volumeUp ||
           action == TvAction::volumeDown;
}

// ---- identifiers --------------------------------------------------------------

qint64 tvKey::fromQt(int qtKey)
{
    // Backspace and Escape have fixed identifiers outside the Qt range, so they must be picked out
    // before the general offset below.
    if (qtKey == Qt::Key_Backspace)
        return kBackspace;
    if (qtKey == Qt::Key_Escape)
        return kEscape;
    // Qt's codes below 0x01000000 are character codes, with letters in upper case. Key_A (65) is
    // stored as 97, the same with or without Shift.
    if (qtKey >= 0x20 && qtKey < 0x01000000)
        return QChar::toLower(static_cast<char32_t>(qtKey));
    return qt(qtKey);
}

QString tvKey::name(qint64 key)
{
    for (const auto& n : names()) {
        if (n.key == key)
            return QString::fromLatin1(n.name);
    }
    // Space (32) was already found in the table. The upper bound is the end of Unicode, which
    // keeps offset identifiers from being cut down to a wrong character.
    if (key > 32 && key < 0x110000) {
        const char32_t c = static_cast<char32_t>(key);
        return QString::fromUcs4(&c, 1);
    }
    return QString::number(key);
}

// ---- the map ----------------------------------------------------------------------

const std::vector<std::pair<qint64, TvAction>>& TvKeyMap::defaults()
{
    // Built once by walking names() and taking the action at the same index: entry 8 is "Game
    // button A" and actions[8] is select. The array must be at least as long as names(), since the
    // loop indexes it without a check.
    static const std::vector<std::pair<qint64, TvAction>> table = [] {
        const TvAction actions[] = {
            TvAction::up,        TvAction::down,       TvAction::left,        TvAction::right,
            TvAction::select,    TvAction::select,     TvAction::select,      TvAction::select,
            TvAction::select,    TvAction::back,       TvAction::back,        TvAction::back,
            TvAction::back,      TvAction::back,       TvAction::home,        TvAction::home,
            TvAction::menu,      TvAction::menu,       TvAction::menu,        TvAction::pageUp,
            TvAction::pageDown,  TvAction::pageUp,     TvAction::pageDown,    TvAction::playPause,
            TvAction::playPause, TvAction::play,       TvAction::pause,       TvAction::stop,
            TvAction::next,      TvAction::previous,   TvAction::seekForward, TvAction::seekBack,
            TvAction::volumeUp,  TvAction::volumeDown, TvAction::mute,
        };
        std::vector<std::pair<qint64, TvAction>> out;
        for (std::size_t i = 0; i < names().size(); ++i)
            out.emplace_back(names()[i].key, actions[i]);
        return out;
    }();
    return table;
}

std::optional<TvAction> TvKeyMap::actionFor(qint64 key) const
{
    // Learned entries are searched first, and a match ends the search even when it holds no
    // action. That is how a default key can be switched off.
    for (const auto& [k, a] : m_learned) {
        if (k == key)
            return a;
    }
    for (const auto& [k, a] : defaults()) {
        if (k == key)
            return a;
    }
    return std::nullopt;
}

QList<qint64> TvKeyMap::keysFor(TvAction action) const
{
    QList<qint64> out;
    for (const auto& [k, a] : defaults()) {
        // Any learned entry hides the default one, even if it teaches the same action again. The
        // second loop then adds the key, so it is listed once.
        const bool learnedOtherwise = std::any_of(m_learned.begin(), m_learned.end(),
                                                  [k = k](const Entry& e) { return e.first == k; });
        if (a == action && !learnedOtherwise)
            out.push_back(k);
    }
    for (const auto& [k, a] : m_learned) {
        if (a == action)
            out.push_back(k);
    }
    return out;
}

// Works on a copy and leaves this map as it was. A key already learned is changed in place, which
// keeps one entry per key and its position in the learning order.
TvKeyMap TvKeyMap::learn(qint64 key, std::optional<TvAction> action) const
{
    TvKeyMap next = *this;
    for (auto& e : next.m_learned) {
        if (e.first == key) {
            e.second = action;
            return next;
        }
    }
    next.m_learned.emplace_back(key, action);
    return next;
}

TvKeyMap TvKeyMap::fromJson(const Json& keys)
{
    TvKeyMap map;
    if (!keys.is_object())
        return map;
    // Names that are not numbers are skipped, and a value that is not a string becomes "no
    // action". Going through learn() folds two spellings of one key, such as "97" and "0x61", into
    // a single entry where the later one wins.
    for (const auto& [name, value] : keys.items()) {
        const auto key = parseKeyName(QString::fromStdString(name));
        if (!key)
            continue;
        std::optional<TvAction> action;
        if (value.is_string())
            action = tvAction::fromName(QString::fromStdString(value.get<std::string>()));
        map = map.learn(*key, action);
    }
    return map;
}

Json TvKeyMap::toJson() const
{
    Json out = Json::object();
    // A key learned to do nothing is written as null rather than left out; otherwise its default
    // action would return after a reload.
    for (const auto& [k, a] : m_learned)
        out[std::to_string(k)] = a ? Json(json::str(tvAction::name(*a))) : Json(nullptr);
    return out;
}

// ---- the file ----------------------------------------------------------------------

TvKeyMap TvKeyMapNotifier::build(reg::Ref& ref)
{
    // Cleared first, so if the path lookup throws, the old path is not reused and _save() writes
    // nothing. If only the reading fails, the path is kept and later changes are still saved.
    m_file.clear();
    try {
        m_file = ref.watch(appPathsProvider).tvPrefsFile();
        const auto saved = JsonFile::readSync(m_file);
        return saved ? TvKeyMap::fromJson(json::member(*saved, "keys")) : TvKeyMap{};
    } catch (...) {
        return {};
    }
}

void TvKeyMapNotifier::_save(TvKeyMap map)
{
    // The JSON is taken before the map is moved into the state. The state is set before the file
    // is written, so a failed write does not undo the change.
    const Json keys = map.toJson();
    setState(std::move(map));
    if (m_file.isEmpty())
        return;
    try {
        mergeIntoTvJson(m_file, Json{{"keys", keys}});
    } catch (...) {
        // The map stays in effect for this run.
    }
}

void TvKeyMapNotifier::learn(qint64 key, std::optional<TvAction> action)
{
    _save(state().learn(key, action));
}

void TvKeyMapNotifier::reset()
{
    _save(TvKeyMap{});
}

// ---- the reader ---------------------------------------------------------------------

TvKeyReader::TvKeyReader(Hooks hooks) : m_hooks(std::move(hooks)) {}

// After this a release of a key that was down finds nothing in m_held and sends no action.
void TvKeyReader::dispose()
{
    m_timers.clear();
    m_held.clear();
    m_fired.clear();
}

void TvKeyReader::_send(TvAction action)
{
    if (m_hooks.onAction)
        m_hooks.onAction(action);
}

// Sends a hold action at most once per press. The mark in m_fired also tells _up() that the press
// has been used up.
void TvKeyReader::_fire(qint64 key, TvAction action)
{
    if (m_fired.contains(key))
        return;
    m_fired.insert(key);
    _send(action);
}

bool TvKeyReader::_up(qint64 key)
{
    // The timers go first, so a hold cannot fire after the release. The action comes from m_held
    // as it was at the press, so relearning the key in between does not change what the release
    // sends.
    m_timers.erase(key);
    const auto it = m_held.find(key);
    if (it == m_held.end())
        return false;
    const TvAction action = it->second;
    m_held.erase(it);
    const bool fired = m_fired.contains(key);
    m_fired.remove(key);
    if (!fired)
        _send(action);
    return true;
}

bool TvKeyReader::onKey(const TvKeyEvent& event)
{
    // The map is fetched for every event, so a newly learned key works at the next press.
    const TvKeyMap map = m_hooks.keyMap ? m_hooks.keyMap() : TvKeyMap{};
    const std::optional<TvAction> action = map.actionFor(event.key);
    // Releases come before the typing, volume and mapping checks, so a press that began before a
    // text field took focus is still finished. Keys that acted on press are not in m_held, and
    // their release is reported as unused.
    if (event.kind == TvKeyEvent::Kind::Up)
        return _up(event.key);
    if (!action)
        return false;
    if (m_hooks.typing && m_hooks.typing() && !whileTypingActs(*action, event.key))
        return false;
    const bool volume = *action == TvAction::volumeUp || *action == TvAction::volumeDown ||
                        *action == TvAction::mute;
    if (volume && !(m_hooks.playerOpen && m_hooks.playerOpen()))
        return false;
    if (event.kind == TvKeyEvent::Kind::Repeat) {
        // With one gate for all keys, repeats at 0, 30, 60 and 90 ms send the first and the last.
        // Repeats held back, or of actions that do not repeat, still count as used. m_lastRepeat
        // starts at half the minimum so this subtraction cannot overflow.
        const qint64 now = Scheduler::instance().monotonicMs();
        if (tvKeyRepeats(*action) && now - m_lastRepeat >= kRepeatGapMs) {
            m_lastRepeat = now;
            _send(*action);
        }
        return true;
    }
    if (*action == TvAction::select || *action == TvAction::back) {
        // A new press forgets the earlier hold mark and timers of this key. Select pressed at 0
        // and released at 300 ms sends select on release; released at 900 ms, it has sent menu at
        // 700 and sends nothing more.
        const qint64 key = event.key;
        m_held[key] = *action;
        m_fired.remove(key);
        auto& timers = m_timers[key];
        timers.clear();
        // The callbacks capture a raw this, and the weak pointer tells them whether the reader
        // still exists.
        std::weak_ptr<bool> alive = m_alive;
        if (*action == TvAction::select) {
            timers.push_back(Timer::singleShot(kMenuHoldMs, [this, alive, key] {
                if (alive.lock())
                    _fire(key, TvAction::menu);
            }));
        } else {
            timers.push_back(Timer::singleShot(kHomeHoldMs, [this, alive, key] {
                if (alive.lock())
                    _fire(key, TvAction::home);
            }));
            timers.push_back(Timer::singleShot(kPowerHoldMs, [this, alive, key] {
                if (!alive.lock())
                    return;
                // Does not go through _fire(): the home hold marked this key at 1 s, so _fire()
                // would return without doing anything at 5 s. A long hold of Back therefore gives
                // home first and the power menu after it.
                m_fired.insert(key);
                if (m_hooks.onPowerMenu)
                    m_hooks.onPowerMenu();
            }));
        }
        return true;
    }
    _send(*action);
    return true;
}

// ---- media keys ------------------------------------------------------------------------

MediaKeys::MediaKeys(std::shared_ptr<MediaKeysHost> host) : m_host(std::move(host))
{
    if (m_host) {
        // The callback holds a raw this while the host is shared and may live longer, so the
        // destructor has to unset it.
        m_host->onKey = [this](const QString& name) {
            if (auto a = actionFor(name))
                m_actions.add(*a);
        };
    }
}

MediaKeys::~MediaKeys()
{
    if (m_host)
        m_host->onKey = nullptr;
    m_actions.close();
}

void MediaKeys::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (m_host)
        m_host->setActive(active);
}

// A summary that arrives while inactive is dropped, not kept for the next activation.
void MediaKeys::nowPlaying(const Json& summary)
{
    if (m_active && m_host)
        m_host->nowPlaying(summary);
}

std::optional<TvAction> MediaKeys::actionFor(const QString& name)
{
    static const std::pair<const char*, TvAction> table[] = {
        {"toggle", TvAction::playPause},    {"play", TvAction::play},
        {"pause", TvAction::pause},         {"stop", TvAction::stop},
        {"next", TvAction::next},           {"previous", TvAction::previous},
        {"forward", TvAction::seekForward}, {"rewind", TvAction::seekBack},
        {"back", TvAction::back},           {"home", TvAction::home},
        {"volume_up", TvAction::volumeUp},  {"volume_down", TvAction::volumeDown},
        {"mute", TvAction::mute},
    };
    // The comparison is exact and case-sensitive, so "Play" gives none.
    for (const auto& [n, a] : table) {
        if (name == QLatin1String(n))
            return a;
    }
    return std::nullopt;
}

} // namespace ombla

namespace ombla {

const reg::StateProvider<TvKeyMapNotifier> tvKeyMapProvider("tvKeyMapProvider");

const reg::StateProvider<TvKeyLearner> tvKeyLearnerProvider("tvKeyLearnerProvider");

// The default is a null host. MediaKeys accepts that: setActive() then only stores the flag and
// nowPlaying() does nothing.
const reg::ValueProvider<std::shared_ptr<MediaKeysHost>>
    mediaKeysHostProvider("mediaKeysHostProvider",
                          [](reg::Ref&) { return std::shared_ptr<MediaKeysHost>(); });

const reg::ValueProvider<std::shared_ptr<MediaKeys>>
    mediaKeysProvider("mediaKeysProvider", [](reg::Ref& ref) {
        return std::make_shared<MediaKeys>(ref.watch(mediaKeysHostProvider));
    });

} // namespace ombla

#include "moc_tv_keys.cpp"
