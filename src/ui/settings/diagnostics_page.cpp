/*
 * Shows the app's log through a filter and packs the last week of it into a bundle to save or
 * send. Records come from the live log and, once read, from the log files; the filter turns them
 * into a cached list of positions that the lines, the counts and the copied text share. Whatever
 * changes the records or the filter must go through invalidate(), since those positions index
 * m_records. Saving and sending are detached coroutines that share one busy flag, hold the page by
 * QPointer and check it again after waiting.
 */
#include "ui/settings/diagnostics_page.h"

#include "account/api_entries.h"
#include "api/api_exception.h"
#include "api/ombla_api.h"
#include "core/async.h"
#include "core/scheduler.h"
#include "registry/registry.h"
#include "services/clock_sync.h"
#include "state/device_entry.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>
#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace ombla {

// Records run oldest to newest, so walking backwards gives the newest first. The result holds
// positions, not copies, and is valid only as long as the list it was made from stays unchanged.
QList<int> matchingNewestFirst(const QList<LogRecord>& records, const LogFilter& filter)
{
    const int threshold = filter.level ? int(logLevel::parse(*filter.level)) : 0;
    const QString trimmed = filter.search.trimmed();
    // Blanks only separate words: "  Sync  FAIL " becomes "sync" and "fail", in any order in the
    // line. A search of blanks alone gives no words and filters nothing.
    const QStringList words =
        trimmed.isEmpty() ? QStringList()
                          : trimmed.toLower().split(QRegularExpression(QStringLiteral("\\s+")),
                                                    Qt::SkipEmptyParts);
    QList<int> out;
    for (int i = int(records.size()) - 1; i >= 0; --i) {
        const LogRecord& r = records[i];
        if (int(r.level) < threshold)
            continue;
        if (!filter.components.isEmpty() && !filter.components.contains(r.component))
            continue;
        // The display line is built last and only for a search, after the cheaper level and
        // component checks.
        if (!words.isEmpty()) {
            const QString line = r.line().toLower();
            if (!std::all_of(words.begin(), words.end(),
                             [&](const QString& w) { return line.contains(w); }))
                continue;
        }
        out << i;
    }
    return out;
}

// Rethrows the error to tell its type apart, so it must not be null. An ApiException without a
// status reads as offline; a status not listed, such as 500, and any other exception end at the
// general sentence.
QString sendFailureText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        if (!e.status())
            return QStringLiteral("You're offline. Save the logs instead, or try again later.");
        switch (*e.status()) {
        case 429:
            return QStringLiteral("You've sent a few already. Try again in a while.");
        case 413:
            return QStringLiteral("The logs are too big to send. Save them instead.");
        case 404:
            return QStringLiteral("This server can't take reports yet. Save the logs instead.");
        default:
            break;
        }
    } catch (...) {
    }
    return QStringLiteral("Couldn't send the logs. Please try again.");
}

namespace {

// Fills each empty member on its own, so a test can replace just one. The registry is looked up
// when a function is called, not here, and may be absent by then.
DiagnosticsSeams withDefaults(DiagnosticsSeams s)
{
    if (!s.log)
        s.log = &appLog();
    if (!s.api)
        s.api = []() -> std::shared_ptr<OmblaApi> {
            auto* r = reg::Registry::current();
            return r ? r->read(apiProvider) : nullptr;
        };
    if (!s.device)
        s.device = []() {
            auto* r = reg::Registry::current();
            return r ? r->read(deviceInfoProvider) : DeviceInfo{};
        };
    // No registry, no accepted sample or a failing read all give none, so a bundle can still be
    // built without clock data.
    if (!s.clock)
        s.clock = []() -> std::optional<std::pair<qint64, qint64>> {
            try {
                auto* r = reg::Registry::current();
                if (!r)
                    return std::nullopt;
                const auto sync = r->read(clockSyncProvider);
                if (!sync || !sync->accepted())
                    return std::nullopt;
                return std::make_pair(sync->accepted()->offsetMs, sync->accepted()->rttMs);
            } catch (...) {
                return std::nullopt;
            }
        };
    if (!s.now)
        s.now = []() {
            return QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs(), Qt::UTC);
        };
    if (!s.save)
        s.save =
            static_cast<QCoro::Task<bool> (*)(QString, QByteArray)>(diagnostics::saveBytesToFile);
    return s;
}

} // namespace

DiagnosticsPage::DiagnosticsPage(QObject* parent) : DiagnosticsPage(DiagnosticsSeams{}, parent) {}

// m_ownsPicker must be declared before m_seams: members initialise in that order, and it reads
// seams.save before the move empties it. A page given its own save function leaves the shared
// picker alone.
DiagnosticsPage::DiagnosticsPage(DiagnosticsSeams seams, QObject* parent)
    : QObject(parent), m_ownsPicker(!seams.save), m_seams(withDefaults(std::move(seams)))
{
    if (m_ownsPicker) {
        // The app's save helper asks this page's view where to save.
        QPointer<DiagnosticsPage> self(this);
        diagnostics::setSaveLocationPicker([self](QString title, QString name) {
            return _askLocation(self, std::move(title), std::move(name));
        });
    }
    log().listen(this, [this](const LogRecord& record) {
        m_records << record;
        invalidate();
    });
    // This assignment replaces anything the listener appended before it; later records add to the
    // end.
    m_records = log().recent();
    detach(_loadFiles(QPointer<DiagnosticsPage>(this)), QStringLiteral("diagnostics"));
}

DiagnosticsPage::~DiagnosticsPage()
{
    if (m_ownsPicker)
        diagnostics::setSaveLocationPicker({});
}

QCoro::Task<std::optional<QString>> DiagnosticsPage::_askLocation(QPointer<DiagnosticsPage> self,
                                                                  QString title, QString name)
{
    if (!self)
        co_return std::nullopt;
    // The wait is set up before the view is asked, so an answer given straight from the signal's
    // handler is not missed.
    auto answer = qCoro(self.data(), &DiagnosticsPage::saveLocationAnswered);
    Q_EMIT self->saveLocationWanted(title, name);
    const QString path = co_await std::move(answer);
    if (!self || path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

void DiagnosticsPage::answerSaveLocation(const QUrl& file)
{
    // A cancelled dialog's empty URL and one that is no local file both become an empty path,
    // which _askLocation turns into none.
    Q_EMIT saveLocationAnswered(file.isLocalFile() ? file.toLocalFile() : QString());
}

AppLog& DiagnosticsPage::log() const
{
    return *m_seams.log;
}

QCoro::Task<void> DiagnosticsPage::loadFiles()
{
    return _loadFiles(QPointer<DiagnosticsPage>(this));
}

QCoro::Task<void> DiagnosticsPage::_loadFiles(QPointer<DiagnosticsPage> self)
{
    if (!self || self->log().folder().isEmpty())
        co_return;
    QList<LogRecord> week;
    try {
        auto reading = diagnostics::weekOfLogs(self->log());
        week = co_await std::move(reading);
    } catch (...) {
        co_return; // the in-memory records stay
    }
    // Records keep arriving while the files are read: the files win only
    // when they know more.
    if (!self || week.size() <= self->m_records.size())
        co_return;
    // With 120 records held, 500 read ones replace them, while 120 read ones change nothing. The
    // old positions no longer fit the new list, hence invalidate().
    self->m_records = std::move(week);
    self->invalidate();
}

void DiagnosticsPage::invalidate()
{
    m_matching.reset();
    Q_EMIT linesChanged();
}

// Filters on first use after invalidate() and keeps the result, so several properties read in a
// row cost one pass. The reference dies with the next invalidate().
const QList<int>& DiagnosticsPage::matching() const
{
    if (!m_matching)
        m_matching = matchingNewestFirst(m_records, m_filter);
    return *m_matching;
}

void DiagnosticsPage::setLevel(const QVariant& level)
{
    // An invalid or null value from QML means no level filter.
    std::optional<QString> next;
    if (level.isValid() && !level.isNull())
        next = level.toString();
    m_filter.level = next;
    Q_EMIT filterChanged();
    invalidate();
}

void DiagnosticsPage::setSearch(const QString& text)
{
    if (text == m_filter.search)
        return;
    m_filter.search = text;
    Q_EMIT filterChanged();
    invalidate();
}

QStringList DiagnosticsPage::components() const
{
    QStringList out(m_filter.components.begin(), m_filter.components.end());
    out.sort();
    return out;
}

QStringList DiagnosticsPage::componentNames() const
{
    // Taken from all records, not the matching ones, so a component hidden by the filter can still
    // be picked.
    QSet<QString> names;
    for (const LogRecord& r : m_records)
        names.insert(r.component);
    QStringList out(names.begin(), names.end());
    out.sort();
    return out;
}

void DiagnosticsPage::toggleComponent(const QString& name)
{
    // QSet::remove tells whether the name was there, so one call both tests and removes.
    if (!m_filter.components.remove(name))
        m_filter.components.insert(name);
    Q_EMIT filterChanged();
    invalidate();
}

void DiagnosticsPage::toggleLine(const QString& identity)
{
    if (!m_expanded.remove(identity))
        m_expanded.insert(identity);
    // Expanding a line changes no match, so the cached positions stay.
    Q_EMIT linesChanged();
}

void DiagnosticsPage::showMore()
{
    // The limit only grows; a new filter keeps it.
    m_limit += kPageSize;
    Q_EMIT linesChanged();
}

int DiagnosticsPage::matchCount() const
{
    return int(matching().size());
}

int DiagnosticsPage::moreCount() const
{
    // With a limit of 300, 700 matches leave 400 and 120 leave 0.
    return std::max(0, matchCount() - m_limit);
}

QVariantList DiagnosticsPage::lines() const
{
    const QList<int>& shown = matching();
    const int count = std::min<int>(int(shown.size()), m_limit);
    // A record's identity is its time and its place among the records of
    // that time, which survives the list being replaced by the files.
    QHash<int, QString> identity;
    if (count > 0) {
        QHash<qint64, int> seen;
        // Matches are newest first, so the last one shown has the lowest position. Counting must
        // still start at record 0, because earlier records of the same time decide the number: two
        // records at 5000 get "5000-0" and "5000-1".
        const int oldest = shown[count - 1];
        for (int i = 0; i < int(m_records.size()); ++i) {
            const int n = seen[m_records[i].timeUs]++;
            if (i >= oldest)
                identity.insert(i, QString::number(m_records[i].timeUs) + QLatin1Char('-') +
                                       QString::number(n));
        }
    }
    QVariantList out;
    out.reserve(count);
    for (int k = 0; k < count; ++k) {
        const LogRecord& r = m_records[shown[k]];
        const QString id = identity.value(shown[k]);
        out << QVariantMap{
            {QStringLiteral("identity"), id},
            {QStringLiteral("time"), r.time()},
            {QStringLiteral("level"), logLevel::name(r.level)},
            {QStringLiteral("component"), r.component},
            {QStringLiteral("message"), r.msg},
            {QStringLiteral("fields"), QString::fromStdString(r.fields.dump())},
            {QStringLiteral("line"), r.line()},
            {QStringLiteral("expanded"), m_expanded.contains(id)},
        };
    }
    return out;
}

QString DiagnosticsPage::copy()
{
    const QList<int>& shown = matching();
    QStringList lines;
    lines.reserve(shown.size());
    // Covers all matches, also those beyond the shown limit, and walks them backwards to get the
    // oldest first.
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
        lines << m_records[*it].line();
    const QString text = lines.join(QLatin1Char('\n'));
    if (auto* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    Q_EMIT snack(QStringLiteral("Copied %1 lines").arg(shown.size()));
    return text;
}

void DiagnosticsPage::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

QString DiagnosticsPage::bundleName() const
{
    return diagnostics::bundleFileName(m_seams.now());
}

QCoro::Task<QByteArray> DiagnosticsPage::bundle()
{
    // Takes the week from the log itself, so the page's filter and limit have no effect on the
    // bundle.
    auto reading = diagnostics::weekOfLogs(log());
    const QList<LogRecord> records = co_await std::move(reading);
    const auto clock = m_seams.clock();
    Json summary =
        diagnostics::deviceSummary(clock ? std::optional<qint64>(clock->first) : std::nullopt,
                                   clock ? std::optional<qint64>(clock->second) : std::nullopt,
                                   m_seams.device(), m_seams.now(), records);
    auto naming = diagnostics::deviceTimezoneName();
    const std::optional<QString> zone = co_await std::move(naming);
    // The zone name is an extra: without it, or without a time_zone object to hold it, the summary
    // goes out as it is.
    if (zone && summary["time_zone"].is_object())
        summary["time_zone"]["name"] = zone->toStdString();
    co_return diagnostics::buildBundle(summary, records);
}

void DiagnosticsPage::save()
{
    detach(_save(QPointer<DiagnosticsPage>(this)), QStringLiteral("diagnostics"));
}

QCoro::Task<void> DiagnosticsPage::saveTask()
{
    return _save(QPointer<DiagnosticsPage>(this));
}

QCoro::Task<void> DiagnosticsPage::_save(QPointer<DiagnosticsPage> self)
{
    if (!self || self->m_busy)
        co_return;
    self->setBusy(true);
    // Stays empty when the save function answers false, so the page then says nothing.
    std::optional<QString> said;
    try {
        auto building = self->bundle();
        QByteArray bytes = co_await std::move(building);
        if (!self)
            co_return;
        // A copy in this coroutine's frame keeps the function alive while it runs, even if the
        // page goes.
        auto saver = self->m_seams.save;
        auto saving = saver(self->bundleName(), std::move(bytes));
        if (co_await std::move(saving))
            said = QStringLiteral("Logs saved");
    } catch (...) {
        said = QString::fromUtf8(diagnostics::kSaveFailedMessage);
    }
    if (!self)
        co_return;
    self->setBusy(false);
    if (said)
        Q_EMIT self->snack(*said);
}

void DiagnosticsPage::send(const QString& note)
{
    detach(_send(QPointer<DiagnosticsPage>(this), note), QStringLiteral("diagnostics"));
}

QCoro::Task<void> DiagnosticsPage::sendTask(QString note)
{
    return _send(QPointer<DiagnosticsPage>(this), std::move(note));
}

QCoro::Task<void> DiagnosticsPage::_send(QPointer<DiagnosticsPage> self, QString note)
{
    if (!self || self->m_busy)
        co_return;
    self->setBusy(true);
    QString said;
    try {
        auto building = self->bundle();
        QByteArray bytes = co_await std::move(building);
        if (!self)
            co_return;
        auto api = self->m_seams.api();
        // Thrown so that the handler below gives it the general sentence and busy is cleared as
        // for any other failure.
        if (!api)
            throw std::runtime_error("no server client");
        auto sending = api->sendLogReport(std::move(bytes), self->bundleName(), note.trimmed());
        co_await std::move(sending);
        said = QStringLiteral("Sent. Thanks, that helps a lot.");
    } catch (...) {
        said = sendFailureText(std::current_exception());
    }
    if (!self)
        co_return;
    self->setBusy(false);
    Q_EMIT self->snack(said);
}

} // namespace ombla

#include "moc_diagnostics_page.cpp"
