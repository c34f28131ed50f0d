// The soundboard heard for real on two player screens of one session: each
// screen's clip players are the app's libmpv pool on PulseAudio, each into a
// null sink of its own on a sound server the test starts, and what reaches
// a sink is recorded with parec and measured with sox. A press on one
// screen sounds on both; a listener who turned the soundboard off, muted
// it, or hears only favourites without that star hears nothing.
#include "together_players.h"

#include "core/app_log.h"
#include "services/together/soundboard_prefs.h"
#include "support/async_test.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombla::test {

namespace {

// A PulseAudio server of the test's own, with one null sink per name, on a
// socket in a temporary folder; nothing of the machine's sound is touched.
class SoundsPulse
{
public:
    ~SoundsPulse() { stop(); }

    bool start(const QStringList& sinks)
    {
        QString conf;
        for (const QString& s : sinks)
            conf += QStringLiteral("load-module module-null-sink sink_name=%1\n").arg(s);
        m_socket = m_dir.filePath(QStringLiteral("native"));
        conf +=
            QStringLiteral("load-module module-native-protocol-unix auth-anonymous=1 socket=%1\n")
                .arg(m_socket);
        QFile f(m_dir.filePath(QStringLiteral("sinks.pa")));
        if (!f.open(QIODevice::WriteOnly) || f.write(conf.toUtf8()) < 0)
            return false;
        f.close();
        QDir(m_dir.path()).mkpath(QStringLiteral("run"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_dir.filePath(QStringLiteral("run")));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        m_daemon.setProcessEnvironment(env);
        m_daemon.setProcessChannelMode(QProcess::MergedChannels);
        m_daemon.setStandardOutputFile(m_dir.filePath(QStringLiteral("pulseaudio.log")));
        m_daemon.start(QStringLiteral("pulseaudio"),
                       {QStringLiteral("-n"), QStringLiteral("-F"), f.fileName(),
                        QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                        QStringLiteral("--disallow-exit"), QStringLiteral("--use-pid-file=no"),
                        QStringLiteral("--log-target=stderr")});
        if (!m_daemon.waitForStarted(10000))
            return false;
        // Up once every sink answers.
        return pollUntil(
            [&] {
                QProcess list;
                list.start(QStringLiteral("pactl"),
                           {QStringLiteral("--server=") + server(), QStringLiteral("list"),
                            QStringLiteral("short"), QStringLiteral("sinks")});
                if (!list.waitForFinished(5000) || list.exitCode() != 0)
                    return false;
                const QString out = QString::fromUtf8(list.readAllStandardOutput());
                for (const QString& s : sinks)
                    if (!out.contains(s))
                        return false;
                return true;
            },
            15000);
    }
    void stop()
    {
        if (m_daemon.state() == QProcess::NotRunning)
            return;
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
    QString server() const { return QStringLiteral("unix:") + m_socket; }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString log() const
    {
        QFile f(path(QStringLiteral("pulseaudio.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    QTemporaryDir m_dir;
    QString m_socket;
    QProcess m_daemon;
};

// What reaches one sink, as parec records it from the sink's monitor:
// mono 16-bit samples.
class SoundsRecording
{
public:
    SoundsRecording(const SoundsPulse& pulse, QString sink, QString file) : m_file(std::move(file))
    {
        m_parec.setStandardOutputFile(m_file);
        m_parec.start(QStringLiteral("parec"),
                      {QStringLiteral("--server=") + pulse.server(), QStringLiteral("-d"),
                       sink + QStringLiteral(".monitor"), QStringLiteral("--raw"),
                       QStringLiteral("--format=s16le"), QStringLiteral("--rate=44100"),
                       QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20")});
        m_parec.waitForStarted(5000);
    }
    ~SoundsRecording() { stop(); }
    void stop()
    {
        if (m_parec.state() == QProcess::NotRunning)
            return;
        m_parec.terminate();
        if (!m_parec.waitForFinished(5000))
            m_parec.kill();
        m_parec.waitForFinished(5000);
    }
    // sox's RMS amplitude of the whole recording (0 to 1), -1 when sox could
    // not read it.
    double rms()
    {
        stop();
        QProcess sox;
        sox.start(QStringLiteral("sox"),
                  {QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-r"),
                   QStringLiteral("44100"), QStringLiteral("-e"), QStringLiteral("signed"),
                   QStringLiteral("-b"), QStringLiteral("16"), QStringLiteral("-c"),
                   QStringLiteral("1"), m_file, QStringLiteral("-n"), QStringLiteral("stat")});
        if (!sox.waitForFinished(15000) || sox.exitCode() != 0)
            return -1;
        // stat writes to the error stream: "RMS     amplitude:     0.078339".
        for (const QString& line : QString::fromUtf8(sox.readAllStandardError()).split(u'\n'))
            if (line.startsWith(QLatin1String("RMS")) && line.contains(QLatin1String("amplitude")))
                return line.section(u':', 1).trimmed().toDouble();
        return -1;
    }
    qint64 bytes() const { return QFileInfo(m_file).size(); }

private:
    QString m_file;
    QProcess m_parec;
};

// The app's clip pool, played into one sink; the players are made one
// after another before the session, as libmpv wants its starts.
std::shared_ptr<PooledSoundOutput> soundsPool(const SoundsPulse& pulse, const QString& sink,
                                              const QString& serverUrl)
{
    PooledSoundOutput::Options o;
    o.clipsDir = pulse.path(sink + QStringLiteral("-clips"));
    o.ao = QStringLiteral("pulse");
    o.extraOptions = {{QStringLiteral("audio-device"), QStringLiteral("pulse/") + sink}};
    o.serverUrl = [serverUrl] { return serverUrl; };
    auto pool = std::make_shared<PooledSoundOutput>(o);
    const auto gasp = models::PacksCatalog{}.sound(QStringLiteral("std:gasp"));
    for (int i = 0; gasp && i < PooledSoundOutput::kPoolSize; ++i)
        run(pool->prepare(*gasp));
    return pool;
}

// The film waits in its countdown for the whole case, however slow the
// machine: a film that started and ended would end the session's soundboard.
constexpr qint64 kSoundsStartMs = 600'000;

// Far above what a null sink records in silence (exactly 0), far below a
// clip at the default soundboard volume.
constexpr double kSoundsHeard = 0.003;

class TogetherSoundsPair : public TogetherPlayerPair
{
protected:
    SoundsPulse pulse;

    void TearDown() override
    {
        // The screens and their clip players go before the sound server.
        TogetherPlayerPair::TearDown();
        pulse.stop();
        qunsetenv("PULSE_SERVER");
    }
};

TEST_F(TogetherSoundsPair, APressSoundsOnBothUnlessTheListenerTurnedItOffMutedOrLacksTheStar)
{
    ASSERT_TRUE(pulse.start({QStringLiteral("olive_out"), QStringLiteral("sam_out")}))
        << pulse.log().toStdString();
    // libmpv's PulseAudio output finds the test's server here.
    qputenv("PULSE_SERVER", pulse.server().toUtf8());
    auto oliveOut = soundsPool(pulse, QStringLiteral("olive_out"), server.baseUrl());
    auto samOut = soundsPool(pulse, QStringLiteral("sam_out"), server.baseUrl());
    ASSERT_EQ(oliveOut->poolSize(), PooledSoundOutput::kPoolSize) << pulse.log().toStdString();
    ASSERT_EQ(samOut->poolSize(), PooledSoundOutput::kPoolSize);

    PairSeat& olive = seat("olive", oliveOut);
    PairSeat& sam = seat("sam", samOut);
    const QString id = waitingOnTheFilm(olive, sam, kSoundsStartMs);
    ASSERT_FALSE(id.isEmpty());
    PlayerTogether* o = olive.open(kPairFilmFile);
    PlayerTogether* s = sam.open(kPairFilmFile);
    ASSERT_TRUE(o && s && o->inSession() && s->inSession());
    ASSERT_TRUE(o->soundsAllowed());
    SoundboardPrefsNotifier& samPrefs = sam.client->registry().holder(soundboardPrefsProvider);

    // One press of olive's; both sinks recorded until her clip has played
    // and her film's volume, lowered under it, is back, and where sam hears
    // it, his too. A clip a screen could not load or start in time is
    // skipped, by design and in the log: on a machine that slow the press
    // shows nothing about the listener, so it is made again, three times
    // at most.
    int round = 0;
    const auto press = [&](const char* what, bool samHears) -> std::pair<double, double> {
        for (int attempt = 1; attempt <= 3; ++attempt) {
            ++round;
            SoundsRecording onOlive(pulse, QStringLiteral("olive_out"),
                                    pulse.path(QStringLiteral("olive-%1.raw").arg(round)));
            SoundsRecording onSam(pulse, QStringLiteral("sam_out"),
                                  pulse.path(QStringLiteral("sam-%1.raw").arg(round)));
            QStringList skipped;
            const QMetaObject::Connection watch =
                QObject::connect(&appLog(), &AppLog::changes, [&](const LogRecord& r) {
                    if (r.component == u"soundboard" && r.msg.endsWith(u"skipped"))
                        skipped << r.msg;
                });
            std::vector<PairSeat*> hearing{&olive};
            if (samHears)
                hearing.push_back(&sam);
            for (PairSeat* p : hearing)
                p->lowestVolume = 100;
            o->playSound(QStringLiteral("std:gasp"));
            for (PairSeat* p : hearing) {
                const auto volume = [p] { return p->screen->playback()->state().volume; };
                EXPECT_TRUE(
                    pollUntil([&] { return p->lowestVolume < 90 || !skipped.isEmpty(); }, 10000))
                    << what;
                EXPECT_TRUE(pollUntil([&] { return volume() > 99.5; }, 10000))
                    << what << ": " << volume();
            }
            QObject::disconnect(watch);
            const double heardOnOlive = onOlive.rms();
            const double heardOnSam = onSam.rms();
            if (!skipped.isEmpty() && attempt < 3) {
                std::printf("%s: %s; pressed again\n", what, qPrintable(skipped.join(u", ")));
                continue;
            }
            std::printf("%s: RMS amplitude %.4f on olive's sink, %.4f on sam's\n", what,
                        heardOnOlive, heardOnSam);
            EXPECT_GT(onSam.bytes(), 0) << what << ": nothing was recorded";
            return {heardOnOlive, heardOnSam};
        }
        return {-1, -1};
    };

    auto [a1, b1] = press("both on", true);
    EXPECT_GT(a1, kSoundsHeard);
    EXPECT_GT(b1, kSoundsHeard);

    samPrefs.setMode(QStringLiteral("off"));
    auto [a2, b2] = press("sam's soundboard off", false);
    EXPECT_GT(a2, kSoundsHeard);
    EXPECT_GE(b2, 0);
    EXPECT_LT(b2, kSoundsHeard);

    samPrefs.setMode(QStringLiteral("on"));
    samPrefs.toggleMute();
    ASSERT_TRUE(samPrefs.state().muted);
    auto [a3, b3] = press("sam muted", false);
    EXPECT_GT(a3, kSoundsHeard);
    EXPECT_GE(b3, 0);
    EXPECT_LT(b3, kSoundsHeard);

    // The mode clears the mute; favourites without the star stay silent.
    samPrefs.setMode(QStringLiteral("favourites"));
    ASSERT_FALSE(samPrefs.state().muted);
    auto [a4, b4] = press("sam's favourites without it", false);
    EXPECT_GT(a4, kSoundsHeard);
    EXPECT_GE(b4, 0);
    EXPECT_LT(b4, kSoundsHeard);

    samPrefs.toggleFavourite(QStringLiteral("std:gasp"));
    auto [a5, b5] = press("sam's favourites with it", true);
    EXPECT_GT(a5, kSoundsHeard);
    EXPECT_GT(b5, kSoundsHeard);
}

} // namespace
} // namespace ombla::test
