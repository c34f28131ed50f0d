#pragma once

// Short messages of a watch-together session, one at a time, and the
// seats of the cinema row with their short animations.

#include "api/models/together_models.h"
#include "core/scheduler.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QVariant>

#include <deque>
#include <optional>

namespace ombla {

struct TogetherToast
{
    Q_GADGET
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(QVariant user READ qmlUser)
    Q_PROPERTY(QVariant icon READ qmlIcon)
    Q_PROPERTY(qint64 key MEMBER key)
public:
    QString text;
    std::optional<models::UserRef> user;
    std::optional<QString> icon;
    // New for every toast, so two toasts with one text animate twice.
    qint64 key = 0;

    QVariant qmlUser() const { return user ? QVariant::fromValue(*user) : QVariant(); }
    QVariant qmlIcon() const { return icon ? QVariant(*icon) : QVariant(); }
    bool operator==(const TogetherToast&) const = default;
};

// One toast on screen for 3200 ms; the others wait in order, and one that
// waited more than 10 s is dropped (it would be stale news). Waiting is
// measured on the scheduler's monotonic clock.
class TogetherToastController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList current READ qmlCurrent NOTIFY changed)
public:
    static constexpr qint64 kShowMs = 3200;
    static constexpr qint64 kMaxWaitMs = 10'000;

    explicit TogetherToastController(QObject* parent = nullptr);
    ~TogetherToastController() override;

    Q_INVOKABLE void show(const QString& text, const QVariant& icon = {},
                          const QVariant& user = {});
    void show(const QString& text, std::optional<QString> icon,
              std::optional<models::UserRef> user);
    // Stops the timer; nothing shows any more.
    void dispose();

    // At most one toast.
    const QList<TogetherToast>& current() const { return m_current; }
    std::size_t queued() const { return m_queue.size(); }
    QVariantList qmlCurrent() const;

Q_SIGNALS:
    void changed();

private:
    void _present(TogetherToast toast);
    void _next();

    QList<TogetherToast> m_current;
    std::deque<std::pair<TogetherToast, qint64>> m_queue;
    Timer m_timer;
    bool m_disposed = false;
};

struct SeatInfo
{
    Q_GADGET
    Q_PROPERTY(ombla::models::UserRef user MEMBER user)
    Q_PROPERTY(bool asleep MEMBER asleep)
    Q_PROPERTY(bool pending MEMBER pending)
    Q_PROPERTY(bool gone MEMBER gone)
public:
    models::UserRef user;
    bool asleep = false;
    bool pending = false;
    bool gone = false;
    bool operator==(const SeatInfo&) const = default;
};

// The seats of the row, in the session's order; declined people get none.
QList<SeatInfo> seatsFor(const models::TogetherSession& session);

enum class SeatEventKind { react, chat, nibble };

struct SeatEvent
{
    Q_GADGET
    Q_PROPERTY(QString kind READ kindName)
    Q_PROPERTY(QVariant emoji READ qmlEmoji)
    Q_PROPERTY(qint64 key MEMBER key)
public:
    SeatEventKind kind = SeatEventKind::react;
    std::optional<QString> emoji;
    // New for every event: the same emoji twice plays twice.
    qint64 key = 0;

    QString kindName() const;
    QVariant qmlEmoji() const { return emoji ? QVariant(*emoji) : QVariant(); }
    bool operator==(const SeatEvent&) const = default;
};

// The latest animation of each seat and of the whole row. Events are only
// ever replaced, never removed: a seat view starts its animation when the
// key it reads changes.
class SeatsController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant everyone READ qmlEveryone NOTIFY changed)
public:
    explicit SeatsController(QObject* parent = nullptr);

    Q_INVOKABLE void react(qint64 userId, const QString& emoji);
    Q_INVOKABLE void chat(qint64 userId);
    Q_INVOKABLE void nibbleAll();

    const QHash<qint64, SeatEvent>& events() const { return m_events; }
    const std::optional<SeatEvent>& everyone() const { return m_everyone; }
    // The event of one seat; undefined when there is none.
    Q_INVOKABLE QVariant eventFor(qint64 userId) const;
    QVariant qmlEveryone() const;

Q_SIGNALS:
    void changed();

private:
    QHash<qint64, SeatEvent> m_events;
    std::optional<SeatEvent> m_everyone;
};

} // namespace ombla
