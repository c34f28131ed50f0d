#pragma once

#include "api/models/request_models.h"
#include "core/scheduler.h"
#include "registry/registry.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// The requests screen's state: the tab, the movie-database search (400 ms
// after the last keystroke, only the latest search counting), the ready
// requests marked seen while the screen shows, and the 30-second refresh
// while a request is still open.
class RequestsScreenController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY changed)
    Q_PROPERTY(QString kind READ qmlKind NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QVariant results READ qmlResults NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
public:
    static constexpr qint64 kTypingMs = 400;
    static constexpr qint64 kRefreshMs = 30'000;

    explicit RequestsScreenController(QObject* parent = nullptr);
    RequestsScreenController(reg::Registry* registry, QObject* parent = nullptr);
    ~RequestsScreenController() override;

    int tab() const { return m_tab; }
    void setTab(int tab);
    const QString& text() const { return m_text; }
    const std::optional<QString>& kind() const { return m_kind; }
    const std::optional<QList<models::TmdbResult>>& results() const { return m_results; }
    const QString& error() const { return m_error; }
    bool busy() const { return m_busy; }

    // Picks the tab from the route's value and the unseen count, marks the
    // ready requests seen after this piece of work, and starts the refresh.
    Q_INVOKABLE void open(const QVariant& tabArg);
    // Leaving the page: the timers stop.
    Q_INVOKABLE void close();
    Q_INVOKABLE void onChanged(const QString& text);
    Q_INVOKABLE void search(const QString& text);
    // "" for all, "movie" or "show"; searches again with the current text.
    Q_INVOKABLE void chooseKind(const QString& kind);
    // Fetches the list again; a failure shows in the list itself.
    Q_INVOKABLE void refreshMine();

signals:
    void changed();

private:
    QString qmlKind() const { return m_kind.value_or(QString()); }
    QVariant qmlResults() const;
    QCoro::Task<void> _search(QString text);
    void _tick();

    reg::Registry* m_registry = nullptr;
    int m_tab = 0;
    QString m_text;
    std::optional<QString> m_kind;
    std::optional<QList<models::TmdbResult>> m_results;
    QString m_error;
    bool m_busy = false;
    quint64 m_generation = 0;
    bool m_shown = false;
    Timer m_typing;
    Timer m_refresh;
    Timer m_markSeen;
    reg::Subscription m_badge;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace ombla
