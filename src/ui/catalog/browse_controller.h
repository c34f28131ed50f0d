#pragma once

#include "api/models/catalog_models.h"
#include "api/ombla_api.h"
#include "core/scheduler.h"
#include "downloads/download_job.h"
#include "registry/registry.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace ombla {

// Where the grid of cards sits in the scrolling content: its columns, the
// extent above it (the header) and the distance from one row to the next.
struct GridPlacement
{
    int columns = 1;
    double top = 0;
    double rowExtent = 1;
};

// What the grid's controller needs of the scrolling view: offsets measured
// from the top of the content, the laid-out grid, and moves. Views and
// tests each give their own.
class BrowseViewPort : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool hasScroll() const = 0;
    virtual double offset() const = 0;
    virtual double maxOffset() const = 0;
    virtual double viewHeight() const = 0;
    // None while no cards are laid out.
    virtual std::optional<GridPlacement> placement() const = 0;
    virtual void moveTo(double offset) = 0;
    // Starts an ease-out cubic glide; a new glide or a move takes over.
    virtual void glide(double target, int ms) = 0;
    virtual bool gliding() const = 0;
    // Asks for a new layout of the cards before the next frame.
    virtual void relayout() = 0;
};

// The paged grid of one kind of title: pages of 60 appended in order, a
// title shown once however the pages shift, and every answer checked
// against the generation it was asked under so a reset or a full refresh
// drops what was still in flight. The view owns the scroll position and
// reports it; the controller says when to scroll.
class BrowseController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(QString sort READ sort WRITE setSort NOTIFY changed)
    Q_PROPERTY(QVariant genre READ genre WRITE setGenre NOTIFY changed)
    Q_PROPERTY(QVariantList items READ items NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(QVariant total READ qmlTotal NOTIFY changed)
    Q_PROPERTY(bool downloaded READ downloaded NOTIFY changed)
    Q_PROPERTY(QObject* view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(QStringList railLetters READ railLetters NOTIFY lettersChanged)
    Q_PROPERTY(bool showRail READ showRail NOTIFY lettersChanged)
    Q_PROPERTY(QVariant letter READ letter NOTIFY letterChanged)
    Q_PROPERTY(QVariant bubble READ bubble NOTIFY bubbleChanged)
    Q_PROPERTY(QVariant arrival READ arrival NOTIFY arrivalChanged)
public:
    using FetchLetters =
        std::function<QCoro::Task<QList<models::LetterIndex>>(std::optional<QString>, QString)>;
    // Where the reading line lies below the top of the view, and how far
    // below it a row's top may be and still count as reached.
    static constexpr double kReadingLine = 84;
    static constexpr double kRowReach = 0.35;
    static constexpr int kBubbleMs = 420;
    static constexpr int kFarGlideMs = 260;
    using Fetch = std::function<QCoro::Task<models::Paged<models::TitleCard>>(TitlesQuery)>;
    static constexpr qint64 kPageSize = 60;
    // More cards of a kind than this and the grid starts with downloads only.
    static constexpr qint64 kDownloadedAbove = 150;

    // What the Downloaded filter reads and keeps: the remembered choice of
    // a kind, the offline snapshot's cards, this device's completed
    // downloads. The default reads the registry the grid was made in.
    struct DownloadedInputs
    {
        std::function<std::optional<bool>(QString)> remembered;
        std::function<void(QString, bool)> remember;
        std::function<QCoro::Task<std::optional<QList<models::TitleCard>>>()> snapshot;
        std::function<std::vector<DownloadJob>()> completed;
    };

    explicit BrowseController(QObject* parent = nullptr);
    // Tests hand in their own pages; the default asks the signed-in catalog.
    void setFetch(Fetch fetch) { m_fetch = std::move(fetch); }
    void setFetchLetters(FetchLetters fetch) { m_fetchLetters = std::move(fetch); }
    void setDownloadedInputs(DownloadedInputs inputs) { m_inputs = std::move(inputs); }
    QObject* view() const { return m_view; }
    void setView(QObject* view);

    const QString& kind() const { return m_kind; }
    void setKind(const QString& kind);
    const QString& sort() const { return m_sort; }
    void setSort(const QString& sort);
    QVariant genre() const { return m_genre ? QVariant(*m_genre) : QVariant(); }
    void setGenre(const QVariant& genre);

    const QList<models::TitleCard>& cards() const { return m_items; }
    QVariantList items() const;
    bool loading() const { return m_loading; }
    bool hasMore() const { return m_hasMore; }
    bool failed() const { return m_error.has_value(); }
    const std::optional<QString>& error() const { return m_error; }
    std::optional<qint64> total() const { return m_total; }
    QVariant qmlTotal() const { return m_total ? QVariant(*m_total) : QVariant(); }
    qint64 page() const { return m_page; }
    bool downloaded() const { return m_downloaded; }
    bool downloadedSettled() const { return m_downloadedSettled; }
    int generation() const { return m_generation; }

    const QList<models::LetterIndex>& letters() const { return m_letters; }
    QStringList railLetters() const;
    bool showRail() const;
    QVariant letter() const { return m_letter ? QVariant(*m_letter) : QVariant(); }
    QVariant bubble() const { return m_bubble ? QVariant(*m_bubble) : QVariant(); }
    QVariant arrival() const;
    bool jumping() const { return m_jumping; }
    int jumpGeneration() const { return m_jumpGeneration; }

    // The sort table's order sent with a sort key.
    static QString orderFor(const QString& sort);
    // Whether a total moved by so much that the grid starts over at the top.
    Q_INVOKABLE static bool bigChange(qint64 before, qint64 after);

    // Starts the first page; the view calls it once it is complete.
    Q_INVOKABLE void start();
    Q_INVOKABLE void reset();
    // The user's choice on the chip or "Show everything": kept, then the
    // grid starts over.
    Q_INVOKABLE void setDownloaded(bool on);
    // The number of completed downloads now; with the filter on a change of
    // it rebuilds the grid. The registry's downloads feed it by default.
    void completedCounted(qint64 count);
    // Each change of the scroll offset: near the end the next page is asked.
    Q_INVOKABLE void scrolled(qreal offset, qreal maxOffset);
    // After the frame that showed a new page: a window taller than its
    // content keeps asking until it scrolls.
    Q_INVOKABLE void filled(qreal maxOffset);
    // The app came back to the foreground or the route became current again.
    Q_INVOKABLE void revalidate();
    // A letter picked on the rail.
    Q_INVOKABLE void jumpTo(const QString& letter);
    // The current letter from the scroll offset.
    void trackLetter();

    // The operations themselves, awaitable for tests.
    // The filter's start value, then the letters and the first page.
    QCoro::Task<void> begin();
    QCoro::Task<void> load();
    // The grid from this device's completed downloads, without the server.
    QCoro::Task<void> loadLocal();
    QCoro::Task<void> refreshAll();
    QCoro::Task<void> revalidateNow();
    QCoro::Task<void> loadLetters();
    QCoro::Task<void> jump(QString letter);
    // Loads pages until item want is there: true when it is or nothing
    // more can come, false when a load failed or was overtaken.
    QCoro::Task<bool> ensureLoaded(qint64 want);

signals:
    void kindChanged();
    void changed();
    // A page was appended; the view calls filled() after the next frame.
    void pageAppended();
    // Scroll to the top (big) or pull back to the new end, after the frame.
    void settleScroll(bool big);
    void scrollToTop();
    void viewChanged();
    void lettersChanged();
    void letterChanged();
    void bubbleChanged();
    void arrivalChanged();

private:
    QCoro::Task<models::Paged<models::TitleCard>> fetch(qint64 page);
    void addAll(const QList<models::TitleCard>& cards);
    bool changedPage(const models::Paged<models::TitleCard>& page) const;
    // What follows a page: the page number and whether another may come.
    void takePageEnd(const models::Paged<models::TitleCard>& last);
    // A failed load or refresh: the error shown, loading over.
    void failWith(const std::exception_ptr& failure);
    void setLetters(QList<models::LetterIndex> letters);
    void setLetter(std::optional<QString> letter);
    void setBubble(std::optional<QString> bubble);
    void setArrival(std::optional<std::pair<qint64, qint64>> arrival);
    // Ends a running jump: a newer pick or a full refresh took over.
    void cancelJump();
    // The offset that puts the row of item index under the reading line.
    std::optional<double> targetFor(qint64 index) const;
    // After the next frame: to the top (big or nothing left) or back
    // within the new end, then the letter follows.
    void settle(bool big);
    void hideBubbleLater(int j);
    BrowseViewPort* port() const;

    Fetch m_fetch;
    DownloadedInputs m_inputs;
    reg::Subscription m_downloads;
    std::optional<qint64> m_completedCount;
    bool m_downloaded = false;
    bool m_downloadedSettled = false;
    // Set once the filter's start value is known; loads wait for it.
    bool m_begun = false;
    QString m_kind = QStringLiteral("movie");
    QString m_sort = QStringLiteral("name");
    std::optional<QString> m_genre;
    QList<models::TitleCard> m_items;
    QSet<qint64> m_seen;
    qint64 m_page = 0;
    bool m_hasMore = true;
    bool m_loading = false;
    bool m_started = false;
    std::optional<QString> m_error;
    std::optional<qint64> m_total;
    std::optional<models::PageSource> m_source;
    int m_generation = 0;

    FetchLetters m_fetchLetters;
    QPointer<QObject> m_view;
    QList<models::LetterIndex> m_letters;
    std::optional<QString> m_letter;
    std::optional<QString> m_bubble;
    std::optional<std::pair<qint64, qint64>> m_arrival;
    int m_jumpGeneration = 0;
    bool m_jumping = false;
    std::optional<std::pair<QString, double>> m_landing;
    Timer m_bubbleTimer;
};

} // namespace ombla
