#pragma once

// The server log view of the admin logs page: pages of the server's log
// lines under the view's filters, older pages on demand, a live tail that
// asks every poll period for the lines after the newest one, the server's
// keep level, copying and downloading. The server filters and stores; the
// view asks and shows, and keeps at most kMaxLogLines lines.

#include "api/models/server_log_models.h"
#include "core/json.h"
#include "core/scheduler.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// The newest lines the view keeps while the tail brings more; dropping
// older ones makes "Load older" fetch them again.
inline constexpr int kMaxLogLines = 5000;
inline constexpr int kLogPageLimit = 200;
inline constexpr int kLogTailLimit = 500;
inline constexpr int kLogTypingMs = 400;

// The view's filters, and the query map sent with every request of the
// view: a key whose text is empty is left out by the API client, so "All"
// sends no `since` and no level sends no `level`.
struct LogFilters
{
    std::optional<QString> level;
    QSet<QString> components;
    QString since = QStringLiteral("1h");
    QString search;
    QString user;
    QString device;
    QString session;
    QString path;
};
Json logQuery(const LogFilters& filters);

// The drop-down shows the page's level, or "info" when it is none of the
// four choices.
QString logLevelShown(const QString& level);
// The note under the lines about what the server still keeps; empty
// without an oldest time.
QString logsOldestNote(const models::ServerLogPage& page, const QDateTime& now);
// The lines' text forms, oldest first (the reverse of the newest-first
// display), one per line.
QString logsCopyText(const QList<models::ServerLogEntry>& newestFirst);

// The lines shown, newest first, with which of them are expanded.
class ServerLogLines : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        SeqRole = Qt::UserRole + 1,
        TimeRole,
        LevelRole,
        ComponentRole,
        MessageRole,
        FieldsRole,
        TextRole,
        ExpandedRole,
    };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_lines.size()); }
    const QList<models::ServerLogEntry>& lines() const { return m_lines; }

    void replace(QList<models::ServerLogEntry> lines);
    // Newer lines (newest first) go on top.
    void prepend(const QList<models::ServerLogEntry>& newer);
    // Older lines (newest first) go below.
    void append(const QList<models::ServerLogEntry>& older);
    // Drops the oldest lines past max; true when it dropped any.
    bool keepNewest(int max);
    void toggle(qint64 seq);

Q_SIGNALS:
    void countChanged();

private:
    QList<models::ServerLogEntry> m_lines;
    QSet<qint64> m_expanded;
};

class ServerLogsState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The tail's poll period; the admin panel sets 2 s.
    Q_PROPERTY(int pollMs READ pollMs WRITE setPollMs NOTIFY pollMsChanged)
    // An item of the view, to find the screen's snack bar by.
    Q_PROPERTY(QObject* context READ context WRITE setContext NOTIFY contextChanged)
    Q_PROPERTY(QVariant level READ level NOTIFY filtersChanged)
    Q_PROPERTY(QStringList chosenComponents READ chosenComponents NOTIFY filtersChanged)
    Q_PROPERTY(QString since READ since NOTIFY filtersChanged)
    Q_PROPERTY(bool moreOpen READ moreOpen WRITE setMoreOpen NOTIFY moreOpenChanged)
    Q_PROPERTY(bool live READ live WRITE setLive NOTIFY liveChanged)
    Q_PROPERTY(bool hasPage READ hasPage NOTIFY pageChanged)
    Q_PROPERTY(QString serverLevel READ serverLevel NOTIFY pageChanged)
    Q_PROPERTY(QStringList serverComponents READ serverComponents NOTIFY pageChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY pageChanged)
    Q_PROPERTY(QString oldestNote READ oldestNote NOTIFY pageChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadChanged)
    Q_PROPERTY(QString failureText READ failureText NOTIFY loadChanged)
    Q_PROPERTY(QObject* lines READ linesModel CONSTANT)
public:
    explicit ServerLogsState(QObject* parent = nullptr);
    ~ServerLogsState() override;

    int pollMs() const { return m_pollMs; }
    void setPollMs(int ms);
    QObject* context() const { return m_context; }
    void setContext(QObject* context);
    QVariant level() const;
    QStringList chosenComponents() const;
    QString since() const { return m_filters.since; }
    bool moreOpen() const { return m_moreOpen; }
    void setMoreOpen(bool open);
    bool live() const { return m_live; }
    // Starts or stops the tail; any earlier timer is stopped first.
    void setLive(bool on);
    bool hasPage() const { return m_page.has_value(); }
    QString serverLevel() const;
    QStringList serverComponents() const;
    bool hasMore() const { return m_page && m_page->hasMore; }
    QString oldestNote() const;
    bool loading() const { return m_loading; }
    QString failureText() const;
    QObject* linesModel() { return &m_lines; }
    ServerLogLines& lines() { return m_lines; }
    const LogFilters& filters() const { return m_filters; }
    const std::optional<models::ServerLogPage>& page() const { return m_page; }

    // The first load, when the view opens.
    Q_INVOKABLE void start();
    // Loads at once (stopping the typing timer), or 400 ms after the last
    // call of reloadSoon.
    Q_INVOKABLE void reload();
    Q_INVOKABLE void reloadSoon();
    Q_INVOKABLE void chooseLevel(const QVariant& level);
    Q_INVOKABLE void toggleComponent(const QString& name);
    Q_INVOKABLE void chooseRange(const QString& since);
    // The five text fields: each change reloads soon.
    Q_INVOKABLE void setText(const QString& field, const QString& text);
    Q_INVOKABLE void older();
    Q_INVOKABLE void setServerLevel(const QString& level);
    Q_INVOKABLE void toggleLine(double seq);
    Q_INVOKABLE void copyView();
    Q_INVOKABLE void download();

    // One tick of the tail (the timer's work; benchmarks drive it too).
    void tail();

Q_SIGNALS:
    void pollMsChanged();
    void contextChanged();
    void filtersChanged();
    void moreOpenChanged();
    void liveChanged();
    void pageChanged();
    void loadChanged();

private:
    static QCoro::Task<void> runLoad(QPointer<ServerLogsState> self, quint64 generation,
                                     Json query);
    static QCoro::Task<void> runOlder(QPointer<ServerLogsState> self, quint64 generation,
                                      Json query);
    static QCoro::Task<void> runTail(QPointer<ServerLogsState> self, quint64 generation,
                                     quint64 liveEpoch, Json query);
    static QCoro::Task<void> runServerLevel(QPointer<ServerLogsState> self, QString level);
    static QCoro::Task<void> runDownload(QPointer<ServerLogsState> self, Json query);
    void say(const QString& text) const;
    void takeLoaded(models::ServerLogPage page);

    int m_pollMs = 2000;
    QPointer<QObject> m_context;
    LogFilters m_filters;
    bool m_moreOpen = false;
    bool m_live = false;
    quint64 m_liveEpoch = 0;
    std::optional<models::ServerLogPage> m_page;
    bool m_loading = true;
    std::exception_ptr m_failure;
    bool m_tailBusy = false;
    quint64 m_generation = 0;
    Timer m_liveTimer;
    Timer m_typingTimer;
    ServerLogLines m_lines;
};

} // namespace ombla
