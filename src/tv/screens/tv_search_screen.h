#pragma once

// The TV search page's state: the query typed on the on-screen keys or sent
// whole from a paired remote, one search 300 ms after the last change, and
// only the newest search's answer shown.

#include "api/models/catalog_models.h"
#include "core/scheduler.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace ombla {

class TvTextTarget;

// The fixed keyboard: six rows of six letters and digits, then Space,
// Delete and Clear.
QStringList tvSearchKeyRows();
// The query after pressing a key labelled as on the keyboard.
QString tvSearchKeyed(const QString& query, const QString& label);

class TvSearchState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString query READ query NOTIFY changed)
    Q_PROPERTY(QVariantList results READ results NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QStringList keyRows READ keyRows CONSTANT)
public:
    static constexpr qint64 kDebounceMs = 300;

    explicit TvSearchState(QObject* parent = nullptr);
    ~TvSearchState() override;

    QString query() const { return m_query; }
    QVariantList results() const;
    bool busy() const { return m_busy; }
    QString message() const;
    QStringList keyRows() const { return tvSearchKeyRows(); }

    Q_INVOKABLE void key(const QString& label);
    // Replaces the query, as the remote's text does.
    Q_INVOKABLE void set(const QString& text);
    Q_INVOKABLE void open(int index);

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void changed();

private:
    void _search();
    static QCoro::Task<void> _run(QPointer<TvSearchState> self, QString q, int mine);

    QString m_query;
    QList<models::TitleCard> m_results;
    bool m_busy = false;
    int m_searchSeq = 0;
    Timer m_debounce;
    QPointer<TvTextTarget> m_target;
};

} // namespace ombla
