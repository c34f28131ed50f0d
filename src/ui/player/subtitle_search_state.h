#pragma once

#include "api/models/request_models.h"
#include "core/async.h"
#include "core/prefs.h"
#include "playback/playback_state.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace ombla {

class OmblaApi;

// A fetched subtitle file bigger than this is refused: real subtitle files
// are far smaller, and the bytes are held in memory before they are saved.
inline constexpr qint64 kFetchedSubtitleCapBytes = 5 * 1024 * 1024;

// The parts of a fetched subtitle's file name come from the server; each
// is kept to a small alphabet so the name stays one segment in the
// video's folder. A language outside it reads "und", a provider id is
// replaced by a hash of itself, a format other than srt, ass, ssa or vtt
// reads "srt".
QString subtitleLanguagePart(const QString& language);
QString subtitleProviderPart(const QString& providerId);
QString subtitleFormatPart(const QString& format);
// <video base>.<language>.os<provider>[.sdh].<format> beside the video;
// none when the result would not lie directly in the video's folder.
std::optional<QString> fetchedSubtitlePath(const QString& videoPath, const QString& language,
                                           const QString& providerId, bool sdh,
                                           const QString& format);
// Whether a url the server named may be read with the sign-in: a path on
// the server, or an address of the signed-in server's own origin.
bool subtitleUrlAllowed(const QString& url, const QString& serverUrl);

// The online subtitle dialog's state: the chosen language, the search and
// its outcome, and the pick of one result, which is fetched through the
// server, saved beside the video and handed back as the player's track.
class SubtitleSearchState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The player screen makes the dialog's state.")
    Q_PROPERTY(QString lang READ lang NOTIFY changed)
    Q_PROPERTY(QVariantList languages READ languages CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(QString busyProviderId READ busyProviderId NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // "loading", "error", "empty" or "list".
    Q_PROPERTY(QString body READ body NOTIFY changed)
    // One map per result: providerId, title, meta, busy.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
public:
    SubtitleSearchState(std::shared_ptr<OmblaApi> api, SubtitlePref pref, QString serverUrl,
                        qint64 mediaFileId, QString videoPath, QObject* parent = nullptr);
    ~SubtitleSearchState() override;

    // The languages offered, in order: {code, name}.
    static QList<std::pair<QString, QString>> offered();
    static QString initialLang(SubtitlePref pref);

    QString lang() const { return m_lang; }
    QVariantList languages() const;
    bool loading() const { return m_loading; }
    QString errorText() const { return m_error.value_or(QString()); }
    const std::optional<QString>& error() const { return m_error; }
    QString busyProviderId() const { return m_busy.value_or(QString()); }
    bool busy() const { return m_busy.has_value(); }
    QString body() const;
    QVariantList rows() const;
    const std::optional<QList<models::SubtitleSearchResult>>& results() const { return m_results; }
    bool isOpen() const { return m_open; }
    const std::optional<TrackOption>& result() const { return m_result; }
    qint64 mediaFileId() const { return m_mediaFileId; }
    QString videoPath() const { return m_videoPath; }

    // The row texts: the release name, or "Subtitle " and the provider id;
    // the download count with " · SDH" and " · AI-translated".
    static QString rowTitle(const models::SubtitleSearchResult& r);
    static QString rowMeta(const models::SubtitleSearchResult& r);

    // A chip tap: that language, searched again even when already chosen.
    Q_INVOKABLE void chooseLang(const QString& code);
    Q_INVOKABLE void search();
    Q_INVOKABLE void pick(int index);
    // Closes without a result.
    Q_INVOKABLE void close();

    QCoro::Task<void> searchNow();
    QCoro::Task<void> pickNow(models::SubtitleSearchResult result);

Q_SIGNALS:
    void changed();
    // Once, when the dialog closes; result() holds the track of a pick.
    void finished();

private:
    void _finish();
    QCoro::Task<QByteArray> _download(QString url);

    std::shared_ptr<OmblaApi> m_api;
    QString m_serverUrl;
    qint64 m_mediaFileId = 0;
    QString m_videoPath;
    QString m_lang;
    std::optional<QList<models::SubtitleSearchResult>> m_results;
    bool m_loading = false;
    std::optional<QString> m_error;
    std::optional<QString> m_busy;
    std::optional<TrackOption> m_result;
    bool m_open = true;
    // Chip taps may overlap: only the answer of the latest search counts.
    quint64 m_generation = 0;
    AliveToken m_alive;
};

} // namespace ombla
