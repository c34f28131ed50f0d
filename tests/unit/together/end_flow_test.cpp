// The end cards' steps and time limits on the virtual clock: the phase
// limits, activity, moving on, finishing alone or for everyone.

#include "core/scheduler.h"
#include "together/end_flow.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace ombla {
namespace {

// The host side: a phase per step and a log of what the flow asked for.
struct EndFlowHost
{
    // A step with no entry here counts as EndPhase::input, so a test only sets the steps whose
    // phase it wants to change.
    std::map<EndStepKind, EndPhase> phases;
    // Holds the hook calls in order. The tests compare the whole list, so an extra or repeated
    // call fails as well as a missing one.
    QStringList log;

    // The lambdas capture this, so the host must outlive the flow; the tests declare it first for
    // that reason. The phase is looked up at each call, so a change in the map counts from the
    // next time the flow asks.
    EndFlowHooks hooks()
    {
        return EndFlowHooks{
            [this](EndStepKind k) {
                // A lookup with operator[] would insert a value-initialised phase for the step;
                // find leaves the map as the test set it.
                auto it = phases.find(k);
                return it == phases.end() ? EndPhase::input : it->second;
            },
            [this](EndStepKind k) { log << QStringLiteral("enter ") + endStepName(k); },
            [this](EndStepKind k) { log << QStringLiteral("leave ") + endStepName(k); },
            [this](bool all) {
                // The flag is true after done() and false when the last step runs out or is passed
                // with next().
                log << (all ? QStringLiteral("finish everyone") : QStringLiteral("finish me"));
            },
        };
    }
};

// Counts the key events that reach it, to show the flow takes none.
class EndFlowKeyTarget : public QObject
{
public:
    int keys = 0;
    // Counts first and then hands the event on. An application-wide event filter that took the key
    // would keep it from getting here, and the count would stay behind.
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress)
            ++keys;
        return QObject::event(e);
    }
};

// sendEvent delivers before it returns and does not take ownership, so the event can live on the
// stack and the effect can be checked on the next line.
void pressKey(QObject* target)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(target, &press);
}

TEST(EndFlowSteps, OneStepShowsItsLimitAndEndsForMeWhenTimeRunsOut)
{
    // Declared before the flow, so the virtual clock is in place when the flow starts and still
    // there when it is destroyed.
    ScopedVirtualScheduler clock;
    EndFlowHost host;
    EndFlow flow({EndStepKind::rating}, host.hooks());
    // The only step is also the last one, hence "Finish" where an earlier step has "Skip"; the
    // number is the full input limit in seconds.
    EXPECT_EQ(flow.nextText(), QStringLiteral("Finish · 45"));
    EXPECT_EQ(flow.stepLine(), QStringLiteral("1 of 1 · How was it?"));
    EXPECT_FALSE(flow.nextFilled());
    EXPECT_DOUBLE_EQ(flow.progress(), 1.0);
    EXPECT_TRUE(host.log.isEmpty()) << "the step begins after the first frame";
    clock->runDue();
    EXPECT_EQ(host.log, QStringList{"enter rating"});
    // With 1 ms of the 45,000 left the footer still says 1: seconds are rounded up, so 0 cannot
    // show before the step is over.
    clock->advance(44'999);
    EXPECT_FALSE(flow.finished());
    EXPECT_EQ(flow.secondsLeft(), 1);
    clock->advance(1);
    EXPECT_TRUE(flow.finished());
    EXPECT_EQ(host.log, (QStringList{"enter rating", "leave rating", "finish me"}));
}

TEST(EndFlowSteps, APhaseChangeRestartsItsLimitAndAResultIsNeverExtended)
{
    ScopedVirtualScheduler clock;
    EndFlowHost host;
    EndFlow flow({EndStepKind::rating, EndStepKind::year}, host.hooks());
    clock->runDue();
    EXPECT_EQ(flow.nextText(), QStringLiteral("Skip · 45"));
    clock->advance(10'000);
    EXPECT_EQ(flow.secondsLeft(), 35);
    // Progress is the share of the limit that is left: 35 of 45 seconds, about 0.78.
    EXPECT_NEAR(flow.progress(), 35.0 / 45, 1e-9);

    // The waiting phase gets its own 25 s. The 10 s already used in the input phase are not taken
    // off, which would give 15.
    host.phases[EndStepKind::rating] = EndPhase::waiting;
    flow.refresh();
    EXPECT_EQ(flow.nextText(), QStringLiteral("Next · 25"));
    EXPECT_TRUE(flow.nextFilled());
    clock->advance(5'000);
    EXPECT_EQ(flow.secondsLeft(), 20);
    flow.activity();
    EXPECT_EQ(flow.secondsLeft(), 25) << "activity while waiting gives the full time again";

    // The tick notices the new phase by itself.
    host.phases[EndStepKind::rating] = EndPhase::resolved;
    clock->advance(EndFlow::kTickMs);
    EXPECT_EQ(flow.phaseName(), QStringLiteral("resolved"));
    EXPECT_EQ(flow.secondsLeft(), 12);
    // Half of the 12 s is used up. Neither the direct activity() call nor a key may bring the 6 s
    // left back to 12.
    clock->advance(6'000);
    flow.activity();
    pressKey(qApp);
    EXPECT_EQ(flow.secondsLeft(), 6) << "a shown result is not extended";
    clock->advance(6'000);
    EXPECT_EQ(flow.index(), 1) << "the step ran out and the next began";
    EXPECT_EQ(host.log, (QStringList{"enter rating", "leave rating", "enter year"}));
    EXPECT_EQ(flow.stepLine(), QStringLiteral("2 of 2 · Guess the year"));
    EXPECT_EQ(flow.nextText(), QStringLiteral("Finish · 45"));
}

TEST(EndFlowSteps, TheNewStepLearnsItsPhaseOnceEntered)
{
    ScopedVirtualScheduler clock;
    EndFlowHost host;
    // The year game is idle (resolved) until entering the step opens it.
    host.phases[EndStepKind::year] = EndPhase::resolved;
    // The wrapper calls a copy of the logging hook taken before the replacement, so the entry is
    // still logged, and only then does the year game open.
    EndFlowHooks hooks = host.hooks();
    auto enter = hooks.onEnter;
    hooks.onEnter = [&host, enter](EndStepKind k) {
        enter(k);
        if (k == EndStepKind::year)
            host.phases[EndStepKind::year] = EndPhase::input;
    };
    EndFlow flow({EndStepKind::rating, EndStepKind::predictions, EndStepKind::year}, hooks);
    clock->runDue();
    flow.next();
    EXPECT_EQ(flow.stepLine(), QStringLiteral("2 of 3 · The predictions"));
    // Time spent on the predictions must not count against the year step, which starts with a full
    // limit of its own.
    clock->advance(20'000);
    flow.next();
    EXPECT_EQ(flow.secondsLeft(), 12) << "before the entry the idle game reads as a result";
    // Runs the delayed entry. The flow has to ask for the phase again after onEnter, or the step
    // would keep the 12 s of a result instead of the 45 s for input.
    clock->runDue();
    EXPECT_EQ(flow.phaseName(), QStringLiteral("input"));
    EXPECT_EQ(flow.secondsLeft(), 45);
    EXPECT_EQ(host.log, (QStringList{"enter rating", "leave rating", "enter predictions",
                                     "leave predictions", "enter year"}));
}

TEST(EndFlowSteps, KeysCountAsActivityAndAreNotTaken)
{
    ScopedVirtualScheduler clock;
    EndFlowHost host;
    EndFlowKeyTarget target;
    // Held by pointer so that the flow can be destroyed halfway while the key target lives on.
    auto flow = std::make_unique<EndFlow>(QList<EndStepKind>{EndStepKind::rating}, host.hooks());
    clock->advance(30'000);
    EXPECT_EQ(flow->secondsLeft(), 15);
    pressKey(&target);
    EXPECT_EQ(flow->secondsLeft(), 45);
    EXPECT_EQ(target.keys, 1);
    flow.reset();
    // With the flow gone the key must still arrive, and nothing may call into the destroyed
    // object.
    pressKey(&target);
    EXPECT_EQ(target.keys, 2);
}

TEST(EndFlowSteps, DoneFinishesForEveryoneAndNothingHappensAfter)
{
    ScopedVirtualScheduler clock;
    EndFlowHost host;
    EndFlow flow({EndStepKind::rating, EndStepKind::year}, host.hooks());
    clock->runDue();
    clock->advance(5'000);
    flow.done();
    EXPECT_TRUE(flow.finished());
    const QStringList atDone{"enter rating", "leave rating", "finish everyone"};
    EXPECT_EQ(host.log, atDone);
    // Longer than both steps' 45 s together, so a limit still running would show up in the log.
    clock->advance(120'000);
    pressKey(qApp);
    flow.activity();
    flow.next();
    flow.done();
    flow.refresh();
    clock->runDue();
    EXPECT_EQ(host.log, atDone);
    EXPECT_EQ(flow.index(), 0);
    // 45 s less the 5 s before done(); the later calls and the 120 s leave it alone.
    EXPECT_EQ(flow.secondsLeft(), 40) << "the footer stays as it was";
}

TEST(EndFlowSteps, TheNextButtonOfTheLastStepFinishesForMeAndSecondsStayBelowAThousand)
{
    ScopedVirtualScheduler clock;
    EndFlowHost host;
    // The first limit is the one for the input phase. 5,000,000 ms would be 5,000 s, so the text
    // is capped at 999 while progress still follows the real limit.
    EndFlow flow({EndStepKind::year}, host.hooks(), EndFlowLimits{5'000'000, 25'000, 12'000});
    EXPECT_EQ(flow.secondsLeft(), 999);
    EXPECT_DOUBLE_EQ(flow.progress(), 1.0);
    // Called before the delayed entry has run: the step is left without having been entered, and
    // the pending entry must not fire afterwards.
    flow.next();
    EXPECT_EQ(host.log, (QStringList{"leave year", "finish me"}));
    clock->runDue();
    EXPECT_EQ(host.log, (QStringList{"leave year", "finish me"})) << "no entry once finished";
}

// A scheduler whose clock moves while its timers do not fire, as when the
// event loop is busy: the test fires the late tick itself.
class EndFlowStalledClock final : public Scheduler
{
public:
    qint64 mono = 0;
    std::map<TimerId, std::function<void()>> timers;
    TimerId nextId = 1;

    ~EndFlowStalledClock() override { retire(); }
    qint64 monotonicMs() const override { return mono; }
    qint64 wallUs() const override { return mono * 1000; }
    // The callback is dropped, so one-shots do not fire on this clock. The id comes from the same
    // counter as the periodic ones and cannot clash with them.
    TimerId singleShot(qint64, std::function<void()>) override { return nextId++; }
    TimerId periodic(qint64, std::function<void()> fn) override
    {
        timers.emplace(nextId, std::move(fn));
        return nextId++;
    }
    // Erasing an id that is not in the map does nothing, so cancelling a one-shot is fine too.
    void cancel(TimerId id) override { timers.erase(id); }
    bool isActive(TimerId id) const override { return timers.contains(id); }
    void fireOnce()
    {
        // A callback may cancel its own timer, which erases it from the map; looping over the map
        // itself would then use an invalid iterator and destroy a function while it runs.
        auto copy = timers;
        for (auto& [id, fn] : copy)
            fn();
    }
};

TEST(EndFlowSteps, ABusyEventLoopDoesNotSlowTheLimitDown)
{
    EndFlowStalledClock clock;
    // The inner block destroys the flow while this clock is still installed, so its timers are
    // cancelled where they were made. The old scheduler goes back before the local clock ends.
    Scheduler* previous = &Scheduler::instance();
    Scheduler::setInstance(&clock);
    {
        EndFlowHost host;
        EndFlow flow({EndStepKind::rating}, host.hooks());
        // The loop was blocked for 2 s; one late tick comes through.
        clock.mono += 2'000;
        // One tick after 2 s must give 45 - 2 = 43. Subtracting a fixed amount per tick would lose
        // the time in which no tick came.
        clock.fireOnce();
        EXPECT_EQ(flow.secondsLeft(), 43);
        clock.mono += 43'000;
        clock.fireOnce();
        EXPECT_TRUE(flow.finished());
    }
    Scheduler::setInstance(previous);
}

} // namespace
} // namespace ombla
