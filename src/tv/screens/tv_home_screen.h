#pragma once

// The rows of the TV home page: what to continue, tonight's dates, the
// shared list, a trip's picks, the titles on this device and the server's
// own rows, each with its key and card size; and what selecting a card
// opens.

#include "api/models/home_models.h"
#include "api/models/shared_list_models.h"
#include "downloads/downloads_state.h"
#include "registry/gadget_list_model.h"
#include "registry/registry.h"
#include "tv/tv_rows.h"

#include <QList>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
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
    Q_GADGET
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString subtitle MEMBER subtitle)
    Q_PROPERTY(bool stills MEMBER stills)
    Q_PROPERTY(int itemWidth MEMBER itemWidth)
    Q_PROPERTY(int itemHeight MEMBER itemHeight)
    Q_PROPERTY(int count READ count)
    // The cards as the view's cards read them (TvHomeState::card), made
    // only when asked: a row's delegate reads the fields above.
    Q_PROPERTY(QVariantList cards READ qmlCards)
public:
    QString key;
    QString title;
    QString subtitle;
    // Landscape stills (what to continue) instead of posters.
    bool stills = false;
    int itemWidth = 260;
    int itemHeight = 390;
    QList<TvHomeCard> cards;
    int count() const { return static_cast<int>(cards.size()); }
    QVariantList qmlCards() const;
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

// The home page's view state: its rows as a list model for the view, each
// card of a row as the view builds it, the message when there are none,
// and what selecting a card does. A row's delegate gets its fields as
// roles and each card its own few values: handed the rows as nested
// script lists, the view converted every card of a row (forty with their
// titles) each time it built the row.
class TvHomeState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel* rows READ rowModel CONSTANT)
    Q_PROPERTY(QString message READ message NOTIFY changed)
public:
    explicit TvHomeState(QObject* parent = nullptr);

    QAbstractItemModel* rowModel() { return &m_rows; }
    QString message() const;

    // Card `at` of row `row`: its title, name and progress, and for what
    // to continue its image, subtitle and seed; every field empty when
    // there is no such card.
    Q_INVOKABLE QVariantMap card(int row, int at) const;
    Q_INVOKABLE void open(int row, int card);

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void changed();

private:
    void _read();
    TvHomePage m_page;
    bool m_read = false;
    reg::GadgetListModel<TvHomeRow> m_rows;
    reg::Subscription m_watch;
};

} // namespace ombla
