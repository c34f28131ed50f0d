#include "playback/mpv_playback.h"

#include "core/app_log.h"
#include "playback/loopback_text.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace ombla {

namespace {

enum Prop : std::uint64_t {
    kTimePos = 1,
    kDuration,
    kPause,
    kPausedForCache,
    kSeeking,
    kEof,
    kVolume,
    kTrackList,
    kAid,
    kSid,
    kSubText,
    kSpeed,
};

const QString kComponent = QStringLiteral("mpv");

Millis _ms(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        return Millis{0};
    return Millis{qint64(std::llround(seconds * 1000.0))};
}

bool _isTextSubtitle(const QString& codec)
{
    static const QSet<QString> text{"subrip", "srt", "ass", "ssa", "webvtt", "mov_text", "text"};
    return text.contains(codec.toLower());
}

} // namespace

QList<std::pair<QString, QString>> MpvSettings::options() const
{
    // Nothing beside what the app hands over may load by itself: no config
    // files, scripts, profiles, key bindings, IPC, side-car files or
    // web-video helpers (a failed http open would otherwise start one).
    QList<std::pair<QString, QString>> o{
        {"config", "no"},
        {"vo", vo},
        {"hwdec", "auto-safe"},
        {"keep-open", "yes"},
        {"ytdl", "no"},
        {"load-scripts", "no"},
        {"load-stats-overlay", "no"},
        {"load-osd-console", "no"},
        {"load-auto-profiles", "no"},
        {"input-default-bindings", "no"},
        {"input-ipc-server", ""},
        {"sub-auto", "no"},
        {"audio-file-auto", "no"},
        {"cover-art-auto", "no"},
        {"volume-max", "100"},
        {"network-timeout", "150"},
        // Bitmap subtitles that libmpv draws keep the view's text margins.
        {"sub-margin-x", "32"},
        {"sub-margin-y", "56"},
        {"pause", "yes"},
    };
    if (!ao.isEmpty())
        o.append({"ao", ao});
    if (!ad.isEmpty())
        o.append({"ad", ad});
    return o;
}

MpvPlayback::MpvPlayback(QString source, QList<TrackOption> externals, double startVolume,
                         MpvSettings settings, QObject* parent)
    : PlaybackController(parent), m_source(std::move(source)), m_settings(std::move(settings)),
      m_externals(std::move(externals))
{
    m_core = new MpvCore(m_settings.options(), this);
    m_core->setEventHandler([this](const mpv_event& ev) { _onEvent(ev); });
    connect(m_core, &MpvCore::started, this, &MpvPlayback::_onStarted);
    // Warnings and worse: decoder failures arrive as errors, and nothing
    // below a warning is worth the log's room.
    m_core->requestLog("warn");
    m_lastTracks = {MpvTrack{"auto", "video"}, MpvTrack{"no", "video"}, MpvTrack{"auto", "audio"},
                    MpvTrack{"no", "audio"},   MpvTrack{"auto", "sub"}, MpvTrack{"no", "sub"}};
    const double volume = std::clamp(startVolume, 0.0, 100.0);
    store(state().copyWith({.volume = volume}));
    m_core->observe(kTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    m_core->observe(kDuration, "duration", MPV_FORMAT_DOUBLE);
    m_core->observe(kPause, "pause", MPV_FORMAT_FLAG);
    m_core->observe(kPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    m_core->observe(kSeeking, "seeking", MPV_FORMAT_FLAG);
    m_core->observe(kEof, "eof-reached", MPV_FORMAT_FLAG);
    m_core->observe(kVolume, "volume", MPV_FORMAT_DOUBLE);
    m_core->observe(kTrackList, "track-list", MPV_FORMAT_NODE);
    m_core->observe(kAid, "aid", MPV_FORMAT_STRING);
    m_core->observe(kSid, "sid", MPV_FORMAT_STRING);
    m_core->observe(kSubText, "sub-text", MPV_FORMAT_STRING);
    m_core->observe(kSpeed, "speed", MPV_FORMAT_DOUBLE);
    detach(m_core->setProperty(QStringLiteral("volume"), volume), kComponent);
    if (!m_settings.waitForRenderer)
        _load(std::nullopt);
}

MpvPlayback::~MpvPlayback()
{
    dispose();
}

bool MpvPlayback::_isHttp() const
{
    return m_source.startsWith(QLatin1String("http"), Qt::CaseInsensitive);
}

void MpvPlayback::_onStarted(int error, const QString& detail)
{
    if (error < 0) {
        appLog().log(LogLevel::Error, kComponent, cutLoopbackAddresses(detail));
        set(state().copyWith({.error = QString::fromUtf8(mpv_error_string(error))}));
        return;
    }
    Q_EMIT started();
}

void MpvPlayback::rendererReady()
{
    if (!m_core)
        return;
    if (!m_loaded) {
        _load(std::nullopt);
    } else if (m_videoLost) {
        // libmpv let go of its video output with the render context the
        // scene graph dropped (the window was hidden or its scene graph
        // rebuilt); the file opens again where it was, with its tracks.
        m_videoLost = false;
        _load(state().position);
    }
}

void MpvPlayback::rendererLost()
{
    if (m_loaded)
        m_videoLost = true;
}

namespace {

// One value of a loadfile option list, in libmpv's length-prefixed
// quoting, so commas and equals signs in it are plain text.
QString _quoted(const QString& value)
{
    return QLatin1Char('%') + QString::number(value.toUtf8().size()) + QLatin1Char('%') + value;
}

} // namespace

void MpvPlayback::_load(std::optional<Millis> at)
{
    m_loaded = true;
    m_fileOpen = false;
    ++m_loadsIssued;
    if (const auto h = handle())
        m_dropsAtLoad = h->renderDrops.load();
    QStringList args{QStringLiteral("loadfile"), m_source};
    if (at) {
        QStringList options{QStringLiteral("start=") +
                            _quoted(QString::number(double(at->count()) / 1000.0, 'f', 3))};
        if (m_activeAid != QLatin1String("auto"))
            options << QStringLiteral("aid=") + _quoted(m_activeAid);
        const QString sub = state().subtitleId.value_or(QString());
        if (sub.startsWith(QLatin1String("ext:"))) {
            // A side-car loaded by path comes back through the same
            // choice once the file is open again.
            for (const TrackOption& o : state().subtitleTracks)
                if (o.id == sub)
                    m_restoreSubtitle = o;
            options << QStringLiteral("sid=no");
        } else if (m_activeSid != QLatin1String("auto")) {
            options << QStringLiteral("sid=") + _quoted(m_activeSid);
        }
        args << QStringLiteral("replace") << options.join(QLatin1Char(','));
    }
    // Opened paused (the "pause" option); play() starts it.
    detach(m_core->command(args), kComponent);
}

void MpvPlayback::dispose()
{
    if (!m_core)
        return;
    m_alive.kill();
    m_notifyTimer.cancel();
    MpvCore* core = std::exchange(m_core, nullptr);
    core->shutdown();
    delete core;
    dropListeners();
}

QCoro::Task<MpvReply> MpvPlayback::property(QString name)
{
    if (!m_core)
        co_return MpvReply{MPV_ERROR_UNINITIALIZED, {}};
    MpvReply r = co_await m_core->getProperty(std::move(name));
    co_return r;
}

// ---- commands -----------------------------------------------------------

QCoro::Task<void> MpvPlayback::seek(Millis position)
{
    if (!m_core)
        co_return;
    if (!m_fileOpen) {
        m_heldSeek = position;
        co_return;
    }
    const QString s = QString::number(double(position.count()) / 1000.0, 'f', 3);
    // A named list: GCC 12 cannot take a braced list as a co_await operand's
    // argument ("array used as initializer").
    QStringList args{QStringLiteral("seek"), s, QStringLiteral("absolute+exact")};
    co_await m_core->command(std::move(args));
}

QCoro::Task<void> MpvPlayback::play()
{
    if (m_core)
        co_await m_core->setProperty(QStringLiteral("pause"), false);
}

QCoro::Task<void> MpvPlayback::pause()
{
    if (m_core)
        co_await m_core->setProperty(QStringLiteral("pause"), true);
}

QCoro::Task<void> MpvPlayback::playOrPause()
{
    if (!m_core)
        co_return;
    QStringList args{QStringLiteral("cycle"), QStringLiteral("pause")};
    co_await m_core->command(std::move(args));
}

QCoro::Task<void> MpvPlayback::setRate(double rate)
{
    if (!m_core || std::abs(m_rate - rate) < 0.001)
        co_return;
    auto alive = m_alive.watch();
    const MpvReply r = co_await m_core->setProperty(QStringLiteral("speed"), rate);
    if (alive && r.ok())
        m_rate = rate;
}

QCoro::Task<void> MpvPlayback::setVolume(double volume)
{
    if (!m_core)
        co_return;
    auto alive = m_alive.watch();
    co_await m_core->setProperty(QStringLiteral("volume"), std::clamp(volume, 0.0, 100.0));
    if (alive && volume > 0 && state().muted)
        set(state().copyWith({.muted = false}));
}

QCoro::Task<void> MpvPlayback::toggleMute()
{
    if (!m_core)
        co_return;
    const PlaybackState s = state();
    if (!s.muted && s.volume != 0) {
        m_rememberedVolume = s.volume;
        auto alive = m_alive.watch();
        co_await m_core->setProperty(QStringLiteral("volume"), 0.0);
        if (alive)
            set(state().copyWith({.muted = true}));
        co_return;
    }
    const double restore = m_rememberedVolume > 0 ? m_rememberedVolume : 60.0;
    auto alive = m_alive.watch();
    co_await m_core->setProperty(QStringLiteral("volume"), restore);
    if (alive)
        set(state().copyWith({.muted = false}));
}

QCoro::Task<void> MpvPlayback::selectAudio(TrackOption option)
{
    if (!m_core)
        co_return;
    const bool known =
        std::any_of(m_lastTracks.begin(), m_lastTracks.end(), [&](const MpvTrack& t) {
            return t.type == QLatin1String("audio") && t.id == option.id;
        });
    if (known) {
        m_lastChosenAid = option.id;
        co_await m_core->setProperty(QStringLiteral("aid"), option.id);
    }
}

QCoro::Task<void> MpvPlayback::selectSubtitle(TrackOption option)
{
    if (!m_core)
        co_return;
    auto alive = m_alive.watch();
    switch (option.kind) {
    case TrackKind::external: {
        // "cached" selects the track already loaded from that path instead
        // of adding the same file a second time.
        QStringList args{QStringLiteral("sub-add"), option.uri.value_or(QString()),
                         QStringLiteral("cached"), option.label,
                         option.language.value_or(QString())};
        co_await m_core->command(std::move(args));
        if (alive)
            set(state().copyWith({.subtitleId = option.id}));
        break;
    }
    case TrackKind::embedded: {
        const bool known =
            std::any_of(m_lastTracks.begin(), m_lastTracks.end(), [&](const MpvTrack& t) {
                return t.type == QLatin1String("sub") && t.id == option.id;
            });
        if (known)
            co_await m_core->setProperty(QStringLiteral("sid"), option.id);
        break;
    }
    case TrackKind::off:
        co_await m_core->setProperty(QStringLiteral("sid"), QStringLiteral("no"));
        if (alive)
            set(state().copyWith({.subtitleId = QStringLiteral("no")}));
        break;
    }
}

QCoro::Task<void> MpvPlayback::addExternalSubtitle(TrackOption option)
{
    if (!m_core)
        co_return;
    if (!m_externals.contains(option))
        m_externals.append(option);
    _onTracks(m_lastTracks);
    co_await selectSubtitle(std::move(option));
}

QCoro::Task<QList<Chapter>> MpvPlayback::chapters()
{
    QList<Chapter> out;
    if (!m_core)
        co_return out;
    // One read of the whole list: a property read per chapter would be
    // 400 round trips for a long list.
    const MpvReply r = co_await m_core->getProperty(QStringLiteral("chapter-list"));
    if (!r.ok())
        co_return out;
    const QVariantList list = r.value.toList();
    for (const QVariant& v : list) {
        if (out.size() >= kMaxChapters)
            break;
        const QVariantMap m = v.toMap();
        bool ok = false;
        const double time = m.value(QStringLiteral("time")).toDouble(&ok);
        if (ok && std::isfinite(time) && time >= 0)
            out.append(Chapter{time, m.value(QStringLiteral("title")).toString()});
    }
    co_return out;
}

// ---- events ---------------------------------------------------------------

void MpvPlayback::_onEvent(const mpv_event& ev)
{
    switch (ev.event_id) {
    case MPV_EVENT_PROPERTY_CHANGE:
        _onProperty(ev.reply_userdata, *static_cast<const mpv_event_property*>(ev.data));
        break;
    case MPV_EVENT_LOG_MESSAGE:
        _onLog(*static_cast<const mpv_event_log_message*>(ev.data));
        break;
    case MPV_EVENT_START_FILE:
        ++m_loadsStarted;
        break;
    case MPV_EVENT_FILE_LOADED:
        // The open of a load that a later one replaced says nothing of
        // the file now being opened.
        if (m_loadsStarted != m_loadsIssued)
            break;
        m_fileOpen = true;
        if (auto restore = std::exchange(m_restoreSubtitle, std::nullopt))
            detach(selectSubtitle(*restore), kComponent);
        if (auto held = std::exchange(m_heldSeek, std::nullopt))
            detach(seek(*held), kComponent);
        break;
    case MPV_EVENT_END_FILE:
        _onEndFile(*static_cast<const mpv_event_end_file*>(ev.data));
        break;
    default:
        break;
    }
}

void MpvPlayback::_onProperty(std::uint64_t id, const mpv_event_property& p)
{
    const bool has = p.format != MPV_FORMAT_NONE && p.data;
    auto flag = [&] { return has && *static_cast<const int*>(p.data) != 0; };
    auto number = [&] { return has ? *static_cast<const double*>(p.data) : 0.0; };
    auto text = [&] {
        return has ? QString::fromUtf8(*static_cast<char* const*>(p.data)) : QString();
    };
    switch (id) {
    case kTimePos:
        // Between a lost video output and the file opening again the
        // position is the one to come back to.
        if (!has && m_videoLost)
            break;
        store(state().copyWith({.position = _ms(number())}));
        _throttledNotify();
        break;
    case kDuration:
        set(state().copyWith({.duration = _ms(number())}));
        break;
    case kPause:
        set(state().copyWith({.playing = !flag()}));
        break;
    case kPausedForCache:
    case kSeeking: {
        (id == kPausedForCache ? m_cacheWait : m_seeking) = flag();
        const bool buffering = m_cacheWait || m_seeking;
        if (buffering != state().buffering)
            set(state().copyWith({.buffering = buffering}));
        break;
    }
    case kEof:
        _onEof(flag());
        break;
    case kVolume:
        if (has)
            set(state().copyWith({.volume = std::clamp(number(), 0.0, 100.0)}));
        break;
    case kTrackList:
        if (p.format == MPV_FORMAT_NODE && p.data)
            _onTracks(
                MpvTrack::listFromVariant(mpvNodeToVariant(static_cast<const mpv_node*>(p.data))));
        break;
    case kAid:
        m_activeAid = has ? text() : QStringLiteral("no");
        if (m_activeAid != QLatin1String("no") && m_activeAid != QLatin1String("auto"))
            m_lastChosenAid = m_activeAid;
        _onTrack();
        break;
    case kSid:
        m_activeSid = has ? text() : QStringLiteral("no");
        _onTrack();
        _updateSubtitleDrawing();
        break;
    case kSubText: {
        const QString next = text();
        if (next != m_subText) {
            m_subText = next;
            Q_EMIT subtitleTextChanged();
        }
        break;
    }
    case kSpeed:
        if (has)
            m_rate = number();
        break;
    default:
        break;
    }
}

void MpvPlayback::_throttledNotify()
{
    if (m_notifyTimer.isActive())
        return;
    m_notifyTimer = Timer::singleShot(kNotifyMs, [this] { notify(); });
}

void MpvPlayback::_onTracks(QList<MpvTrack> tracks)
{
    m_lastTracks = std::move(tracks);
    TrackMenus menus = buildTrackMenus(m_lastTracks, m_externals, m_failedCodecs);
    set(state().copyWith({.audioTracks = menus.audio, .subtitleTracks = menus.subtitles}));
    _updateSubtitleDrawing();
}

void MpvPlayback::_onTrack()
{
    QString subId;
    if (m_activeSid == QLatin1String("no") ||
        (m_activeSid == QLatin1String("auto") && state().subtitleId == QLatin1String("no"))) {
        subId = QStringLiteral("no");
    } else {
        auto track = std::find_if(m_lastTracks.begin(), m_lastTracks.end(), [&](const MpvTrack& t) {
            return t.type == QLatin1String("sub") && t.id == m_activeSid;
        });
        if (track != m_lastTracks.end() && track->external) {
            subId = QStringLiteral("ext:") + track->externalFilename;
        } else {
            subId = m_activeSid;
            if (track != m_lastTracks.end()) {
                for (const TrackOption& e : m_externals)
                    if (e.label == track->title) {
                        subId = e.id;
                        break;
                    }
            }
        }
    }
    PlaybackState::Changes c{.subtitleId = subId};
    if (m_activeAid != QLatin1String("auto"))
        c.audioId = m_activeAid;
    set(state().copyWith(c));
    _fallBackAudio();
}

void MpvPlayback::_fallBackAudio()
{
    if (!m_core)
        return;
    // libmpv drops a track whose decoder failed (its audio id becomes
    // "no"), and its report of the drop may come before or after the
    // failure's log line: the track to replace is the one chosen last, or
    // else one that failed.
    QString active = m_activeAid;
    if (active == QLatin1String("no") && !m_failedCodecs.isEmpty()) {
        active.clear();
        for (const MpvTrack& t : m_lastTracks) {
            if (t.type != QLatin1String("audio") || !m_failedCodecs.contains(t.codec.toLower()))
                continue;
            if (active.isEmpty() || t.id == m_lastChosenAid)
                active = t.id;
        }
        if (active.isEmpty())
            return;
    }
    if (const auto to = fallbackAudio(m_lastTracks, active, m_failedCodecs))
        detach(m_core->setProperty(QStringLiteral("aid"), *to), kComponent);
}

void MpvPlayback::_onLog(const mpv_event_log_message& msg)
{
    const QString text = cutLoopbackAddresses(QString::fromUtf8(msg.text).trimmed());
    const QString prefix = QString::fromUtf8(msg.prefix);
    if (msg.log_level <= MPV_LOG_LEVEL_ERROR)
        appLog().log(LogLevel::Error, kComponent, text, Json{{"module", prefix.toStdString()}});
    else
        appLog().warn(kComponent, text, Json{{"module", prefix.toStdString()}});
    static const QRegularExpression failed(
        QStringLiteral(R"(Failed to initialize a decoder for codec '([\w-]+)')"));
    const auto m = failed.match(text);
    if (!m.hasMatch())
        return;
    const QString codec = m.captured(1).toLower();
    if (m_failedCodecs.contains(codec))
        return;
    m_failedCodecs.insert(codec);
    _onTracks(m_lastTracks);
    _fallBackAudio();
}

void MpvPlayback::_onEndFile(const mpv_event_end_file& end)
{
    if (end.reason != MPV_END_FILE_REASON_ERROR)
        return;
    // The end of a load that another one replaced, or of one whose video
    // output went with a dropped render context: the next load carries on.
    if (m_loadsStarted != m_loadsIssued)
        return;
    // A render context dropped after this load was issued (the scene graph
    // may make a renderer and drop it again at once, and the load goes to
    // the one already gone): the next renderer's ready opens the file again.
    if (m_videoLost)
        return;
    // A render context dropped since this load took its video output with
    // it, even when the scene graph has already made the next one.
    const auto h = handle();
    if (m_settings.waitForRenderer && h &&
        (h->renderContexts.load() == 0 || h->renderDrops.load() != m_dropsAtLoad)) {
        m_videoLost = true;
        return;
    }
    set(state().copyWith(
        {.error = cutLoopbackAddresses(QString::fromUtf8(mpv_error_string(end.error)))}));
}

void MpvPlayback::_onEof(bool eof)
{
    if (eof == m_eof)
        return;
    m_eof = eof;
    if (!eof) {
        if (state().completed)
            set(state().copyWith({.completed = false}));
        return;
    }
    // A stream that stops short of its end also reads as the end of the
    // file; only the last stretch of the film counts as having finished it.
    const double durationS = state().durationS();
    const double slackS = std::max(2.0, 0.01 * durationS);
    if (_isHttp() && (durationS <= 0 || state().positionS() < durationS - slackS)) {
        set(state().copyWith({.error = QStringLiteral("stream_ended_early")}));
        return;
    }
    set(state().copyWith({.completed = true}));
}

void MpvPlayback::_updateSubtitleDrawing()
{
    if (!m_core)
        return;
    auto track = std::find_if(m_lastTracks.begin(), m_lastTracks.end(), [&](const MpvTrack& t) {
        return t.type == QLatin1String("sub") && t.id == m_activeSid;
    });
    const bool viewDraws = track != m_lastTracks.end() && _isTextSubtitle(track->codec);
    if (viewDraws == m_viewDrawsSubs)
        return;
    m_viewDrawsSubs = viewDraws;
    // The view draws text lines in the app's style; libmpv keeps drawing
    // bitmap subtitles, which have no text to hand over.
    detach(m_core->setProperty(QStringLiteral("sub-visibility"), !viewDraws), kComponent);
    Q_EMIT subtitleTextChanged();
}

} // namespace ombla

#include "moc_mpv_playback.cpp"
