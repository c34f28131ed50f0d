// The soundboard's clip pool on real libmpv with the app's built-in clips:
// loading ahead, starting at once, round robin over four players, and real
// sound coming out (to a PCM file).

#include "media_support.h"

#include "api/models/pack_models.h"
#include "playback/mpv_core.h"
#include "together/sound_output.h"

#include "support/async_test.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

using namespace ombla;

namespace {

// Prepares sounds through the pool and reads the outcome back from the players' own mpv
// properties. Preparing gives either a handle that plays the loaded clip or nothing, and the tests
// check both. Two tests use mpv's null output, which needs no sound device; the last writes raw
// samples to a file and measures their strength.
models::PackItem builtin(const char* id)
{
    const auto item = models::PacksCatalog{}.sound(QString::fromLatin1(id));
    EXPECT_TRUE(item) << id;
    return item.value_or(models::PackItem{});
}

double timePos(ClipPlayer* player)
{
    // A failed read gives -1, which keeps a player with nothing loaded apart from one paused at 0.
    const MpvReply r = test::run(player->core().getProperty(QStringLiteral("time-pos")));
    return r.ok() ? r.value.toDouble() : -1;
}

TEST(SoundPool, BuiltinClipsLoadFromTheirCopyAndStartWhenPlayed)
{
    QTemporaryDir dir;
    PooledSoundOutput::Options o;
    // This folder does not exist yet, so the pool has to create it.
    o.clipsDir = dir.filePath("clips");
    o.ao = QStringLiteral("null");
    PooledSoundOutput pool(o);
    auto prepared = test::run(pool.prepare(builtin("std:applause")));
    ASSERT_TRUE(prepared);
    const QString copy = dir.filePath("clips/sounds/applause.m4a");
    EXPECT_TRUE(QFileInfo(copy).isFile()) << "copied out of the resources";
    EXPECT_EQ(QFileInfo(copy).size(), QFile(":/assets/sounds/applause.m4a").size());
    EXPECT_DOUBLE_EQ(timePos(pool.player(0)), 0) << "loaded, paused at its start";
    test::run(prepared->play(0.5));
    ASSERT_TRUE(test::waitUntil([&] { return timePos(pool.player(0)) > 0.2; }, 5000));
    // The handle takes a share of full volume and mpv a percentage, so 0.5 must read back as 50.
    const MpvReply volume = test::run(pool.player(0)->core().getProperty(QStringLiteral("volume")));
    EXPECT_DOUBLE_EQ(volume.value.toDouble(), 50);

    // A second pool over the same folder uses the copy it finds.
    const auto stamp = QFileInfo(copy).lastModified();
    PooledSoundOutput again(o);
    ASSERT_TRUE(test::run(again.prepare(builtin("std:applause"))));
    EXPECT_EQ(QFileInfo(copy).lastModified(), stamp);
}

TEST(SoundPool, FourPlayersThenRoundRobinAndNothingToLoadGivesNone)
{
    QTemporaryDir dir;
    PooledSoundOutput::Options o;
    o.clipsDir = dir.path();
    o.ao = QStringLiteral("null");
    PooledSoundOutput pool(o);
    for (const char* id : {"std:gasp", "std:boo", "std:aww", "std:applause"})
        ASSERT_TRUE(test::run(pool.prepare(builtin(id)))) << id;
    EXPECT_EQ(pool.poolSize(), 4);
    // Four clips fill players 0 to 3, so the fifth goes back to player 0, whose path must now name
    // the new clip.
    auto fifth = test::run(pool.prepare(builtin("std:crickets")));
    ASSERT_TRUE(fifth);
    EXPECT_EQ(pool.poolSize(), 4);
    const MpvReply path = test::run(pool.player(0)->core().getProperty(QStringLiteral("path")));
    EXPECT_TRUE(path.value.toString().endsWith("crickets.m4a")) << "the first player is reused";

    // The base for the two items below; each changes one field, so each refusal has a single
    // cause.
    models::PackItem none;
    none.id = "x";
    EXPECT_FALSE(test::run(pool.prepare(none))) << "no asset, no address";
    models::PackItem foreign = none;
    foreign.audioUrl = "http://elsewhere.example/clip.m4a";
    EXPECT_FALSE(test::run(pool.prepare(foreign))) << "another origin is never fetched";
    models::PackItem broken = none;
    broken.asset = "assets/sounds/not_there.m4a";
    EXPECT_FALSE(test::run(pool.prepare(broken)));
}

TEST(SoundPool, APlayedClipReallySounds)
{
    QTemporaryDir dir;
    const QString pcm = dir.filePath("out.pcm");
    PooledSoundOutput::Options o;
    o.clipsDir = dir.path();
    o.ao = QStringLiteral("pcm");
    // Without a header and as 16-bit mono, the file is nothing but samples; a header would be
    // counted as sound.
    o.extraOptions = {{"ao-pcm-file", pcm},
                      {"ao-pcm-waveheader", "no"},
                      {"audio-format", "s16"},
                      {"audio-channels", "mono"}};
    {
        // Lives in its own block so that the pool and its players are gone before the file is
        // read.
        PooledSoundOutput pool(o);
        auto prepared = test::run(pool.prepare(builtin("std:ba_dum_tss")));
        ASSERT_TRUE(prepared);
        test::run(prepared->play(1.0));
        ASSERT_TRUE(test::waitUntil([&] { return QFileInfo(pcm).size() > 64'000; }, 8000));
    }
    QFile f(pcm);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const auto* samples = reinterpret_cast<const std::int16_t*>(bytes.constData());
    double energy = 0;
    // Two bytes make one sample; an odd last byte is dropped.
    const qsizetype n = bytes.size() / 2;
    for (qsizetype i = 0; i < n; ++i)
        energy += double(samples[i]) * samples[i];
    // The root mean square of the samples: 300 and -400 would give about 354. The lower bound of 1
    // avoids dividing by zero, so an empty file yields 0 and fails.
    EXPECT_GT(std::sqrt(energy / std::max<qsizetype>(1, n)), 100) << "not silence";
}

} // namespace
