/*
 * Holds an editable copy of a date's line-up, words its rows for the dialog and saves it as a
 * whole. Dates, account and people arrive through _pull or setInputs, and _follow renews the copy
 * from them while it is not dirty. Moving, removing, adding and changing a break edit the drafts
 * and set the dirty flag, which stops the following and switches times() from saved to estimated
 * times. A successful saveNow rebuilds the copy from the returned date and lets it follow again.
 * The properties share one changed signal, so a change to the state they read has to emit it.
 */
#include "ui/dates/night_timeline.h"

#include "account/auth_controller.h"
#include "api/api_exception.h"
#include "core/async.h"
#include "core/time_zones.h"
#include "services/people_list.h"
#include "together/movie_dates.h"
#include "ui/dates/date_rules.h"

#include <QMetaObject>
#include <QStringList>

namespace ombla {

namespace {

const QString kTimelineLog = QStringLiteral("night-timeline");

QString _clock(const QDateTime& instant)
{
    return formatTimeOfDay(myWallTime(instant));
}

} // namespace

QString NightDraft::name() const
{
    return item ? item->name() : card ? card->name : QString();
}

std::optional<QString> NightDraft::poster() const
{
    if (item)
        return item->poster();
    return card ? card->poster : std::nullopt;
}

bool NightDraft::fixed() const
{
    // Whatever is not "upcoming" counts as fixed; a title added in this edit has no item and so
    // stays movable.
    return item && item->status != u"upcoming";
}

Json NightDraft::toJson() const
{
    // Passes the draft's break, which may differ from the one stored in the item.
    if (item)
        return item->keep(breakMin);
    return Json{{"title_id", card ? card->id : 0}, {"break_min", breakMin}};
}

NightTimelineController::NightTimelineController(QObject* parent)
    : NightTimelineController(reg::Registry::current(), true, parent)
{}

NightTimelineController::NightTimelineController(reg::Registry* registry, bool followEntries,
                                                 QObject* parent)
    : QObject(parent), m_registry(registry)
{
    // Without following, the inputs come from setInputs; the registry is still kept, because
    // saveNow needs it.
    if (!m_registry || !followEntries)
        return;
    // Generic because the three providers hold different types; the values passed in are ignored
    // and _pull reads all three afresh.
    const auto pull = [this](const auto&, const auto&) { _pull(); };
    m_watching.push_back(m_registry->listen(datesProvider, pull));
    m_watching.push_back(m_registry->listen(authProvider, pull));
    m_watching.push_back(m_registry->listen(peopleProvider, pull));
    _pull();
}

void NightTimelineController::_pull()
{
    const auto auth = m_registry->read(authProvider);
    // 0 stands for nobody signed in, and editable() refuses it.
    m_me = auth.user ? auth.user->id : 0;
    m_people = m_registry->read(peopleProvider).value.value_or(QList<models::Person>());
    m_dates = m_registry->read(datesProvider).value.value_or(QList<models::MovieDate>());
    // Runs after all three inputs are stored, and before changed, so that readers see the new rows
    // together with them.
    _follow();
    Q_EMIT changed();
}

void NightTimelineController::setInputs(qint64 myId, QList<models::Person> people,
                                        QList<models::MovieDate> dates)
{
    // The subscriptions go first, since a later _pull would replace the inputs given here.
    m_watching.clear();
    m_me = myId;
    m_people = std::move(people);
    m_dates = std::move(dates);
    _follow();
    Q_EMIT changed();
}

void NightTimelineController::setSnackHost(QObject* host)
{
    if (host == m_snackHost)
        return;
    m_snackHost = host;
    Q_EMIT changed();
}

void NightTimelineController::setDate(const models::MovieDate& date)
{
    // Drops any edit in progress; with the flag still set, _follow would return early and skip a
    // newer copy of the date in m_dates.
    m_dirty = false;
    _fromDate(date);
    _follow();
    Q_EMIT changed();
}

void NightTimelineController::setQmlDate(const QVariant& date)
{
    setDate(date.value<models::MovieDate>());
}

void NightTimelineController::_fromDate(const models::MovieDate& date)
{
    m_date = date;
    m_drafts.clear();
    for (const auto& item : date.items) {
        NightDraft d;
        d.item = item;
        d.breakMin = static_cast<int>(item.breakMin);
        // Built from the item's id, so a row keeps its key when the drafts are rebuilt or
        // reordered.
        d.key = QStringLiteral("item-%1").arg(item.id);
        m_drafts.push_back(d);
    }
}

void NightTimelineController::_follow()
{
    // An edit in progress is never overwritten by a live change.
    if (m_dirty || m_date.id == 0)
        return;
    for (const auto& d : m_dates) {
        if (d.id == m_date.id) {
            // An equal date is left alone to spare the rebuild. A date that is no longer in the
            // list keeps its last copy.
            if (!(d == m_date))
                _fromDate(d);
            return;
        }
    }
}

bool NightTimelineController::editable() const
{
    using models::DateStatus;
    const auto s = m_date.status;
    // The first test matters: without it a signed-out user, id 0, would match a date whose creator
    // id is 0 too.
    return m_me != 0 && m_date.createdBy.id == m_me &&
           (s == DateStatus::proposed || s == DateStatus::confirmed || s == DateStatus::declined ||
            s == DateStatus::started);
}

QList<models::Person> NightTimelineController::persons() const
{
    return datePersons(m_date, m_me, m_people);
}

QList<std::pair<QDateTime, QDateTime>> NightTimelineController::times() const
{
    QList<std::pair<QDateTime, QDateTime>> out;
    // Unedited rows show the saved times, not an estimate.
    if (!m_dirty) {
        for (const auto& d : m_drafts)
            out.push_back(d.item ? std::pair(d.item->startsAt, d.item->endsAt)
                                 : std::pair(m_date.startsAt, m_date.startsAt));
        return out;
    }
    // The night starts when the date does: after a reorder the first row's
    // own saved start belongs to the place it had, not to the top. A row
    // that already started keeps its times below.
    QDateTime at = m_date.startsAt;
    for (const auto& d : m_drafts) {
        std::pair<QDateTime, QDateTime> slot;
        if (d.fixed()) {
            // A fixed row ignores the running start, but its saved end moves it on, so the rows
            // below are chained to the saved times.
            slot = {d.item->startsAt, d.item->endsAt};
        } else {
            // The fallback for a new title without a known runtime is 110 minutes. With a 10
            // minute break, such a row from 20:00 ends at 21:50 and the next starts at 22:03.
            qint64 runtimeS = kNoRuntimeS;
            if (d.item)
                runtimeS = d.item->runtimeS;
            else if (d.card && d.card->runtimeMin)
                runtimeS = *d.card->runtimeMin * 60;
            slot = estimateLineup(at, {{runtimeS, d.breakMin}}).first();
        }
        out.push_back(slot);
        // The same gap as in estimateLineup, which can't add it here because it is handed one row
        // at a time.
        at = slot.second.addSecs(3 * 60 + d.breakMin * 60);
    }
    return out;
}

QString NightTimelineController::heading() const
{
    return m_drafts.size() < 2 ? QStringLiteral("📅 Movie date") : QStringLiteral("🍿 Movie night");
}

QString NightTimelineController::startLine() const
{
    const auto t = times();
    // With no rows left to time, the date's own start stands in.
    return datePeopleTimes(t.isEmpty() ? m_date.startsAt : t.first().first, persons());
}

QStringList NightTimelineController::warnings() const
{
    QStringList out;
    for (const auto& w : m_date.warnings)
        out.push_back(w.message);
    return out;
}

QString NightTimelineController::doneLine() const
{
    const auto t = times();
    const QDateTime end = t.isEmpty() ? m_date.startsAt : t.last().second;
    QString line = QStringLiteral("Done around ") + _clock(end);
    if (!persons().isEmpty())
        line += QStringLiteral(" your time");
    return line;
}

QString NightTimelineController::saveLabel() const
{
    return m_saving ? QStringLiteral("Saving…") : QStringLiteral("Save lineup");
}

QString NightTimelineController::timesText(int index) const
{
    const auto t = times();
    if (index < 0 || index >= t.size())
        return QString();
    const auto& [start, end] = t[index];
    QString line = _clock(start) + QStringLiteral(" to ") + _clock(end);
    const auto people = persons();
    if (people.isEmpty())
        return line;
    line += QStringLiteral(" your time");
    for (const auto& p : people) {
        // The other people see the start alone, in their own zone; someone whose zone yields no
        // wall time is left out.
        if (const auto wall = wallTimeIn(p.timezone, start))
            line += QStringLiteral(" · ") + formatTimeOfDay(*wall) + QStringLiteral(" for ") + p.name();
    }
    return line;
}

std::pair<QString, QString> NightTimelineController::status(int index) const
{
    // The index must be that of an existing row, as it is not checked here; rows() passes its loop
    // index.
    const NightDraft& d = m_drafts[index];
    if (!d.item)
        return {QStringLiteral("New"), QStringLiteral("accent")};
    const auto& item = *d.item;
    // The order of the tests decides: the playing state comes before the library state, and that
    // before the download count, so a watched row never reads as waiting for its file.
    if (item.status == u"playing")
        return {QStringLiteral("Playing now"), QStringLiteral("accent")};
    if (item.status == u"done")
        return {QStringLiteral("Watched"), QStringLiteral("dim")};
    if (item.status == u"skipped")
        return {QStringLiteral("Skipped"), QStringLiteral("dim")};
    if (!item.title && item.pending)
        return {item.requestId ? QStringLiteral("Not in the library yet · Requested")
                               : QStringLiteral("Not in the library yet"),
                QStringLiteral("warning")};
    if (!item.hasFile)
        return {QStringLiteral("Waiting for it"), QStringLiteral("warning")};
    const qsizetype everyone = m_date.people().size();
    // With two downloads among three people this reads "Downloaded by 2 of 3"; the ready tone
    // needs the full count.
    if (item.downloadedBy.size() < everyone)
        return {QStringLiteral("Downloaded by %1 of %2").arg(item.downloadedBy.size()).arg(everyone),
                QStringLiteral("grey")};
    return {QStringLiteral("Downloaded by everyone ✓"), QStringLiteral("ready")};
}

int NightTimelineController::_fixedCount() const
{
    // move() uses this count as the first position a row may take, which relies on the fixed rows
    // standing at the top.
    int n = 0;
    for (const auto& d : m_drafts) {
        if (d.fixed())
            ++n;
    }
    return n;
}

bool NightTimelineController::_movable(int index) const
{
    return editable() && index >= 0 && index < m_drafts.size() && !m_drafts[index].fixed();
}

QVariantList NightTimelineController::rows() const
{
    QVariantList out;
    const auto t = times();
    const bool canEdit = editable();
    for (int i = 0; i < m_drafts.size(); ++i) {
        const NightDraft& d = m_drafts[i];
        const auto [text, tone] = status(i);
        // A title added in this edit counts as upcoming, so it is neither faded nor playing.
        const QString state = d.item ? d.item->status : QStringLiteral("upcoming");
        // A row is removable only while another one remains. The break, unlike the position, can
        // be edited on a fixed row too, since it shifts the rows after it.
        out.push_back(QVariantMap{
            {"key", d.key},
            {"index", i},
            {"name", d.name()},
            {"poster", d.poster() ? QVariant(*d.poster()) : QVariant()},
            {"times", timesText(i)},
            {"status", text},
            {"tone", tone},
            {"movable", _movable(i)},
            {"removable", _movable(i) && m_drafts.size() >= 2},
            {"breakMin", d.breakMin},
            {"breakLabel", breakLabel(d.breakMin)},
            {"breakEditable", canEdit},
            {"last", i == m_drafts.size() - 1},
            {"faded", state == u"done" || state == u"skipped"},
            {"playing", state == u"playing"}});
    }
    return out;
}

bool NightTimelineController::move(int from, int to)
{
    // With one fixed row among four, the target may be 1 to 3.
    if (!_movable(from) || to < 0 || to >= m_drafts.size() || to < _fixedCount())
        return false;
    // Dropping a row where it was succeeds without setting the dirty flag, so the copy goes on
    // following.
    if (from == to)
        return true;
    // The target counts after the row is taken out: moving 0 to 2 turns A, B, C into B, C, A.
    m_drafts.move(from, to);
    m_dirty = true;
    Q_EMIT changed();
    return true;
}

void NightTimelineController::remove(int index)
{
    if (!_movable(index) || m_drafts.size() < 2)
        return;
    m_drafts.removeAt(index);
    m_dirty = true;
    Q_EMIT changed();
}

void NightTimelineController::setBreak(int index, int minutes)
{
    if (!editable() || index < 0 || index >= m_drafts.size() || minutes < 0)
        return;
    m_drafts[index].breakMin = minutes;
    m_dirty = true;
    Q_EMIT changed();
}

void NightTimelineController::addTitle(const QVariant& card)
{
    // canAdd() covers the rights, the limit of eight rows and a running save; a variant of another
    // type is ignored.
    if (!canAdd() || !card.canConvert<models::TitleCard>())
        return;
    NightDraft d;
    d.card = card.value<models::TitleCard>();
    d.breakMin = 10;
    // Two additions of one title are two rows the drag tells apart.
    d.key = QStringLiteral("new-%1-%2").arg(d.card->id).arg(++m_added);
    m_drafts.push_back(d);
    m_dirty = true;
    Q_EMIT changed();
}

void NightTimelineController::save()
{
    // The pointer is a parameter, not a capture: parameters are copied into the coroutine's frame,
    // while captures would die with the temporary lambda. It turns null if the controller is
    // destroyed.
    detach(
        [](QPointer<NightTimelineController> self) -> QCoro::Task<void> {
            if (self) {
                auto saving = self->saveNow();
                co_await std::move(saving);
            }
        }(this),
        kTimelineLog);
}

QCoro::Task<std::pair<bool, QString>> NightTimelineController::saveNow()
{
    // A refused save, such as a second one while the first runs, returns false with an empty
    // message and shows nothing.
    if (m_saving || !m_registry || !editable())
        co_return std::pair(false, QString());
    // Copied into the coroutine, as the controller may be destroyed during the wait; it expires
    // with m_alive.
    const std::weak_ptr<bool> alive = m_alive;
    QPointer<QObject> snackHost = m_snackHost;
    Json items = Json::array();
    // All rows go out in their present order, the fixed ones included.
    for (const auto& d : m_drafts)
        items.push_back(d.toJson());
    m_saving = true;
    Q_EMIT changed();
    QString message;
    int durationMs = 0;
    std::optional<models::MovieDate> saved;
    try {
        auto saving = m_registry->holder(datesProvider).updateLineup(m_date.id, std::move(items));
        saved = co_await std::move(saving);
        message = QStringLiteral("Lineup saved. Everyone sees the new times.");
        durationMs = 4000;
    } catch (const ApiException& e) {
        // An error without a status is read as no connection; otherwise the error's own message is
        // preferred over the general one.
        message = !e.status()             ? QStringLiteral("You're offline. Save it once you're connected.")
                  : e.message().isEmpty() ? QStringLiteral("Couldn't save the lineup.")
                                          : e.message();
    }
    // No member may be touched past the wait before this check; the result is built from locals.
    if (alive.expired())
        co_return std::pair(saved.has_value(), message);
    m_saving = false;
    // After a failure the drafts stay dirty, so the edit is kept and can be saved again.
    if (saved) {
        m_dirty = false;
        _fromDate(*saved);
    }
    Q_EMIT changed();
    // Called by name with both arguments as variants, the form in which QML functions take untyped
    // parameters.
    if (snackHost)
        QMetaObject::invokeMethod(snackHost, "show", Q_ARG(QVariant, message),
                                  Q_ARG(QVariant, durationMs));
    co_return std::pair(saved.has_value(), message);
}

} // namespace ombla

#include "moc_night_timeline.cpp"
