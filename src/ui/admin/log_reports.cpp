#include "ui/admin/log_reports.h"

#include "account/api_entries.h"
#include "api/admin_error_text.h"
#include "core/async.h"
#include "core/diagnostics_bundle.h"
#include "core/scheduler.h"
#include "downloads/download_names.h"
#include "registry/registry.h"
#include "ui/admin/admin_kit.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <algorithm>
#include <optional>

namespace ombla {

namespace {

constexpr qsizetype kReadChunk = 64 * 1024;
// A display row holds at most this many characters of one line.
constexpr qsizetype kRowLength = 2000;

QString wholeFileName()
{
    return QStringLiteral("report.txt");
}

// Where to cut n bytes of UTF-8 so no character is split: back over the
// continuation bytes of the character that would cross the cut.
qsizetype utf8Cut(const QByteArray& bytes, qsizetype n)
{
    qsizetype at = n;
    for (int back = 0; back < 3 && at > 0 && at < bytes.size() &&
                       (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80;
         ++back)
        --at;
    return at;
}

QString cutText(const QByteArray& bytes, qsizetype kept)
{
    QString text = QString::fromUtf8(bytes.constData(), utf8Cut(bytes, kept));
    if (!text.isEmpty() && !text.endsWith(u'\n'))
        text += u'\n';
    return text + QString::fromUtf8(kReportCutLine);
}

// The whole file as one part, cut at the part cap.
QList<ReportPart> asOneText(const QByteArray& bytes)
{
    if (bytes.size() > kReportPartCap)
        return {{wholeFileName(), cutText(bytes, kReportPartCap)}};
    return {{wholeFileName(), QString::fromUtf8(bytes)}};
}

// Reads at most `most` bytes of the open entry; nothing when reading fails.
std::optional<QByteArray> readUpTo(QuaZipFile& file, qint64 most)
{
    QByteArray out;
    out.reserve(qsizetype(std::min<qint64>(most, kReadChunk * 4)));
    char chunk[kReadChunk];
    while (out.size() < most) {
        const qint64 n = file.read(chunk, std::min<qint64>(kReadChunk, most - out.size()));
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        out.append(chunk, qsizetype(n));
    }
    return out;
}

// The parts of a ZIP file, or nothing when the archive or an entry cannot
// be read.
std::optional<QList<ReportPart>> zipParts(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip))
        return std::nullopt;
    QList<ReportPart> parts;
    qint64 used = 0;
    int shown = 0;
    bool full = false;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        const QString name = zip.getCurrentFileName();
        if (zip.getZipError() != UNZ_OK)
            return std::nullopt;
        if (name.endsWith(u'/'))
            continue;
        if (full || shown >= kReportMaxParts) {
            parts.append({name + QString::fromUtf8(kReportNotShown), QString()});
            continue;
        }
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        // One byte past what may be kept tells whether the entry goes on:
        // the size its header claims is not trusted.
        const qint64 room = std::min(kReportPartCap, kReportTotalCap - used);
        const auto data = readUpTo(file, room + 1);
        file.close();
        if (!data || file.getZipError() != UNZ_OK)
            return std::nullopt;
        if (data->size() <= room) {
            parts.append({name, QString::fromUtf8(*data)});
            used += data->size();
        } else if (room == kReportPartCap) {
            parts.append({name, cutText(*data, kReportPartCap)});
            used += kReportPartCap;
        } else {
            // It does not fit in what is left of the total: neither it nor
            // any later part is read.
            parts.append({name + QString::fromUtf8(kReportNotShown), QString()});
            full = true;
            continue;
        }
        ++shown;
    }
    if (zip.getZipError() != UNZ_OK)
        return std::nullopt;
    return parts;
}

QDateTime reportsNow()
{
    return QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs());
}

std::shared_ptr<OmblaApi> reportsApi()
{
    auto* r = reg::Registry::current();
    return r ? r->read(apiProvider) : nullptr;
}

void sayOn(const QPointer<AdminSnackHost>& host, const QString& text)
{
    if (host)
        host->show(text);
}

// A report's file as the server holds it; none when it could not be read,
// which the host is told (the host is found before the read starts, so
// the message still shows when the view is gone by then).
QCoro::Task<std::optional<QByteArray>> fetchReportFile(qint64 id, QPointer<AdminSnackHost> host)
{
    auto a = reportsApi();
    if (!a)
        co_return std::nullopt;
    try {
        auto fetching = a->adminLogReportFile(id);
        co_return co_await std::move(fetching);
    } catch (...) {
        sayOn(host, adminErrorText(std::current_exception()));
    }
    co_return std::nullopt;
}

} // namespace

QList<ReportPart> reportParts(const QByteArray& bytes)
{
    if (!bytes.startsWith(QByteArrayLiteral("PK\x03\x04")))
        return asOneText(bytes);
    if (auto parts = zipParts(bytes))
        return std::move(*parts);
    return asOneText(bytes);
}

int reportFirstPart(const QList<ReportPart>& parts)
{
    for (int i = 0; i < parts.size(); ++i)
        if (parts.at(i).name == u"ombla-app.log")
            return i;
    return parts.isEmpty() ? -1 : 0;
}

QStringList reportRows(const QString& text)
{
    QStringList rows;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        qsizetype at = 0;
        do {
            qsizetype n = std::min(kRowLength, line.size() - at);
            // A pair of UTF-16 halves stays in one row.
            if (at + n < line.size() && n > 1 && line.at(at + n - 1).isHighSurrogate())
                --n;
            rows << line.mid(at, n).toString();
            at += n;
        } while (at < line.size());
    }
    // A text that ends with a line break has no empty row after it.
    if (rows.size() > 1 && text.endsWith(u'\n'))
        rows.removeLast();
    return rows;
}

QString reportSizeText(qint64 bytes)
{
    if (bytes < 1048576)
        return QString::number((std::max<qint64>(bytes, 0) + 1023) / 1024) + QStringLiteral(" KB");
    return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

QString reportSender(const models::LogReport& report, bool inSentence)
{
    if (!report.user)
        return inSentence ? QStringLiteral("someone") : QStringLiteral("Someone");
    return report.user->displayName.isEmpty() ? report.user->username : report.user->displayName;
}

QString reportRowTitle(const models::LogReport& report)
{
    QString out = reportSender(report, false);
    if (report.deviceName)
        out += QStringLiteral(" · ") + *report.deviceName;
    return out;
}

QString reportRowDetail(const models::LogReport& report, const QDateTime& now)
{
    QStringList parts{agoLabel(report.createdAt, now)};
    if (!report.appVersion.isEmpty())
        parts << QStringLiteral("Ombla ") + report.appVersion;
    if (!report.platform.isEmpty())
        parts << report.platform;
    parts << reportSizeText(report.size);
    return parts.join(QStringLiteral(" · "));
}

QString reportDialogTitle(const models::LogReport& report)
{
    QString out = QStringLiteral("From ") + reportSender(report, true);
    if (report.deviceName)
        out += QStringLiteral(" · ") + *report.deviceName;
    return out;
}

QString reportDeleteMessage(const models::LogReport& report)
{
    return QStringLiteral("The logs ") + reportSender(report, true) +
           QStringLiteral(" sent will be gone.");
}

QString reportSaveName(const QString& fileName)
{
    const QString fallback = QStringLiteral("ombla-report");
    QString name = sanitizeFileName(fileName, fallback);
    // No run of dots that reads as a parent folder, and no hidden file.
    while (name.contains(QStringLiteral("..")))
        name.replace(QStringLiteral(".."), QStringLiteral("."));
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    return name.trimmed().isEmpty() ? fallback : name;
}

// ---- LogReportsState ---------------------------------------------------------

void LogReportsState::setContext(QObject* context)
{
    if (m_context == context)
        return;
    m_context = context;
    Q_EMIT contextChanged();
}

QVariantList LogReportsState::reports() const
{
    QVariantList out;
    for (const auto& r : m_reports)
        out << QVariant::fromValue(r);
    return out;
}

QString LogReportsState::failureText() const
{
    return m_failure ? adminErrorText(m_failure) : QString();
}

void LogReportsState::load()
{
    detach(runLoad(QPointer<LogReportsState>(this), ++m_generation), QStringLiteral("admin"));
}

QCoro::Task<void> LogReportsState::runLoad(QPointer<LogReportsState> self, quint64 generation)
{
    auto a = reportsApi();
    if (!a)
        co_return;
    try {
        auto reading = a->adminLogReports();
        const Json answer = co_await std::move(reading);
        if (!self || self->m_generation != generation)
            co_return;
        QList<models::LogReport> reports;
        for (const Json& item : json::member(answer, "items"))
            if (item.is_object())
                reports << models::LogReport::fromJson(item);
        self->m_reports = std::move(reports);
        self->m_failure = nullptr;
        self->m_status = QStringLiteral("data");
    } catch (...) {
        if (!self || self->m_generation != generation)
            co_return;
        self->m_failure = std::current_exception();
        self->m_status = QStringLiteral("error");
    }
    Q_EMIT self->changed();
}

QVariantMap LogReportsState::row(const QVariant& report) const
{
    const auto r = report.value<models::LogReport>();
    return {{QStringLiteral("title"), reportRowTitle(r)},
            {QStringLiteral("detail"), reportRowDetail(r, reportsNow())},
            {QStringLiteral("note"), r.note}};
}

QString LogReportsState::deleteMessage(const QVariant& report) const
{
    return reportDeleteMessage(report.value<models::LogReport>());
}

QString LogReportsState::dialogTitle(const QVariant& report) const
{
    return reportDialogTitle(report.value<models::LogReport>());
}

QCoro::QmlTask LogReportsState::view(const QVariant& report)
{
    return runView(QPointer<LogReportsState>(this), report.value<models::LogReport>().id);
}

QCoro::Task<QVariant> LogReportsState::runView(QPointer<LogReportsState> self, qint64 id)
{
    const QPointer<AdminSnackHost> host = self ? AdminSnackHost::of(self->m_context) : nullptr;
    auto fetching = fetchReportFile(id, host);
    const std::optional<QByteArray> bytes = co_await std::move(fetching);
    if (!bytes || !self)
        co_return QVariant();
    const QList<ReportPart> parts = reportParts(*bytes);
    QStringList names;
    QStringList texts;
    for (const auto& p : parts) {
        names << p.name;
        texts << p.text;
    }
    co_return QVariantMap{{QStringLiteral("parts"), names},
                          {QStringLiteral("texts"), texts},
                          {QStringLiteral("first"), reportFirstPart(parts)}};
}

QStringList LogReportsState::rows(const QString& text) const
{
    return reportRows(text);
}

void LogReportsState::copyText(const QString& text) const
{
    if (auto* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

void LogReportsState::save(const QVariant& report)
{
    const auto r = report.value<models::LogReport>();
    detach(runSave(QPointer<LogReportsState>(this), r.id, reportSaveName(r.fileName)),
           QStringLiteral("admin"));
}

QCoro::Task<void> LogReportsState::runSave(QPointer<LogReportsState> self, qint64 id, QString name)
{
    const QPointer<AdminSnackHost> host = self ? AdminSnackHost::of(self->m_context) : nullptr;
    auto fetching = fetchReportFile(id, host);
    std::optional<QByteArray> bytes = co_await std::move(fetching);
    if (!bytes)
        co_return;
    try {
        // A saved file and a cancelled dialog say nothing.
        auto saving = diagnostics::saveBytesToFile(std::move(name), std::move(*bytes));
        co_await std::move(saving);
    } catch (...) {
        sayOn(host, QString::fromUtf8(diagnostics::kSaveFailedMessage));
    }
}

void LogReportsState::remove(const QVariant& report)
{
    detach(runRemove(QPointer<LogReportsState>(this), report.value<models::LogReport>().id),
           QStringLiteral("admin"));
}

QCoro::Task<void> LogReportsState::runRemove(QPointer<LogReportsState> self, qint64 id)
{
    auto a = reportsApi();
    if (!a || !self)
        co_return;
    auto running = runAdmin(self->m_context, [a, id]() { return a->adminDeleteLogReport(id); });
    const bool ok = co_await std::move(running);
    if (ok && self)
        self->load();
}

} // namespace ombla

#include "moc_log_reports.cpp"
