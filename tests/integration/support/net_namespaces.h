#pragma once

// Two network namespaces joined by a veth pair, each end with a private
// address of its own (10.77.0.1 in `a`, 10.77.0.2 in `b`), for tests that
// need a real local network; the host's interfaces are never touched. And
// a way to run the calling thread inside one of them.

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace ombla::test {

// Runs a program to its end (bounded); its exit code, -1 when it failed.
inline int runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(1000);
        return -1;
    }
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Removed again with the namespaces. `why` tells what stood in the way
// when they could not be made (not root, no ip tool).
struct NamespacePair
{
    static constexpr const char* kAddrA = "10.77.0.1";
    static constexpr const char* kAddrB = "10.77.0.2";

    QString a, b, why;
    // tag keeps the names of two tests apart; multicast adds the group's
    // route, which namespaces without a default route need.
    explicit NamespacePair(const QString& tag, bool multicast = false)
    {
        if (::geteuid() != 0) {
            why = QStringLiteral("needs root to make network namespaces");
            return;
        }
        if (QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty()) {
            why = QStringLiteral("the ip tool is missing");
            return;
        }
        const QString pid = QString::number(::getpid() % 100000);
        a = QStringLiteral("ombla-%1-a-%2").arg(tag, pid);
        b = QStringLiteral("ombla-%1-b-%2").arg(tag, pid);
        // Interface names are at most 15 characters.
        const QString va = QStringLiteral("om%1%2a").arg(tag.left(3), pid);
        const QString vb = QStringLiteral("om%1%2b").arg(tag.left(3), pid);
        QList<QStringList> steps = {
            {"netns", "add", a},
            {"netns", "add", b},
            {"link", "add", va, "netns", a, "type", "veth", "peer", "name", vb, "netns", b},
            {"-n", a, "addr", "add", QStringLiteral("%1/24").arg(kAddrA), "dev", va},
            {"-n", b, "addr", "add", QStringLiteral("%1/24").arg(kAddrB), "dev", vb},
            {"-n", a, "link", "set", va, "up"},
            {"-n", b, "link", "set", vb, "up"},
            {"-n", a, "link", "set", "lo", "up"},
            {"-n", b, "link", "set", "lo", "up"},
        };
        if (multicast) {
            steps.append({"-n", a, "route", "add", "224.0.0.0/4", "dev", va});
            steps.append({"-n", b, "route", "add", "224.0.0.0/4", "dev", vb});
        }
        for (const QStringList& step : steps) {
            if (runTool(QStringLiteral("ip"), step) != 0) {
                why = QStringLiteral("cannot set up network namespaces here (ip %1)")
                          .arg(step.join(u' '));
                return;
            }
        }
    }
    ~NamespacePair()
    {
        for (const QString& n : {a, b}) {
            if (!n.isEmpty())
                runTool(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("del"), n});
        }
    }
    NamespacePair(const NamespacePair&) = delete;
    NamespacePair& operator=(const NamespacePair&) = delete;
    bool ready() const { return why.isEmpty(); }
    // A command line that runs inside namespace `name`.
    static QStringList inside(const QString& name, QStringList command)
    {
        return QStringList{QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"),
                           name} +
               command;
    }
};

// Runs the calling thread (the event loop's) inside a namespace while it
// lives; sockets, threads and child processes made meanwhile stay in there.
class InNamespace
{
public:
    explicit InNamespace(const QString& name)
    {
        m_home = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        const int ns =
            ::open(("/run/netns/" + name).toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
        m_ok = m_home >= 0 && ns >= 0 && ::setns(ns, CLONE_NEWNET) == 0;
        if (ns >= 0)
            ::close(ns);
    }
    ~InNamespace()
    {
        if (m_ok)
            ::setns(m_home, CLONE_NEWNET);
        if (m_home >= 0)
            ::close(m_home);
    }
    InNamespace(const InNamespace&) = delete;
    InNamespace& operator=(const InNamespace&) = delete;
    bool ok() const { return m_ok; }

private:
    int m_home = -1;
    bool m_ok = false;
};

} // namespace ombla::test
