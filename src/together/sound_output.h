#pragma once

// Short sound clips for the soundboard: an interface the soundboard plays
// through, and its one implementation, a pool of four libmpv players that
// load a clip ahead of its moment so starting it is only "unpause".

#include "api/models/pack_models.h"
#include "core/scheduler.h"
#include "registry/registry.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace ombla {

class MpvCore;

// A clip loaded into a player, ready to start.
class PreparedSound
{
public:
    virtual ~PreparedSound() = default;
    // volume 0..1; failures are ignored.
    virtual QCoro::Task<void> play(double volume) = 0;
};

class SoundOutput
{
public:
    virtual ~SoundOutput() = default;
    // None when the item has no clip that can be loaded.
    virtual QCoro::Task<std::shared_ptr<PreparedSound>> prepare(models::PackItem item) = 0;
};

// One libmpv player that holds one clip: no video, kept open (paused at
// its end) when the clip finishes, so it is stopped and reused rather
// than torn down.
class ClipPlayer : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kLoadLimitMs = 5'000;

    explicit ClipPlayer(QList<std::pair<QString, QString>> options, QObject* parent = nullptr);
    ~ClipPlayer() override;
    // Replaces what the player holds with the file, paused at its start;
    // true once libmpv has it open. A later load supersedes this one.
    QCoro::Task<bool> load(QString file);
    QCoro::Task<void> play(double volume);
    MpvCore& core() { return *m_core; }

private:
    struct Wait;
    void _onEvent(int eventId, int endReason);
    void _settle(bool ok);
    MpvCore* m_core;
    std::shared_ptr<Wait> m_wait;
};

class PooledSoundOutput final : public SoundOutput
{
public:
    static constexpr int kPoolSize = 4;
    // A server clip larger than this is refused.
    static constexpr qint64 kMaxClipBytes = 2 * 1024 * 1024;

    struct Options
    {
        // Where the built-in clips are copied out of the resources.
        QString clipsDir;
        // The signed-in server's address: a server clip must be a path on
        // it (or a full address of the same origin).
        std::function<QString()> serverUrl;
        // The disk-cache file of a server clip; none when there is none.
        std::function<QCoro::Task<std::optional<QString>>(QString url, qint64 maxBytes)> serverClip;
        // libmpv's audio output; its own choice when empty.
        QString ao;
        // More libmpv options for every player (a PCM file for tests).
        QList<std::pair<QString, QString>> extraOptions;
    };

    explicit PooledSoundOutput(Options options);
    ~PooledSoundOutput() override;

    QCoro::Task<std::shared_ptr<PreparedSound>> prepare(models::PackItem item) override;
    void dispose();

    // Whether a server's audio address may be fetched for the signed-in
    // server at serverUrl: a path on it, or a full address of its origin.
    static bool acceptsServerAddress(const QString& url, const QString& serverUrl);
    // The resource path ":/assets/…" of a built-in clip's asset path.
    static QString resourceOf(const QString& asset);
    int poolSize() const { return int(m_players.size()); }
    ClipPlayer* player(int i) const { return m_players[std::size_t(i)].get(); }
    // The player the latest prepare loaded into.
    ClipPlayer* lastPlayer() const { return m_last; }
    // Copies a built-in clip out of the resources once; none on failure.
    std::optional<QString> builtinFile(const QString& asset) const;

private:
    ClipPlayer* _nextPlayer();
    static QCoro::Task<std::shared_ptr<PreparedSound>>
    _prepare(PooledSoundOutput* self, std::weak_ptr<bool> alive, models::PackItem item);

    Options m_options;
    std::vector<std::unique_ptr<ClipPlayer>> m_players;
    int m_counter = 0;
    ClipPlayer* m_last = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The sound output of the soundboard, made once with an empty pool; its
// players go when the entry is released.
std::shared_ptr<SoundOutput> buildSoundOutput(reg::Ref& ref);
extern const reg::ValueProvider<std::shared_ptr<SoundOutput>> soundOutputProvider;
// libmpv's audio output for the clips; empty: libmpv's choice (tests set
// "null" or "pcm").
extern const reg::ValueProvider<QString> soundOutputAoProvider;

} // namespace ombla
