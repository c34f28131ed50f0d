#pragma once

// The reports tab of the admin logs page: the log reports people's apps
// sent, read in a dialog part by part, saved or deleted. A report comes
// from any user's app, so it is read with bounds: every part up to
// kReportPartCap bytes, all parts together up to kReportTotalCap, at most
// kReportMaxParts parts, and the suggested file name made one safe name.

#include "api/models/server_log_models.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <exception>

#include <qcoro/qcoroqmltask.h>
#include <qcoro/qcorotask.h>

namespace ombla {

inline constexpr qint64 kReportPartCap = 8 * 1024 * 1024;
inline constexpr qint64 kReportTotalCap = 32 * 1024 * 1024;
inline constexpr int kReportMaxParts = 100;

struct ReportPart
{
    QString name;
    QString text;
    bool operator==(const ReportPart&) const = default;
};

// The named text parts of a report file, in the order found: the file
// entries of a ZIP file (directory entries skipped), or the whole file as
// "report.txt" when it is no ZIP file or a damaged one. Text is UTF-8 with
// malformed sequences replaced. A part past the part cap ends with the
// line "… cut here: this part is larger than 8 MiB"; parts past the total
// or the count keep only their names, with " (not shown: the report is too
// large)". Never fails.
QList<ReportPart> reportParts(const QByteArray& bytes);
inline constexpr const char* kReportCutLine = "… cut here: this part is larger than 8 MiB";
inline constexpr const char* kReportNotShown = " (not shown: the report is too large)";
inline constexpr const char* kReportNoFiles = "This report holds no files.";

// The part shown first: "ombla-app.log" when there is one, else the first
// part; -1 for none.
int reportFirstPart(const QList<ReportPart>& parts);
// A part's text as display rows: its lines, a long line in pieces, so a
// huge part scrolls without laying out all of it at once.
QStringList reportRows(const QString& text);

// "0 KB", "1 KB" (kilobytes taken up), "1.0 MB", "1.5 MB".
QString reportSizeText(qint64 bytes);
// The sender: display name, else username; "Someone" at the start of a
// row, "someone" inside a sentence.
QString reportSender(const models::LogReport& report, bool inSentence);
QString reportRowTitle(const models::LogReport& report);
QString reportRowDetail(const models::LogReport& report, const QDateTime& now);
QString reportDialogTitle(const models::LogReport& report);
QString reportDeleteMessage(const models::LogReport& report);
// The suggested name of a saved report, which another user's app chose:
// one safe name segment, "ombla-report" when nothing is left of it.
QString reportSaveName(const QString& fileName);

class LogReportsState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // An item of the view, to find the screen's snack bar by.
    Q_PROPERTY(QObject* context READ context WRITE setContext NOTIFY contextChanged)
    // "loading" until the first answer, then "data" or "error"; a reload
    // keeps what is shown until its answer comes.
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QVariantList reports READ reports NOTIFY changed)
    Q_PROPERTY(QString failureText READ failureText NOTIFY changed)
public:
    using QObject::QObject;
    QObject* context() const { return m_context; }
    void setContext(QObject* context);
    QString status() const { return m_status; }
    QVariantList reports() const;
    QString failureText() const;

    Q_INVOKABLE void load();
    // {title, detail, note} of a row.
    Q_INVOKABLE QVariantMap row(const QVariant& report) const;
    Q_INVOKABLE QString deleteMessage(const QVariant& report) const;
    Q_INVOKABLE QString dialogTitle(const QVariant& report) const;
    // Fetches the file and answers {parts: [name], texts: [text], first}
    // for the dialog, or undefined after a failure (said in the snack bar).
    Q_INVOKABLE QCoro::QmlTask view(const QVariant& report);
    Q_INVOKABLE QStringList rows(const QString& text) const;
    Q_INVOKABLE void copyText(const QString& text) const;
    Q_INVOKABLE void save(const QVariant& report);
    // After the confirmation: deletes, then reads the list again.
    Q_INVOKABLE void remove(const QVariant& report);

Q_SIGNALS:
    void contextChanged();
    void changed();

private:
    static QCoro::Task<void> runLoad(QPointer<LogReportsState> self, quint64 generation);
    static QCoro::Task<QVariant> runView(QPointer<LogReportsState> self, qint64 id);
    static QCoro::Task<void> runSave(QPointer<LogReportsState> self, qint64 id, QString name);
    static QCoro::Task<void> runRemove(QPointer<LogReportsState> self, qint64 id);

    QPointer<QObject> m_context;
    QString m_status = QStringLiteral("loading");
    QList<models::LogReport> m_reports;
    std::exception_ptr m_failure;
    quint64 m_generation = 0;
};

} // namespace ombla
