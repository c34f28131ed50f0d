#pragma once

#include "api/models/catalog_models.h"
#include "api/ombla_api.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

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
public:
    using Fetch = std::function<QCoro::Task<models::Paged<models::TitleCard>>(TitlesQuery)>;
    static constexpr qint64 kPageSize = 60;

    explicit BrowseController(QObject* parent = nullptr);
    // Tests hand in their own pages; the default asks the signed-in catalog.
    void setFetch(Fetch fetch) { m_fetch = std::move(fetch); }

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
    int generation() const { return m_generation; }

    // The sort table's order sent with a sort key.
    static QString orderFor(const QString& sort);
    // Whether a total moved by so much that the grid starts over at the top.
    Q_INVOKABLE static bool bigChange(qint64 before, qint64 after);

    // Starts the first page; the view calls it once it is complete.
    Q_INVOKABLE void start();
    Q_INVOKABLE void reset();
    // Each change of the scroll offset: near the end the next page is asked.
    Q_INVOKABLE void scrolled(qreal offset, qreal maxOffset);
    // After the frame that showed a new page: a window taller than its
    // content keeps asking until it scrolls.
    Q_INVOKABLE void filled(qreal maxOffset);
    // The app came back to the foreground or the route became current again.
    Q_INVOKABLE void revalidate();

    // The operations themselves, awaitable for tests.
    QCoro::Task<void> load();
    QCoro::Task<void> refreshAll();
    QCoro::Task<void> revalidateNow();

signals:
    void kindChanged();
    void changed();
    // A page was appended; the view calls filled() after the next frame.
    void pageAppended();
    // Scroll to the top (big) or pull back to the new end, after the frame.
    void settleScroll(bool big);
    void scrollToTop();

private:
    QCoro::Task<models::Paged<models::TitleCard>> fetch(qint64 page);
    void addAll(const QList<models::TitleCard>& cards);
    bool changedPage(const models::Paged<models::TitleCard>& page) const;
    // What follows a page: the page number and whether another may come.
    void takePageEnd(const models::Paged<models::TitleCard>& last);
    // A failed load or refresh: the error shown, loading over.
    void failWith(const std::exception_ptr& failure);

    Fetch m_fetch;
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
};

} // namespace ombla
