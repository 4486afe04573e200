#pragma once
// What the window tests read of the input gate (platform/ui/input_gate.h).
#include "platform/ui/input_gate.h"
#include "platform/ui/input_gate_native.h"

namespace ui::testing {

struct InputGateProbe {
    // True when a key typed now would act at once: the gate awaits no window,
    // holds no key and is dropping no burst.
    static bool TakesKeys() {
        const InputGate& gate = InputGate::Instance();
        if (!gate.native_) return true;
        if (gate.awaited_ || gate.leaving_) return false;
        const std::optional<quint32> now = gate.native_->Now();
        return !now || !gate.native_->Busy(*now);
    }
};

inline bool TakesKeys() { return InputGateProbe::TakesKeys(); }

}  // namespace ui::testing
