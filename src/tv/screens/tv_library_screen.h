#pragma once

// The TV library: the server's films or series (at most five pages of 60)
// or the titles downloaded here, as one grid of posters.

#include "api/models/catalog_models.h"
#include "registry/registry.h"

#include <QList>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace ombla {

inline constexpr int kTvLibraryPages = 5;
inline constexpr int kTvLibraryPageSize = 60;

// Page after page until the total is reached, a page comes back empty or
// five pages were read; fetched again after a change of account.
QCoro::Task<QList<models::TitleCard>> loadTvLibrary(reg::Ref ref, QString kind);
extern const reg::AsyncFamily<QList<models::TitleCard>, QString> tvLibraryProvider;

// The page's kind ("movie", "show" or "device") and the grid it shows.
class TvLibraryState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY changed)
    Q_PROPERTY(QVariantList titles READ titles NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
public:
    explicit TvLibraryState(QObject* parent = nullptr);

    QString kind() const { return m_kind; }
    void setKind(const QString& kind);
    QVariantList titles() const { return m_titles; }
    QString message() const;

    Q_INVOKABLE void open(int index);

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void changed();

private:
    void _follow();
    void _read();
    QString m_kind = QStringLiteral("movie");
    QList<models::TitleCard> m_cards;
    QVariantList m_titles;
    bool m_loading = false;
    bool m_complete = false;
    reg::Subscription m_watch;
};

} // namespace ombla
