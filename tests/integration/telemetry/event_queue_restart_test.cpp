// Events outlive a process that is killed right after adding them: a child
// copy of this test program adds them and is killed with SIGKILL; the next
// queue on the same file sends them to the test server.

#include "telemetry/event_queue.h"
#include "telemetry/usage_events.h"

#include "core/json_file.h"
#include "integration/api/server_client_kit.h"
#include "support/wait_until.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace ombla::test {
namespace {

constexpr int kEvents = 5;
const char* kChildEnv = "OMBLA_OUTBOX_CHILD";

// Runs only as the child: adds the events, says so after each, then waits
// to be killed (bounded, so a lost parent does not leave it running).
TEST(EventQueueRestart, ChildAddsAndWaits)
{
    const QString path = qEnvironmentVariable(kChildEnv);
    if (path.isEmpty())
        GTEST_SKIP() << "only runs as the child of EventsSurviveAKilledProcess";
    EventQueue queue(path, [](std::vector<Json>) -> QCoro::Task<void> {
        throw std::runtime_error("the child never sends");
    });
    queue.setEnabled(false);
    for (int i = 0; i < kEvents; ++i) {
        queue.add(QStringLiteral("playback_started"), Json{{"media_file_id", 40 + i}});
        std::printf("ADDED %d\n", i);
        std::fflush(stdout);
    }
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 30'000)
        ombla::test::waitForEvents(50);
}

TEST(EventQueueRestart, EventsSurviveAKilledProcess)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("events-outbox.json"));

    QProcess child;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildEnv), path);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=EventQueueRestart.ChildAddsAndWaits")});
    ASSERT_TRUE(child.waitForStarted(10'000));
    QByteArray out;
    QElapsedTimer t;
    t.start();
    while (!out.contains("ADDED " + QByteArray::number(kEvents - 1)) && t.elapsed() < 20'000) {
        child.waitForReadyRead(200);
        out += child.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("ADDED " + QByteArray::number(kEvents - 1))) << out.toStdString();
    child.kill();
    ASSERT_TRUE(child.waitForFinished(10'000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    ScopedVirtualScheduler clock;
    TestServer server;
    ServerClientKit kit(server);
    std::shared_ptr<OmblaApi> api(kit.api.get(), [](OmblaApi*) {});
    EventQueue queue(
        path, [api](std::vector<Json> batch) { return sendUsageEvents(api, std::move(batch)); });
    ASSERT_EQ(queue.size(), static_cast<std::size_t>(kEvents));
    queue.setEnabled(true);
    clock->advance(2'000);

    Json events;
    t.restart();
    while (t.elapsed() < 10'000) {
        events = server.control("GET", QStringLiteral("world"))["events"];
        if (events.size() >= static_cast<std::size_t>(kEvents) && queue.size() == 0)
            break;
        drainEvents();
    }
    ASSERT_EQ(events.size(), static_cast<std::size_t>(kEvents));
    for (int i = 0; i < kEvents; ++i) {
        EXPECT_EQ(events[i]["type"], "playback_started");
        EXPECT_EQ(events[i]["payload"]["media_file_id"], 40 + i);
    }
    EXPECT_EQ(queue.size(), 0u);
    EXPECT_EQ(JsonFile::readSync(path).value_or(Json()).size(), 0u);
}

} // namespace
} // namespace ombla::test
