#pragma once
// Runs a procedure as a list of steps under an error reporter: when a step throws
// a VbError the reporter is asked, and its answer decides what follows:
//   4 (Retry)  runs the failing step again,
//   5 (Ignore) goes on with the next step,
//   any other answer leaves the procedure.
// In errors-ignored mode a failing step is skipped without asking anybody.
// A step that ends the program (vb::End) is never treated as a failure.
#include "platform/vb/vb_error.h"

#include <functional>
#include <vector>

namespace vb {

using Step = std::function<void()>;
using Reporter = std::function<int(const VbError& error)>;

enum class StepOutcome { Completed, Left };

struct StepResult {
    StepOutcome outcome = StepOutcome::Completed;
    int failedStep = -1;  // index of the step that made the procedure leave
    VbError error;        // the last error seen (Number 0 when none)
    bool completed() const { return outcome == StepOutcome::Completed; }
};

// Reporter-driven run.
StepResult RunSteps(const std::vector<Step>& steps, const Reporter& reporter);

// Errors-ignored run: every failing step is skipped.
StepResult RunStepsIgnoringErrors(const std::vector<Step>& steps);

// Turns whatever a step threw into a VbError (std::exception becomes error 5
// "Invalid procedure call" with its message as description).
VbError CurrentError();

}  // namespace vb
