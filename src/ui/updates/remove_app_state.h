#pragma once

#include "core/uninstaller.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// The removal dialog: what to remove, the measured size of the app's own
// downloads, and the removal's outcome. Lives as long as the dialog.
class RemoveAppState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool forget MEMBER m_forget NOTIFY changed)
    Q_PROPERTY(bool deleteDownloads MEMBER m_deleteDownloads NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // "", "noUninstaller" (or, where the app cannot remove itself, "dragToTrash").
    Q_PROPERTY(QString outcome READ outcome NOTIFY changed)
    Q_PROPERTY(QString downloadsLabel READ downloadsLabel NOTIFY changed)
    Q_PROPERTY(QString downloadsNote READ downloadsNote NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
public:
    explicit RemoveAppState(QObject* parent = nullptr);

    bool busy() const { return m_busy; }
    QString outcome() const;
    QString downloadsLabel() const;
    QString downloadsNote() const;
    QString error() const { return m_error; }

    Q_INVOKABLE void remove();
    // "Quit Ombla": deletes the app data once more, then ends the app.
    Q_INVOKABLE void quit();

Q_SIGNALS:
    void changed();

private:
    static QCoro::Task<void> _measure(QPointer<RemoveAppState> self,
                                      std::shared_ptr<Uninstaller> uninstaller);
    static QCoro::Task<void> _remove(QPointer<RemoveAppState> self,
                                     std::shared_ptr<Uninstaller> uninstaller, bool downloads,
                                     bool forget);
    static QCoro::Task<void> _quit(std::shared_ptr<Uninstaller> uninstaller);

    std::shared_ptr<Uninstaller> m_uninstaller;
    QString m_downloadDir;
    bool m_forget = true;
    bool m_deleteDownloads = false;
    std::optional<qint64> m_size;
    bool m_busy = false;
    std::optional<RemovalOutcome> m_outcome;
    QString m_error;
};

} // namespace ombla
