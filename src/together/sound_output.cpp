/*
 * Prepares short sound clips on a small pool of mpv players so that playing one later takes only a
 * volume change and an unpause. prepare finds a local file, copied out of the application's
 * resources or fetched from the server, takes the next player, loads the clip and returns a
 * handle, or null when a step fails. ClipPlayer turns mpv's events into one awaited result per
 * load through the shared Wait. Work that resumes after a wait checks the m_alive flag before
 * touching the pool again, because dispose may have run meanwhile.
 */
#include "together/sound_output.h"

#include "playback/mpv_core.h"
#include "playback/mpv_playback.h"
#include "state/art_prefetch_entry.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <coroutine>

namespace ombla {

// ---- one player ---------------------------------------------------------------

struct ClipPlayer::Wait
{
    // Empty until the load really suspends; a result can arrive before that.
    std::coroutine_handle<> waiter;
    std::optional<bool> result;
    Timer limit;

    // The first outcome wins: the loaded event, an error, the time limit, a newer load and the
    // destructor can all get here, and later calls return at once.
    static void complete(const std::shared_ptr<Wait>& w, bool ok)
    {
        if (!w || w->result)
            return;
        // Stored before resuming, since the resumed coroutine reads it straight away.
        w->result = ok;
        w->limit.cancel();
        // The handle is taken out first, so it can't be resumed twice. The waiting coroutine then
        // runs inside this call.
        if (auto h = std::exchange(w->waiter, {}))
            h.resume();
    }

    struct Awaiter
    {
        std::shared_ptr<Wait> wait;
        // True when the load was settled while its command was still being answered; the coroutine
        // then goes on without suspending.
        bool await_ready() const { return wait->result.has_value(); }
        void await_suspend(std::coroutine_handle<> h) { wait->waiter = h; }
        bool await_resume() const { return *wait->result; }
    };
};

namespace {

QList<std::pair<QString, QString>> _clipOptions(QList<std::pair<QString, QString>> base)
{
    // No video track is chosen, so artwork in a clip is not shown, and the file stays open at its
    // end instead of being unloaded.
    base.append({QStringLiteral("vid"), QStringLiteral("no")});
    base.append({QStringLiteral("keep-open"), QStringLiteral("yes")});
    return base;
}

} // namespace

ClipPlayer::ClipPlayer(QList<std::pair<QString, QString>> options, QObject* parent)
    : QObject(parent), m_core(new MpvCore(_clipOptions(std::move(options)), this))
{
    m_core->setEventHandler([this](const mpv_event& e) {
        // The reason is copied out here because mpv's event data is valid only for a short time.
        // The default 0 is not the error reason, so it can't fail a load.
        int reason = 0;
        if (e.event_id == MPV_EVENT_END_FILE && e.data)
            reason = static_cast<const mpv_event_end_file*>(e.data)->reason;
        _onEvent(e.event_id, reason);
    });
}

ClipPlayer::~ClipPlayer()
{
    // A load still waiting ends as a failure rather than hanging on.
    Wait::complete(std::exchange(m_wait, nullptr), false);
}

void ClipPlayer::_onEvent(int eventId, int endReason)
{
    // Other end reasons are ignored on purpose: replacing a clip also ends the old file, and that
    // must not fail the load that replaced it.
    if (eventId == MPV_EVENT_FILE_LOADED)
        _settle(true);
    else if (eventId == MPV_EVENT_END_FILE && endReason == MPV_END_FILE_REASON_ERROR)
        _settle(false);
}

void ClipPlayer::_settle(bool ok)
{
    // m_wait is emptied before the waiter resumes, so the resumed code may start another load.
    // With nothing waiting this does nothing.
    Wait::complete(std::exchange(m_wait, nullptr), ok);
}

QCoro::Task<bool> ClipPlayer::load(QString file)
{
    _settle(false); // a newer load supersedes a waiting one
    auto wait = std::make_shared<Wait>();
    m_wait = wait;
    // The timer is owned by the Wait itself, so a strong pointer in its callback would form a
    // cycle.
    std::weak_ptr<Wait> weak = wait;
    wait->limit = Timer::singleShot(kLoadLimitMs, [weak] { Wait::complete(weak.lock(), false); });
    QPointer<ClipPlayer> self(this);
    auto call = m_core->command({QStringLiteral("loadfile"), file, QStringLiteral("replace")});
    const MpvReply reply = co_await std::move(call);
    if (!reply.ok()) {
        // A newer load may have put its own Wait here during the command; that one must stay.
        if (self && self->m_wait == wait)
            self->m_wait.reset();
        // Nobody is suspended on this Wait yet, so the await below returns false at once.
        Wait::complete(wait, false);
    }
    const bool ok = co_await Wait::Awaiter{wait};
    co_return ok;
}

QCoro::Task<void> ClipPlayer::play(double volume)
{
    // mpv takes the volume in percent, so 0.4 becomes 40. NaN and infinity turn into silence, as
    // clamp would let NaN through.
    const double v = std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) : 0.0;
    // Both go out at once, in order; the clip starts with the second.
    auto setVolume = m_core->setProperty(QStringLiteral("volume"), v * 100.0);
    auto start = m_core->setProperty(QStringLiteral("pause"), false);
    co_await std::move(setVolume);
    co_await std::move(start);
}

// ---- the pool -----------------------------------------------------------------

namespace {

class PooledPrepared final : public PreparedSound
{
public:
    explicit PooledPrepared(ClipPlayer* player) : m_player(player) {}
    QCoro::Task<void> play(double volume) override { return _play(m_player, volume); }

private:
    // Static with its own guarded pointer, so playback under way does not depend on the prepared
    // sound staying alive.
    static QCoro::Task<void> _play(QPointer<ClipPlayer> player, double volume)
    {
        if (!player)
            co_return;
        try {
            // A clip that fails to play stays silent; the error does not reach the caller.
            auto playing = player->play(volume);
            co_await std::move(playing);
        } catch (...) {
        }
    }
    QPointer<ClipPlayer> m_player;
};

} // namespace

PooledSoundOutput::PooledSoundOutput(Options options) : m_options(std::move(options)) {}

PooledSoundOutput::~PooledSoundOutput()
{
    dispose();
}

void PooledSoundOutput::dispose()
{
    *m_alive = false;
    // The old flag is false and replaced before the players go. Destroying a player fails its
    // waiting load, which can resume a _prepare right there, and it must already see that its pool
    // is gone. The fresh flag lets the output be used again.
    m_alive = std::make_shared<bool>(true);
    m_players.clear();
    m_counter = 0;
    m_last = nullptr;
}

bool PooledSoundOutput::acceptsServerAddress(const QString& url, const QString& serverUrl)
{
    // A path such as "/clips/a.ogg" is on the server by definition. "//host/a.ogg" names a host of
    // its own, and some parsers read a backslash as a slash, so both are refused.
    if (url.startsWith(u'/'))
        return !url.startsWith(QLatin1String("//")) && !url.contains(u'\\');
    const QUrl clip(url), server(serverUrl);
    if (!clip.isValid() || !server.isValid() || clip.host().isEmpty())
        return false;
    const QString scheme = clip.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    // Scheme, host and port must all match, and an address carrying a user name or password is
    // refused.
    return scheme == server.scheme().toLower() &&
           clip.host().compare(server.host(), Qt::CaseInsensitive) == 0 &&
           clip.port(defaultPort) == server.port(defaultPort) && clip.userInfo().isEmpty();
}

QString PooledSoundOutput::resourceOf(const QString& asset)
{
    return QStringLiteral(":/") + asset;
}

// mpv needs a real file, so the clip is copied from the Qt resources into clipsDir. Nothing is
// returned when the name is unusable, the resource is missing or the copy fails.
std::optional<QString> PooledSoundOutput::builtinFile(const QString& asset) const
{
    QString relative = asset;
    const int at = relative.indexOf(QLatin1String("assets/"));
    // Removes the seven characters of "assets/", so "assets/sounds/pop.ogg" is kept as
    // "sounds/pop.ogg".
    if (at >= 0)
        relative.remove(at, 7);
    // The name must stay a relative path below clipsDir.
    if (relative.isEmpty() || relative.contains(QLatin1String("..")) || relative.startsWith(u'/') ||
        m_options.clipsDir.isEmpty())
        return std::nullopt;
    QFile resource(resourceOf(asset));
    if (!resource.exists())
        return std::nullopt;
    const QString target = QDir(m_options.clipsDir).filePath(relative);
    const QFileInfo have(target);
    // A copy of the same size counts as current; any other size is copied again.
    if (have.isFile() && have.size() == resource.size())
        return target;
    // Copied once: a temporary beside the target, renamed over it, so a
    // half-written clip is never opened.
    if (!QDir().mkpath(have.absolutePath()))
        return std::nullopt;
    const QString temporary = target + QStringLiteral(".tmp");
    // An interrupted copy may have left one behind, and QFile's copy does not overwrite.
    QFile::remove(temporary);
    if (!resource.copy(temporary))
        return std::nullopt;
    // Files copied out of Qt resources are read-only, which can get in the way of replacing them
    // later.
    QFile::setPermissions(temporary, QFile::ReadOwner | QFile::WriteOwner);
    // QFile's rename does not replace an existing file, so the old copy has to go first.
    QFile::remove(target);
    if (!QFile::rename(temporary, target)) {
        QFile::remove(temporary);
        return std::nullopt;
    }
    return target;
}

ClipPlayer* PooledSoundOutput::_nextPlayer()
{
    // Players are created on demand until the pool is full, so a session without sounds starts
    // none.
    if (int(m_players.size()) < kPoolSize) {
        MpvSettings settings;
        settings.vo = QStringLiteral("null");
        settings.ao = m_options.ao;
        settings.waitForRenderer = false;
        m_players.push_back(
            std::make_unique<ClipPlayer>(settings.options() + m_options.extraOptions));
        return m_players.back().get();
    }
    // The counter moves only once the pool is full, so reuse begins at player 0 and goes round in
    // order of creation.
    ClipPlayer* player = m_players[std::size_t(m_counter % kPoolSize)].get();
    ++m_counter;
    return player;
}

QCoro::Task<std::shared_ptr<PreparedSound>> PooledSoundOutput::prepare(models::PackItem item)
{
    // The static coroutine gets a weak hold on the flag, so it can tell after each wait whether
    // self may still be used.
    return _prepare(this, m_alive, std::move(item));
}

QCoro::Task<std::shared_ptr<PreparedSound>> PooledSoundOutput::_prepare(PooledSoundOutput* self,
                                                                        std::weak_ptr<bool> alive,
                                                                        models::PackItem item)
{
    auto live = [&alive] {
        const auto a = alive.lock();
        return a && *a;
    };
    try {
        std::optional<QString> file;
        // A built-in asset goes before a server address when an item has both.
        if (item.asset) {
            file = self->builtinFile(*item.asset);
        } else if (item.audioUrl) {
            const QString server =
                self->m_options.serverUrl ? self->m_options.serverUrl() : QString();
            if (!acceptsServerAddress(*item.audioUrl, server) || !self->m_options.serverClip)
                co_return std::shared_ptr<PreparedSound>();
            auto fetching = self->m_options.serverClip(*item.audioUrl, kMaxClipBytes);
            file = co_await std::move(fetching);
            // self must not be touched after the download until this check passes.
            if (!live())
                co_return std::shared_ptr<PreparedSound>();
        }
        if (!file)
            co_return std::shared_ptr<PreparedSound>();
        // Chosen only once the file is there, so a slow or failed download takes no player from
        // the pool.
        ClipPlayer* player = self->_nextPlayer();
        self->m_last = player;
        QPointer<ClipPlayer> guard(player);
        auto loading = player->load(*file);
        const bool ok = co_await std::move(loading);
        // Loading may have failed, or the player or the whole pool may have gone while waiting.
        if (!ok || !guard || !live())
            co_return std::shared_ptr<PreparedSound>();
        co_return std::make_shared<PooledPrepared>(guard.data());
    } catch (...) {
        co_return std::shared_ptr<PreparedSound>();
    }
}

namespace {

// Takes the prefetcher by value, so the coroutine keeps it alive until the file is fetched.
QCoro::Task<std::optional<QString>> _serverClip(std::shared_ptr<ArtPrefetcher> art, QString url,
                                                qint64 maxBytes)
{
    if (!art)
        co_return std::nullopt;
    auto kept = art->keptFile(std::move(url), maxBytes);
    co_return co_await std::move(kept);
}

} // namespace

std::shared_ptr<SoundOutput> buildSoundOutput(reg::Ref& ref)
{
    PooledSoundOutput::Options options;
    options.clipsDir = joinPath(ref.read(appPathsProvider).root(), QStringLiteral("sound-clips"));
    options.ao = ref.read(soundOutputAoProvider);
    reg::Registry* registry = &ref.registry();
    // Read at each call, so a changed server address applies to the next clip.
    options.serverUrl = [registry] { return registry->read(prefsProvider).serverUrl; };
    options.serverClip = [registry](QString url, qint64 maxBytes) {
        return _serverClip(registry->read(artPrefetchProvider), std::move(url), maxBytes);
    };
    auto output = std::make_shared<PooledSoundOutput>(std::move(options));
    // The callback must not keep the output alive by itself. If others still hold it on disposal,
    // its players are released all the same.
    std::weak_ptr<PooledSoundOutput> weak = output;
    ref.onDispose([weak] {
        if (auto o = weak.lock())
            o->dispose();
    });
    return output;
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<std::shared_ptr<SoundOutput>> soundOutputProvider("soundOutputProvider",
                                                                           buildSoundOutput);

const reg::ValueProvider<QString> soundOutputAoProvider("soundOutputAoProvider",
                                                        [](reg::Ref&) { return QString(); });

} // namespace ombla

#include "moc_sound_output.cpp"
