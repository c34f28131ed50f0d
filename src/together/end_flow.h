#pragma once

// The end cards after a film watched together: a short run of steps (the
// rating, the predictions, the year game), each with a time limit by its
// phase, ending for this user alone or, with "Done", for everyone. The view
// draws what this object says and reports presses, hovering and Escape; the
// host says in which phase a step is and acts when a step begins or ends and
// when the whole run finishes.

#include "core/scheduler.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace ombla {

enum class EndStepKind { rating, predictions, year };
// "rating", "predictions", "year": the name in keys and the sync log.
QString endStepName(EndStepKind step);
// What the step indicator shows: "How was it?", ...
QString endStepLabel(EndStepKind step);

// input: the user still has to act; waiting: the user acted and waits for
// the others; resolved: the result is shown.
enum class EndPhase { input, waiting, resolved };
QString endPhaseName(EndPhase phase);

struct EndFlowLimits
{
    qint64 inputMs = 45'000;
    qint64 waitingMs = 25'000;
    qint64 resolvedMs = 12'000;
};

struct EndFlowHooks
{
    // The current phase of a step, asked at every redraw.
    std::function<EndPhase(EndStepKind)> phaseOf;
    std::function<void(EndStepKind)> onEnter;
    std::function<void(EndStepKind)> onLeave;
    // Called once, when the run ends.
    std::function<void(bool forEveryone)> onFinish;
};

class EndFlow : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int count READ count CONSTANT)
    Q_PROPERTY(int index READ index NOTIFY changed)
    Q_PROPERTY(QString step READ stepName NOTIFY changed)
    Q_PROPERTY(QString caption READ caption NOTIFY changed)
    Q_PROPERTY(QString phase READ phaseName NOTIFY changed)
    Q_PROPERTY(QString stepLine READ stepLine NOTIFY changed)
    Q_PROPERTY(bool isLast READ isLast NOTIFY changed)
    Q_PROPERTY(QString nextLabel READ nextLabel NOTIFY changed)
    Q_PROPERTY(QString nextText READ nextText NOTIFY changed)
    Q_PROPERTY(bool nextFilled READ nextFilled NOTIFY changed)
    Q_PROPERTY(int secondsLeft READ secondsLeft NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(bool finished READ finished NOTIFY changed)
public:
    static constexpr qint64 kTickMs = 250;

    // Starts at once: the first step is entered after the current piece of
    // work (the view's first frame), the redraw tick runs, and every key
    // event of the application counts as activity.
    EndFlow(QList<EndStepKind> steps, EndFlowHooks hooks, EndFlowLimits limits = {},
            QObject* parent = nullptr);
    ~EndFlow() override;

    int count() const { return int(m_steps.size()); }
    int index() const { return m_index; }
    EndStepKind step() const { return m_steps.value(m_index); }
    QString stepName() const { return endStepName(step()); }
    QString caption() const { return endStepLabel(step()); }
    // The phase seen at the last redraw; input until one was seen.
    EndPhase currentPhase() const { return m_phase.value_or(EndPhase::input); }
    QString phaseName() const { return endPhaseName(currentPhase()); }
    // "2 of 3 · The predictions"
    QString stepLine() const;
    bool isLast() const { return m_index + 1 >= m_steps.size(); }
    // "Finish" on the last step, else "Skip" while the user still has to act
    // and "Next" once they did.
    QString nextLabel() const;
    // "Skip · 45"
    QString nextText() const;
    bool nextFilled() const { return currentPhase() != EndPhase::input; }
    qint64 leftMs() const;
    qint64 limitMs() const { return m_limitMs; }
    // Whole seconds left, rounded up, at most 999.
    int secondsLeft() const;
    // The part of the phase's time that is left, 0 to 1.
    double progress() const;
    bool finished() const { return m_finished; }

    // Ends the step and moves on, or finishes for this user alone.
    Q_INVOKABLE void next();
    // Finishes for everyone.
    Q_INVOKABLE void done();
    // A pointer press, hovering or a key: the phase starts its time over,
    // except a shown result, which is never extended.
    Q_INVOKABLE void activity();
    // Asks the host for the step's phase again; a new phase gets its full
    // time. The host calls it when a game's state changed.
    Q_INVOKABLE void refresh();
    // The host took the cards away (someone else closed them for everyone,
    // or the session ended): ends the run without telling the host anything.
    void close();

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    qint64 _durationFor(EndPhase phase) const;
    void _restart();
    void _check();
    void _enterLater();

    QList<EndStepKind> m_steps;
    EndFlowHooks m_hooks;
    EndFlowLimits m_limits;
    int m_index = 0;
    std::optional<EndPhase> m_phase;
    qint64 m_limitMs = 0;
    // Where the phase's time runs out on the monotonic clock: the tick only
    // redraws, so a late or missed tick neither stretches nor shortens it.
    qint64 m_deadlineMs = 0;
    qint64 m_leftAtFinishMs = 0;
    bool m_finished = false;
    Timer m_tick;
    Timer m_enter;
};

} // namespace ombla
