#pragma once

#include "core/async.h"
#include "core/json.h"
#include "core/scheduler.h"

#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include <qcoro/qcorotask.h>

namespace ombla {

// How a send function tells the queue that a batch failed. Any other
// exception counts as Retry.
class SendFailure : public std::runtime_error
{
public:
    enum class Kind {
        Retry, // keep the batch at the front and try again later
        Drop,  // the server will never take this batch: remove it
    };
    SendFailure(Kind kind, const std::string& what) : std::runtime_error(what), m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// A disk-backed outbox of events, each {type, at, payload}. Adding is
// synchronous and never fails; the file is rewritten whole after each
// change. Waiting events leave oldest first, in batches, through the send
// function, a little after the last add, while sending is enabled.
//
// Beside the outbox a small side file ties the waiting events to the
// server they were queued for, so events queued while signed in to one
// server never reach another one after a sign-in elsewhere.
class EventQueue
{
public:
    using SendFn = std::function<QCoro::Task<void>(std::vector<Json> batch)>;

    static constexpr int kMaxEvents = 5000;
    static constexpr qint64 kRetryDelayMs = 30'000;

    struct Options
    {
        int batchSize = 100;
        qint64 flushDelayMs = 2'000;
        // The device clock in microseconds since the epoch; the scheduler's
        // wall clock when not given.
        std::function<qint64()> nowUs;
        // Which waiting events a flush may send now; none: all. Events it
        // passes over keep their place for a later flush.
        std::function<bool(const Json& event)> sendable;
    };

    // Loads the file (a missing or broken one gives an empty queue) and
    // arms nothing.
    EventQueue(QString path, SendFn send, Options options);
    EventQueue(QString path, SendFn send);
    ~EventQueue();
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    void add(const QString& type, Json payload = Json::object());
    // Sends everything waiting. True when sending ended without a failure;
    // while another flush runs or sending is off it sends nothing and
    // answers whether the queue is empty.
    QCoro::Task<bool> flush();

    bool enabled() const { return m_enabled; }
    // Turning sending on arms a send after the flush delay.
    void setEnabled(bool enabled);

    // A sign-in completed (or the queue was made while signed in) on this
    // origin: events still tied to another origin are dropped, and all
    // waiting events are now this origin's.
    void signedIn(const QString& origin);
    // Signed out: the events waiting now stay tied to the last origin;
    // events added from now on go to whichever sign-in comes next.
    void signedOut();

    // Cancels both timers; waiting events stay in the file.
    void dispose();

    const Json& items() const { return m_items; }
    std::size_t size() const { return m_items.size(); }
    const QString& path() const { return m_path; }
    // "<outbox without .json>-origin.json"
    static QString originFileFor(const QString& path);

private:
    void _schedule(qint64 delayMs);
    void _save();
    void _saveOrigin();
    void _loadOrigin();
    // Removes n events from the front, keeping the origin's count right.
    void _dropFront(std::size_t n);
    // Removes the events of these numbers wherever they are.
    void _dropSeqs(const std::vector<std::uint64_t>& seqs);
    void _armRetry();

    QString m_path;
    SendFn m_send;
    Options m_options;
    // Kept as one JSON array so a save writes it without a copy; m_seqs
    // numbers the same events in memory, so a batch that comes back
    // removes exactly its own events even when the front moved meanwhile.
    Json m_items = Json::array();
    std::deque<std::uint64_t> m_seqs;
    std::uint64_t m_nextSeq = 1;
    bool m_enabled = true;
    bool m_busy = false;
    Timer m_flushTimer;
    Timer m_retryTimer;

    // The origin the oldest m_tied events were queued for; while signed in
    // every waiting event is tied to it.
    std::optional<QString> m_origin;
    bool m_originSignedIn = false;
    std::size_t m_tied = 0;

    AliveToken m_life;
};

} // namespace ombla
