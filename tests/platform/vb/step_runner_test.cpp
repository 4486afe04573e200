/*
 * Tests RunSteps and RunStepsIgnoringErrors. RunSteps runs steps in order and, when one throws,
 * passes the error to a reporter whose answer decides whether the step runs again, is skipped or
 * ends the run. RunStepsIgnoringErrors skips failing steps without asking. Each test compares the
 * trace of steps actually run with the expected one. Foreign exceptions reach the reporter as
 * error 5, and End inside a step passes through both runners as ProgramEnded.
 */
#include "platform/vb/step_runner.h"
#include "platform/vb/testing/scripted_operator.h"

#include "platform/vb/interaction.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// A three-step procedure whose second step fails the first `failures` times.
struct Procedure {
    int failures = 1;
    QStringList trace;
    std::vector<vb::Step> steps() {
        return {
            [this] { trace << "1"; },
            [this] {
                trace << "2";
                // Post-decrement: with failures = 1 the first run throws and leaves 0, so a retry
                // of the same step succeeds.
                if (failures-- > 0) throw vb::VbError(91, "Object variable not set", "Proc");
            },
            [this] { trace << "3"; },
        };
    }
};

TEST(StepRunner, TheReportersAnswerDecidesWhatFollowsAFailedStep) {
    // Only vbRetry and vbIgnore let the procedure finish. Every other answer, 0 included, stops
    // after step 2 with failedStep 1, the zero-based index of the second step.
    const struct {
        int answer;
        QStringList trace;
        bool completed;
    } cases[] = {
        {vb::vbRetry, {"1", "2", "2", "3"}, true},
        {vb::vbIgnore, {"1", "2", "3"}, true},
        {vb::vbAbort, {"1", "2"}, false},
        {vb::vbCancel, {"1", "2"}, false},
        {vb::vbOK, {"1", "2"}, false},
        {vb::vbYes, {"1", "2"}, false},
        {vb::vbNo, {"1", "2"}, false},
        {0, {"1", "2"}, false},
    };
    for (const auto& c : cases) {
        Procedure p;
        QList<long> reported;
        // The steps capture p by pointer, so p must outlive this call; it does, being declared in
        // the same loop body.
        const vb::StepResult r = vb::RunSteps(p.steps(), [&](const vb::VbError& e) {
            reported << e.Number;
            return c.answer;
        });
        EXPECT_EQ(p.trace, c.trace) << "answer " << c.answer;
        EXPECT_EQ(reported, QList<long>{91}) << "answer " << c.answer;
        EXPECT_EQ(r.completed(), c.completed) << "answer " << c.answer;
        // The error stays recorded in the result even when a retry or an ignore lets the procedure
        // complete.
        EXPECT_EQ(r.error.Number, 91);
        EXPECT_EQ(r.error.Source, "Proc");
        // A completed run reports failedStep -1.
        EXPECT_EQ(r.failedStep, c.completed ? -1 : 1) << "answer " << c.answer;
    }
}

TEST(StepRunner, RetryRunsTheStepAgainAsOftenAsAsked) {
    Procedure p;
    // With 3 failures, step 2 throws three times and the reporter is asked three times. The fourth
    // run succeeds, giving four "2"s in the trace.
    p.failures = 3;
    int asked = 0;
    const vb::StepResult r = vb::RunSteps(p.steps(), [&](const vb::VbError&) {
        ++asked;
        return vb::vbRetry;
    });
    EXPECT_TRUE(r.completed());
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(p.trace, (QStringList{"1", "2", "2", "2", "2", "3"}));
}

TEST(StepRunner, AProcedureWithoutFailuresAsksNobody) {
    Procedure p;
    p.failures = 0;
    const vb::StepResult r = vb::RunSteps(p.steps(), [](const vb::VbError&) -> int {
        // Any call of the reporter fails the test.
        ADD_FAILURE() << "reporter asked";
        return 0;
    });
    EXPECT_TRUE(r.completed());
    // With no failure the result's error number stays 0.
    EXPECT_EQ(r.error.Number, 0);
    EXPECT_EQ(p.trace, (QStringList{"1", "2", "3"}));
}

TEST(StepRunner, ErrorsIgnoredModeSkipsFailingSteps) {
    Procedure p;
    // Although the step would fail 5 times, step 2 runs only once: this mode never retries, and
    // the result keeps the skipped error (91).
    p.failures = 5;
    const vb::StepResult r = vb::RunStepsIgnoringErrors(p.steps());
    EXPECT_TRUE(r.completed());
    EXPECT_EQ(p.trace, (QStringList{"1", "2", "3"}));
    EXPECT_EQ(r.error.Number, 91);
}

TEST(StepRunner, ForeignExceptionsReachTheReporterAsErrorFive) {
    vb::VbError seen;
    // A std::runtime_error becomes error number 5, with its what() text as the description.
    vb::RunSteps({[] { throw std::runtime_error("disk full"); }}, [&](const vb::VbError& e) {
        seen = e;
        return vb::vbCancel;
    });
    EXPECT_EQ(seen.Number, 5);
    EXPECT_EQ(seen.Description, "disk full");
}

TEST(StepRunner, EndingTheProgramInsideAStepIsNotReported) {
    // The operator's end handler makes vb::End throw ProgramEnded instead of ending the process;
    // it is restored when op is destroyed.
    vb::testing::ScriptedOperator op;
    QStringList trace;
    const std::vector<vb::Step> steps = {[&] { trace << "1"; }, [] { vb::End(3); }, [&] { trace << "3"; }};
    bool asked = false;
    try {
        vb::RunSteps(steps, [&](const vb::VbError&) {
            asked = true;
            return vb::vbIgnore;
        });
        // Reached only if RunSteps swallowed the end.
        ADD_FAILURE() << "the program did not end";
    } catch (const vb::ProgramEnded& e) {
        EXPECT_EQ(e.exitCode, 3);
    }
    EXPECT_FALSE(asked);
    EXPECT_THROW(vb::RunStepsIgnoringErrors(steps), vb::ProgramEnded);
    // Step 3 never runs in either call, so the trace holds only the two "1"s.
    EXPECT_EQ(trace, (QStringList{"1", "1"}));
}

}  // namespace
