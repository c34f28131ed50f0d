/*
 * Backs a dialog that searches subtitles for one media file, downloads the picked one and saves it
 * next to the video. A search fills m_results or m_error; pick() starts pickNow(), which asks the
 * API for the subtitle, reads its bytes through _download(), writes them under the name from
 * fetchedSubtitlePath() and leaves a track in m_result. Closing goes through _finish(), and m_open
 * stays false from then on. The searching and picking coroutines may resume after the object is
 * gone, so they test the alive token before touching members again.
 */
#include "ui/player/subtitle_search_state.h"

#include "api/api_exception.h"
#include "api/http_client.h"
#include "api/ombla_api.h"
#include "core/app_log.h"
#include "core/format.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

#include <stdexcept>

namespace ombla {

namespace {

const QString kSearchComponent = QStringLiteral("subtitle-search");
const QString kSubtitleSaveFailed = QStringLiteral("Couldn't save the subtitle file.");
constexpr qint64 kSubtitleReceiveMs = 30'000;

bool _wholeMatch(const QRegularExpression& re, const QString& text)
{
    return re.match(text).hasMatch();
}

} // namespace

QString subtitleLanguagePart(const QString& language)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9-]{1,16}$"));
    return _wholeMatch(re, language) ? language : QStringLiteral("und");
}

QString subtitleProviderPart(const QString& providerId)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    if (_wholeMatch(re, providerId))
        return providerId;
    // Still one name per provider id, so two odd ids do not overwrite each
    // other's file.
    const QByteArray digest =
        QCryptographicHash::hash(providerId.toUtf8(), QCryptographicHash::Sha256).toHex();
    // Sixteen hex digits are the first 8 of the digest's 32 bytes, and they fit the alphabet
    // accepted above. An empty id or one of 65 characters ends up here too.
    return QString::fromLatin1(digest.left(16));
}

QString subtitleFormatPart(const QString& format)
{
    // Lowered first, so "SRT" is recognised and the file name gets "srt".
    const QString f = format.toLower();
    for (const char* known : {"srt", "ass", "ssa", "vtt"})
        if (f == QLatin1String(known))
            return f;
    return QStringLiteral("srt");
}

// For "/v/Film.2021.mkv", language "en", provider "123", sdh set and format "SRT", the result is
// "/v/Film.2021.en.os123.sdh.srt": completeBaseName() drops only the last suffix. An empty or
// relative video path gives none, since there is no definite folder to save in.
std::optional<QString> fetchedSubtitlePath(const QString& videoPath, const QString& language,
                                           const QString& providerId, bool sdh,
                                           const QString& format)
{
    const QFileInfo video(videoPath);
    if (videoPath.isEmpty() || !video.isAbsolute())
        return std::nullopt;
    const QString folder = QDir::cleanPath(video.absolutePath());
    QString name = video.completeBaseName() + u'.' + subtitleLanguagePart(language) +
                   QStringLiteral(".os") + subtitleProviderPart(providerId);
    if (sdh)
        name += QStringLiteral(".sdh");
    name += u'.' + subtitleFormatPart(format);
    const QString path = QDir(folder).filePath(name);
    // Checks the finished name rather than its parts: a separator in it, a different parent folder
    // or a path that cleanPath() would rewrite gives none.
    if (name.contains(u'/') || name.contains(u'\\') ||
        QDir::cleanPath(QFileInfo(path).absolutePath()) != folder || QDir::cleanPath(path) != path)
        return std::nullopt;
    return path;
}

bool subtitleUrlAllowed(const QString& url, const QString& serverUrl)
{
    if (url.isEmpty())
        return false;
    // A leading slash means a path on the server, but "//host/x" would name another host, so it is
    // refused, as is a path with a backslash.
    if (url.startsWith(u'/'))
        return !url.startsWith(QLatin1String("//")) && !url.contains(u'\\');
    const QUrl target(url);
    const QUrl server(serverUrl);
    if (!target.isValid() || target.host().isEmpty() || !target.userInfo().isEmpty())
        return false;
    const QString scheme = target.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    // An empty origin must not count as a match, or two addresses without one would compare equal.
    const QString origin = http::originOf(server);
    return !origin.isEmpty() && http::originOf(target) == origin;
}

// Only stores its inputs and picks the first language; nothing is requested until search() or
// chooseLang() is called.
SubtitleSearchState::SubtitleSearchState(std::shared_ptr<OmblaApi> api, SubtitlePref pref,
                                         QString serverUrl, qint64 mediaFileId, QString videoPath,
                                         QObject* parent)
    : QObject(parent), m_api(std::move(api)), m_serverUrl(std::move(serverUrl)),
      m_mediaFileId(mediaFileId), m_videoPath(std::move(videoPath)), m_lang(initialLang(pref))
{}

SubtitleSearchState::~SubtitleSearchState() = default;

QList<std::pair<QString, QString>> SubtitleSearchState::offered()
{
    return {{QStringLiteral("th"), QStringLiteral("Thai")},
            {QStringLiteral("en"), QStringLiteral("English")},
            {QStringLiteral("ja"), QStringLiteral("Japanese")},
            {QStringLiteral("ko"), QStringLiteral("Korean")},
            {QStringLiteral("zh"), QStringLiteral("Chinese")},
            {QStringLiteral("es"), QStringLiteral("Spanish")},
            {QStringLiteral("fr"), QStringLiteral("French")}};
}

QString SubtitleSearchState::initialLang(SubtitlePref pref)
{
    return pref == SubtitlePref::En ? QStringLiteral("en") : QStringLiteral("th");
}

QVariantList SubtitleSearchState::languages() const
{
    QVariantList out;
    for (const auto& [code, name] : offered())
        out << QVariantMap{{QStringLiteral("code"), code}, {QStringLiteral("name"), name}};
    return out;
}

// The order decides what wins: a running search hides an error, and an error hides results. After
// a failed pick the body is therefore "error" although rows() still returns the earlier results.
// "empty" covers both no search yet and a search that found nothing.
QString SubtitleSearchState::body() const
{
    if (m_loading)
        return QStringLiteral("loading");
    if (m_error)
        return QStringLiteral("error");
    if (!m_results || m_results->isEmpty())
        return QStringLiteral("empty");
    return QStringLiteral("list");
}

QString SubtitleSearchState::rowTitle(const models::SubtitleSearchResult& r)
{
    return r.release.isEmpty() ? QStringLiteral("Subtitle ") + r.providerId : r.release;
}

QString SubtitleSearchState::rowMeta(const models::SubtitleSearchResult& r)
{
    QString meta = QString::number(r.downloads) + QStringLiteral(" downloads");
    if (r.hearingImpaired)
        meta += QStringLiteral(" · SDH");
    if (r.aiTranslated)
        meta += QStringLiteral(" · AI-translated");
    return meta;
}

QVariantList SubtitleSearchState::rows() const
{
    QVariantList out;
    if (!m_results)
        return out;
    for (const auto& r : *m_results)
        out << QVariantMap{{QStringLiteral("providerId"), r.providerId},
                           {QStringLiteral("title"), rowTitle(r)},
                           {QStringLiteral("meta"), rowMeta(r)},
                           {QStringLiteral("busy"), m_busy && *m_busy == r.providerId}};
    return out;
}

void SubtitleSearchState::chooseLang(const QString& code)
{
    if (!m_open)
        return;
    // An unknown code leaves m_lang as it was, and the search below still runs with it.
    for (const auto& [known, name] : offered())
        if (known == code)
            m_lang = code;
    search();
}

void SubtitleSearchState::search()
{
    detach(searchNow(), kSearchComponent);
}

QCoro::Task<void> SubtitleSearchState::searchNow()
{
    if (!m_open)
        co_return;
    // Each search takes the next number. If search 1 is still waiting when search 2 starts, the
    // answer to 1 finds m_generation at 2 and is dropped, whichever answer comes first.
    const quint64 generation = ++m_generation;
    m_loading = true;
    m_error.reset();
    m_results.reset();
    Q_EMIT changed();
    const auto alive = m_alive.watch();
    // The alive test has to stay first: the short circuit keeps m_open and m_generation from being
    // read once the object is destroyed.
    const auto current = [&] { return alive && m_open && generation == m_generation; };
    try {
        auto searching = m_api->subtitleSearch(m_mediaFileId, m_lang);
        QList<models::SubtitleSearchResult> items = co_await std::move(searching);
        if (current())
            m_results = items;
    } catch (const ApiException& e) {
        if (current()) {
            // Tested before the missing status, so "not_configured" gets the setup message even
            // when the error carries no HTTP status.
            if (e.status() == 503 || e.code() == QLatin1String("not_configured"))
                m_error = QStringLiteral("Online subtitle search isn't set up on the server yet.");
            else if (!e.status())
                m_error = QStringLiteral("You need to be online to search for subtitles.");
            else
                m_error = e.message();
        }
    }
    // An overtaken search must not clear m_loading, because the newer one is still running and
    // will clear it itself.
    if (current()) {
        m_loading = false;
        Q_EMIT changed();
    }
}

void SubtitleSearchState::pick(int index)
{
    if (!m_open || m_busy || !m_results || index < 0 || index >= m_results->size())
        return;
    // pickNow() takes the result by value, so a new search that resets m_results during the
    // download does not pull it away.
    detach(pickNow(m_results->at(index)), kSearchComponent);
}

QCoro::Task<QByteArray> SubtitleSearchState::_download(QString url)
{
    if (!subtitleUrlAllowed(url, m_serverUrl))
        throw std::runtime_error("subtitle address outside the server");
    QString path = url;
    if (!url.startsWith(u'/')) {
        // Same origin: asked as a path, so it goes through the client's own
        // base address like every other request that carries the sign-in.
        const QUrl u(url);
        // The encoded form keeps escapes such as %2F from turning into real separators. An address
        // ending in "/subs/7.srt?v=2#x" is asked as "/subs/7.srt?v=2", without the fragment.
        path = u.path(QUrl::FullyEncoded);
        if (u.hasQuery())
            path += u'?' + u.query(QUrl::FullyEncoded);
    }
    // This copy keeps the API alive across the waits. From here on no member is used, so the
    // download can run to its end even if the dialog's state is destroyed meanwhile.
    std::shared_ptr<OmblaApi> api = m_api;
    // With the HTTP implementation the body is read as a stream under the size cap. Other
    // implementations return all bytes at once, and their size is checked afterwards.
    if (auto* real = dynamic_cast<HttpOmblaApi*>(api.get())) {
        std::shared_ptr<http::HttpClient> client = real->client();
        http::Request r = http::Request::get(path);
        r.responseType = http::ResponseType::Stream;
        r.receiveTimeoutMs = kSubtitleReceiveMs;
        std::exception_ptr failure;
        std::optional<QByteArray> whole;
        try {
            auto sending = client->send(std::move(r));
            const http::Response resp = co_await std::move(sending);
            auto reading = http::readCapped(resp.stream, kFetchedSubtitleCapBytes);
            whole = co_await std::move(reading);
        } catch (...) {
            failure = std::current_exception();
        }
        // Has to come before the test of whole: a failed request leaves whole empty as well and
        // would be reported as a file that is too large.
        if (failure)
            ApiException::rethrowFrom(failure);
        if (!whole)
            throw std::runtime_error("subtitle file too large");
        co_return *whole;
    }
    auto fetching = api->bytes(path);
    QByteArray bytes = co_await std::move(fetching);
    // The cap itself is still accepted: 5,242,880 bytes pass, one more is refused.
    if (bytes.size() > kFetchedSubtitleCapBytes)
        throw std::runtime_error("subtitle file too large");
    co_return bytes;
}

QCoro::Task<void> SubtitleSearchState::pickNow(models::SubtitleSearchResult result)
{
    if (!m_open || m_busy)
        co_return;
    // Set before the first wait, so a second pick made during the download is turned away.
    m_busy = result.providerId;
    Q_EMIT changed();
    const auto alive = m_alive.watch();
    std::optional<TrackOption> track;
    std::optional<QString> failure;
    try {
        auto fetching = m_api->subtitleFetch(m_mediaFileId, result.providerId, m_lang);
        const models::Subtitle sub = co_await std::move(fetching);
        if (!alive)
            co_return;
        auto downloading = _download(sub.url);
        const QByteArray bytes = co_await std::move(downloading);
        if (!alive)
            co_return;
        const auto path =
            fetchedSubtitlePath(m_videoPath, sub.language, result.providerId, sub.sdh, sub.format);
        if (!path)
            throw std::runtime_error("subtitle path outside the video's folder");
        if (!QDir().mkpath(QFileInfo(*path).absolutePath()))
            throw std::runtime_error("subtitle folder not writable");
        // QSaveFile writes to a temporary file and replaces the target only on commit(). A short
        // write returns false before that, so a subtitle saved earlier under the same name stays
        // intact.
        QSaveFile file(*path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw std::runtime_error("subtitle file not writable");
        TrackOption t;
        t.id = QStringLiteral("ext:") + *path;
        t.language = normalizeLang(sub.language);
        t.label = languageName(t.language) + QStringLiteral(" (online)");
        t.kind = TrackKind::external;
        t.uri = *path;
        t.forced = sub.forced;
        t.sdh = sub.sdh;
        // Assigned only after the commit, so a set track means the file is on disk.
        track = t;
    } catch (const ApiException& e) {
        // API errors show their own message. Everything else goes to the log, and the user sees
        // one general text.
        failure = e.message();
    } catch (const std::exception& e) {
        appLog().info(kSearchComponent, QStringLiteral("subtitle not saved"), Json{{"error", e.what()}});
        failure = kSubtitleSaveFailed;
    }
    // If the dialog was closed during the download, finished() has already been emitted. A file
    // saved by then stays on disk, but no result is set.
    if (!alive || !m_open)
        co_return;
    m_busy.reset();
    if (track) {
        // Set before _finish(), because handlers of finished() read result().
        m_result = track;
        _finish();
        co_return;
    }
    m_error = failure;
    Q_EMIT changed();
}

void SubtitleSearchState::close()
{
    if (m_open)
        _finish();
}

void SubtitleSearchState::_finish()
{
    // Cleared before the signals, so a handler that calls close() again does nothing and
    // finished() is not emitted twice.
    m_open = false;
    Q_EMIT changed();
    Q_EMIT finished();
}

} // namespace ombla

#include "moc_subtitle_search_state.cpp"
