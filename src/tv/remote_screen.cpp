/*
 * Joins the pairing list with the remote controller's state for the QML remote, and turns keys,
 * buttons and typed text into JSON commands. The functions in remoteScreen are pure: they pick the
 * shown TV and build labels, commands and the mini player from their arguments. RemoteScreenState
 * copies three providers into its members in _read, which runs once on completion and again on
 * each change of any of them. Commands leave through _send and pairings through _pair and _unpair,
 * coroutines that check m_alive after waiting because the screen may be gone by then.
 */
#include "tv/remote_screen.h"

#include "api/api_exception.h"
#include "api/models/model_reading.h"
#include "core/format.h"
#include "tv/remote_controller.h"

#include <algorithm>

namespace ombla {

namespace remoteScreen {

namespace rd = models::reading;

std::optional<RemotePairing> chosenTv(const QList<RemotePairing>& tvs,
                                      std::optional<qint64> deviceId)
{
    // A deviceId that is no longer among the pairings falls through to the same fallback as none
    // at all. With A off and B online, an unknown id gives B; with both off it gives A.
    if (deviceId) {
        for (const auto& tv : tvs) {
            if (tv.deviceId == *deviceId)
                return tv;
        }
    }
    for (const auto& tv : tvs) {
        if (tv.online)
            return tv;
    }
    if (!tvs.isEmpty())
        return tvs.first();
    return std::nullopt;
}

QString tvLabel(const RemotePairing& tv)
{
    return tv.online ? tv.name : tv.name + QStringLiteral(" (off)");
}

std::optional<Json> keyCommand(int qtKey)
{
    const auto nav = [](const char* dir) { return Json{{"action", "nav"}, {"dir", dir}}; };
    switch (qtKey) {
    case Qt::Key_Up:
        return nav("up");
    case Qt::Key_Down:
        return nav("down");
    case Qt::Key_Left:
        return nav("left");
    case Qt::Key_Right:
        return nav("right");
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return nav("select");
    case Qt::Key_Escape:
    case Qt::Key_Backspace:
        return nav("back");
    case Qt::Key_Space:
        return Json{{"action", "toggle"}};
    default:
        return std::nullopt;
    }
}

std::optional<QString> statusLine(const std::optional<Json>& status)
{
    if (!status)
        return QStringLiteral("Waiting to hear from the TV\u2026");
    const Json& s = *status;
    // An object here means a title is open. miniPlayer relies on this: no line means there is a
    // status and its now_playing is an object.
    if (json::member(s, "now_playing").is_object())
        return std::nullopt;
    const QString who = rd::text(json::member(json::member(s, "profile"), "name"))
                            .value_or(QStringLiteral("someone"));
    const QString screen = rd::text(json::member(s, "screen")).value_or(QStringLiteral("home"));
    return QStringLiteral("On the TV: ") + who + QStringLiteral(", ") + screen;
}

QVariantMap miniPlayer(const std::optional<Json>& status)
{
    QVariantMap out{{QStringLiteral("playing"), false}};
    // A line means nothing is playing, and the map then holds just playing and line. Past this
    // branch the status is known to be present, so it can be dereferenced.
    if (const auto line = statusLine(status)) {
        out[QStringLiteral("line")] = *line;
        return out;
    }
    const Json& s = *status;
    const Json& now = json::member(s, "now_playing");
    const double position = json::toDouble(json::member(s, "position_s")).value_or(0);
    const double duration = json::toDouble(json::member(s, "duration_s")).value_or(0);
    const Json& paused = json::member(s, "paused");
    out[QStringLiteral("playing")] = true;
    out[QStringLiteral("title")] = rd::printedText(json::member(now, "title")).value_or(QString());
    if (const auto sub = rd::text(json::member(now, "subtitle")))
        out[QStringLiteral("subtitle")] = *sub;
    // A missing or zero duration gives 0 instead of a division by zero. 1800 of 3600 seconds gives
    // 0.5, and a position past the end, such as 3700 of 3600, is held at 1.
    out[QStringLiteral("progress")] =
        duration > 0 ? std::clamp(position / duration, 0.0, 1.0) : 0.0;
    out[QStringLiteral("time")] =
        formatSeconds(position) + QStringLiteral(" / ") + formatSeconds(duration);
    // Only an explicit false counts as playing. A report without paused gives false, and the
    // toggle button then offers Play.
    out[QStringLiteral("playsNow")] = paused.is_boolean() && !paused.get<bool>();
    return out;
}

QVariantList miniButtons(bool playsNow)
{
    struct Button
    {
        const char* tooltip;
        const char* icon;
        Json command;
        const char* key = "";
        bool filled = false;
    };
    // The list order is the order of the buttons. playsNow changes only the face of the second
    // one: its command is the same toggle either way, so a face that lags behind the TV still
    // sends a valid command.
    const Button buttons[] = {
        {"Back 10 seconds", "replay_10", Json{{"action", "seek"}, {"delta_s", -10}}},
        {playsNow ? "Pause" : "Play", playsNow ? "pause" : "play_arrow", Json{{"action", "toggle"}},
         "remote-toggle", true},
        {"Forward 10 seconds", "forward_10", Json{{"action", "seek"}, {"delta_s", 10}}},
        {"Subtitles", "subtitles", Json{{"action", "track"}, {"kind", "sub"}}},
        {"Audio", "audiotrack", Json{{"action", "track"}, {"kind", "audio"}}},
        {"Quieter", "volume_down", volumeCommand(-10)},
        {"Louder", "volume_up", volumeCommand(10)},
    };
    QVariantList out;
    for (const Button& b : buttons)
        out << QVariantMap{{QStringLiteral("tooltip"), QString::fromUtf8(b.tooltip)},
                           {QStringLiteral("icon"), QString::fromLatin1(b.icon)},
                           {QStringLiteral("command"), json::toVariant(b.command)},
                           {QStringLiteral("key"), QString::fromLatin1(b.key)},
                           {QStringLiteral("filled"), b.filled}};
    return out;
}

Json volumeCommand(int step)
{
    // The phone remote's step goes in delta_s as well; the TV reads delta.
    return Json{{"action", "volume"}, {"delta_s", step}, {"delta", step}};
}

// Counts the digits 0 to 9 and ignores everything else, so "123 456" passes and "12345" does not.
// More than six digits pass too.
bool codeComplete(const QString& code)
{
    return std::count_if(code.begin(), code.end(), [](QChar c) {
               return c >= QLatin1Char('0') && c <= QLatin1Char('9');
           }) >= 6;
}

} // namespace remoteScreen

RemoteScreenState::RemoteScreenState(QObject* parent) : QObject(parent) {}

RemoteScreenState::~RemoteScreenState() = default;

void RemoteScreenState::componentComplete()
{
    m_registry = reg::Registry::current();
    if (!m_registry)
        return;
    // The values handed to the listener are ignored: _read fetches all three providers again, so
    // the members always come from one reading.
    const auto reread = [this](const auto&, const auto&) { _read(); };
    m_supportWatch = m_registry->listen(remoteSupportedProvider, reread);
    m_pairingsWatch = m_registry->listen(remotePairingsProvider, reread);
    m_controllerWatch = m_registry->listen(remoteControllerProvider, reread);
    _read();
}

void RemoteScreenState::_read()
{
    if (!m_registry)
        return;
    // Taken before the members below are overwritten, since tvs() and _playsNow() are computed
    // from them. Moved further down, both comparisons would find no difference and their signals
    // would never fire.
    const QVariantList tvsBefore = tvs();
    const bool playedBefore = _playsNow();
    m_supported = m_registry->read(remoteSupportedProvider);
    const auto pairings = m_registry->read(remotePairingsProvider);
    m_tvs = remotePairingsOf(pairings).tvs;
    // A refetch while TVs are already known does not count as loading, so the list stays up
    // instead of giving way to a loading state.
    m_loading = pairings.isLoading() && m_tvs.isEmpty();
    const RemoteState remote = m_registry->read(remoteControllerProvider);
    m_deviceId = remote.deviceId;
    m_status = remote.status;
    // Needs the new m_tvs and m_deviceId, so it comes after both.
    m_chosen = remoteScreen::chosenTv(m_tvs, m_deviceId);
    Q_EMIT changed();
    if (tvs() != tvsBefore)
        Q_EMIT tvsChanged();
    if (_playsNow() != playedBefore)
        Q_EMIT miniButtonsChanged();
}

// m_chosen may be a fallback while the controller has chosen no TV, or one that is not in the
// list. An empty m_deviceId never equals an id, so the status is withheld in both cases.
std::optional<Json> RemoteScreenState::_status() const
{
    // Only the chosen TV's own report is shown.
    if (!m_chosen || m_deviceId != m_chosen->deviceId)
        return std::nullopt;
    return m_status;
}

QVariant RemoteScreenState::report() const
{
    const auto status = _status();
    return status ? json::toVariant(*status) : QVariant();
}

QVariantList RemoteScreenState::tvs() const
{
    QVariantList out;
    for (const auto& tv : m_tvs)
        out << QVariantMap{
            {QStringLiteral("deviceId"), tv.deviceId},
            {QStringLiteral("label"), remoteScreen::tvLabel(tv)},
            {QStringLiteral("online"), tv.online},
            {QStringLiteral("selected"), m_chosen && m_chosen->deviceId == tv.deviceId},
            {QStringLiteral("key"), QStringLiteral("remote-tv-") + QString::number(tv.deviceId)}};
    return out;
}

QString RemoteScreenState::unpairLabel() const
{
    return m_chosen ? QStringLiteral("Unpair ") + m_chosen->name : QString();
}

// Goes through the whole mini player map, so it is false while no title is open, while nothing was
// reported, and while the report belongs to another TV.
bool RemoteScreenState::_playsNow() const
{
    return mini().value(QStringLiteral("playsNow")).toBool();
}

QVariantList RemoteScreenState::miniButtonList() const
{
    return remoteScreen::miniButtons(_playsNow());
}

void RemoteScreenState::nav(const QString& dir)
{
    detach(_send(Json{{"action", "nav"}, {"dir", json::str(dir)}}), QStringLiteral("tv"));
}

void RemoteScreenState::send(const QVariantMap& command)
{
    detach(_send(json::fromVariant(command)), QStringLiteral("tv"));
}

// The result says whether the key has a command, not whether the TV got it: the send is still
// running when this returns, and a failure shows up later in error.
bool RemoteScreenState::key(int qtKey)
{
    auto command = remoteScreen::keyCommand(qtKey);
    if (!command)
        return false;
    detach(_send(std::move(*command)), QStringLiteral("tv"));
    return true;
}

void RemoteScreenState::typed(const QString& text)
{
    // The timer reads m_typed when it fires and sends the whole text, not the difference. Typing
    // "a", "ab", "abc" quickly sends just "abc".
    m_typed = text;
    m_typing = Timer::singleShot(remoteScreen::kTypingMs, [this]() {
        detach(_send(Json{{"action", "text"}, {"value", json::str(m_typed)}}),
               QStringLiteral("tv"));
    });
}

void RemoteScreenState::submitText(const QString& text)
{
    m_typing.cancel();
    detach(_send(Json{{"action", "text"}, {"value", json::str(text)}}), QStringLiteral("tv"));
}

QCoro::Task<void> RemoteScreenState::_send(Json command)
{
    if (!m_registry)
        co_return;
    // Watched before the wait, while the object surely exists; afterwards no member may be touched
    // until this has been checked.
    const auto alive = m_alive.watch();
    auto sending = m_registry->holder(remoteControllerProvider).send(std::move(command));
    const bool delivered = co_await std::move(sending);
    if (!alive)
        co_return;
    if (!delivered) {
        m_error = remoteScreen::kUndelivered;
        // On the phone each failure starts the hold anew. Elsewhere the error stays until a
        // command is delivered or a pairing starts.
        if (m_phone)
            m_errorHold = Timer::singleShot(remoteScreen::kPhoneErrorMs, [this]() {
                m_error.clear();
                Q_EMIT changed();
            });
        Q_EMIT changed();
    } else if (!m_error.isEmpty()) {
        m_error.clear();
        Q_EMIT changed();
    }
}

void RemoteScreenState::pair(const QString& code)
{
    // A second request for the same code would fail as used right after
    // the first one paired. The code goes as typed: the server says what
    // is wrong with it.
    if (m_pairing || !m_registry)
        return;
    if (m_phone && !remoteScreen::codeComplete(code)) {
        m_error = remoteScreen::kTooFewDigits;
        Q_EMIT changed();
        return;
    }
    detach(_pair(code), QStringLiteral("tv"));
}

QCoro::Task<void> RemoteScreenState::_pair(QString code)
{
    reg::Registry* registry = m_registry;
    const auto alive = m_alive.watch();
    // Set before the first wait, so a second call of pair finds it and returns while the request
    // is running.
    m_pairing = true;
    m_error.clear();
    Q_EMIT changed();
    try {
        auto pairing = registry->read(tvApiProvider)->remotePair(code);
        const RemotePairing tv = co_await std::move(pairing);
        if (!alive)
            co_return;
        // The list is marked stale before the pick. Until the fetched list holds the new TV,
        // chosenTv cannot find it and shows a fallback, and _status keeps the new TV's reports
        // from appearing under that fallback's name.
        registry->invalidate(remotePairingsProvider);
        registry->holder(remoteControllerProvider).pick(tv.deviceId);
        Q_EMIT paired();
    } catch (const ApiException& e) {
        if (!alive)
            co_return;
        m_error = e.message();
    }
    // Reached after a pairing and after an ApiException alike, so the next code can be tried.
    m_pairing = false;
    Q_EMIT changed();
}

void RemoteScreenState::pick(qint64 deviceId)
{
    if (m_registry)
        m_registry->holder(remoteControllerProvider).pick(deviceId);
}

void RemoteScreenState::unpair()
{
    // Both ids are copied into the coroutine, because a _read during the request may replace
    // m_chosen with another TV.
    if (m_registry && m_chosen)
        detach(_unpair(m_chosen->pairingId, m_chosen->deviceId), QStringLiteral("tv"));
}

QCoro::Task<void> RemoteScreenState::_unpair(qint64 pairingId, qint64 deviceId)
{
    reg::Registry* registry = m_registry;
    const auto alive = m_alive.watch();
    try {
        auto removing = registry->read(tvApiProvider)->removePairing(pairingId);
        co_await std::move(removing);
        // Runs only once the server has removed the pairing; after a failure the TV stays chosen.
        if (alive)
            registry->holder(remoteControllerProvider).forget(deviceId);
    } catch (const ApiException&) {
        // Not shown: the list, fetched again, still holds the pairing.
    }
    // Done after success and failure alike, so the list shows what the server really holds.
    if (alive)
        registry->invalidate(remotePairingsProvider);
}

} // namespace ombla

#include "moc_remote_screen.cpp"
