/*
 * Reads pages of the server's log under the chosen filters and shows them as a list with the
 * newest line first. The state object starts detached coroutines for loading, older lines, live
 * tailing, the server's level and the download; their answers update the line model and the last
 * page, which is kept without its lines. Loads, older pages and tails carry the generation they
 * started under, so an answer to filters that have since changed is dropped. Tailing needs the
 * cursor of a loaded page and therefore does nothing before the first load has succeeded.
 */
#include "ui/admin/server_logs.h"

#include "account/api_entries.h"
#include "api/admin_error_text.h"
#include "core/async.h"
#include "core/diagnostics_bundle.h"
#include "registry/registry.h"
#include "ui/admin/admin_kit.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <stdexcept>

namespace ombla {

namespace {

// The spellings that logLevelShown accepts. The comparison is exact, so "warn" is shown as it is,
// while "WARN" or an unknown word is shown as "info".
const QString kLevels[] = {QStringLiteral("debug"), QStringLiteral("info"), QStringLiteral("warn"),
                           QStringLiteral("error")};

// Takes the time from the Scheduler's wall clock, so the age in the note and the name of the
// download follow the same clock as the rest of the code that uses it.
QDateTime logsNow()
{
    return QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs());
}

std::shared_ptr<OmblaApi> logsApi()
{
    auto* r = reg::Registry::current();
    return r ? r->read(apiProvider) : nullptr;
}

// One page of the server's log under the query; throws what the request or
// the reading of its answer throws.
QCoro::Task<models::ServerLogPage> readLogPage(Json query)
{
    // A missing API object throws like a failed request, so the callers need one catch for both.
    // The shared pointer stays in this coroutine's frame and keeps the object alive until the
    // answer has been read.
    auto a = logsApi();
    if (!a)
        throw std::runtime_error("no server to ask");
    auto reading = a->adminLogs(std::move(query));
    co_return models::ServerLogPage::fromJson(co_await std::move(reading));
}

// Works on its own copy of the query and returns it, so calls can be nested: marking "before" as
// 71 and then "limit" gives one query with both keys, and the filters' query stays as it was.
Json withMark(Json query, const char* key, qint64 value)
{
    query[key] = value;
    return query;
}

} // namespace

Json logQuery(const LogFilters& f)
{
    // The chosen components are a set without a useful order. Sorting makes the same choice give
    // the same text: "web" and "api" become "api,web", whichever was chosen first.
    QStringList components(f.components.begin(), f.components.end());
    std::sort(components.begin(), components.end());
    Json q = Json::object();
    // The level and the components are left out when nothing is chosen, while the other fields are
    // set even when they are blank.
    if (f.level)
        q["level"] = json::str(*f.level);
    if (!components.isEmpty())
        q["component"] = json::str(components.join(u','));
    q["q"] = json::str(f.search.trimmed());
    q["since"] = json::str(f.since);
    q["user"] = json::str(f.user.trimmed());
    q["device"] = json::str(f.device.trimmed());
    q["session"] = json::str(f.session.trimmed());
    q["path"] = json::str(f.path.trimmed());
    return q;
}

QString logLevelShown(const QString& level)
{
    return std::find(std::begin(kLevels), std::end(kLevels), level) != std::end(kLevels)
               ? level
               : QStringLiteral("info");
}

QString logsOldestNote(const models::ServerLogPage& page, const QDateTime& now)
{
    // A page that names no oldest line gives no note. Otherwise the page's file mark decides
    // whether the note points to the download or says how far back the server's lines go.
    if (!page.oldest)
        return {};
    const QString ago = agoLabel(page.oldest, now);
    if (page.file)
        return QStringLiteral("Older lines than ") + ago + QStringLiteral(" are in the download.");
    return QStringLiteral("The server keeps lines from ") + ago + QStringLiteral(" on.");
}

QString logsCopyText(const QList<models::ServerLogEntry>& newestFirst)
{
    // The view lists the newest line first, but copied text should read in the order things
    // happened. Lines shown as 3, 2, 1 are therefore written as 1, 2, 3.
    QStringList out;
    out.reserve(newestFirst.size());
    for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it)
        out << it->text();
    return out.join(u'\n');
}

// ---- ServerLogLines ----------------------------------------------------------

int ServerLogLines::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row, and rows of a flat list have no children, so the answer for it must
    // be 0.
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant ServerLogLines::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const auto& line = m_lines.at(index.row());
    switch (role) {
    case SeqRole:
        return line.seq;
    case TimeRole:
        return line.time;
    case LevelRole:
        return line.level;
    case ComponentRole:
        return line.component;
    case MessageRole:
        return line.msg;
    // The dump is compact and leaves non-ASCII characters as they are. Bytes that are no valid
    // UTF-8 are replaced; with the library's default handling, dump would throw in the middle of
    // drawing a row.
    case FieldsRole:
        // As JSON text, which keeps the fields' own order.
        return json::qstr(line.fields.dump(-1, ' ', false, Json::error_handler_t::replace));
    case TextRole:
        return line.text();
    case ExpandedRole:
        return m_expanded.contains(line.seq);
    default:
        return {};
    }
}

QHash<int, QByteArray> ServerLogLines::roleNames() const
{
    return {{SeqRole, "seq"},       {TimeRole, "time"},
            {LevelRole, "level"},   {ComponentRole, "component"},
            {MessageRole, "msg"},   {FieldsRole, "fieldsJson"},
            {TextRole, "lineText"}, {ExpandedRole, "expanded"}};
}

// Used for a fresh load. The whole model is reset, and the expanded marks go too, since they
// belong to the lines shown before.
void ServerLogLines::replace(QList<models::ServerLogEntry> lines)
{
    beginResetModel();
    m_lines = std::move(lines);
    m_expanded.clear();
    endResetModel();
    Q_EMIT countChanged();
}

void ServerLogLines::prepend(const QList<models::ServerLogEntry>& newer)
{
    if (newer.isEmpty())
        return;
    // The row range is inclusive and must be announced before the list changes: three newer lines
    // become rows 0 to 2.
    beginInsertRows({}, 0, int(newer.size()) - 1);
    // Makes the room in one step with blank entries and then fills them, so the older lines move
    // once and the new ones keep their order.
    m_lines.insert(0, newer.size(), models::ServerLogEntry{});
    std::copy(newer.begin(), newer.end(), m_lines.begin());
    endInsertRows();
    Q_EMIT countChanged();
}

void ServerLogLines::append(const QList<models::ServerLogEntry>& older)
{
    if (older.isEmpty())
        return;
    // The first new row is the old size: with 200 lines shown, 50 older ones become rows 200 to
    // 249.
    const int first = int(m_lines.size());
    beginInsertRows({}, first, first + int(older.size()) - 1);
    m_lines.append(older);
    endInsertRows();
    Q_EMIT countChanged();
}

// Cuts the list down to max lines from its end, where the oldest ones are. True means that lines
// were dropped, which the tail uses to know that older lines can be loaded again.
bool ServerLogLines::keepNewest(int max)
{
    if (m_lines.size() <= max)
        return false;
    // With 203 lines and a max of 200, rows 200 to 202 go. Their expanded marks are removed while
    // the entries still exist to give their numbers; otherwise the set would keep growing during a
    // long live session.
    beginRemoveRows({}, max, int(m_lines.size()) - 1);
    for (qsizetype i = max; i < m_lines.size(); ++i)
        m_expanded.remove(m_lines.at(i).seq);
    m_lines.resize(max);
    endRemoveRows();
    Q_EMIT countChanged();
    return true;
}

void ServerLogLines::toggle(qint64 seq)
{
    // remove tells whether the mark was there, so one call both tests and clears it. Marks are
    // kept by seq and not by row, because rows shift when newer lines are put in front.
    if (!m_expanded.remove(seq))
        m_expanded.insert(seq);
    for (int row = 0; row < m_lines.size(); ++row) {
        if (m_lines.at(row).seq == seq) {
            const QModelIndex at = index(row);
            Q_EMIT dataChanged(at, at, {ExpandedRole});
        }
    }
}

// ---- ServerLogsState ---------------------------------------------------------

ServerLogsState::ServerLogsState(QObject* parent) : QObject(parent) {}

// The timers go with the view: answers that arrive later find it gone.
ServerLogsState::~ServerLogsState() = default;

void ServerLogsState::setPollMs(int ms)
{
    if (m_pollMs == ms)
        return;
    m_pollMs = ms;
    Q_EMIT pollMsChanged();
    // A running timer keeps its old interval, so live mode is started anew. Clearing m_live first
    // makes setLive announce the change again; the epoch is not raised, so a tail already under
    // way still counts.
    if (m_live) {
        m_live = false;
        setLive(true);
    }
}

void ServerLogsState::setContext(QObject* context)
{
    if (m_context == context)
        return;
    m_context = context;
    Q_EMIT contextChanged();
}

QVariant ServerLogsState::level() const
{
    // No chosen level is given as an invalid variant, which QML reads as undefined.
    return m_filters.level ? QVariant(*m_filters.level) : QVariant();
}

QStringList ServerLogsState::chosenComponents() const
{
    QStringList out(m_filters.components.begin(), m_filters.components.end());
    std::sort(out.begin(), out.end());
    return out;
}

void ServerLogsState::setMoreOpen(bool open)
{
    // Opening or closing changes no filter: the extra fields stay in the
    // query while hidden.
    if (m_moreOpen == open)
        return;
    m_moreOpen = open;
    Q_EMIT moreOpenChanged();
}

void ServerLogsState::setLive(bool on)
{
    // The old timer is cancelled in both cases, so turning live mode on twice does not leave two
    // timers asking.
    m_liveTimer.cancel();
    // Raising the epoch makes an unanswered tail stale. Without it, a quick off and on would let
    // an answer from the earlier live period into the list, since m_live alone would be true
    // again.
    if (!on)
        ++m_liveEpoch;
    if (on)
        m_liveTimer = Timer::periodic(m_pollMs, [this] { tail(); });
    if (m_live == on)
        return;
    m_live = on;
    Q_EMIT liveChanged();
}

QString ServerLogsState::serverLevel() const
{
    // Until a page has arrived, "info" stands in for the server's level.
    return m_page ? logLevelShown(m_page->level) : QStringLiteral("info");
}

QStringList ServerLogsState::serverComponents() const
{
    return m_page ? m_page->components : QStringList();
}

QString ServerLogsState::oldestNote() const
{
    return m_page ? logsOldestNote(*m_page, logsNow()) : QString();
}

QString ServerLogsState::failureText() const
{
    return m_failure ? adminErrorText(m_failure) : QString();
}

void ServerLogsState::say(const QString& text) const
{
    // Without a snack host for the context the message is simply not shown.
    if (auto* host = AdminSnackHost::of(m_context))
        host->show(text);
}

void ServerLogsState::start()
{
    reload();
}

void ServerLogsState::reload()
{
    // This load already uses the typed text, so a reload still waiting from typing is called off.
    m_typingTimer.cancel();
    // Makes all answers still on their way stale. If load 4 is unanswered when load 5 starts, the
    // answer to 4 is dropped and m_loading stays true until 5 ends.
    const quint64 generation = ++m_generation;
    if (!m_loading) {
        m_loading = true;
        Q_EMIT loadChanged();
    }
    detach(runLoad(QPointer<ServerLogsState>(this), generation,
                   withMark(logQuery(m_filters), "limit", kLogPageLimit)),
           QStringLiteral("admin"));
}

// Typing waits kLogTypingMs before it loads, while the level, component and range choices load at
// once.
void ServerLogsState::reloadSoon()
{
    m_typingTimer = Timer::singleShot(kLogTypingMs, [this] { reload(); });
}

void ServerLogsState::chooseLevel(const QVariant& level)
{
    // Undefined, null and an empty text all mean no level filter.
    const QString text = level.isValid() && !level.isNull() ? level.toString() : QString();
    m_filters.level = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    Q_EMIT filtersChanged();
    reload();
}

void ServerLogsState::toggleComponent(const QString& name)
{
    if (!m_filters.components.remove(name))
        m_filters.components.insert(name);
    Q_EMIT filtersChanged();
    reload();
}

void ServerLogsState::chooseRange(const QString& since)
{
    m_filters.since = since;
    Q_EMIT filtersChanged();
    reload();
}

void ServerLogsState::setText(const QString& field, const QString& text)
{
    // Finds the filter that a field name stands for. An unknown name and an unchanged text both
    // leave without a new load.
    QString* target = field == u"search"    ? &m_filters.search
                      : field == u"user"    ? &m_filters.user
                      : field == u"device"  ? &m_filters.device
                      : field == u"session" ? &m_filters.session
                      : field == u"path"    ? &m_filters.path
                                            : nullptr;
    if (!target || *target == text)
        return;
    *target = text;
    reloadSoon();
}

void ServerLogsState::takeLoaded(models::ServerLogPage page)
{
    // The lines are taken out first and go to the model; m_page keeps the rest of the answer, such
    // as cursor, level and hasMore. The fields are set before the signals go out, so a handler
    // that reads them sees the finished load.
    QList<models::ServerLogEntry> items = std::move(page.items);
    m_page = page.withItems({});
    m_failure = nullptr;
    m_loading = false;
    m_lines.replace(std::move(items));
    m_lines.keepNewest(kMaxLogLines);
    Q_EMIT pageChanged();
    Q_EMIT loadChanged();
}

QCoro::Task<void> ServerLogsState::runLoad(QPointer<ServerLogsState> self, quint64 generation,
                                           Json query)
{
    try {
        auto reading = readLogPage(std::move(query));
        models::ServerLogPage answer = co_await std::move(reading);
        // The object may have been destroyed during the request, so self is tested before its
        // generation. The catch block needs the same test, as failures arrive just as late.
        if (!self || self->m_generation != generation)
            co_return;
        self->takeLoaded(std::move(answer));
    } catch (...) {
        if (!self || self->m_generation != generation)
            co_return;
        // The lines already shown stay.
        self->m_failure = std::current_exception();
        self->m_loading = false;
        Q_EMIT self->loadChanged();
    }
}

void ServerLogsState::older()
{
    // The last line shown supplies the mark for the request, so an empty list has nothing to ask
    // from.
    if (m_lines.count() == 0)
        return;
    detach(runOlder(QPointer<ServerLogsState>(this), m_generation,
                    withMark(withMark(logQuery(m_filters), "before", m_lines.lines().last().seq),
                             "limit", kLogPageLimit)),
           QStringLiteral("admin"));
}

QCoro::Task<void> ServerLogsState::runOlder(QPointer<ServerLogsState> self, quint64 generation,
                                            Json query)
{
    try {
        auto reading = readLogPage(std::move(query));
        const models::ServerLogPage older = co_await std::move(reading);
        if (!self || self->m_generation != generation)
            co_return;
        self->m_lines.append(older.items);
        // The tail's cursor stays: it belongs to the newest lines.
        const qint64 cursor = self->m_page ? self->m_page->cursor : older.cursor;
        // The rest of the page comes from the older answer, so hasMore now speaks of what lies
        // before the lines just added. If the newest cursor is 500, it is put back, and the next
        // tail still asks for what came after 500.
        self->m_page = older.withItems({});
        self->m_page->cursor = cursor;
        Q_EMIT self->pageChanged();
    } catch (...) {
        if (!self || self->m_generation != generation)
            co_return;
        // The failure is shown as a passing message and not stored in m_failure, because the lines
        // on screen are still valid.
        self->say(adminErrorText(std::current_exception()));
    }
}

void ServerLogsState::tail()
{
    // One tail runs at a time. A second one would start from the same cursor and bring the same
    // lines twice.
    if (!m_page || m_tailBusy)
        return;
    m_tailBusy = true;
    detach(runTail(QPointer<ServerLogsState>(this), m_generation, m_liveEpoch,
                   withMark(withMark(logQuery(m_filters), "after", m_page->cursor), "limit",
                            kLogTailLimit)),
           QStringLiteral("admin"));
}

QCoro::Task<void> ServerLogsState::runTail(QPointer<ServerLogsState> self, quint64 generation,
                                           quint64 liveEpoch, Json query)
{
    std::optional<models::ServerLogPage> answer;
    try {
        auto reading = readLogPage(std::move(query));
        answer = co_await std::move(reading);
    } catch (...) {
        // Silent: the next tick tries again.
    }
    if (!self)
        co_return;
    // Cleared before the staleness tests below: if a dropped answer left it set, tail would return
    // early from then on. A failed request comes through here as well.
    self->m_tailBusy = false;
    // The answer counts just for the same filters and the same live period. If live mode went off
    // and on during the request, m_live is true again but the epoch has moved, say from 7 to 8,
    // and the answer is dropped.
    if (!answer || !self->m_page || self->m_generation != generation || !self->m_live ||
        self->m_liveEpoch != liveEpoch)
        co_return;
    self->m_lines.prepend(answer->items);
    // Lines dropped past the cap are older than any shown, so "Load older"
    // fetches them again.
    const bool dropped = self->m_lines.keepNewest(kMaxLogLines);
    // The tail's own hasMore is not used, since it does not describe the old end of the list. The
    // former value is kept, and dropped lines turn it to true.
    const bool hasMore = self->m_page->hasMore || dropped;
    // Taking over the answer's page moves the cursor forward, so the next tick asks for what came
    // after these lines.
    self->m_page = answer->withItems({});
    self->m_page->hasMore = hasMore;
    Q_EMIT self->pageChanged();
}

void ServerLogsState::setServerLevel(const QString& level)
{
    detach(runServerLevel(QPointer<ServerLogsState>(this), level), QStringLiteral("admin"));
}

QCoro::Task<void> ServerLogsState::runServerLevel(QPointer<ServerLogsState> self, QString level)
{
    auto a = logsApi();
    if (!a)
        co_return;
    try {
        auto setting = a->adminSetLogLevel(level);
        const QString confirmed = co_await std::move(setting);
        // The confirmed level is kept in the page, so without one there is nowhere to put it. No
        // generation is compared, because the server's level does not depend on the filters.
        if (!self || !self->m_page)
            co_return;
        self->m_page->level = confirmed;
        Q_EMIT self->pageChanged();
    } catch (...) {
        if (self)
            self->say(adminErrorText(std::current_exception()));
    }
}

void ServerLogsState::toggleLine(double seq)
{
    // QML numbers are doubles, which hold whole numbers exactly up to 2 to the power of 53.
    m_lines.toggle(qint64(seq));
}

void ServerLogsState::copyView()
{
    if (auto* clipboard = QGuiApplication::clipboard())
        clipboard->setText(logsCopyText(m_lines.lines()));
    say(QStringLiteral("Copied %1 lines").arg(m_lines.count()));
}

void ServerLogsState::download()
{
    // The query has the current filters but no limit, and without a reference to the state it can
    // outlive the view.
    detach(runDownload(QPointer<ServerLogsState>(this), logQuery(m_filters)),
           QStringLiteral("admin"));
}

QCoro::Task<void> ServerLogsState::runDownload(QPointer<ServerLogsState> self, Json query)
{
    auto a = logsApi();
    if (!a)
        co_return;
    // The host is found now: the message still shows when the view is gone
    // by the time the dialog closes.
    const QPointer<AdminSnackHost> host = self ? AdminSnackHost::of(self->m_context) : nullptr;
    // Capturing by reference works here because host is a local of the coroutine and lives in its
    // frame across the suspensions. The QPointer inside turns null if the host itself goes.
    auto show = [&host](const QString& text) {
        if (host)
            host->show(text);
    };
    QByteArray bytes;
    try {
        auto fetching = a->adminDownloadLogs(std::move(query), QStringLiteral("zip"));
        bytes = co_await std::move(fetching);
    } catch (...) {
        show(adminErrorText(std::current_exception()));
        // Ends here so that a failed download does not go on to offer an empty file for saving.
        co_return;
    }
    const QString name =
        diagnostics::bundleFileName(logsNow(), QStringLiteral("ombla-server-logs"));
    try {
        // The answer tells whether the file was written. False shows no message at all, while a
        // failed write arrives as an exception.
        auto saving = diagnostics::saveBytesToFile(name, std::move(bytes));
        if (co_await std::move(saving))
            show(QStringLiteral("Logs saved"));
    } catch (...) {
        // A write that failed is never reported as saved.
        show(QString::fromUtf8(diagnostics::kSaveFailedMessage));
    }
}

} // namespace ombla

#include "moc_server_logs.cpp"
