#pragma once

// The diagnostics page: the app's own log filtered by level, component and
// words, copying the matching lines, and the bundle saved to a file or sent
// to the server with a note.

#include "core/app_log.h"
#include "core/device_info.h"
#include "core/diagnostics_bundle.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

class OmblaApi;

struct LogFilter
{
    // "debug", "info", "warn", "error" or none for every level; any other
    // text counts as info.
    std::optional<QString> level;
    // Empty keeps every component.
    QSet<QString> components;
    // Every word must occur in the display line, in any letter case.
    QString search;
};

// The positions of the matching records, newest (last) first.
QList<int> matchingNewestFirst(const QList<LogRecord>& records, const LogFilter& filter);

// The sentence for a failed send.
QString sendFailureText(std::exception_ptr error);

// Where the page reaches outside itself; empty members take the app's own.
struct DiagnosticsSeams
{
    AppLog* log = nullptr;
    std::function<std::shared_ptr<OmblaApi>()> api;
    std::function<DeviceInfo()> device;
    // The server clock's offset and round trip, when a sample exists.
    std::function<std::optional<std::pair<qint64, qint64>>()> clock;
    std::function<QDateTime()> now;
    diagnostics::SaveBytes save;
};

class DiagnosticsPage : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant level READ level WRITE setLevel NOTIFY filterChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY filterChanged)
    Q_PROPERTY(QStringList components READ components NOTIFY filterChanged)
    Q_PROPERTY(QStringList componentNames READ componentNames NOTIFY linesChanged)
    Q_PROPERTY(QVariantList lines READ lines NOTIFY linesChanged)
    Q_PROPERTY(int matchCount READ matchCount NOTIFY linesChanged)
    Q_PROPERTY(int moreCount READ moreCount NOTIFY linesChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    static constexpr int kPageSize = 300;

    explicit DiagnosticsPage(QObject* parent = nullptr);
    DiagnosticsPage(DiagnosticsSeams seams, QObject* parent = nullptr);
    ~DiagnosticsPage() override;

    QVariant level() const { return m_filter.level ? QVariant(*m_filter.level) : QVariant(); }
    void setLevel(const QVariant& level);
    QString search() const { return m_filter.search; }
    void setSearch(const QString& text);
    QStringList components() const;
    QStringList componentNames() const;
    QVariantList lines() const;
    int matchCount() const;
    int moreCount() const;
    bool busy() const { return m_busy; }

    const QList<LogRecord>& records() const { return m_records; }

    Q_INVOKABLE void toggleComponent(const QString& name);
    Q_INVOKABLE void toggleLine(const QString& identity);
    Q_INVOKABLE void showMore();
    // Puts the matching lines on the clipboard, oldest first; the text.
    Q_INVOKABLE QString copy();
    Q_INVOKABLE void save();
    Q_INVOKABLE void send(const QString& note);
    // The view's save dialog answers with the chosen file, or with nothing
    // when cancelled.
    Q_INVOKABLE void answerSaveLocation(const QUrl& file);

    // The flows as tasks, for tests.
    QCoro::Task<void> loadFiles();
    QCoro::Task<void> saveTask();
    QCoro::Task<void> sendTask(QString note);
    // The ZIP of the last week and the name it goes under.
    QCoro::Task<QByteArray> bundle();
    QString bundleName() const;

Q_SIGNALS:
    void filterChanged();
    void linesChanged();
    void busyChanged();
    void snack(const QString& text);
    // Asks the view for a place to save at.
    void saveLocationWanted(const QString& title, const QString& suggestedName);
    void saveLocationAnswered(const QString& path);

private:
    static QCoro::Task<std::optional<QString>> _askLocation(QPointer<DiagnosticsPage> self,
                                                            QString title, QString name);
    static QCoro::Task<void> _loadFiles(QPointer<DiagnosticsPage> self);
    static QCoro::Task<void> _save(QPointer<DiagnosticsPage> self);
    static QCoro::Task<void> _send(QPointer<DiagnosticsPage> self, QString note);
    void setBusy(bool busy);
    void invalidate();
    const QList<int>& matching() const;
    AppLog& log() const;

    bool m_ownsPicker = false;
    DiagnosticsSeams m_seams;
    QList<LogRecord> m_records;
    LogFilter m_filter;
    QSet<QString> m_expanded;
    int m_limit = kPageSize;
    bool m_busy = false;
    mutable std::optional<QList<int>> m_matching;
};

} // namespace ombla
