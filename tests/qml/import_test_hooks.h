#pragma once

// Test-only hooks for the import sheet and the drop target: the real
// import controller of a registry of its own, matching against a test
// server, with local files that the server knows exactly, guesses or does
// not know, a picker whose answer the test sets, and drags of file
// addresses delivered to the window as the system delivers them.

#include "downloads/download_engine.h"
#include "downloads/import_scan.h"
#include "downloads_test_hooks.h"
#include "integration/downloads/download_world.h"
#include "services/import_controller.h"
#include "ui/downloads/import_picker.h"
#include "ui/downloads/import_sheet_rules.h"

#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QQuickItem>
#include <QQuickWindow>

namespace ombla::test {

inline QCoro::Task<QStringList> importTestPick(QStringList paths, bool fail)
{
    if (fail)
        throw std::runtime_error("no dialog in this test");
    co_return paths;
}

class ImportTestHooks : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int pickerCalls MEMBER m_pickerCalls)
    Q_PROPERTY(bool pickedFolder MEMBER m_pickedFolder)
public:
    ~ImportTestHooks() override { stop(); }

    Q_INVOKABLE void start()
    {
        stop();
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<TestServer>();
        auto queue = std::make_shared<EventQueue>(m_dir->filePath(QStringLiteral("outbox.json")),
                                                  downloadsRefuseBatch);
        queue->setEnabled(false);
        // Small files stand in for videos: under the fingerprint window the
        // whole file is hashed, on both sides.
        const ImportConfig config{.minSizeBytes = 1024};
        const QPointer<ImportTestHooks> self = this;
        const ImportPicker picker = [self](bool folder) {
            if (!self)
                return importTestPick({}, true);
            ++self->m_pickerCalls;
            self->m_pickedFolder = folder;
            return importTestPick(self->m_pickerPaths, self->m_pickerFails);
        };
        m_registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider,
                               AppPaths(m_dir->filePath(QStringLiteral("support")))),
            reg::overrideValue(eventQueueProvider, queue),
            reg::overrideValue(
                notificationsProvider,
                std::shared_ptr<AppNotifications>(std::make_shared<DownloadsQuietNotifications>())),
            reg::overrideValue(tokenStoreProvider,
                               std::shared_ptr<TokenStore>(std::make_shared<MemoryTokenStore>(
                                   QStringLiteral("tok-olive")))),
            reg::overrideWith(authProvider, std::function<std::unique_ptr<AuthController>()>([] {
                                  return std::make_unique<DownloadsTestAuth>();
                              })),
            reg::overrideValue(importConfigProvider, config),
            reg::overrideValue(importPickerProvider, picker),
        });
        const QString base = m_server->baseUrl();
        const QString videos = m_dir->filePath(QStringLiteral("library"));
        m_registry->holder(prefsProvider).update([&](const AppPrefs& p) {
            return p.copyWith({.serverUrl = base, .downloadDir = videos});
        });
        m_previous = reg::Registry::current();
        reg::Registry::setCurrent(m_registry.get());
        m_registry->read(engineProvider)->init();
        m_pickerCalls = 0;
        m_pickerPaths.clear();
        m_pickerFails = false;
    }
    Q_INVOKABLE void stop()
    {
        if (!m_registry)
            return;
        reg::Registry::setCurrent(m_previous);
        m_registry.reset();
        m_server.reset();
        m_dir.reset();
    }

    // A folder of the test's own for local files.
    Q_INVOKABLE QString folder(const QString& name) const
    {
        const QString path = m_dir->filePath(QStringLiteral("in/") + name);
        QDir().mkpath(path);
        return path;
    }
    // A copy of the library's film (media file 11, "Alpha Film").
    Q_INVOKABLE QString exactFile(const QString& folderName, const QString& name) const
    {
        return write(folderName, name, syntheticBytes(11, 0, 1048699));
    }
    // A file the server does not know.
    Q_INVOKABLE QString unknownFile(const QString& folderName, const QString& name) const
    {
        return write(folderName, name, unique(name));
    }
    // A file the server takes for another version of "Beta Film", naming
    // its media file 12 when withFile.
    Q_INVOKABLE QString guessFile(const QString& folderName, const QString& name, bool withFile)
    {
        const QString path = write(folderName, name, unique(name));
        const Fingerprint f = fingerprintFileBlocking(path, kFingerprintBytes);
        Json g{{"size", f.size},
               {"head", f.head.toStdString()},
               {"tail", f.tail.toStdString()},
               {"title_id", 2}};
        if (withFile)
            g["media_file_id"] = 12;
        m_server->control("POST", QStringLiteral("match"), Json{{"guesses", Json::array({g})}});
        return path;
    }
    // A file the scan lists but nobody may read.
    Q_INVOKABLE QString unreadableFile(const QString& folderName, const QString& name) const
    {
        const QString path = write(folderName, name, unique(name));
        QFile::setPermissions(path, QFileDevice::Permissions());
        return path;
    }

    // Holds the requests of a path until the gate opens.
    Q_INVOKABLE void hold(const QString& path, const QString& gate)
    {
        m_server->next(Json{{"path", path.toStdString()}, {"gate", gate.toStdString()}});
    }
    Q_INVOKABLE void open(const QString& gate)
    {
        m_server->control("POST", QStringLiteral("gate"), Json{{"gate", gate.toStdString()}});
    }
    Q_INVOKABLE int requests(const QString& path) { return int(m_server->requests(path).size()); }

    Q_INVOKABLE void pickerAnswers(const QStringList& paths)
    {
        m_pickerPaths = paths;
        m_pickerFails = false;
    }
    Q_INVOKABLE void pickerFails() { m_pickerFails = true; }

    Q_INVOKABLE QString phase() const
    {
        return wireName(m_registry->holder(importProvider).state().phase);
    }
    Q_INVOKABLE int rows() const
    {
        return int(m_registry->holder(importProvider).state().rows.size());
    }
    Q_INVOKABLE QString error() const
    {
        return m_registry->holder(importProvider).state().error.value_or(QString());
    }
    // The engine holds a finished download of the media file, on disk.
    Q_INVOKABLE bool downloaded(qint64 mediaFileId) const
    {
        const auto job = m_registry->read(engineProvider)->jobForMediaFile(mediaFileId);
        return job && job->status == DownloadStatus::completed && QFile::exists(job->destPath);
    }

    // One step of a drag of local files over the item's window, at (x, y)
    // of the item: "enter", "move", "leave" or "drop".
    Q_INVOKABLE void drag(QQuickItem* item, const QString& step, const QStringList& paths, qreal x,
                          qreal y)
    {
        QQuickWindow* window = item ? item->window() : nullptr;
        if (!window)
            return;
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        m_mime.setUrls(urls);
        const QPoint at = item->mapToScene(QPointF(x, y)).toPoint();
        if (step == QLatin1String("enter")) {
            QDragEnterEvent e(at, Qt::CopyAction, &m_mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(window, &e);
        } else if (step == QLatin1String("move")) {
            QDragMoveEvent e(at, Qt::CopyAction, &m_mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(window, &e);
        } else if (step == QLatin1String("leave")) {
            QDragLeaveEvent e;
            QCoreApplication::sendEvent(window, &e);
        } else {
            QDropEvent e(at, Qt::CopyAction, &m_mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(window, &e);
        }
    }

private:
    QString write(const QString& folderName, const QString& name, const QByteArray& bytes) const
    {
        const QString path = QDir(folder(folderName)).filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            throw std::runtime_error("cannot write " + path.toStdString());
        return path;
    }
    // Content of its own for each name, over the scan's least size.
    static QByteArray unique(const QString& name)
    {
        return syntheticBytes(int(qHash(name) & 0x7fffffff), 3, 8192);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<reg::Registry> m_registry;
    reg::Registry* m_previous = nullptr;
    QMimeData m_mime;
    int m_pickerCalls = 0;
    bool m_pickedFolder = false;
    QStringList m_pickerPaths;
    bool m_pickerFails = false;
};

inline void registerImportTestHooks()
{
    qmlRegisterSingletonType<ImportTestHooks>(
        "OmblaTest", 1, 0, "ImportTestHooks",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new ImportTestHooks; });
}

} // namespace ombla::test
