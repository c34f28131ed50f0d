/*
 * Loads artwork through a folder of files: saved copies first, then the network, and copies saved
 * at other widths if that fails. The art functions map a path, a width and a server origin to a
 * file name; DiskArtCache does the reading, fetching and storing under those names. load() joins
 * calls for the same name onto one Shared result, which stays in m_inflight for a short while
 * after it is known. The load coroutines can outlive the cache, so they test a weak reference to
 * m_alive after a wait before they use members again. prefetch() fills the folder without joining
 * loads or trying other widths.
 */
#include "ui/art_cache.h"

#include "core/app_writers.h"

#include "api/server_client.h"
#include "core/app_log.h"
#include "core/async.h"
#include "core/atomic_file.h"
#include "core/scheduler.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QtConcurrent>

#include <atomic>
#include <coroutine>
#include <filesystem>

#include <qcoro/qcorofuture.h>

namespace ombla {

namespace art {

// Picks the first listed width that is large enough, or the last one when none is, so kWidths must
// be in rising order. If the list were 100, 200, 400, then 150 would give 200 and 900 would give
// 400.
int bucket(int width)
{
    for (int w : kWidths) {
        if (w >= width)
            return w;
    }
    return kWidths[std::size(kWidths) - 1];
}

bool isFullAddress(const QString& path)
{
    return path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://"));
}

namespace {

// Only ASCII letters and digits pass; an accented letter is replaced like any other sign.
bool safeChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' ||
           u == '_' || u == '-';
}

// The length counts hex digits, not bytes: 10 digits keep 40 bits of the hash.
QString hexHash(const QString& text, int length)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(length));
}

QString widthPrefix(std::optional<int> width)
{
    return width ? QString::number(*width) + QLatin1Char('_') : QString();
}

// None of these can name a file: "." and ".." are folders, and their characters would all pass
// sanitize() unchanged.
bool refusedPath(const QString& path)
{
    return path.isEmpty() || path == QLatin1String(".") || path == QLatin1String("..");
}

// Both lengths are part of the names on disk. Changing one means that files saved earlier are no
// longer found.
constexpr int kOriginTagLength = 10;
constexpr int kKeyHashLength = 16;

} // namespace

QString sanitize(const QString& path)
{
    QString out = path;
    // Each unit is replaced one for one, so the length stays the same. Slashes go too, which
    // leaves a single file name that can't lead into another folder.
    for (QChar& c : out) {
        if (!safeChar(c))
            c = QLatin1Char('_');
    }
    return out;
}

// At width 320 the path "/a/b.jpg" becomes "320_o", the 10-digit origin tag, then "__a_b.jpg".
// Without a width the "320_" is missing.
std::optional<QString> cacheFileName(const QString& path, std::optional<int> width,
                                     const QString& homeOrigin)
{
    if (refusedPath(path))
        return std::nullopt;
    // The tag keeps the same path on two servers apart. A full address uses its own origin, so its
    // name does not change with the home server.
    const QString origin = isFullAddress(path) ? http::originOf(QUrl(path)) : homeOrigin;
    const QString tag = hexHash(origin, kOriginTagLength);
    const QString prefix = widthPrefix(width);
    const QString clean = sanitize(path);

    // Turning "/" into "_" is reversible as long as the path has no "_" of
    // its own and nothing else was replaced; otherwise two paths could meet
    // in one name, and the name carries a hash of the whole key.
    bool reversible = !path.contains(QLatin1Char('_'));
    // For example, "/a/b" and "/a_b" both become "_a_b". The second has an underscore of its own,
    // so it gets the hashed name and the first keeps the plain one.
    for (QChar c : path) {
        if (!safeChar(c) && c != QLatin1Char('/'))
            reversible = false;
    }
    const QString plain = prefix + QLatin1Char('o') + tag + QLatin1Char('_') + clean;
    if (reversible && plain.size() <= kMaxNameLength)
        return plain;

    // The "x" tag keeps hashed names apart from plain ones.
    const QString hash = hexHash(origin + QLatin1Char('\n') + path, kKeyHashLength);
    // The width is not part of the hash, because the prefix already carries it.
    const QString head = prefix + QLatin1Char('x') + tag + QLatin1Char('_');
    // What is left for readable text after the head, one underscore and the hash. At width 320 the
    // head takes 4 + 1 + 10 + 1 = 16 characters, so the text gets kMaxNameLength - 33.
    const int room = kMaxNameLength - int(head.size()) - 1 - kKeyHashLength;
    return head + clean.left(std::max(0, room)) + QLatin1Char('_') + hash;
}

// Has neither origin tag nor hash. It serves only to find older files: store() is given names from
// cacheFileName().
std::optional<QString> legacyFileName(const QString& path, std::optional<int> width)
{
    if (refusedPath(path))
        return std::nullopt;
    return widthPrefix(width) + sanitize(path);
}

// Wider copies come first, nearest first, since they can be scaled down; then narrower ones from
// the largest down, then the copy saved without a width. With a list of 100, 200, 400, 800 and a
// width of 200 the order would be 400, 800, 100, none. Without a width it runs from the largest
// down.
std::vector<std::optional<int>> fallbackWidths(std::optional<int> width)
{
    const int w = width.value_or(kWidths[std::size(kWidths) - 1]);
    std::vector<std::optional<int>> out;
    for (int c : kWidths) {
        if (c >= w && std::optional<int>(c) != width)
            out.push_back(c);
    }
    for (auto it = std::rbegin(kWidths); it != std::rend(kWidths); ++it) {
        if (*it < w && std::optional<int>(*it) != width)
            out.push_back(*it);
    }
    if (width)
        out.push_back(std::nullopt);
    return out;
}

} // namespace art

namespace {

// Not owned: whoever sets it keeps the cache alive, and the destructor clears it.
DiskArtCache* g_instance = nullptr;
std::atomic<quint64> g_tmpCounter{0};

const QString kLegacyOriginFile = QStringLiteral(".legacy-origin");

// The bytes of a file, or none when it does not exist. Throws when it
// exists but cannot be read.
std::optional<QByteArray> readIfThere(const QString& file)
{
    QFile f(file);
    if (!f.exists())
        return std::nullopt;
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open " + file.toStdString());
    QByteArray bytes = f.readAll();
    // readAll() returns what it got even when reading breaks off, so the error state is the only
    // sign of a partial picture.
    if (f.error() != QFileDevice::NoError)
        throw std::runtime_error("cannot read " + file.toStdString());
    return bytes;
}

void writeAtomically(const QString& file, const QByteArray& bytes, const QString& tmp)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    const std::filesystem::path tmpPath(tmp.toStdString());
    try {
        // The bytes go to tmp first and only then take the place of the real file, so a failed
        // write doesn't leave half a picture under its name.
        atomicfile::writeWhole(tmpPath, std::string_view(bytes.constData(), bytes.size()), true);
        atomicfile::replaceFile(tmpPath, std::filesystem::path(file.toStdString()), false);
    } catch (...) {
        // The error_code form does not throw, so a failed clean-up can't hide the error being
        // passed on.
        std::error_code ec;
        std::filesystem::remove(tmpPath, ec);
        throw;
    }
}

} // namespace

// One load of one key: its result once known, and the loads waiting for it.
struct DiskArtCache::Shared
{
    bool done = false;
    std::optional<QByteArray> result;
    std::vector<std::coroutine_handle<>> waiters;

    struct Awaiter
    {
        // A plain pointer: the waiting coroutine must hold its own shared_ptr for as long as it
        // waits.
        Shared* shared;
        // Once the result is known there is no suspension, which is how calls within the sharing
        // window get it at once.
        bool await_ready() const noexcept { return shared->done; }
        void await_suspend(std::coroutine_handle<> h) { shared->waiters.push_back(h); }
        // Returns a copy, since several waiters read the same result.
        std::optional<QByteArray> await_resume() const { return shared->result; }
    };

    void finish(std::optional<QByteArray> value)
    {
        // The result and the flag must be set before anyone is resumed, as await_resume() reads
        // the result straight away.
        result = std::move(value);
        done = true;
        // The list is moved out first, so the loop does not depend on what resumed code does to
        // this object.
        const auto waiting = std::move(waiters);
        waiters.clear();
        for (auto h : waiting)
            h.resume();
    }
};

DiskArtCache::DiskArtCache(Options options)
    : m_options(std::move(options)), m_alive(std::make_shared<bool>(true))
{
    // Only the client for full addresses has a default; a missing server client makes fetch()
    // throw.
    if (!m_options.plainClient)
        m_options.plainClient = makePlainClient();
}

DiskArtCache::~DiskArtCache()
{
    *m_alive = false;
    // Leaves the pointer alone if another cache has been set since.
    if (g_instance == this)
        g_instance = nullptr;
}

DiskArtCache* DiskArtCache::instance()
{
    return g_instance;
}

void DiskArtCache::setInstance(DiskArtCache* cache)
{
    g_instance = cache;
}

std::shared_ptr<http::HttpClient> DiskArtCache::makePlainClient()
{
    http::HttpClientOptions o;
    o.connectTimeoutMs = serverClient::kConnectTimeoutMs;
    o.receiveTimeoutMs = serverClient::kReceiveTimeoutMs;
    o.redirects = http::RedirectPolicy::Any;
    o.maxRedirects = serverClient::kMaxRedirects;
    return std::make_shared<http::HttpClient>(o);
}

QString DiskArtCache::homeOrigin() const
{
    // Asked for on each call, so a change of home server takes effect with the next load.
    const QString url = m_options.homeServerUrl ? m_options.homeServerUrl() : QString();
    return http::originOf(QUrl(url));
}

QString DiskArtCache::filePath(const QString& path, std::optional<int> width) const
{
    const auto name = art::cacheFileName(path, width, homeOrigin());
    // An empty result marks a refused path, and store() then keeps nothing.
    return name ? inFolder(*name) : QString();
}

QString DiskArtCache::inFolder(const QString& name) const
{
    return QDir(m_options.folder).filePath(name);
}

bool DiskArtCache::legacyAllowed(const QString& origin) const
{
    // Files named before names carried an origin belong to the server the
    // app used then; the first home server seen since claims them.
    const QString marker = inFolder(kLegacyOriginFile);
    // The marker is read or written once, and the answer is then kept in m_legacyOrigin.
    if (!m_legacyOrigin) {
        QFile f(marker);
        if (f.open(QIODevice::ReadOnly)) {
            m_legacyOrigin = QString::fromUtf8(f.readAll()).trimmed();
        } else if (!origin.isEmpty() && !appWriters::stopped()) {
            try {
                const QString tmp = marker + QStringLiteral(".tmp");
                writeAtomically(marker, origin.toUtf8(), tmp);
            } catch (const std::exception& e) {
                // A marker that can't be written is only logged; the origin still holds for this
                // run.
                appLog().warn(QStringLiteral("art"),
                              QStringLiteral("cannot note the cache's first server: %1")
                                  .arg(QString::fromUtf8(e.what())));
            }
            m_legacyOrigin = origin;
        } else {
            // Nothing is remembered here, so a later call with a known origin can still claim the
            // files.
            return false;
        }
    }
    return !origin.isEmpty() && *m_legacyOrigin == origin;
}

QCoro::Task<std::optional<QByteArray>> DiskArtCache::load(QString path, std::optional<int> width)
{
    const auto name = art::cacheFileName(path, width, homeOrigin());
    if (!name)
        co_return std::nullopt;
    const QString key = *name;
    // value() gives a null pointer for an unknown key. A finished load still in its window is
    // found too, even one that ended without a picture.
    std::shared_ptr<Shared> shared = m_inflight.value(key);
    if (!shared) {
        shared = std::make_shared<Shared>();
        // Entered before the load starts, so a call that arrives while it runs joins it.
        m_inflight.insert(key, shared);
        detach(runLoad(shared, key, path, width), QStringLiteral("art"));
    }
    // The shared state outlives this wait even when the window closes first.
    Shared::Awaiter wait{shared.get()};
    auto result = co_await wait;
    co_return result;
}

QCoro::Task<void> DiskArtCache::runLoad(std::shared_ptr<Shared> shared, QString key, QString path,
                                        std::optional<int> width)
{
    const std::weak_ptr<bool> alive = m_alive;
    auto task = loadUnshared(path, width);
    std::optional<QByteArray> result = co_await std::move(task);
    if (alive.expired()) {
        // The cache is gone, so no member may be used, but the waiting loads must still be resumed
        // or they would hang.
        shared->finish(std::move(result));
        co_return;
    }
    // Later calls within the window get this same result; after it they
    // look at the disk (and the server) again.
    Scheduler::instance().singleShot(art::kShareAfterResultMs,
                                     [this, alive, key, weak = std::weak_ptr<Shared>(shared)]() {
                                         if (alive.expired())
                                             return;
                                         // Erases the entry only if it still belongs to this load;
                                         // a newer one under the same key stays. The weak pointer
                                         // keeps the timer from holding the picture in memory.
                                         const auto it = m_inflight.constFind(key);
                                         if (it != m_inflight.constEnd() && *it == weak.lock())
                                             m_inflight.erase(it);
                                     });
    // Comes after the timer is set, because finish() resumes the waiters right here and their code
    // may do anything, even destroy the cache.
    shared->finish(std::move(result));
}

QCoro::Task<std::optional<QByteArray>> DiskArtCache::loadUnshared(QString path,
                                                                  std::optional<int> width)
{
    const std::weak_ptr<bool> alive = m_alive;
    bool failed = false;
    try {
        auto saved = readSaved(path, width);
        auto found = co_await std::move(saved);
        if (found)
            co_return found;
        if (alive.expired())
            co_return std::nullopt;
        auto fetching = fetch(path, width);
        QByteArray body = co_await std::move(fetching);
        // The picture has arrived but the cache is gone, so it is handed over without being
        // stored.
        if (alive.expired())
            co_return body.isEmpty() ? std::nullopt : std::optional<QByteArray>(body);
        // An empty body comes back as none. That is an answer and not a failure, so no other
        // widths are tried for it.
        auto storing = store(filePath(path, width), std::move(body));
        auto stored = co_await std::move(storing);
        co_return stored;
    } catch (const std::exception& e) {
        appLog().debug(QStringLiteral("art"), QStringLiteral("load failed, trying other widths: %1")
                                                  .arg(QString::fromUtf8(e.what())));
        // C++ does not allow co_await inside a catch block, so the failure is only noted and the
        // search for other widths runs below.
        failed = true;
    }
    if (!failed || alive.expired())
        co_return std::nullopt;
    // Looks only at saved files; there is no further request to the network.
    for (const auto& other : art::fallbackWidths(width)) {
        try {
            auto saved = readSaved(path, other);
            auto found = co_await std::move(saved);
            if (found)
                co_return found;
        } catch (const std::exception&) {
            // An unreadable candidate moves on to the next one.
        }
        if (alive.expired())
            co_return std::nullopt;
    }
    co_return std::nullopt;
}

QStringList DiskArtCache::savedFiles(const QString& path, std::optional<int> width) const
{
    QStringList files;
    const QString origin = homeOrigin();
    if (const auto name = art::cacheFileName(path, width, origin))
        files << inFolder(*name);
    // Old names say nothing about the server, so they count only for paths on the home server that
    // the marker names. They come second, after the current name.
    if (!art::isFullAddress(path) && legacyAllowed(origin)) {
        if (const auto legacy = art::legacyFileName(path, width))
            files << inFolder(*legacy);
    }
    return files;
}

QCoro::Task<std::optional<QByteArray>> DiskArtCache::readSaved(QString path,
                                                               std::optional<int> width)
{
    // The capture calls savedFiles() before the task is handed over, so the pool thread gets plain
    // names and touches no member of the cache.
    auto future =
        QtConcurrent::run([files = savedFiles(path, width)]() -> std::optional<QByteArray> {
            for (const QString& f : files) {
                if (auto bytes = readIfThere(f))
                    return bytes;
            }
            return std::nullopt;
        });
    auto found = co_await std::move(future);
    co_return found;
}

QCoro::Task<bool> DiskArtCache::isSaved(QString path, std::optional<int> width)
{
    // Only asks whether a file exists and does not open it.
    auto future = QtConcurrent::run([files = savedFiles(path, width)]() {
        return std::any_of(files.begin(), files.end(),
                           [](const QString& f) { return QFile::exists(f); });
    });
    const bool saved = co_await std::move(future);
    co_return saved;
}

QCoro::Task<QByteArray> DiskArtCache::fetch(QString path, std::optional<int> width)
{
    // A full address goes through the plain client, and the width is not sent. Each width asked
    // for therefore fetches the same address, though it is saved under its own name.
    if (art::isFullAddress(path)) {
        http::Request request = http::Request::get(path);
        request.responseType = http::ResponseType::Bytes;
        auto sending = m_options.plainClient->send(std::move(request));
        http::Response response = co_await std::move(sending);
        co_return response.bytes;
    }
    if (!m_options.client)
        throw std::runtime_error("no server client for artwork");
    http::Request request = http::Request::get(path);
    request.responseType = http::ResponseType::Bytes;
    if (width)
        request.query.append({QStringLiteral("w"), QString::number(*width)});
    auto sending = m_options.client->send(std::move(request));
    http::Response response = co_await std::move(sending);
    co_return response.bytes;
}

QCoro::Task<std::optional<QByteArray>> DiskArtCache::store(QString file, QByteArray body)
{
    if (body.isEmpty())
        co_return std::nullopt;
    // Nothing more is kept once the app's data is being removed.
    if (file.isEmpty() || appWriters::stopped())
        co_return body;
    // The time and the counter give each write its own temporary file, so two writes of the same
    // picture do not share one. It lies beside the final file, so replacing that is a move within
    // one folder.
    const QString tmp = QStringLiteral("%1.%2-%3.tmp")
                            .arg(file)
                            .arg(Scheduler::instance().wallUs())
                            .arg(g_tmpCounter.fetch_add(1));
    // Errors are turned into text inside the task. A full disk thus costs a warning in the log,
    // and the caller still gets the picture.
    auto future = QtConcurrent::run([file, body, tmp]() -> QString {
        try {
            writeAtomically(file, body, tmp);
            return {};
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
    });
    const QString failure = co_await std::move(future);
    if (!failure.isEmpty())
        appLog().warn(QStringLiteral("art"),
                      QStringLiteral("cannot keep a picture: %1").arg(failure));
    co_return body;
}

QCoro::Task<bool> DiskArtCache::prefetch(QString path, std::optional<int> width)
{
    try {
        // Refused paths end here, before any request is sent.
        if (!art::cacheFileName(path, width, homeOrigin()))
            co_return false;
        auto checking = isSaved(path, width);
        if (co_await std::move(checking))
            co_return true;
        auto fetching = fetch(path, width);
        QByteArray body = co_await std::move(fetching);
        auto storing = store(filePath(path, width), std::move(body));
        auto stored = co_await std::move(storing);
        // Has a value whenever the body was not empty; an empty body gives false.
        co_return stored.has_value();
    } catch (const std::exception& e) {
        appLog().debug(QStringLiteral("art"),
                       QStringLiteral("prefetch failed: %1").arg(QString::fromUtf8(e.what())));
        co_return false;
    } catch (...) {
        co_return false;
    }
}

} // namespace ombla
