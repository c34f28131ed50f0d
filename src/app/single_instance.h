#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

namespace ombla {

// The app is the only writer of its support folder: the running instance
// holds an exclusive lock on a file there, which the operating system drops
// when the process ends (a crash or a kill included), and listens on a local
// socket private to the user and the folder. A second start hands its links
// over that socket, asks the running one to raise its window, and leaves.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* kLockName = "ombla.lock";
    // Links of this size or more are dropped, as the Windows host does.
    static constexpr qsizetype kMaxLinkBytes = 4096;

    explicit SingleInstance(QString supportFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock and starts listening. False when another process holds
    // the lock (or the lock file cannot be opened at all).
    bool acquire();
    // The same, trying again for up to timeoutMs while another process
    // holds the lock: a copy started to replace the running one waits for
    // it to end instead of handing over to it.
    bool acquireWaiting(int timeoutMs);
    bool held() const { return m_fd >= 0; }

    // The second start's side: sends the links and the raise request to the
    // running instance and waits for its answer, bounded in time.
    static bool handOff(const QString& supportFolder, const QStringList& links,
                        int timeoutMs = 3000);

    // The socket's path for a support folder: in the user's runtime folder,
    // else the temporary folder with the user id in the name.
    static QString socketPath(const QString& supportFolder);

Q_SIGNALS:
    void linkReceived(const QString& link);
    void raiseRequested();

private:
    void onConnection();

    QString m_folder;
    int m_fd = -1;
    QLocalServer m_server;
};

// Brings the main window to the front (restored when minimised).
void raiseMainWindow();

} // namespace ombla
