#include "core/json_file.h"
#include "core/prefs_store.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ombla;

namespace {

// Only a writer that hangs takes this long; a healthy one answers well
// within a second, also in the sanitizer build.
constexpr int kHangMs = 30000;

void _ack(int fd, const std::string& line)
{
    const std::string out = line + "\n";
    // One short write per line: a pipe never splits it.
    if (::write(fd, out.data(), out.size()) != static_cast<ssize_t>(out.size()))
        ::_exit(1);
}

// The writer: saves prefs.json over and over with the volume counting up,
// and acknowledges each finished save on the pipe. It is a fork of the
// test process rather than a new start of the binary: loading the
// sanitizer build takes seconds, and the test starts fifty writers.
[[noreturn]] void _writerChild(const QString& path, int ackFd)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlives a crashed test
    const PrefsStore store(path);
    AppPrefs prefs = store.load();
    auto value = static_cast<long long>(prefs.volume);
    _ack(ackFd, "start " + std::to_string(value));
    for (;;) {
        prefs.volume = static_cast<double>(++value);
        store.save(prefs);
        _ack(ackFd, std::to_string(value));
    }
}

// The threads of this process, from the kernel's own count.
int _threadCount()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    }
    return -1;
}

// One writer process and its acknowledgements. A line only counts once it
// is complete: a save is acknowledged after it returned.
struct Writer
{
    pid_t pid = -1;
    int fd = -1;
    std::string pending;
    long long last = -1; // the value the child started from, then the last acknowledged
    int acks = 0;

    explicit Writer(const QString& path)
    {
        int ends[2];
        if (::pipe(ends) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            ::close(ends[0]);
            _writerChild(path, ends[1]);
        }
        ::close(ends[1]);
        fd = ends[0];
    }
    Writer(const Writer&) = delete;
    ~Writer()
    {
        kill();
        if (fd >= 0)
            ::close(fd);
    }

    bool started() const { return pid > 0 && fd >= 0; }

    // Reads what is there; false at the end of the pipe.
    bool readSome()
    {
        char buf[4096];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            return true;
        if (n <= 0)
            return false;
        pending.append(buf, static_cast<std::size_t>(n));
        for (std::size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, eol);
            pending.erase(0, eol + 1);
            if (line.rfind("start ", 0) == 0) {
                last = std::stoll(line.substr(6));
            } else if (!line.empty()) {
                last = std::stoll(line);
                ++acks;
            }
        }
        return true;
    }
    // Waits until the child started and acknowledged `more` further saves.
    bool waitFor(int more)
    {
        const int goal = acks + more;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangMs);
        while (!(last >= 0 && acks >= goal)) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) > 0 && !readSome())
                return false; // the child died
        }
        return true;
    }
    // Kills the child and reads what it wrote before it died.
    void kill()
    {
        if (pid <= 0)
            return;
        ::kill(pid, SIGKILL);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        pid = -1;
        while (fd >= 0 && readSome()) {
        }
    }
};

TEST(PrefsKill, AKilledWriterAlwaysLeavesTheOldOrTheNewValue)
{
    // A fork copies only the thread that calls it: a lock that another
    // thread held at that moment (a pool thread of an earlier case, Qt's
    // own) stays locked in the child for good, and the child hangs. So the
    // writers are only forked from a process that has no other thread,
    // which is a process of its own that runs this case alone.
    if (!std::getenv("OMBLA_RUN_ALONE"))
        GTEST_SKIP() << "forks writers: runs alone in a process of its own (ctest unit.prefs_kill)";
    ASSERT_EQ(_threadCount(), 1) << "the writers must be forked from a single-threaded process";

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
        Writer writer(path);
        ASSERT_TRUE(writer.started());
        ASSERT_TRUE(writer.waitFor(0)) << "the child did not start";
        // The child read back what the last kill left.
        EXPECT_GE(writer.last, confirmed) << "a kill lost an acknowledged save";

        ASSERT_TRUE(writer.waitFor(static_cast<int>(random.bounded(1, 40))));
        // Somewhere inside the next save (or between two).
        QThread::usleep(random.bounded(0, 3000));
        writer.kill(); // and reads what it acknowledged before it died
        const long long last = writer.last;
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
