#include "core/prefs_store.h"
#include "downloads/json_file.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace ombla;

namespace {

constexpr const char* kChildEnv = "OMBLA_PREFS_WRITER";

// The child: saves prefs.json over and over with the volume counting up,
// and acknowledges each finished save on stdout. It runs before the test
// main (from a static initializer) when the variable names a file, so the
// test binary needs no second executable.
[[noreturn]] void _writerChild(const QString& path)
{
    const PrefsStore store(path);
    AppPrefs prefs = store.load();
    auto value = static_cast<long long>(prefs.volume);
    std::printf("start %lld\n", value);
    std::fflush(stdout);
    for (;;) {
        prefs.volume = static_cast<double>(++value);
        store.save(prefs);
        std::printf("%lld\n", value);
        std::fflush(stdout);
    }
}

const bool g_isWriterChild = [] {
    const QByteArray path = qgetenv(kChildEnv);
    if (!path.isEmpty())
        _writerChild(QString::fromLocal8Bit(path));
    return false;
}();

// Follows the child's acknowledgements. A line only counts once it is
// complete: a save is acknowledged after it returned.
struct AckReader
{
    QProcess& child;
    long long last = -1; // the value the child started from, then the last acknowledged
    int acks = 0;

    void consume()
    {
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            if (line.startsWith("start ")) {
                last = line.mid(6).toLongLong();
            } else if (!line.isEmpty()) {
                last = line.toLongLong();
                ++acks;
            }
        }
    }
    // Waits (at most 10 s) until the child started and acknowledged `more`
    // further saves.
    bool waitFor(int more)
    {
        const int goal = acks + more;
        QElapsedTimer spent;
        spent.start();
        for (;;) {
            consume();
            if (last >= 0 && acks >= goal)
                return true;
            if (spent.elapsed() > 10000)
                return false;
            child.waitForReadyRead(100);
        }
    }
};

TEST(PrefsKill, AKilledWriterAlwaysLeavesTheOldOrTheNewValue)
{
    ASSERT_FALSE(g_isWriterChild);
    QTemporaryDir dir;
    const QString path = dir.filePath("prefs.json");
    AppPrefs first = AppPrefs::fromJson(Json{{"device_uid", "kill-test"}}, randomDeviceId);
    first.volume = 0.0;
    JsonFile::writeSync(path, first.toJson());

    const quint32 seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE("seed " + std::to_string(seed));
    QRandomGenerator random(seed);
    long long confirmed = 0;
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildEnv), path);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {});
        ASSERT_TRUE(child.waitForStarted(10000));

        AckReader reader{child};
        ASSERT_TRUE(reader.waitFor(0)) << "the child did not start";
        // The child read back what the last kill left.
        EXPECT_GE(reader.last, confirmed) << "a kill lost an acknowledged save";

        ASSERT_TRUE(reader.waitFor(static_cast<int>(random.bounded(1, 40))));
        // Somewhere inside the next save (or between two).
        QThread::usleep(random.bounded(0, 3000));
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(10000));
        reader.consume(); // what it printed before it died
        const long long last = reader.last;
        confirmed = last;

        // prefs.json itself is always whole: the temporary only ever
        // replaces it in one step.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const auto direct = json::parse(file.readAll());
        ASSERT_TRUE(direct && direct->is_object());
        const auto value = JsonFile::readSync(path);
        ASSERT_TRUE(value && value->is_object());
        const auto volume = json::toInt((*value)["volume"]);
        ASSERT_TRUE(volume);
        EXPECT_TRUE(*volume == last || *volume == last + 1)
            << "file holds " << *volume << ", last acknowledged " << last;
        EXPECT_EQ((*value)["device_uid"], "kill-test");
    }
}

} // namespace
