/*
 * Decides which process runs as the app and passes later starts on to it. A start calls acquire,
 * or acquireWaiting when it replaces a running copy; the winner keeps the lock descriptor and
 * listens on a socket whose name both sides derive with socketPath. A start that loses calls
 * handOff, which sends one JSON line and blocks until the answer "ok". On the winner's side
 * onConnection turns that line into signals.
 */
#include "app/single_instance.h"

#include "core/app_log.h"
#include "core/app_paths.h"
#include "core/json.h"
#include "core/window_control.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QWindow>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace ombla {

namespace {
const QString kSingleInstanceLog = QStringLiteral("app");
// A hand-off message is one JSON line; anything longer is not ours.
constexpr qsizetype kMaxMessageBytes = 64 * 1024;
} // namespace

SingleInstance::SingleInstance(QString supportFolder, QObject* parent)
    : QObject(parent), m_folder(std::move(supportFolder))
{
    // The access option takes effect when the socket is created, so it has to be set before
    // acquire calls listen.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
}

SingleInstance::~SingleInstance()
{
    // The socket goes before the lock. In the other order a new process could take the lock and
    // create its own socket at the same path, which this close would then remove.
    m_server.close();
#ifdef Q_OS_UNIX
    if (m_fd >= 0)
        ::close(m_fd);
#endif
}

QString SingleInstance::socketPath(const QString& supportFolder)
{
    // Cleaning the path first gives "/a/b/" and "/a/b" the same name. Sixteen hex digits keep the
    // name short however deep the folder is, as Unix socket paths have a small length limit.
    const QByteArray hash = QCryptographicHash::hash(QDir::cleanPath(supportFolder).toUtf8(),
                                                     QCryptographicHash::Sha256)
                                .toHex()
                                .left(16);
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return runtime + QStringLiteral("/ombla-") + QString::fromLatin1(hash) +
               QStringLiteral(".sock");
#ifdef Q_OS_UNIX
    const QString user = QString::number(::getuid());
#else
    const QString user = qEnvironmentVariable("USERNAME");
#endif
    return QDir::tempPath() + QStringLiteral("/ombla-") + user + QLatin1Char('-') +
           QString::fromLatin1(hash) + QStringLiteral(".sock");
}

bool SingleInstance::acquire()
{
    // A second open in this process would count as a separate flock holder and be refused by our
    // own lock, so a repeated call must stop here.
    if (held())
        return true;
#ifdef Q_OS_UNIX
    QDir().mkpath(m_folder);
    const QByteArray path = joinPath(m_folder, QString::fromLatin1(kLockName)).toLocal8Bit();
    // Without O_CLOEXEC a program started from this process would inherit the descriptor and could
    // keep the lock after we exit.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        appLog().warn(kSingleInstanceLog, QStringLiteral("lock file cannot be opened"));
        return false;
    }
    // LOCK_NB makes a held lock fail at once instead of blocking; waiting is left to
    // acquireWaiting.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    // The open descriptor is the lock, so it stays open until the destructor.
    m_fd = fd;
#else
    m_fd = 0;
#endif
    // Holding the lock, any socket left by an instance that died is stale.
    const QString socket = socketPath(m_folder);
    // On Unix a leftover socket file would make listen fail with the address in use. Doing this
    // before the lock is held could remove a live instance's socket.
    QLocalServer::removeServer(socket);
    // A failed listen is logged but the lock is kept: this process still counts as the running
    // instance, though later starts cannot reach it.
    if (!m_server.listen(socket))
        appLog().warn(kSingleInstanceLog, QStringLiteral("hand-off socket not available"),
                      {{"error", m_server.errorString().toStdString()}});
    return true;
}

bool SingleInstance::acquireWaiting(int timeoutMs)
{
    // Before the event loop runs: a bounded wait of the launcher itself.
    const QDeadlineTimer deadline(timeoutMs);
    // The lock is tried before the deadline is looked at, so a timeout of 0 still makes one
    // attempt.
    while (!acquire()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

void SingleInstance::onConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QPointer<QLocalSocket> guard(socket);
        connect(socket, &QLocalSocket::readyRead, this, [this, guard]() {
            if (!guard)
                return;
            // Checked before looking for a line end, so a sender that never ends its line cannot
            // grow the buffer without limit. 65536 waiting bytes pass, 65537 end the connection.
            if (guard->bytesAvailable() > kMaxMessageBytes) {
                guard->abort();
                return;
            }
            // A partial line stays buffered until the next readyRead.
            if (!guard->canReadLine())
                return;
            const QByteArray line = guard->readLine(kMaxMessageBytes);
            // With exceptions off, broken text gives a discarded value, which is not an object, so
            // the check below covers it too.
            Json message = Json::parse(line.toStdString(), nullptr, false);
            if (!message.is_object()) {
                guard->abort();
                return;
            }
            const auto links = message.find("links");
            if (links != message.end() && links->is_array()) {
                for (const auto& l : *links) {
                    if (!l.is_string())
                        continue;
                    const auto& text = l.get_ref<const std::string&>();
                    // The size is in UTF-8 bytes: 4095 is kept, 4096 is dropped, and the links
                    // after it are still read.
                    if (static_cast<qsizetype>(text.size()) >= kMaxLinkBytes)
                        continue;
                    Q_EMIT linkReceived(QString::fromStdString(text));
                }
            }
            Q_EMIT raiseRequested();
            // The answer follows the signals, and its line end is what the sender's canReadLine
            // waits for.
            guard->write("ok\n");
            guard->flush();
            guard->disconnectFromServer();
        });
    }
}

bool SingleInstance::handOff(const QString& supportFolder, const QStringList& links, int timeoutMs)
{
    const QString path = socketPath(supportFolder);
    QDeadlineTimer deadline(timeoutMs);
    Json list = Json::array();
    for (const auto& l : links)
        list.push_back(l.toStdString());
    // dump() escapes line breaks inside strings, so the added one is the only one and marks the
    // message's end.
    const QByteArray message =
        QByteArray::fromStdString(Json{{"links", list}, {"raise", true}}.dump()) + '\n';
    // The running instance takes the lock before it listens: keep trying for
    // a moment while it is still starting.
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(path);
        // The deadline may pass between the loop's check and this call; the wait is then 1 ms. The
        // same holds for the read below.
        if (socket.waitForConnected(
                static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
            socket.write(message);
            socket.flush();
            while (!socket.canReadLine() && !deadline.hasExpired()) {
                if (!socket.waitForReadyRead(
                        static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))))
                    break;
            }
            if (socket.canReadLine() && socket.readLine().trimmed() == "ok")
                return true;
        }
        QThread::msleep(50);
    }
    return false;
}

void raiseMainWindow()
{
    QWindow* window = mainWindow();
    if (!window)
        return;
    // Restoring comes first, since raising alone does not bring back a minimised window.
    if (window->windowStates() & Qt::WindowMinimized)
        window->showNormal();
    window->show();
    window->raise();
    window->requestActivate();
}

} // namespace ombla

#include "moc_single_instance.cpp"
