/*
 * Runs lists of steps, turning whatever a step throws into a VbError and letting a reporter's
 * answer decide whether to retry, skip or leave; ProgramEnded always passes through.
 */
#include "platform/vb/step_runner.h"

#include "platform/vb/interaction.h"

#include <exception>

namespace vb {

// Rethrows the exception in flight, so it must be called inside a catch block; anything that is
// neither a VbError nor a std::exception becomes error 5.
VbError CurrentError() {
    try {
        throw;
    } catch (const VbError& e) {
        return e;
    } catch (const std::exception& e) {
        return VbError(5, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return VbError(5, "Invalid procedure call or argument");
    }
}

StepResult RunSteps(const std::vector<Step>& steps, const Reporter& reporter) {
    StepResult result;
    size_t i = 0;
    while (i < steps.size()) {
        VbError error;
        try {
            steps[i]();
            ++i;
            continue;
        } catch (const ProgramEnded&) {
            throw;  // the end of the program is not an error of the step
        } catch (...) {
            error = CurrentError();
        }
        // result.error keeps the last error even when a retry or a later step succeeds.
        result.error = error;
        // With no reporter the answer is 0, so the first error leaves the procedure at that step.
        const int answer = reporter ? reporter(error) : 0;
        if (answer == 4) continue;  // the same step again
        if (answer == 5) {
            ++i;
            continue;
        }
        result.outcome = StepOutcome::Left;
        result.failedStep = static_cast<int>(i);
        return result;
    }
    return result;
}

StepResult RunStepsIgnoringErrors(const std::vector<Step>& steps) {
    StepResult result;
    for (const Step& step : steps) {
        try {
            step();
        } catch (const ProgramEnded&) {
            throw;
        } catch (...) {
            result.error = CurrentError();
        }
    }
    return result;
}

}  // namespace vb
