/*
 * Shows toasts one after another, turns a session's participants into seats and holds the latest
 * animation event of each seat. A toast enters through show(), which presents it at once or queues
 * it with its arrival time; the timer started with each presentation then fetches the next. Toasts
 * and seat events draw their keys from one counter.
 */
#include "services/together/session_toasts.h"

namespace ombla {

namespace {

// The first key is 1, which keeps handed-out keys apart from the default 0.
qint64 _newKey()
{
    static qint64 next = 0;
    return ++next;
}

} // namespace

// ---- toasts ------------------------------------------------------------------

TogetherToastController::TogetherToastController(QObject* parent) : QObject(parent) {}

TogetherToastController::~TogetherToastController() = default;

void TogetherToastController::show(const QString& text, const QVariant& icon, const QVariant& user)
{
    std::optional<QString> i;
    // An invalid or null icon counts as no icon, and below a value that does not convert to a user
    // counts as no user.
    if (icon.isValid() && !icon.isNull())
        i = icon.toString();
    std::optional<models::UserRef> u;
    if (user.canConvert<models::UserRef>())
        u = user.value<models::UserRef>();
    show(text, i, u);
}

void TogetherToastController::show(const QString& text, std::optional<QString> icon,
                                   std::optional<models::UserRef> user)
{
    if (m_disposed)
        return;
    TogetherToast toast{text, std::move(user), std::move(icon), _newKey()};
    // A toast that has to wait is stamped on arrival, so that _next() can tell how long it waited.
    if (!m_current.isEmpty())
        m_queue.emplace_back(std::move(toast), Scheduler::instance().monotonicMs());
    else
        _present(std::move(toast));
}

void TogetherToastController::_present(TogetherToast toast)
{
    // A filled m_current is also what makes show() queue, so it stays filled until the timer runs
    // out.
    m_current = {std::move(toast)};
    Q_EMIT changed();
    m_timer = Timer::singleShot(kShowMs, [this] { _next(); });
}

void TogetherToastController::_next()
{
    m_current.clear();
    const qint64 now = Scheduler::instance().monotonicMs();
    // Of five toasts sent at 0 ms, four start at 0, 3200, 6400 and 9600 ms; the fifth would start
    // at 12800 ms, past the 10000 ms limit, and is dropped.
    std::erase_if(m_queue, [now](const auto& entry) { return now - entry.second > kMaxWaitMs; });
    if (!m_queue.empty()) {
        TogetherToast toast = std::move(m_queue.front().first);
        m_queue.pop_front();
        // _present() emits changed itself, so the empty moment between two toasts is not
        // announced.
        _present(std::move(toast));
        return;
    }
    Q_EMIT changed();
}

void TogetherToastController::dispose()
{
    // The flag makes later show() calls return early; cancelling the timer keeps _next() from
    // bringing up what still waits.
    m_disposed = true;
    m_timer.cancel();
}

QVariantList TogetherToastController::qmlCurrent() const
{
    QVariantList list;
    for (const TogetherToast& t : m_current)
        list.append(QVariant::fromValue(t));
    return list;
}

// ---- seats -------------------------------------------------------------------

QList<SeatInfo> seatsFor(const models::TogetherSession& session)
{
    using models::ParticipantState;
    QList<SeatInfo> seats;
    for (const models::Participant& p : session.participants) {
        if (p.state != ParticipantState::joined && p.state != ParticipantState::invited &&
            p.state != ParticipantState::left)
            continue;
        SeatInfo seat;
        seat.user = p.user;
        // Someone who left is both pending and gone, so a view must look at gone to tell them from
        // someone invited.
        seat.pending = p.state != ParticipantState::joined;
        seat.gone = p.state == ParticipantState::left;
        // An away participant sleeps whatever the playback does. Otherwise it is the one whose
        // pause or intermission was the last action, as long as the session is not playing.
        if (p.away)
            seat.asleep = true;
        else if (session.status != models::SessionStatus::playing && session.lastAction)
            seat.asleep = session.lastAction->user.id == p.user.id &&
                          (session.lastAction->action == QLatin1String("pause") ||
                           session.lastAction->action == QLatin1String("intermission"));
        seats.append(seat);
    }
    return seats;
}

QString SeatEvent::kindName() const
{
    switch (kind) {
    case SeatEventKind::chat:
        return QStringLiteral("chat");
    case SeatEventKind::nibble:
        return QStringLiteral("nibble");
    case SeatEventKind::react:
        break;
    }
    return QStringLiteral("react");
}

SeatsController::SeatsController(QObject* parent) : QObject(parent) {}

void SeatsController::react(qint64 userId, const QString& emoji)
{
    // Inserting replaces the seat's earlier event, so a chat right after a reaction takes its
    // place.
    m_events.insert(userId, SeatEvent{SeatEventKind::react, emoji, _newKey()});
    Q_EMIT changed();
}

void SeatsController::chat(qint64 userId)
{
    m_events.insert(userId, SeatEvent{SeatEventKind::chat, std::nullopt, _newKey()});
    Q_EMIT changed();
}

void SeatsController::nibbleAll()
{
    m_everyone = SeatEvent{SeatEventKind::nibble, std::nullopt, _newKey()};
    Q_EMIT changed();
}

QVariant SeatsController::eventFor(qint64 userId) const
{
    const auto it = m_events.constFind(userId);
    return it == m_events.constEnd() ? QVariant() : QVariant::fromValue(*it);
}

QVariant SeatsController::qmlEveryone() const
{
    return m_everyone ? QVariant::fromValue(*m_everyone) : QVariant();
}

} // namespace ombla

#include "moc_session_toasts.cpp"
