#pragma once

// The rows of the TV home page: what to continue, tonight's dates, the
// shared list, a trip's picks, the titles on this device and the server's
// own rows, each with its key and card size; and what selecting a card
// opens.

#include "api/models/home_models.h"
#include "api/models/shared_list_models.h"
#include "downloads/downloads_state.h"
#include "registry/registry.h"
#include "tv/tv_rows.h"

#include <QList>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace ombla {

struct TvHomeCard
{
    models::TitleCard title;
    // Set on the cards of what to continue.
    std::optional<models::ContinueItem> resume;
    double progress = 0;
    bool operator==(const TvHomeCard&) const = default;
};

struct TvHomeRow
{
    QString key;
    QString title;
    QString subtitle;
    // Landscape stills (what to continue) instead of posters.
    bool stills = false;
    int itemWidth = 260;
    int itemHeight = 390;
    QList<TvHomeCard> cards;
    bool operator==(const TvHomeRow&) const = default;
};

struct TvHomeSources
{
    std::optional<models::HomeData> home;
    TvRowData tonight;
    QList<models::WatchlistItem> list;
    TvRowData tripPicks;
    QList<models::TitleCard> device;
};

// The rows in page order, each only when it has cards.
QList<TvHomeRow> tvHomeRows(const TvHomeSources& sources);

// "S01E02 · Name" for an episode, else empty.
QString tvContinueSubtitle(const models::ContinueItem& item);
// The player when the file is fully downloaded here, else the title page
// that starts it.
QString tvContinueLocation(const DownloadsState& downloads, const models::ContinueItem& item);

struct TvHomePage
{
    QList<TvHomeRow> rows;
    // The server's home page is still loading.
    bool loading = false;
    bool operator==(const TvHomePage&) const = default;
};
extern const reg::ValueProvider<TvHomePage> tvHomePageProvider;

// The home page's view state: its rows as plain lists for the view, the
// message when there are none, and what selecting a card does.
class TvHomeState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
public:
    explicit TvHomeState(QObject* parent = nullptr);

    QVariantList rows() const { return m_rows; }
    QString message() const;

    Q_INVOKABLE void open(int row, int card);

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void changed();

private:
    void _read();
    TvHomePage m_page;
    QVariantList m_rows;
    reg::Subscription m_watch;
};

} // namespace ombla
