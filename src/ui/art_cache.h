#pragma once

#include "api/http_client.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace ombla {

namespace art {

// The widths the server renders artwork at.
inline constexpr int kWidths[] = {92, 185, 342, 500, 780, 1280, 1920};
// How long a finished load stays shared with later calls of the same key.
inline constexpr qint64 kShareAfterResultMs = 1000;
// Longest cache file name; longer ones are cut and carry a hash instead.
inline constexpr int kMaxNameLength = 150;

// The first server width at least `width` wide, 1920 above that.
int bucket(int width);

// Whether `path` is a full address of its own rather than a server path.
bool isFullAddress(const QString& path);

// The path with every character outside A-Z a-z 0-9 . _ - replaced by "_".
QString sanitize(const QString& path);

// The cache file name of one artwork at one width. Server paths are tagged
// with the home server's origin, full addresses with their own, so two
// servers that use the same path never share a file. A name whose path
// needed more than "/" replaced (and so could collide with another path's)
// or that would be longer than kMaxNameLength carries a hash of the whole
// key instead. None for paths that cannot name a file ("", ".", "..").
std::optional<QString> cacheFileName(const QString& path, std::optional<int> width,
                                     const QString& homeOrigin);

// The name files had before they carried an origin ("342__art_12_poster.jpg"),
// read as a fallback for the server that was in use then. None when the
// name would be "." or "..".
std::optional<QString> legacyFileName(const QString& path, std::optional<int> width);

// The widths tried, in order, after a load at `width` failed: the wider
// ones ascending, then the narrower ones descending, then the file without
// a width; the requested one itself is left out.
std::vector<std::optional<int>> fallbackWidths(std::optional<int> width);

} // namespace art

// Every fetched artwork as a file of its own in the art-cache folder, so
// pictures show without a network and are fetched once per width. One
// instance lives for the whole process (instance()); start-up makes it
// after the HTTP client. All work runs on the GUI thread; file reads and
// writes happen on worker threads and are awaited.
class DiskArtCache
{
public:
    struct Options
    {
        // The app's server client: base address and token per request.
        std::shared_ptr<http::HttpClient> client;
        // A client without a base address or sign-in, for full addresses.
        std::shared_ptr<http::HttpClient> plainClient;
        QString folder;
        // The home server's address (the server_url preference), which names
        // the files of server paths also while a trip routes the requests
        // elsewhere.
        std::function<QString()> homeServerUrl;
    };

    explicit DiskArtCache(Options options);
    ~DiskArtCache();
    DiskArtCache(const DiskArtCache&) = delete;
    DiskArtCache& operator=(const DiskArtCache&) = delete;

    // The process-wide instance, or null before start-up made it.
    static DiskArtCache* instance();
    static void setInstance(DiskArtCache* cache);

    // A plain client as full addresses need it: no base, no token, no app
    // headers, with the ordinary time-outs.
    static std::shared_ptr<http::HttpClient> makePlainClient();

    // The bytes of one artwork at one width, from disk or from the server;
    // none when neither has them (after trying the other saved widths).
    // Concurrent calls of one key, and calls within a second of its result,
    // share one result.
    QCoro::Task<std::optional<QByteArray>> load(QString path, std::optional<int> width);
    // Makes sure the artwork is on disk: true when it was or now is. Never
    // shared with other calls, never throws.
    QCoro::Task<bool> prefetch(QString path, std::optional<int> width);

    const QString& folder() const { return m_options.folder; }
    // Where one artwork at one width is kept; empty for a refused path.
    QString filePath(const QString& path, std::optional<int> width) const;

private:
    struct Shared;
    QString homeOrigin() const;
    QCoro::Task<void> runLoad(std::shared_ptr<Shared> shared, QString key, QString path,
                              std::optional<int> width);
    QCoro::Task<std::optional<QByteArray>> loadUnshared(QString path, std::optional<int> width);
    // The files one artwork at one width may be kept in, in reading order.
    QStringList savedFiles(const QString& path, std::optional<int> width) const;
    QString inFolder(const QString& name) const;
    QCoro::Task<std::optional<QByteArray>> readSaved(QString path, std::optional<int> width);
    QCoro::Task<bool> isSaved(QString path, std::optional<int> width);
    QCoro::Task<QByteArray> fetch(QString path, std::optional<int> width);
    QCoro::Task<std::optional<QByteArray>> store(QString file, QByteArray body);
    bool legacyAllowed(const QString& origin) const;

    Options m_options;
    QHash<QString, std::shared_ptr<Shared>> m_inflight;
    // The server that old files without an origin in their name belong to.
    mutable std::optional<QString> m_legacyOrigin;
    std::shared_ptr<bool> m_alive;
};

} // namespace ombla
