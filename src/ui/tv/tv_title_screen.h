#pragma once

// A title's page in TV mode: artwork, facts and overview, one row of large
// buttons (play or resume, stream, watch together, more), a series' seasons
// and episodes and similar titles. Asked to play a file that is not here
// yet, the page starts its download, shows the progress on its main button
// and opens the player by itself once enough of the file is on disk.

#include "api/models/title_models.h"
#include "downloads/downloads_state.h"
#include "registry/registry.h"
#include "ui/catalog/title_rules.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

namespace ombla {

// "45m", "2h", "2h 15m".
QString formatRuntime(qint64 minutes);

// Year, content rating, the season count of a series (else the runtime),
// the first two genres and a rating above 0, joined by "  ·  ".
QString tvTitleFacts(const models::TitleDetail& detail);

// A file's watch state: the position kept on this device, else the
// episode's own state from the server, else the title's.
std::optional<models::WatchState> tvWatchStateOf(const std::optional<models::WatchState>& local,
                                                 const std::optional<models::Episode>& episode,
                                                 const models::TitleDetail& detail);

// What an address's `play` names: the title's file of that id, else the
// file of the first episode carrying it, with that episode.
std::optional<TitleMainFile> tvTitlePlayTarget(const models::TitleDetail& detail, qint64 fileId);

struct TvMainButton
{
    QString text;
    QString icon;
    bool operator==(const TvMainButton&) const = default;
};
// The main button: the download's progress while the page waits for the
// file, else resume, else play (with the episode's code).
TvMainButton tvMainButton(const TitleMainFile& main, bool waiting,
                          const std::optional<DownloadJob>& job,
                          const std::optional<models::WatchState>& watch);

// The "More" menu's (value, label) entries, in their order, as the TV
// choice dialog takes them.
QList<std::pair<QString, QString>>
tvTitleMoreEntries(bool resumable, const std::optional<DownloadJob>& job, bool onList);

// "Season 2", or "Specials" for season 0.
QString tvSeasonLabel(qint64 number);
// The seasons with at least one episode, in the detail's order.
QList<models::Season> tvShownSeasons(const models::TitleDetail& detail);
// Index in `shown` of the season on screen: the chosen number, else the
// main episode's season, else the first; -1 without seasons.
int tvCurrentSeason(const QList<models::Season>& shown, std::optional<qint64> chosen,
                    const std::optional<models::Episode>& mainEpisode);

class TvTitleState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // From the route, before the page completes.
    Q_PROPERTY(qint64 titleId READ titleId WRITE setTitleId NOTIFY inputsChanged)
    Q_PROPERTY(QVariant playFileId MEMBER m_playArg NOTIFY inputsChanged)
    Q_PROPERTY(QVariant episodeId MEMBER m_episodeArg NOTIFY inputsChanged)

    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    // "Loading…" or a failure's sentence while the title is not shown.
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString messageIcon READ messageIcon NOTIFY changed)
    Q_PROPERTY(QVariant detail READ detail NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString logo READ logo NOTIFY changed)
    Q_PROPERTY(QString backdrop READ backdrop NOTIFY changed)
    Q_PROPERTY(QString facts READ facts NOTIFY changed)
    Q_PROPERTY(QString overview READ overview NOTIFY changed)
    Q_PROPERTY(bool hasMain READ hasMain NOTIFY changed)
    Q_PROPERTY(QVariant mainFile READ mainFile NOTIFY changed)
    Q_PROPERTY(QVariant mainEpisode READ mainEpisode NOTIFY changed)
    Q_PROPERTY(QString mainText READ mainText NOTIFY changed)
    Q_PROPERTY(QString mainIcon READ mainIcon NOTIFY changed)
    Q_PROPERTY(bool streamShown READ streamShown NOTIFY changed)
    Q_PROPERTY(QString streamText READ streamText NOTIFY changed)
    // [{number, label, current}], only with two or more seasons.
    Q_PROPERTY(QVariantList seasons READ seasons NOTIFY changed)
    // The season of the episode row; -1 without one.
    Q_PROPERTY(qint64 season READ season NOTIFY changed)
    Q_PROPERTY(QString seasonTitle READ seasonTitle NOTIFY changed)
    // [{id, image, title, subtitle, progress, dimmed}]
    Q_PROPERTY(QVariantList episodes READ episodes NOTIFY changed)
    Q_PROPERTY(QVariantList similar READ similar NOTIFY changed)
    // The file the page waits for, or undefined.
    Q_PROPERTY(QVariant pendingFileId READ pendingFileId NOTIFY changed)
public:
    explicit TvTitleState(QObject* parent = nullptr);
    ~TvTitleState() override;

    qint64 titleId() const { return m_titleId; }
    void setTitleId(qint64 id);
    bool shown() const { return m_detail.has_value(); }
    QString message() const { return m_message; }
    QString messageIcon() const { return m_messageIcon; }
    QVariant detail() const;
    QString name() const;
    QString logo() const;
    QString backdrop() const;
    QString facts() const;
    QString overview() const;
    bool hasMain() const { return m_main.has_value(); }
    QVariant mainFile() const;
    QVariant mainEpisode() const;
    QString mainText() const { return m_button.text; }
    QString mainIcon() const { return m_button.icon; }
    bool streamShown() const { return m_streamShown; }
    QString streamText() const { return m_streamText; }
    QVariantList seasons() const { return m_seasons; }
    qint64 season() const { return m_season; }
    QString seasonTitle() const { return m_season >= 0 ? tvSeasonLabel(m_season) : QString(); }
    QVariantList episodes() const { return m_episodes; }
    QVariantList similar() const { return m_similar; }
    QVariant pendingFileId() const;

    Q_INVOKABLE void playMain();
    Q_INVOKABLE void playEpisode(qint64 episodeId);
    Q_INVOKABLE void selectSeason(qint64 number);
    Q_INVOKABLE void more();
    // Watch together, first half: the file's download is queued when it has
    // none (or only a canceled one), so the file is here for the session.
    Q_INVOKABLE void prepareTogether();
    // Second half, with the audience the picker gave.
    Q_INVOKABLE void startTogether(const QVariant& audience);
    Q_INVOKABLE void openSimilar(int index);

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void inputsChanged();
    void changed();

private:
    reg::Registry* _registry() const;
    void _follow();
    void _read();
    void _startUp();
    void _play(const models::MediaFile& file, const std::optional<models::Episode>& episode,
               bool fromStart);
    bool _playable(qint64 fileId) const;
    void _openPlayer(const QString& location);
    void _waitForPending();
    QCoro::Task<void> _more(TitleMainFile main);
    QCoro::Task<void> _together(std::optional<qint64> circleId, QList<qint64> userIds);

    qint64 m_titleId = 0;
    QVariant m_playArg;
    QVariant m_episodeArg;
    bool m_complete = false;
    bool m_started = false;
    bool m_followQueued = false;
    reg::Registry* m_registry = nullptr;

    std::optional<models::TitleDetail> m_detail;
    DownloadsState m_downloads;
    QString m_message;
    QString m_messageIcon;
    std::optional<TitleMainFile> m_main;
    TvMainButton m_button;
    bool m_streamShown = false;
    QString m_streamText;
    QVariantList m_seasons;
    qint64 m_season = -1;
    QVariantList m_episodes;
    QVariantList m_similar;

    std::optional<qint64> m_selectedSeason;
    std::optional<qint64> m_pendingFileId;

    reg::Subscription m_detailWatch;
    reg::Subscription m_downloadsWatch;
    reg::Subscription m_watchStoreWatch;
    reg::Subscription m_streamWatch;
    QString m_streamKey;
};

} // namespace ombla
