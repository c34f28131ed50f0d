#pragma once

#include "core/async.h"
#include "core/scheduler.h"
#include "playback/mpv_core.h"
#include "playback/playback_controller.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace ombla {

// One track of libmpv's track list, as read from its "track-list" node.
struct MpvTrack
{
    QString id;   // "auto" and "no" are libmpv's pseudo-tracks
    QString type; // "audio", "sub", "video"
    std::optional<QString> lang;
    QString title;
    QString codec;
    bool external = false; // loaded from a file by path
    QString externalFilename;
    std::optional<int> channels;
    bool selected = false;

    static QList<MpvTrack> listFromVariant(const QVariant& node);
};

// The audio and subtitle menus for libmpv's track list. TrueHD and MLP,
// and codecs this machine failed to decode, never reach the audio menu;
// subtitles loaded from side-car files appear once, as their side-car
// option.
struct TrackMenus
{
    QList<TrackOption> audio;
    QList<TrackOption> subtitles; // Off first, then embedded, then side-cars
};
TrackMenus buildTrackMenus(const QList<MpvTrack>& tracks, const QList<TrackOption>& externals,
                           const QSet<QString>& failedCodecs);
// The audio track to switch to when the active one cannot play; none when
// it can, or when nothing else can.
std::optional<QString> fallbackAudio(const QList<MpvTrack>& tracks, const QString& activeId,
                                     const QSet<QString>& failedCodecs);

// How a player is started. Production uses the defaults; tests choose
// null outputs and may force a decoder.
struct MpvSettings
{
    QString vo = QStringLiteral("libmpv");
    QString ao; // libmpv's choice when empty
    QString ad; // libmpv's choice when empty
    // The file is loaded once a renderer attached (vo=libmpv cannot open a
    // file before its render context exists).
    bool waitForRenderer = true;
    // The fixed configuration, in the order it is applied.
    QList<std::pair<QString, QString>> options() const;
};

// PlaybackController on libmpv. Everything runs on the event loop through
// asynchronous libmpv calls; libmpv decodes on its own threads.
class MpvPlayback final : public PlaybackController
{
    Q_OBJECT
public:
    static constexpr qint64 kNotifyMs = 200;
    static constexpr int kMaxChapters = 200;

    MpvPlayback(QString source, QList<TrackOption> externals, double startVolume,
                MpvSettings settings = {}, QObject* parent = nullptr);
    ~MpvPlayback() override;

    QQuickItem* buildVideo(const SubtitleStyle& style, QQuickItem* parent) override;
    QCoro::Task<void> seek(Millis position) override;
    QCoro::Task<void> play() override;
    QCoro::Task<void> pause() override;
    QCoro::Task<void> playOrPause() override;
    QCoro::Task<void> selectAudio(TrackOption option) override;
    QCoro::Task<void> selectSubtitle(TrackOption option) override;
    QCoro::Task<QList<Chapter>> chapters() override;
    QCoro::Task<void> setVolume(double volume) override;
    QCoro::Task<void> toggleMute() override;
    QCoro::Task<void> addExternalSubtitle(TrackOption option) override;
    QCoro::Task<void> setRate(double rate) override;
    void dispose() override;

    // ---- for the video view and tests --------------------------------
    std::shared_ptr<MpvHandle> handle() const { return m_core ? m_core->handle() : nullptr; }
    // The renderer created its context: the file may load now. A context
    // that replaces a lost one opens the file again where it was.
    void rendererReady();
    // The renderer's context is gone (the scene graph let go of it).
    void rendererLost();
    // Reads any libmpv property (tests check the fixed options with it).
    QCoro::Task<MpvReply> property(QString name);
    // The current line of a text subtitle, empty when none shows; the
    // view draws it.
    const QString& subtitleText() const { return m_subText; }
    // Whether the active subtitle is text the view draws (else libmpv
    // draws its bitmaps).
    bool viewDrawsSubtitles() const { return m_viewDrawsSubs; }
    bool disposed() const { return m_core == nullptr; }
    const QSet<QString>& failedCodecs() const { return m_failedCodecs; }
    double rate() const { return m_rate; }

Q_SIGNALS:
    void subtitleTextChanged();
    // libmpv is up: the renderer can make its context.
    void started();

private:
    void _onEvent(const mpv_event& ev);
    void _onProperty(std::uint64_t id, const mpv_event_property& p);
    void _onTracks(QList<MpvTrack> tracks);
    void _onTrack();
    void _fallBackAudio();
    void _onLog(const mpv_event_log_message& msg);
    void _onEndFile(const mpv_event_end_file& end);
    void _onEof(bool eof);
    void _throttledNotify();
    void _updateSubtitleDrawing();
    void _onStarted(int error, const QString& detail);
    // Opens the file: paused at its start, or at a position with the
    // current tracks.
    void _load(std::optional<Millis> at);
    bool _isHttp() const;

    QString m_source;
    MpvSettings m_settings;
    MpvCore* m_core = nullptr;
    QList<TrackOption> m_externals;
    Timer m_notifyTimer;
    double m_rememberedVolume = 100;
    QList<MpvTrack> m_lastTracks;
    QSet<QString> m_failedCodecs;
    QString m_activeAid = QStringLiteral("auto");
    QString m_activeSid = QStringLiteral("auto");
    QString m_lastChosenAid;
    QString m_subText;
    bool m_viewDrawsSubs = false;
    bool m_loaded = false;
    bool m_videoLost = false;
    int m_loadsIssued = 0;
    int m_loadsStarted = 0;
    // libmpv refuses a seek until the file of the latest load is open,
    // though its length and tracks show earlier; one asked for meanwhile
    // waits here (the last one wins) and goes out once it is.
    bool m_fileOpen = false;
    std::optional<Millis> m_heldSeek;
    // The handle's render drops when the last load was issued.
    int m_dropsAtLoad = 0;
    std::optional<TrackOption> m_restoreSubtitle;
    bool m_eof = false;
    bool m_cacheWait = false;
    bool m_seeking = false;
    double m_rate = 1.0;
    AliveToken m_alive;
};

} // namespace ombla
