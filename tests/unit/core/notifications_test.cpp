/*
 * Tests desktop notifications on two levels. A fake backend inside the process checks when set-up
 * runs and that failures stay inside show(). The platform's own backend is then exercised in child
 * processes: the test binary starts itself again, once under a private session bus and once
 * without a bus, and OMBLA_NOTIFY_CHILD tells each child which part to play. The parent judges a
 * child by its exit state and its printed test summary.
 */
#include "core/notifications.h"
#include "support/async_test.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace ombla;

namespace {

// ---- the set-up rule, on a fake notifier ------------------------------------

struct FakeBackend final : NotifierBackend
{
    int setups = 0;
    // How many of the next set-up calls fail; setup() counts it down, so a value of 1 fails once
    // and then succeeds.
    int failSetups = 0;
    bool failNotify = false;
    std::vector<QStringList> shown;
    void setup(const QString& appName) override
    {
        // Counted before the possible throw, so failed attempts are included in setups.
        ++setups;
        EXPECT_EQ(appName, "Ombla");
        if (failSetups > 0) {
            --failSetups;
            throw std::runtime_error("notifier unavailable");
        }
    }
    // As a coroutine it keeps its exception in the task, so the "refused" error surfaces where the
    // task is awaited and not at the call.
    QCoro::Task<void> notify(QString id, QString title, QString body) override
    {
        if (failNotify)
            throw std::runtime_error("refused");
        shown.push_back({id, title, body});
        co_return;
    }
};

// A failed set-up isn't remembered as done: "a" fails and is dropped, "b" tries again and
// succeeds, "c" reuses that result. That makes two set-ups for three calls, and "a" isn't shown
// later.
TEST(LocalAppNotifications, SetsUpOnceRetriesAFailedSetupAndNeverThrows)
{
    auto backend = std::make_shared<FakeBackend>();
    backend->failSetups = 1;
    LocalAppNotifications notifications(backend);

    test::run(notifications.show("a", "1")); // setup fails: nothing shown, no throw
    EXPECT_EQ(backend->setups, 1);
    EXPECT_TRUE(backend->shown.empty());
    EXPECT_FALSE(notifications.isSetUp());

    test::run(notifications.show("b", "2"));
    test::run(notifications.show("c", "3"));
    EXPECT_EQ(backend->setups, 2) << "set up again after the failure, then never again";
    ASSERT_EQ(backend->shown.size(), 2u);
    EXPECT_EQ(backend->shown[0].mid(1), (QStringList{"b", "2"}));
    EXPECT_NE(backend->shown[0][0], backend->shown[1][0]) << "each notification has its own id";
    // An id that isn't a UUID at all would fail here too, because fromString then gives a null
    // UUID without the random version.
    EXPECT_EQ(QUuid::fromString(backend->shown[0][0]).version(), QUuid::Random);

    backend->failNotify = true;
    EXPECT_NO_THROW(test::run(notifications.show("d", "4")));
}

// ---- against a real bus, in a child process ---------------------------------

// Plays the desktop's notification service on its own bus connection.
class Receiver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call
    {
        QString app, icon, summary, body;
        uint replaces;
        QStringList actions;
        QVariantMap hints;
        int timeout;
    };
    std::vector<Call> calls;

public Q_SLOTS:
    // The parameter types and their order form the D-Bus signature by which Qt finds this slot, so
    // changing one of them makes the call miss it. The result is the count after the push, so the
    // first notification gets 1; the id is never zero.
    Q_SCRIPTABLE uint Notify(const QString& app, uint replaces, const QString& icon,
                             const QString& summary, const QString& body,
                             const QStringList& actions, const QVariantMap& hints, int timeout)
    {
        calls.push_back({app, icon, summary, body, replaces, actions, hints, timeout});
        return static_cast<uint>(calls.size());
    }
    // A service that reads markup in bodies, as most desktops' do.
    Q_SCRIPTABLE QStringList GetCapabilities()
    {
        // Announcing body-markup makes this a receiver for which unescaped < and & in a body would
        // be read as markup, which is the case the second notification below tries out.
        return {QStringLiteral("body"), QStringLiteral("body-markup")};
    }
};

void _childOnBus()
{
    // A connection under its own name is separate from QDBusConnection::sessionBus(), so the
    // receiver acts as a second bus client although it shares the process with the sender.
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("test-receiver"));
    ASSERT_TRUE(bus.isConnected()) << bus.lastError().message().toStdString();
    Receiver receiver;
    // The object is registered before the service name is claimed, so whoever finds the name also
    // finds an object that answers. Only the slots marked Q_SCRIPTABLE are exported.
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &receiver,
                                   QDBusConnection::ExportScriptableSlots));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.Notifications")));

    LocalAppNotifications notifications; // the platform's own backend, on the session bus
    test::run(notifications.show(QStringLiteral("Première"), QStringLiteral("Ready to watch")));
    test::run(notifications.show(QStringLiteral("<i>Ann</i>"),
                                 QStringLiteral("<i>Ann</i> & <b>Co</b> are here")));
    EXPECT_TRUE(notifications.isSetUp());

    // Must stop the function on a mismatch, since both entries are indexed below.
    ASSERT_EQ(receiver.calls.size(), 2u);
    const auto& first = receiver.calls[0];
    EXPECT_EQ(first.app, "Ombla");
    EXPECT_EQ(first.summary, "Première");
    EXPECT_EQ(first.body, "Ready to watch");
    // Zero means a new notification that replaces no earlier one, and a timeout of -1 leaves the
    // duration to the desktop.
    EXPECT_EQ(first.replaces, 0u);
    EXPECT_EQ(first.timeout, -1);
    EXPECT_TRUE(first.actions.isEmpty());
    EXPECT_FALSE(first.hints.contains("suppress-sound")) << "notifications are not silent";
    const QString id1 = first.hints.value("x-ombla-id").toString();
    EXPECT_EQ(QUuid::fromString(id1).version(), QUuid::Random);
    EXPECT_NE(receiver.calls[1].hints.value("x-ombla-id").toString(), id1);
    // Text people typed reaches the desktop as the characters they typed:
    // the title is plain text by definition, the body is escaped.
    EXPECT_EQ(receiver.calls[1].summary, "<i>Ann</i>");
    EXPECT_EQ(receiver.calls[1].body,
              "&lt;i&gt;Ann&lt;/i&gt; &amp; &lt;b&gt;Co&lt;/b&gt; are here");
    // Gives the name back while the connection is still open. A named connection stays registered
    // with Qt until it is disconnected by that name.
    bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    QDBusConnection::disconnectFromBus(QStringLiteral("test-receiver"));
}

void _childWithoutBus()
{
    // Precondition for the rest: with an inherited address the child could reach a real bus, and
    // the checks below would prove nothing.
    ASSERT_FALSE(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"));
    LocalAppNotifications notifications;
    // Two rounds, because a failed set-up is tried again on the next show(), and that retry must
    // be just as quiet.
    for (int i = 0; i < 2; ++i) {
        EXPECT_NO_THROW(
            test::run(notifications.show(QStringLiteral("t"), QStringLiteral("b")), 10000));
        EXPECT_FALSE(notifications.isSetUp()) << "without a bus the set-up keeps failing";
    }
}

TEST(DesktopNotifications, ShownOnARealSessionBusAndANoOpWithoutOne)
{
    // Unset in a normal run, which makes this process the parent; the children get "bus" or
    // "nobus" and return before they could start children of their own.
    const QByteArray mode = qgetenv("OMBLA_NOTIFY_CHILD");
    if (mode == "bus")
        return _childOnBus();
    if (mode == "nobus")
        return _childWithoutBus();

    const QString runSession = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    if (runSession.isEmpty())
        GTEST_SKIP() << "dbus-run-session is not installed";
    const QString self = QCoreApplication::applicationFilePath();
    // Must match this test's own suite and name: after a rename the child would run no test, and
    // the check for one passed test would fail.
    const QString filter = QStringLiteral(
        "--gtest_filter=DesktopNotifications.ShownOnARealSessionBusAndANoOpWithoutOne");
    QTemporaryDir runtime; // an XDG_RUNTIME_DIR without a bus socket

    struct Child
    {
        const char* mode;
        QString program;
        QStringList args;
    };
    // The first child runs inside dbus-run-session, which starts a fresh bus and passes its
    // address on; "--" ends that tool's own options. The second runs the binary directly.
    const Child children[] = {
        {"bus", runSession, {QStringLiteral("--"), self, filter}},
        {"nobus", self, {filter}},
    };
    for (const auto& c : children) {
        SCOPED_TRACE(c.mode);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("OMBLA_NOTIFY_CHILD"), QString::fromLatin1(c.mode));
        // Without an address, D-Bus clients may still look for a socket in the runtime folder or
        // launch a bus through the X display. Removing the display variables and pointing to an
        // empty runtime folder closes those ways for the "nobus" child.
        for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        QProcess child;
        child.setProcessEnvironment(env);
        // Puts stdout and stderr into one stream, so the failure messages below carry everything
        // the child printed.
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(c.program, c.args);
        ASSERT_TRUE(child.waitForStarted(10000));
        const bool finished = child.waitForFinished(60000);
        if (!finished)
            child.kill();
        const QByteArray output = child.readAll();
        ASSERT_TRUE(finished) << output.toStdString();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        // Exit code 0 isn't enough, since a run that matched no test or skipped it also ends with
        // 0. The summary line proves that exactly one test ran and passed.
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    }
}

} // namespace

#include "notifications_test.moc"
