/*
 * Keeps a list of events in memory, mirrors it to a JSON file and sends it in batches through the
 * supplied coroutine. m_items and m_seqs run in parallel: each insertion and removal touches both
 * at the same index. add saves and arms the flush timer; flush copies out a batch, awaits the send
 * and then removes those events by number, while a failure leaves them in place and arms the retry
 * timer. signedIn and signedOut record which leading events belong to which server, and the two
 * drop functions keep that count right as events leave.
 */
#include "telemetry/event_queue.h"

#include "core/app_writers.h"

#include "core/app_log.h"
#include "core/json_file.h"

#include <algorithm>

namespace ombla {

namespace {
const QString kEventQueueLog = QStringLiteral("events");
} // namespace

EventQueue::EventQueue(QString path, SendFn send) : EventQueue(std::move(path), std::move(send), {})
{}

EventQueue::EventQueue(QString path, SendFn send, Options options)
    : m_path(std::move(path)), m_send(std::move(send)), m_options(std::move(options))
{
    // In flush, zero would make each batch empty, and a negative size would become a huge unsigned
    // number and lift the limit.
    if (m_options.batchSize < 1)
        m_options.batchSize = 1;
    if (!m_options.nowUs)
        m_options.nowUs = []() { return Scheduler::instance().wallUs(); };
    if (auto stored = JsonFile::readSync(m_path); stored && stored->is_array()) {
        for (auto& value : *stored) {
            if (!value.is_object())
                continue;
            m_items.push_back(std::move(value));
            // Numbers are handed out afresh on each load; they are not part of the file.
            m_seqs.push_back(m_nextSeq++);
        }
    }
    // Must follow the loading of the events, because the tied count is capped at their number.
    _loadOrigin();
}

EventQueue::~EventQueue()
{
    dispose();
}

QString EventQueue::originFileFor(const QString& path)
{
    QString base = path;
    if (base.endsWith(QLatin1String(".json")))
        base.chop(5);
    return base + QStringLiteral("-origin.json");
}

void EventQueue::add(const QString& type, Json payload)
{
    if (!payload.is_object())
        payload = Json::object();
    Json event = Json::object();
    event["type"] = json::str(type);
    event["at"] = formatLogTime(m_options.nowUs());
    event["payload"] = std::move(payload);
    m_items.push_back(std::move(event));
    m_seqs.push_back(m_nextSeq++);
    // At the cap the oldest events go first: with 5000 waiting, one more pushes out the front one.
    if (m_items.size() > static_cast<std::size_t>(kMaxEvents))
        _dropFront(m_items.size() - kMaxEvents);
    _save();
    _schedule(m_options.flushDelayMs);
}

void EventQueue::setEnabled(bool enabled)
{
    m_enabled = enabled;
    if (enabled)
        _schedule(m_options.flushDelayMs);
}

void EventQueue::dispose()
{
    m_flushTimer.cancel();
    m_retryTimer.cancel();
}

void EventQueue::_schedule(qint64 delayMs)
{
    if (!m_enabled)
        return;
    // One member holds the timer, so a newer add puts its own delay in place of the earlier one.
    m_flushTimer = Timer::singleShot(delayMs, [this]() { detach(flush(), kEventQueueLog); });
}

void EventQueue::_armRetry()
{
    // A retry already waiting keeps its time; further failures don't push it back.
    if (m_retryTimer.isActive())
        return;
    m_retryTimer = Timer::singleShot(kRetryDelayMs, [this]() {
        // Cleared before the flush, so a failure during that call finds no active timer and can
        // arm the next retry.
        m_retryTimer = Timer();
        detach(flush(), kEventQueueLog);
    });
}

QCoro::Task<bool> EventQueue::flush()
{
    // Events stay in m_items while they are being sent, so a second flush running alongside would
    // send the same ones twice.
    if (m_busy || !m_enabled)
        co_return m_items.empty();
    m_busy = true;
    // The queue may be destroyed during the await. After it, no member may be touched until this
    // has been checked.
    const auto alive = m_life.watch();
    while (!m_items.empty() && m_enabled) {
        // The first batchSize events that may go now, in queue order.
        std::vector<Json> batch;
        std::vector<std::uint64_t> seqs;
        for (std::size_t i = 0;
             i < m_items.size() && batch.size() < std::size_t(m_options.batchSize); ++i) {
            if (m_options.sendable && !m_options.sendable(m_items[i]))
                continue;
            batch.push_back(m_items[i]);
            seqs.push_back(m_seqs[i]);
        }
        // Everything still waiting was passed over by sendable, which counts as a normal end and
        // not as a failure.
        if (batch.empty())
            break;
        const std::size_t n = batch.size();
        bool failed = false;
        // Set only for a refused batch, which is then removed below like a sent one so that the
        // loop can go on to later events.
        std::optional<QString> dropped;
        try {
            auto sending = m_send(std::move(batch));
            co_await std::move(sending);
        } catch (const SendFailure& f) {
            if (f.kind() == SendFailure::Kind::Drop)
                dropped = QString::fromUtf8(f.what());
            else
                failed = true;
        } catch (...) {
            failed = true;
        }
        if (!alive)
            co_return false;
        if (failed) {
            _armRetry();
            m_busy = false;
            co_return false;
        }
        if (dropped) {
            appLog().warn(kEventQueueLog, QStringLiteral("dropped a batch the server refused"),
                          Json{{"count", n}, {"reason", json::str(*dropped)}});
        }
        // Only this batch's own events: a cap or a sign-in elsewhere may have
        // removed some of them while it was out.
        _dropSeqs(seqs);
        _save();
    }
    m_retryTimer.cancel();
    m_busy = false;
    co_return true;
}

void EventQueue::_dropFront(std::size_t n)
{
    n = std::min(n, m_items.size());
    if (n == 0)
        return;
    m_items.erase(m_items.begin(), m_items.begin() + static_cast<std::ptrdiff_t>(n));
    m_seqs.erase(m_seqs.begin(), m_seqs.begin() + static_cast<std::ptrdiff_t>(n));
    // Tied events are the oldest, so a drop from the front uses them up first: dropping 5 with 3
    // tied leaves 0.
    if (!m_originSignedIn && m_tied > 0) {
        m_tied -= std::min(n, m_tied);
        _saveOrigin();
    }
}

void EventQueue::_dropSeqs(const std::vector<std::uint64_t>& seqs)
{
    // Events already gone (a cap, a sign-in elsewhere) are simply not found.
    bool tiedChanged = false;
    // Runs from the back so that an erase shifts only positions already visited, which also keeps
    // the comparison with m_tied valid for the rest.
    for (std::size_t i = m_seqs.size(); i-- > 0;) {
        if (std::find(seqs.begin(), seqs.end(), m_seqs[i]) == seqs.end())
            continue;
        m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
        m_seqs.erase(m_seqs.begin() + static_cast<std::ptrdiff_t>(i));
        if (!m_originSignedIn && i < m_tied) {
            --m_tied;
            tiedChanged = true;
        }
    }
    if (tiedChanged)
        _saveOrigin();
}

void EventQueue::_save()
{
    // The app's data is being removed: a save now would bring it back.
    if (appWriters::stopped())
        return;
    try {
        JsonFile::writeSync(m_path, m_items, false);
    } catch (...) {
        // The list in memory stays the truth; the next save writes it again.
    }
}

void EventQueue::signedIn(const QString& origin)
{
    // Only a different known origin drops anything. After a sign-out with 4 of 10 events tied, the
    // 4 oldest go and the other 6 pass to the new origin.
    if (m_origin && *m_origin != origin) {
        const std::size_t tied = m_originSignedIn ? m_items.size() : m_tied;
        if (tied > 0) {
            m_originSignedIn = true; // nothing left to count down while dropping
            _dropFront(tied);
            _save();
            appLog().info(kEventQueueLog,
                          QStringLiteral("dropped events queued for another server"),
                          Json{{"count", tied}});
        }
    }
    m_origin = origin;
    m_originSignedIn = true;
    m_tied = 0;
    _saveOrigin();
}

void EventQueue::signedOut()
{
    // A repeated sign-out must not count again, or events added since the first one would become
    // tied to the old origin.
    if (!m_origin || !m_originSignedIn)
        return;
    m_originSignedIn = false;
    m_tied = m_items.size();
    _saveOrigin();
}

void EventQueue::_loadOrigin()
{
    const auto stored = JsonFile::readSync(originFileFor(m_path));
    if (!stored || !stored->is_object())
        return;
    const auto origin = json::toString(json::member(*stored, "origin"));
    if (!origin || origin->isEmpty())
        return;
    m_origin = origin;
    m_originSignedIn = json::toBool(json::member(*stored, "signed_in")).value_or(false);
    const qint64 count =
        std::max<qint64>(0, json::toInt(json::member(*stored, "count")).value_or(0));
    // The two files are written separately, so the stored count may exceed the events actually
    // loaded.
    m_tied = std::min<std::size_t>(static_cast<std::size_t>(count), m_items.size());
}

void EventQueue::_saveOrigin()
{
    if (!m_origin || appWriters::stopped())
        return;
    Json side = Json::object();
    side["origin"] = json::str(*m_origin);
    side["signed_in"] = m_originSignedIn;
    // While signed in the count isn't needed, since signedIn then treats the whole queue as tied.
    side["count"] = m_originSignedIn ? 0 : m_tied;
    try {
        JsonFile::writeSync(originFileFor(m_path), side, false);
    } catch (...) {
        // Like the outbox: the next change writes it again.
    }
}

} // namespace ombla
