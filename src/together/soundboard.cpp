/*
 * Turns sound messages, from live events or from the answer to a send, into clips started at their
 * server time, with the film's volume lowered under them. A message is checked for session,
 * duplicates, preferences and lateness, then its clip is loaded in a coroutine and parked on a
 * timer. Starting it asks the ducker for a lower volume, approached in small timed steps. The
 * coroutines hold the controller weakly, since it may be gone when a wait ends.
 */
#include "together/soundboard.h"

#include "api/api_exception.h"
#include "core/app_log.h"
#include "core/async.h"
#include "core/first_within.h"
#include "playback/playback_controller.h"

#include <algorithm>
#include <cmath>

namespace ombla {

const double MovieDucker::kFactor = std::pow(10.0, -2.0 / 15.0);

namespace {

const QString kComponent = QStringLiteral("soundboard");

// The margin absorbs rounding by the player: 73.56 matches a reported 74, while 73.5 does not.
bool _near(double a, double b)
{
    return std::abs(a - b) < 0.5;
}

} // namespace

// ---- ducker ----------------------------------------------------------------

MovieDucker::MovieDucker(PlaybackController* playback, std::function<qint64()> nowMs)
    : m_playback(playback), m_nowMs(std::move(nowMs))
{
    if (!m_nowMs)
        m_nowMs = [] { return Scheduler::instance().monotonicMs(); };
}

MovieDucker::~MovieDucker() = default;

double MovieDucker::_volume() const
{
    return m_playback ? m_playback->state().volume : 0;
}

void MovieDucker::_set(double volume)
{
    if (m_playback)
        detach(m_playback->setVolume(volume), kComponent);
}

// The match itself stays listed because the player may show it again at the next look. With 80, 78
// and 74 waiting, a report of 78.2 drops 80 and keeps the other two.
bool MovieDucker::_reportedMine(double volume)
{
    const auto it = std::find_if(m_unreported.begin(), m_unreported.end(),
                                 [volume](double v) { return _near(v, volume); });
    if (it == m_unreported.end())
        return false;
    m_unreported.erase(m_unreported.begin(), it);
    return true;
}

void MovieDucker::duck(std::chrono::milliseconds clip)
{
    // A clip that arrives during a duck keeps the first base; taking the lowered volume as a new
    // base would restore to the wrong level.
    if (!m_base) {
        const double v = _volume();
        // During (or just after) a glide back the player shows a step on the
        // way; the volume to return to is where that glide goes.
        const double base = _reportedMine(v) ? m_to : v;
        m_base = base;
        m_ducked = base * kFactor;
        _glide(kDuckMs, v, base * kFactor);
    }
    // A 3000 ms clip at time 0 sets the restore for 3150. A 1000 ms clip at 500 would want 1650,
    // so the later time stands.
    const qint64 target = m_nowMs() + clip.count() + kHoldMs;
    if (m_restoreAt >= target && m_restoreTimer.isActive())
        return; // a longer clip already holds the duck
    m_restoreAt = target;
    m_restoreTimer = Timer::singleShot(clip.count() + kHoldMs, [this] { restore(); });
}

// 120 ms gives 4 steps and 400 ms gives 13. The first runs at once, and the timer starts only if
// that step neither finished the glide nor stopped it.
void MovieDucker::_glide(qint64 ms, double from, double to)
{
    m_glideTimer.cancel();
    m_steps = int(std::max<qint64>(1, ms / kStepMs));
    m_step = 0;
    m_from = from;
    m_to = to;
    _step();
    if (m_step < m_steps && m_step > 0)
        m_glideTimer = Timer::periodic(kStepMs, [this] { _step(); });
}

void MovieDucker::_step()
{
    const double current = _volume();
    if (m_unreported.empty()) {
        m_unreported.push_back(current);
    } else if (!_reportedMine(current)) {
        m_glideTimer.cancel(); // the user moved the volume: leave it
        m_unreported.clear();
        m_step = m_steps;
        return;
    }
    ++m_step;
    // Eases in and out: over 4 steps the share covered is 0.156, 0.5, 0.844 and 1, so a glide from
    // 100 to 73.6 passes about 95.9, 86.8 and 77.7.
    const double e = double(m_step) / m_steps;
    const double v = m_from + (m_to - m_from) * e * e * (3 - 2 * e);
    m_unreported.push_back(v);
    if (m_unreported.size() > kMaxUnreported)
        m_unreported.pop_front(); // a player that never reports
    _set(v);
    if (m_step >= m_steps)
        m_glideTimer.cancel();
}

void MovieDucker::restore()
{
    m_restoreTimer.cancel();
    const auto base = std::exchange(m_base, std::nullopt);
    const auto ducked = std::exchange(m_ducked, std::nullopt);
    m_restoreAt = 0;
    if (!base || !ducked)
        return;
    const double c = _volume();
    const bool reported = _reportedMine(c);
    // With base 100 and ducked 73.6, a reading of 74 starts the glide back, while 40, if no step
    // of this ducker, is left alone.
    if (reported || _near(c, *ducked) || _near(c, *base)) {
        if (!reported)
            m_unreported.clear(); // start the glide back from what it shows
        _glide(kRestoreMs, c, *base);
        return;
    }
    m_glideTimer.cancel(); // the user chose a new volume during the duck
    m_unreported.clear();
}

void MovieDucker::dispose()
{
    m_restoreTimer.cancel();
    m_glideTimer.cancel();
    const auto base = std::exchange(m_base, std::nullopt);
    const auto ducked = std::exchange(m_ducked, std::nullopt);
    m_restoreAt = 0;
    if (!base || !ducked)
        return;
    const double v = _volume();
    // This test reads m_unreported, so it has to come before the list is cleared.
    const bool mine = _reportedMine(v) || _near(v, *ducked);
    m_unreported.clear();
    if (mine)
        _set(*base);
}

void MovieDucker::forget()
{
    m_restoreTimer.cancel();
    m_glideTimer.cancel();
    m_base.reset();
    m_ducked.reset();
    m_unreported.clear();
    m_restoreAt = 0;
}

// ---- soundboard --------------------------------------------------------------

SoundboardController::SoundboardController(SoundboardInputs inputs, QObject* parent)
    : QObject(parent), m_in(std::move(inputs))
{
    // The ducker is used below without a null check; one without a player reads volume 0 and sets
    // nothing.
    if (!m_in.ducker)
        m_in.ducker = std::make_unique<MovieDucker>(nullptr);
}

SoundboardController::~SoundboardController()
{
    if (!m_disposed)
        dispose(false);
}

void SoundboardController::onLive(const LiveEvent& event, const std::optional<QString>& sessionId)
{
    if (event.type == QLatin1String("sound") && sessionId)
        handle(event.data, *sessionId, false);
}

// The set answers lookups and the list keeps the age order, so both must change together. The
// 201st key pushes out the oldest, whose repeat would then count as new.
bool SoundboardController::_remember(const QString& key)
{
    if (m_seen.contains(key))
        return false;
    m_seen.insert(key);
    m_seenOrder.push_back(key);
    if (m_seenOrder.size() > kMaxSeen) {
        m_seen.remove(m_seenOrder.front());
        m_seenOrder.pop_front();
    }
    return true;
}

void SoundboardController::handle(const Json& data, const QString& sessionId, bool fromMe)
{
    if (m_disposed)
        return;
    const Json& sid = json::member(data, "session_id");
    if (sid.is_string() && !sid.get_ref<const std::string&>().empty() &&
        QString::fromStdString(sid.get<std::string>()) != sessionId)
        return;

    const Json& itemValue = json::member(data, "item");
    const Json& idValue = itemValue.is_object() ? json::member(itemValue, "id") : itemValue;
    const std::optional<QString> itemId = models::packText(idValue);
    if (!itemId)
        return;

    const Json& atValue = json::member(data, "at_ms");
    const qint64 at =
        atValue.is_number() ? qint64(std::llround(atValue.get<double>())) : m_in.serverNow();
    const Json& userValue = json::member(data, "user");
    std::optional<models::UserRef> sender;
    if (userValue.is_object())
        sender = models::UserRef::fromJson(userValue);

    // Sender, item and stamp identify one firing, for example "7|horn|5000". When a live message
    // matches the answer that _send already handled, this keeps the clip from playing twice.
    const QString key = (sender ? QString::number(sender->id) : QStringLiteral("null")) + u'|' +
                        *itemId + u'|' + QString::number(at);
    if (!_remember(key))
        return;

    const auto item = m_in.catalog().sound(*itemId);
    if (!item)
        return;
    // This comes before the permission and preference checks, so a listener who muted sounds still
    // sees the emoji. The user's own sounds are left out because _send has shown them.
    if (sender && sender->id != m_in.myId.value_or(-1) && !fromMe && m_in.onSeat)
        m_in.onSeat(sender->id, item->emojiIcon.value_or(QStringLiteral("🔊")));

    if (!m_in.allowed() || !m_in.prefs().plays(*item))
        return;
    // Positive means late. With the clock at 10000, stamps from 8500 to 40000 pass, while 8499 and
    // 40001 are skipped.
    const qint64 lateness = m_in.serverNow() - at;
    if (lateness > kMaxLateMs || -lateness > kMaxAheadMs) {
        appLog().info(kComponent, QStringLiteral("clip out of time, skipped"),
                      Json{{"item", itemId->toStdString()}, {"late_ms", lateness}});
        return;
    }
    detach(_schedule(QPointer<SoundboardController>(this), *item, at), kComponent);
}

// self must be alive on entry, as it is read before the first wait. The output is copied so that
// it stays alive through the load even if the controller goes.
QCoro::Task<void> SoundboardController::_schedule(QPointer<SoundboardController> self,
                                                  models::PackItem item, qint64 at)
{
    auto output = self->m_in.output;
    if (!output)
        co_return;
    // An empty outer value means a timeout; a null pointer inside it means the clip could not be
    // loaded.
    std::optional<std::shared_ptr<PreparedSound>> prepared;
    const qint64 started = Scheduler::instance().monotonicMs();
    try {
        auto within = firstWithin(output->prepare(item), kLoadLimitMs);
        prepared = co_await std::move(within);
    } catch (...) {
        co_return; // a clip that fails to load is skipped
    }
    // Two seconds or more is too slow, also when the clip came at the limit.
    if (Scheduler::instance().monotonicMs() - started >= kLoadLimitMs)
        prepared.reset();
    if (!prepared) {
        appLog().warn(kComponent, QStringLiteral("clip load timed out, skipped"),
                      Json{{"item", item.id.toStdString()}});
        co_return;
    }
    if (!self || self->m_disposed)
        co_return;
    if (!*prepared) {
        appLog().info(kComponent, QStringLiteral("clip did not load, skipped"),
                      Json{{"item", item.id.toStdString()}});
        co_return;
    }
    // Loading took time, so the wait is measured afresh. For a stamp of 5000, a clock at 4200
    // waits 800 ms, 6000 starts at once and 6501 is dropped.
    const qint64 wait = at - self->m_in.serverNow();
    if (-wait > kMaxLateMs) {
        appLog().info(kComponent, QStringLiteral("clip loaded too late, skipped"),
                      Json{{"item", item.id.toStdString()}, {"late_ms", -wait}});
        co_return;
    }
    auto sound = *prepared;
    SoundboardController* raw = self.data();
    // List iterators stay valid while other clips come and go, so the callback can erase its own
    // entry.
    auto& slot = raw->m_pending.emplace_back();
    auto it = std::prev(raw->m_pending.end());
    slot = Timer::singleShot(std::max<qint64>(0, wait), [raw, it, item, sound] {
        // The timer dies with the controller, so raw is alive here.
        Timer fired = std::move(*it);
        raw->m_pending.erase(it);
        raw->_start(item, sound);
    });
}

void SoundboardController::_start(const models::PackItem& item,
                                  const std::shared_ptr<PreparedSound>& prepared)
{
    if (m_disposed)
        return;
    const SoundboardPrefs prefs = m_in.prefs();
    if (prefs.muted || prefs.mode == SoundboardMode::off)
        return; // a mute set while the clip was loading wins
    const qint64 now = m_in.serverNow();
    // The end times come from the items' stated durations, not from the players. A clip ending
    // exactly now frees its place.
    std::erase_if(m_endsAt, [now](qint64 end) { return end <= now; });
    if (int(m_endsAt.size()) >= kMaxAtOnce)
        return; // at most three at once: a fourth is dropped, not queued
    m_endsAt.push_back(now + item.duration().count());
    detach(prepared->play(prefs.volume), kComponent);
    if (!prefs.noDuck)
        m_in.ducker->duck(item.duration());
}

QCoro::Task<void> SoundboardController::send(QString sessionId, models::PackItem item)
{
    return _send(QPointer<SoundboardController>(this), std::move(sessionId), std::move(item));
}

QCoro::Task<void> SoundboardController::_send(QPointer<SoundboardController> self,
                                              QString sessionId, models::PackItem item)
{
    if (!self || !self->m_in.allowed())
        co_return;
    // Seat and recent use are reported before the request, so they stand even when the server
    // refuses the sound.
    if (self->m_in.myId && self->m_in.onSeat)
        self->m_in.onSeat(*self->m_in.myId, item.emojiIcon.value_or(QStringLiteral("🔊")));
    if (self->m_in.onUsed)
        self->m_in.onUsed(item.id);
    auto api = self->m_in.api;
    std::optional<int> failed;
    bool offline = false;
    Json answer;
    // An ApiException without a status counts as being offline. Other exceptions pass on to
    // whoever awaits the send.
    try {
        auto call = api->togetherSound(sessionId, item.id);
        answer = co_await std::move(call);
    } catch (const ApiException& e) {
        if (e.status())
            failed = *e.status();
        else
            offline = true;
    }
    if (!self)
        co_return;
    if (offline) {
        if (self->m_in.onToast)
            self->m_in.onToast(QStringLiteral("Sounds need a connection"));
    } else if (failed && self->m_in.onToast) {
        if (*failed == 429)
            self->m_in.onToast(QStringLiteral("Easy there 😄"));
        else if (*failed == 403)
            self->m_in.onToast(QStringLiteral("Sounds are off for this session"));
    } else if (answer.is_object() && !answer.empty()) {
        // The user's own clip takes the same path as a live one, with the same duplicate, lateness
        // and loading rules.
        self->handle(answer, sessionId, true);
    }
}

void SoundboardController::dispose(bool restoreVolume)
{
    // Set first, so that handle, a load still running in _schedule and _start all turn back.
    // Clearing the list then drops the clips waiting for their moment.
    m_disposed = true;
    m_pending.clear();
    if (restoreVolume)
        m_in.ducker->dispose();
    else
        m_in.ducker->forget();
}

} // namespace ombla

#include "moc_soundboard.cpp"
